#pragma once

#include "FloatVector.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

// The two bell filters. Coefficients are redesigned from the parameters once per block into
// each path's coefficient object; every channel keeps its own delay state. The four
// recursions (tube left and right, solid-state left and right) are kept as the four lanes of
// one vector so the processor can run them side by side.
class Filters
{
public:
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    explicit Filters (juce::AudioProcessorValueTreeState& apvts);

    void prepare (const juce::dsp::ProcessSpec& spec);

    // The stages alone, for tests and the stage-by-stage benchmark: processBlock runs the fused
    // chain (FusedChain.h) instead. FilterTests (AllocationFreeDesignIsBitIdenticalToTheAllocatingOne)
    // and ChainEquivalenceTests hold both to JUCE's own filters run 16 samples at a time, bit for bit.
    void processTubeFilter (juce::AudioBuffer<float>& buffer);
    void processSolidFilter (juce::AudioBuffer<float>& buffer);

    // The cookbook design is only stable below half the sample rate; centre frequencies above
    // this fraction of the sample rate are designed at it.
    static constexpr double maximumFrequencyRatio = 0.45;
    static float designFrequency (float frequency, double sampleRate) noexcept;

    double getSampleRate() const noexcept { return sampleRate; }
    const Coefficients& getTubeCoefficients() const noexcept { return *tubeCoefficients; }
    const Coefficients& getSolidCoefficients() const noexcept { return *solidCoefficients; }

    // Lane order of the side-by-side recursions.
    enum Lane
    {
        tubeLeft,
        tubeRight,
        solidLeft,
        solidRight
    };

    // Channels that have a delay state: the prepared ones, at most two. Others pass unfiltered.
    int getFilteredChannels() const noexcept { return filteredChannels; }

    // Renews one path's coefficients from its parameters, as each block that runs the path does.
    void renewTubeCoefficients();
    void renewSolidCoefficients();

    // Coefficients and delay state of the four recursions, one lane each, in the order of
    // juce::dsp::IIR::Filter's transposed direct form II.
    struct Lanes
    {
        Float4 b0, b1, b2, a1, a2;
        Float4 state1, state2;

        // One sample of every lane: the filter's own operations in its own order.
        QUENDREL_ALWAYS_INLINE Float4 step (Float4 input) noexcept
        {
            const auto output = input * b0 + state1;
            state1 = (input * b1 - output * a1) + state2;
            state2 = input * b2 - output * a2;
            return output;
        }

        // Four consecutive samples of every lane, for High quality, whose output need not round
        // as Standard's does: the same filter with its recursion regrouped, so that each output
        // waits on the one before for one multiplication and one subtraction instead of four
        // operations. The states come out as four calls of step would leave them, but for
        // rounding.
        QUENDREL_ALWAYS_INLINE void stepFour (Float4 (&frames)[4]) noexcept
        {
            const auto x0 = frames[0], x1 = frames[1], x2 = frames[2], x3 = frames[3];
            const auto y0 = x0 * b0 + state1;
            const auto y1 = (x1 * b0 + x0 * b1 + state2) - y0 * a1;
            const auto y2 = ((x2 * b0 + x1 * b1 + x0 * b2) - y0 * a2) - y1 * a1;
            const auto y3 = ((x3 * b0 + x2 * b1 + x1 * b2) - y1 * a2) - y2 * a1;
            state1 = ((x3 * b1 + x2 * b2) - y2 * a2) - y3 * a1;
            state2 = x3 * b2 - y3 * a2;
            frames[0] = y0;
            frames[1] = y1;
            frames[2] = y2;
            frames[3] = y3;
        }

        // The filter flushes a state of magnitude 1e-8 or less (or NaN) to zero each time it
        // finishes a run of samples.
        void snapToZero() noexcept
        {
            state1 = snapped (state1);
            state2 = snapped (state2);
        }

    private:
        static Float4 snapped (Float4 x) noexcept
        {
            const auto keep = Float4::bitOr (Float4::lessThan (x, Float4::broadcast (-1.0e-8f)),
                                             Float4::greaterThan (x, Float4::broadcast (1.0e-8f)));
            return Float4::bitAnd (x, keep);
        }
    };

    Lanes& getLanes() noexcept { return lanes; }

    // The filter finishes a run of samples (and flushes its state) this often, counted from
    // the start of each block, and at the block's end.
    static constexpr int runLength = 16;

private:
    struct BandParameters
    {
        std::atomic<float>* gainDb;
        std::atomic<float>* frequency;
        std::atomic<float>* q;
    };

    void renew (Coefficients& coefficients, const BandParameters& band, int firstLane);
    void process (int firstLane, juce::AudioBuffer<float>& buffer);

    BandParameters tubeBand, solidBand;
    double sampleRate = 0.0;
    Coefficients::Ptr tubeCoefficients{ new Coefficients() }, solidCoefficients{ new Coefficients() };
    Lanes lanes{};
    int filteredChannels = 0;
};
