#include "Preamps.h"

#include "Parameters.h"

#include <cstring>

namespace
{
std::atomic<float>& parameterValue (juce::AudioProcessorValueTreeState& apvts, const char* id)
{
    auto* value = apvts.getRawParameterValue (id);
    jassert (value != nullptr);
    return *value;
}

juce::uint32 bitsOf (float value) noexcept
{
    juce::uint32 bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}
} // namespace

float Preamps::DecibelGain::next() noexcept
{
    const auto decibels = parameter.load (std::memory_order_relaxed);
    const auto bits = bitsOf (decibels);

    if (bits != lastBits)
    {
        lastBits = bits;
        gain = juce::Decibels::decibelsToGain (decibels);
    }

    return gain;
}

Preamps::Preamps (juce::AudioProcessorValueTreeState& apvts)
    : inputTube (parameterValue (apvts, ParamIDs::inputTube))
    , inputSolid (parameterValue (apvts, ParamIDs::inputSolid))
    , trimForTube (parameterValue (apvts, ParamIDs::trim))
    , trimForSolid (parameterValue (apvts, ParamIDs::trim))
{
}

float Preamps::tubeCurve (float x) noexcept
{
    if (x > upperKnee)
        return (x - upperKneeSquared) / (x + upperDenominatorOffset);

    if (x < -lowerKnee)
        return (x + lowerKneeSquared) / (lowerDenominatorOffset - x);

    return x;
}

float Preamps::solidCurve (float k, float s) noexcept
{
    const auto e = std::exp ((-k) * s);
    const auto q = 1.0f / (e + 1.0f);
    return (q + q) - 1.0f;
}

void Preamps::tubePreamp (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();

    if (buffer.getNumChannels() == 0 || numSamples == 0)
        return;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto t = inputTube.next();
            const auto r = trimForTube.next();
            samples[i] = tubeCurve ((t * samples[i]) * r);
        }
    }
}

void Preamps::solidPreamp (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();

    if (buffer.getNumChannels() == 0 || numSamples == 0)
        return;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto t = inputSolid.next();
            const auto r = trimForSolid.next();
            samples[i] = solidCurve (t * r + 1.0f, samples[i]);
        }
    }
}
