// Renders a fixed input through a built plug-in loaded by JUCE's own hosting classes, and
// writes the output samples (32-bit floats, channel after channel per block) to a file, so two
// builds can be compared byte for byte.
//
// Usage: quendrel_render <plug-in bundle> <output file>
// The bundle is a .vst3 or .lv2 folder; an LV2 bundle is loaded by its URI through ~/.lv2, so
// run the tool under tools/isolated-run.sh (which the plug-in's preset library needs anyway).
#include "NamedSettings.h"
#include "Parameters.h"
#include "PluginLoader.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <iostream>
#include <utility>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int maximumBlockSize = 512;
constexpr int blocksPerSetting = 200;

using namedSettings::Setting;

// Every route and stage of the chain, at ordinary and extreme settings.
const std::vector<std::pair<const char*, Setting>> settings{
    { "defaults", {} },
    { "drives at maximum", namedSettings::settingOf (namedSettings::drivesAtMaximum) },
    { "drives at minimum", namedSettings::settingOf (namedSettings::drivesAtMinimum) },
    { "bells boosted",
      { { ParamIDs::gainTube, 10.0f },
        { ParamIDs::freqTube, 300.0f },
        { ParamIDs::qTube, 0.3f },
        { ParamIDs::gainSolid, 10.0f },
        { ParamIDs::freqSolid, 12000.0f },
        { ParamIDs::qSolid, 5.0f } } },
    { "bells cut", { { ParamIDs::gainTube, -10.0f }, { ParamIDs::gainSolid, -7.5f }, { ParamIDs::qSolid, 1.0f } } },
    { "tube solo", { { ParamIDs::tubeSolo, 1.0f }, { ParamIDs::outputTube, 0.7f } } },
    { "solid solo", { { ParamIDs::solidSolo, 1.0f }, { ParamIDs::outputSolid, 0.4f } } },
    { "both solos, blend at the solid end",
      { { ParamIDs::tubeSolo, 1.0f }, { ParamIDs::solidSolo, 1.0f }, { ParamIDs::mix, 1.0f } } },
    { "master at maximum", { { ParamIDs::master, 3.16f }, { ParamIDs::mix, 0.0f } } },
    { "power off", { { ParamIDs::power, 0.0f } } },
};

// Noise from a fixed generator plus a sine, different in each channel, with peaks near full
// scale so the curves' knees are crossed.
void fillInput (juce::AudioBuffer<float>& buffer, juce::uint32& seed, juce::int64 position)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            const auto noise = static_cast<float> (seed >> 8) / static_cast<float> (1u << 24) * 2.0f - 1.0f;
            const auto phase = juce::MathConstants<double>::twoPi * (220.0 + 110.0 * c) *
                               static_cast<double> (position + i) / sampleRate;
            buffer.setSample (c, i, 0.35f * noise + 0.6f * static_cast<float> (std::sin (phase)));
        }
}

int fail (const juce::String& why)
{
    std::cerr << "quendrel_render: " << why << "\n";
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: quendrel_render <plug-in bundle> <output file>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto bundle = cwd.getChildFile (argv[1]);
    hosting::PluginLoader loader (bundle.hasFileExtension ("lv2") ? hosting::Format::lv2 : hosting::Format::vst3,
                                  bundle);
    auto instance = loader.load (sampleRate, maximumBlockSize);

    if (instance == nullptr)
        return fail (loader.lastError);

    const auto outputFile = cwd.getChildFile (argv[2]);
    outputFile.deleteFile();
    juce::FileOutputStream output (outputFile);

    if (!output.openedOk())
        return fail ("cannot write " + outputFile.getFullPathName());

    // Block sizes as hosts mix them, none above the prepared maximum.
    const int blockSizes[]{ 512, 37, 128, 1, 300, 512 };
    juce::uint32 seed = 12345;
    juce::int64 position = 0;
    juce::MidiBuffer midi;

    for (const auto& [name, setting] : settings)
    {
        instance->releaseResources();
        // A setting the plug-in does not take would render the defaults under its name.
        for (const auto& spec : parameterSpecs)
            if (!hosting::setHostedParameter (*instance, spec.id, spec.defaultValue))
                return fail (juce::String ("the plug-in has no parameter ") + spec.id);

        for (const auto& [id, value] : setting)
            if (!hosting::setHostedParameter (*instance, id, value))
                return fail (juce::String ("the plug-in has no parameter ") + id);

        instance->setPlayConfigDetails (2, 2, sampleRate, maximumBlockSize);
        instance->prepareToPlay (sampleRate, maximumBlockSize);

        for (int block = 0; block < blocksPerSetting; ++block)
        {
            juce::AudioBuffer<float> buffer (2, blockSizes[static_cast<size_t> (block) % std::size (blockSizes)]);
            fillInput (buffer, seed, position);
            position += buffer.getNumSamples();
            instance->processBlock (buffer, midi);

            for (int c = 0; c < buffer.getNumChannels(); ++c)
                output.write (buffer.getReadPointer (c), sizeof (float) * static_cast<size_t> (buffer.getNumSamples()));
        }

        std::cout << name << "\n";
    }

    instance->releaseResources();

    // The stream reports a failed write only once it has flushed: a short file must not pass
    // for a complete rendering.
    const auto written = output.getPosition();
    output.flush();

    if (output.getStatus().failed() || outputFile.getSize() != written)
        return fail ("could not write " + outputFile.getFullPathName());

    return 0;
}
