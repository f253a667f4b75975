#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

// The two bell filters. Coefficients are redesigned from the parameters once per block into
// each filter set's shared coefficient object; every channel keeps its own delay state.
class Filters
{
public:
    using FilterSet =
        juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>>;

    explicit Filters (juce::AudioProcessorValueTreeState& apvts);

    void prepare (const juce::dsp::ProcessSpec& spec);

    void processTubeFilter (juce::AudioBuffer<float>& buffer);
    void processSolidFilter (juce::AudioBuffer<float>& buffer);

    // The cookbook design is only stable below half the sample rate; centre frequencies above
    // this fraction of the sample rate are designed at it.
    static constexpr double maximumFrequencyRatio = 0.45;
    static float designFrequency (float frequency, double sampleRate) noexcept;

    double getSampleRate() const noexcept { return sampleRate; }
    const FilterSet& getTubeFilter() const noexcept { return tubeFilter; }
    const FilterSet& getSolidFilter() const noexcept { return solidFilter; }

private:
    struct BandParameters
    {
        std::atomic<float>* gainDb;
        std::atomic<float>* frequency;
        std::atomic<float>* q;
    };

    void process (FilterSet& filterSet, const BandParameters& band, juce::AudioBuffer<float>& buffer);
    void design (FilterSet& filterSet, const BandParameters& band);

    static constexpr size_t sliceLength = 16;

    BandParameters tubeBand, solidBand;
    double sampleRate = 0.0;
    FilterSet tubeFilter, solidFilter;
    int preparedChannels = 0;
};
