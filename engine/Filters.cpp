/*
 * Runs the tube and solid-state bell filters one path at a time, outside the fused chain. Each
 * path call redesigns its peak filter from the live gain, frequency and Q. It copies the five
 * normalised coefficients into its own two lanes of the shared vectors. It then unpacks
 * coefficients and delay states into arrays, runs each filtered channel's recursion in runs of 16
 * samples, and packs the states back. prepare must run first, since renew leaves the coefficients
 * untouched until a positive sample rate is stored.
 */
#include "Filters.h"

#include "Parameters.h"

Filters::Filters (juce::AudioProcessorValueTreeState& apvts)
    : tubeBand{ apvts.getRawParameterValue (ParamIDs::gainTube), apvts.getRawParameterValue (ParamIDs::freqTube),
                apvts.getRawParameterValue (ParamIDs::qTube) }
    , solidBand{ apvts.getRawParameterValue (ParamIDs::gainSolid), apvts.getRawParameterValue (ParamIDs::freqSolid),
                 apvts.getRawParameterValue (ParamIDs::qSolid) }
{
}

// Clamps only from above: at 48000 Hz the ceiling is 0.45 * 48000 = 21600 Hz, so a 25000 Hz
// setting is designed at 21600 Hz while 1000 Hz passes unchanged.
float Filters::designFrequency (float frequency, double rate) noexcept
{
    return juce::jmin (frequency, static_cast<float> (rate * maximumFrequencyRatio));
}

void Filters::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    renewTubeCoefficients();
    renewSolidCoefficients();
    lanes.state1 = lanes.state2 = Float4::broadcast (0.0f);
    // A mono spec gives 1, so only the path's left lane runs; a spec of more than two channels
    // gives 2.
    filteredChannels = static_cast<int> (juce::jmin (spec.numChannels, juce::uint32 (2)));
}

void Filters::renew (Coefficients& coefficients, const BandParameters& band, int firstLane)
{
    if (sampleRate <= 0.0)
        return;

    const auto gain = juce::Decibels::decibelsToGain (band.gainDb->load (std::memory_order_relaxed));
    const auto frequency = band.frequency->load (std::memory_order_relaxed);
    const auto q = band.q->load (std::memory_order_relaxed);

    // Assigning the array into the existing object reuses its storage: no allocation per block.
    coefficients = juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (
        sampleRate, designFrequency (frequency, sampleRate), q, gain);

    // JUCE keeps b0, b1, b2, a1, a2 in this order once normalised by a0.
    const auto* raw = coefficients.getRawCoefficients();
    Float4* const vectors[] = { &lanes.b0, &lanes.b1, &lanes.b2, &lanes.a1, &lanes.a2 };

    for (size_t index = 0; index < std::size (vectors); ++index)
    {
        float values[4];
        vectors[index]->store (values);
        // Both channels of a path take the same coefficient in lanes firstLane and firstLane + 1,
        // while the other path's two lanes keep theirs.
        values[firstLane] = values[firstLane + 1] = raw[index];
        *vectors[index] = Float4::load (values);
    }
}

void Filters::renewTubeCoefficients()
{
    renew (*tubeCoefficients, tubeBand, tubeLeft);
}

void Filters::renewSolidCoefficients()
{
    renew (*solidCoefficients, solidBand, solidLeft);
}

void Filters::process (int firstLane, juce::AudioBuffer<float>& buffer)
{
    // Only channels that have a delay state are filtered; the supported layouts never deliver
    // more, but a misbehaving host must not reach a filter that does not exist.
    const auto channels = juce::jmin (buffer.getNumChannels(), filteredChannels);

    if (channels == 0)
        return;

    alignas (16) float coefficients[5][4], state[2][4];
    int index = 0;

    for (const auto* vector : { &lanes.b0, &lanes.b1, &lanes.b2, &lanes.a1, &lanes.a2 })
        vector->store (coefficients[index++]);

    lanes.state1.store (state[0]);
    lanes.state2.store (state[1]);

    for (int channel = 0; channel < channels; ++channel)
    {
        const auto lane = firstLane + channel;
        const auto b0 = coefficients[0][lane], b1 = coefficients[1][lane], b2 = coefficients[2][lane];
        const auto a1 = coefficients[3][lane], a2 = coefficients[4][lane];
        auto lv1 = state[0][lane], lv2 = state[1][lane];
        auto* samples = buffer.getWritePointer (channel);

        // With 40 samples the runs are 0-15, 16-31 and 32-39, and each one ends with both states
        // flushed to zero if tiny.
        for (int start = 0; start < buffer.getNumSamples(); start += runLength)
        {
            const auto end = juce::jmin (start + runLength, buffer.getNumSamples());

            for (int i = start; i < end; ++i)
            {
                const auto input = samples[i];
                const auto output = input * b0 + lv1;
                samples[i] = output;
                lv1 = (input * b1 - output * a1) + lv2;
                lv2 = input * b2 - output * a2;
            }

            juce::dsp::util::snapToZero (lv1);
            juce::dsp::util::snapToZero (lv2);
        }

        state[0][lane] = lv1;
        state[1][lane] = lv2;
    }

    // The states go back into the lanes only after every channel has run, so the next block
    // resumes each recursion where this one stopped.
    lanes.state1 = Float4::load (state[0]);
    lanes.state2 = Float4::load (state[1]);
}

void Filters::processTubeFilter (juce::AudioBuffer<float>& buffer)
{
    // Redesigning before every block makes a parameter change take effect from the next block's
    // first sample.
    renewTubeCoefficients();
    process (tubeLeft, buffer);
}

void Filters::processSolidFilter (juce::AudioBuffer<float>& buffer)
{
    renewSolidCoefficients();
    process (solidLeft, buffer);
}
