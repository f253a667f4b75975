/*
 * Applies two saturation stages to a buffer. runOverBuffer hands each channel's samples to a stage
 * lambda four at a time. The lambda calls readDrives once per group of samples, then applies the
 * four-lane curve. Drive parameters are compared as raw float bits against lastBits, and
 * decibel-to-gain conversion happens only in readChangedDrives. readChangedDrives also refreshes
 * lastBits and lastDrives, which later unchanged reads return directly.
 */
#include "Preamps.h"

#include "Parameters.h"

namespace
{
// The reference is kept as a member, so each id must exist in apvts; the assert catches a missing
// one in debug builds.
std::atomic<float>& parameterValue (juce::AudioProcessorValueTreeState& apvts, const char* id)
{
    auto* value = apvts.getRawParameterValue (id);
    jassert (value != nullptr);
    return *value;
}

float gainOfBits (juce::uint32 bits) noexcept
{
    float decibels;
    // The bits come from bitsOf and hold a decibel value; memcpy turns them back into a float
    // without breaking aliasing rules.
    std::memcpy (&decibels, &bits, sizeof (decibels));
    return juce::Decibels::decibelsToGain (decibels);
}

// Runs a four-lane stage over every channel of a buffer, padding the last few samples.
template <typename Stage> void runOverBuffer (juce::AudioBuffer<float>& buffer, Stage&& stage)
{
    const auto numSamples = buffer.getNumSamples();

    if (buffer.getNumChannels() == 0 || numSamples == 0)
        return;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);

        int i = 0;

        for (; i + 4 <= numSamples; i += 4)
            stage (4, Float4::load (samples + i)).store (samples + i);

        // With 10 samples, the loop covers samples 0 to 7; here count is 2, the padded lanes 2 and
        // 3 are zero, and only 2 results are copied back.
        if (i < numSamples)
        {
            const auto count = numSamples - i;
            float padded[4] = {};
            std::copy (samples + i, samples + numSamples, padded);
            stage (count, Float4::load (padded)).store (padded);
            std::copy (padded, padded + count, samples + i);
        }
    }
}
} // namespace

Preamps::Preamps (juce::AudioProcessorValueTreeState& apvts)
    : inputTube (parameterValue (apvts, ParamIDs::inputTube))
    , inputSolid (parameterValue (apvts, ParamIDs::inputSolid))
    , trim (parameterValue (apvts, ParamIDs::trim))
{
    // Seeds lastDrives from lastBits so the cached bits and gains agree before the first read.
    const auto gains = gainsFor (lastBits);
    lastDrives = { Float4::broadcast (gains.tubeInput), Float4::broadcast (gains.trim),
                   Float4::broadcast (-gains.solidK) };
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

Preamps::Gains Preamps::gainsFor (const juce::uint32 (&bits)[3]) noexcept
{
    const auto trimGain = gainOfBits (bits[trimDrive]);
    // k = solid input gain * trim gain + 1.
    return { gainOfBits (bits[tubeInputDrive]), trimGain, gainOfBits (bits[solidInputDrive]) * trimGain + 1.0f };
}

void Preamps::readChangedDrives (int count, const juce::uint32 (&bits)[4][3], Drives& drives) noexcept
{
    // A drive moved within these samples: each sample gets the gains of its own reading,
    // converted again only where the bits differ from the sample before.
    float tubeInput[4], trimGain[4], negatedK[4];
    const juce::uint32* convertedBits = nullptr;
    Gains gains{};

    for (int i = 0; i < 4; ++i)
    {
        // Lanes past count repeat the last real sample's bits; with count 2, lanes 2 and 3 use
        // bits[1].
        const auto& sampleBits = bits[juce::jmin (i, count - 1)];

        if (convertedBits == nullptr || !std::equal (std::begin (sampleBits), std::end (sampleBits), convertedBits))
        {
            gains = gainsFor (sampleBits);
            convertedBits = sampleBits;
        }

        tubeInput[i] = gains.tubeInput;
        trimGain[i] = gains.trim;
        negatedK[i] = -gains.solidK;
    }

    // Caches the last real sample, so the next read with no change returns these gains
    // unconverted.
    std::copy (std::begin (bits[count - 1]), std::end (bits[count - 1]), lastBits);
    lastDrives = { Float4::broadcast (tubeInput[count - 1]), Float4::broadcast (trimGain[count - 1]),
                   Float4::broadcast (negatedK[count - 1]) };
    drives = { Float4::load (tubeInput), Float4::load (trimGain), Float4::load (negatedK) };
}

void Preamps::tubePreamp (juce::AudioBuffer<float>& buffer)
{
    runOverBuffer (buffer,
                   [this] (int count, Float4 s)
                   {
                       Drives drives;
                       readDrives (count, drives);
                       // The products are grouped as Drives describes, since regrouping them
                       // changes the result's last bits.
                       return tubeCurve ((drives.tubeInput * s) * drives.trim);
                   });
}

void Preamps::solidPreamp (juce::AudioBuffer<float>& buffer)
{
    runOverBuffer (buffer,
                   [this] (int count, Float4 s)
                   {
                       Drives drives;
                       readDrives (count, drives);
                       return solidCurve (drives.negatedSolidK, s);
                   });
}
