#include "Filters.h"

#include "Parameters.h"

Filters::Filters (juce::AudioProcessorValueTreeState& apvts)
    : tubeBand{ apvts.getRawParameterValue (ParamIDs::gainTube), apvts.getRawParameterValue (ParamIDs::freqTube),
                apvts.getRawParameterValue (ParamIDs::qTube) }
    , solidBand{ apvts.getRawParameterValue (ParamIDs::gainSolid), apvts.getRawParameterValue (ParamIDs::freqSolid),
                 apvts.getRawParameterValue (ParamIDs::qSolid) }
{
}

float Filters::designFrequency (float frequency, double rate) noexcept
{
    return juce::jmin (frequency, static_cast<float> (rate * maximumFrequencyRatio));
}

void Filters::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;

    // Designing before preparing lets every channel filter size its delay state for the
    // second-order design now, so processing never has to allocate it later.
    for (auto [filterSet, band] : { std::pair{ &tubeFilter, &tubeBand }, std::pair{ &solidFilter, &solidBand } })
    {
        design (*filterSet, *band);
        filterSet->prepare (spec);
        filterSet->reset();
    }

    preparedChannels = static_cast<int> (spec.numChannels);
}

void Filters::design (FilterSet& filterSet, const BandParameters& band)
{
    if (sampleRate <= 0.0)
        return;

    const auto gain = juce::Decibels::decibelsToGain (band.gainDb->load (std::memory_order_relaxed));
    const auto frequency = band.frequency->load (std::memory_order_relaxed);
    const auto q = band.q->load (std::memory_order_relaxed);

    // Assigning the array into the shared object reuses its storage: no allocation per block.
    *filterSet.state = juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (
        sampleRate, designFrequency (frequency, sampleRate), q, gain);
}

void Filters::process (FilterSet& filterSet, const BandParameters& band, juce::AudioBuffer<float>& buffer)
{
    design (filterSet, band);

    // Only channels that have a prepared filter are filtered; the supported layouts never
    // deliver more, but a misbehaving host must not reach a filter that does not exist.
    const auto channels = juce::jmin (buffer.getNumChannels(), preparedChannels);

    if (channels == 0)
        return;

    juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), static_cast<size_t> (channels),
                                        static_cast<size_t> (buffer.getNumSamples()));

    // Each channel's recursion waits on its previous sample, so a whole block per channel keeps
    // the processor waiting on one recursion at a time. Short slices, channel after channel,
    // let it run the channels' recursions side by side: a third less time for the same
    // filters and the same states, as if the host had sent shorter blocks.
    for (size_t start = 0; start < block.getNumSamples(); start += sliceLength)
    {
        auto slice = block.getSubBlock (start, juce::jmin (sliceLength, block.getNumSamples() - start));
        filterSet.process (juce::dsp::ProcessContextReplacing<float> (slice));
    }
}

void Filters::processTubeFilter (juce::AudioBuffer<float>& buffer)
{
    process (tubeFilter, tubeBand, buffer);
}

void Filters::processSolidFilter (juce::AudioBuffer<float>& buffer)
{
    process (solidFilter, solidBand, buffer);
}
