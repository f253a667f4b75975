#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Loads a built VST3 or LV2 of the plug-in through JUCE's own hosting classes, as a host
// would; shared by the hosted tests, the benchmarks and the tools. Programs that use it run under
// tools/isolated-run.sh, so the plug-in's preset library only ever sees a temporary HOME and an empty /opt.
namespace hosting
{
enum class Format
{
    vst3,
    lv2
};

juce::String nameOf (Format format);

class PluginLoader
{
public:
    // bundle: the .vst3 or .lv2 folder. JUCE's LV2 host finds bundles only in ~/.lv2 and the
    // system folders, so an LV2 bundle is linked into ~/.lv2 first and found by its URI.
    // Outside tools/isolated-run.sh it does nothing and loads nothing: the plug-in would make its
    // preset folders in the real ones, and the link would land in the user's own ~/.lv2.
    PluginLoader (Format format, const juce::File& bundle, const juce::String& lv2Uri = QUENDREL_LV2_URI);

    // Returns nullptr and sets lastError when the plug-in cannot be loaded.
    std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate, int blockSize);

    // The plug-in's description, as a host's list of plug-ins keeps it; nullptr (and lastError)
    // when the bundle holds none. Finding it makes and ends an instance of the plug-in.
    std::unique_ptr<juce::PluginDescription> describe();
    // An instance from a description a host kept, as a host opens a project: the bundle is not
    // searched again.
    std::unique_ptr<juce::AudioPluginInstance> load (const juce::PluginDescription& description, double sampleRate,
                                                     int blockSize);

    juce::String lastError;

private:
    std::unique_ptr<juce::AudioPluginFormat> pluginFormat;
    juce::String identifier;
};

// True when the program runs under tools/isolated-run.sh.
bool isIsolated();

// The bundle this build made in the format.
juce::File builtBundle (Format format);

// A hosted parameter by its display name; nullptr if the plug-in has none of that name.
juce::AudioProcessorParameter* parameterNamed (juce::AudioProcessor& instance, const juce::String& name);

// Hosts see a parameter by its display name and set it through its normalised value: the
// parameter with this identifier set to this plain value. False when the host does not see it.
bool setHostedParameter (juce::AudioProcessor& instance, const char* parameterId, float plainValue);
} // namespace hosting
