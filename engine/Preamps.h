#pragma once

#include "FloatVector.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The two saturation stages. Both read their drive afresh for every sample, so a parameter
// change takes effect at the next sample; neither keeps any signal state between samples.
class Preamps
{
public:
    explicit Preamps (juce::AudioProcessorValueTreeState& apvts);

    // The stages alone, for tests and the stage-by-stage benchmark: processBlock runs the fused
    // chain (FusedChain.h) instead. PreampTests (OutputIsBitIdenticalToConvertingEverySample)
    // and ChainEquivalenceTests hold both to the same per-sample curves, bit for bit.
    void tubePreamp (juce::AudioBuffer<float>& buffer);
    void solidPreamp (juce::AudioBuffer<float>& buffer);

    // Asymmetric soft clipper: linear between the knees at -0.05 and +0.6, slope 1 at both,
    // bounded by +-1.
    static float tubeCurve (float x) noexcept;

    // Logistic sigmoid rescaled to -1..1, equal to tanh (k * s / 2), computed as e = exp (-k * s),
    // q = 1 / (e + 1), then q + q - 1: another order of the same operations changes the output's
    // last bits.
    static float solidCurve (float k, float s) noexcept;

    // The same curves on four samples at once, lane for lane the same operations. The tube
    // curve picks each lane's numerator and denominator and divides once; in the linear
    // part it divides by 1, which returns the sample unchanged.
    QUENDREL_ALWAYS_INLINE static Float4 tubeCurve (Float4 x) noexcept
    {
        const auto above = Float4::greaterThan (x, Float4::broadcast (upperKnee));
        const auto below = Float4::lessThan (x, Float4::broadcast (-lowerKnee));
        auto numerator = Float4::select (below, x + Float4::broadcast (lowerKneeSquared), x);
        numerator = Float4::select (above, x - Float4::broadcast (upperKneeSquared), numerator);
        auto denominator =
            Float4::select (below, Float4::broadcast (lowerDenominatorOffset) - x, Float4::broadcast (1.0f));
        denominator = Float4::select (above, x + Float4::broadcast (upperDenominatorOffset), denominator);
        return numerator / denominator;
    }

    QUENDREL_ALWAYS_INLINE static Float4 solidCurve (Float4 negatedK, Float4 s) noexcept
    {
        const auto e = exp4 (negatedK * s);
        const auto q = Float4::broadcast (1.0f) / (e + Float4::broadcast (1.0f));
        return (q + q) - Float4::broadcast (1.0f);
    }

    // Single-precision constants of the tube curve: each knee, its square and the offset
    // 1 - 2 * knee of the denominator beyond it.
    static constexpr float upperKnee = 0.6f;
    static constexpr float lowerKnee = 0.05f;
    static constexpr float upperKneeSquared = upperKnee * upperKnee;         // 0.36000001
    static constexpr float upperDenominatorOffset = 1.0f - 2.0f * upperKnee; // -0.20000005
    static constexpr float lowerKneeSquared = lowerKnee * lowerKnee;         // 0.0025000002
    static constexpr float lowerDenominatorOffset = 1.0f - 2.0f * lowerKnee; // 0.9

    // The drives of up to four consecutive samples, one lane per sample: the tube stage
    // works on (tubeInput * s) * trim, the solid-state stage on exp (negatedSolidK * s) with
    // k = input * trim + 1.
    struct Drives
    {
        Float4 tubeInput, trim, negatedSolidK;
    };

    // Reads the three drive parameters once for each of the next `count` samples (1 to 4).
    // While none changes, this is a few loads and a comparison per sample.
    QUENDREL_ALWAYS_INLINE void readDrives (int count, Drives& drives) noexcept
    {
        juce::uint32 bits[4][3];
        juce::uint32 changed = 0;

        for (int i = 0; i < count; ++i)
        {
            bits[i][tubeInputDrive] = bitsOf (inputTube);
            bits[i][solidInputDrive] = bitsOf (inputSolid);
            bits[i][trimDrive] = bitsOf (trim);
            changed |= (bits[i][tubeInputDrive] ^ lastBits[tubeInputDrive]) |
                       (bits[i][solidInputDrive] ^ lastBits[solidInputDrive]) |
                       (bits[i][trimDrive] ^ lastBits[trimDrive]);
        }

        if (changed != 0)
            readChangedDrives (count, bits, drives);
        else
            drives = lastDrives;
    }

private:
    enum DriveIndex
    {
        tubeInputDrive,
        solidInputDrive,
        trimDrive
    };

    static juce::uint32 bitsOf (const std::atomic<float>& parameter) noexcept
    {
        const auto value = parameter.load (std::memory_order_relaxed);
        juce::uint32 bits;
        std::memcpy (&bits, &value, sizeof (bits));
        return bits;
    }

    void readChangedDrives (int count, const juce::uint32 (&bits)[4][3], Drives& drives) noexcept;

    struct Gains
    {
        float tubeInput, trim, solidK;
    };
    Gains gainsFor (const juce::uint32 (&bits)[3]) noexcept;

    std::atomic<float>& inputTube;
    std::atomic<float>& inputSolid;
    std::atomic<float>& trim;

    // The bits of the last values read (0 dB, whose gain is 1) and their gains as lanes.
    juce::uint32 lastBits[3] = {};
    Drives lastDrives;
};
