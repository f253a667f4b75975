/*
 * Opens a built VST3 or LV2 bundle through JUCE's hosting classes, as a host would. The
 * constructor picks the format and the identifier it is searched by. When the program is not
 * isolated, it leaves the format null, so describe and both loads return nullptr. The free helpers
 * set a parameter by its identifier through the display name and normalised value that a host
 * sees.
 */
#include "PluginLoader.h"

#include "Parameters.h"

namespace hosting
{
juce::String nameOf (Format format)
{
    return format == Format::vst3 ? "VST3" : "LV2";
}

PluginLoader::PluginLoader (Format format, const juce::File& bundle, const juce::String& lv2Uri)
{
    // With pluginFormat left null, describe and both loads return nullptr, and lastError keeps
    // this message.
    if (!isIsolated())
    {
        lastError = "run this program through tools/isolated-run.sh";
        return;
    }

    if (format == Format::vst3)
    {
        pluginFormat = std::make_unique<juce::VST3PluginFormat>();
        identifier = bundle.getFullPathName();
        return;
    }

    const auto link = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                          .getChildFile (".lv2")
                          .getChildFile (bundle.getFileName());

    // An existing ~/.lv2 entry of the bundle's name is kept as it is, not re-linked.
    if (!link.exists())
    {
        link.getParentDirectory().createDirectory();
        bundle.createSymbolicLink (link, true);
    }

    // The format reads the bundles when it is made: after the link.
    pluginFormat = std::make_unique<juce::LV2PluginFormat>();
    identifier = lv2Uri;
}

std::unique_ptr<juce::AudioPluginInstance> PluginLoader::load (double sampleRate, int blockSize)
{
    const auto description = describe();
    return description != nullptr ? load (*description, sampleRate, blockSize) : nullptr;
}

std::unique_ptr<juce::PluginDescription> PluginLoader::describe()
{
    if (pluginFormat == nullptr)
        return nullptr;

    juce::OwnedArray<juce::PluginDescription> descriptions;
    // For VST3 the identifier is the bundle path; for LV2 it is the URI.
    pluginFormat->findAllTypesForFile (descriptions, identifier);

    if (descriptions.isEmpty())
    {
        lastError = "no plug-in found at " + identifier;
        return nullptr;
    }

    // Takes the first description out of the array so that it outlives it; any others are freed
    // with the array.
    return std::unique_ptr<juce::PluginDescription> (descriptions.removeAndReturn (0));
}

std::unique_ptr<juce::AudioPluginInstance> PluginLoader::load (const juce::PluginDescription& description,
                                                               double sampleRate, int blockSize)
{
    if (pluginFormat == nullptr)
        return nullptr;

    // A failed instance returns nullptr with JUCE's message written into lastError.
    return pluginFormat->createInstanceFromDescription (description, sampleRate, blockSize, lastError);
}

bool isIsolated()
{
    return std::getenv ("QUENDREL_ISOLATED") != nullptr;
}

juce::File builtBundle (Format format)
{
    return juce::File (format == Format::vst3 ? QUENDREL_VST3_BUNDLE : QUENDREL_LV2_BUNDLE);
}

juce::AudioProcessorParameter* parameterNamed (juce::AudioProcessor& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (100) == name)
            return parameter;

    return nullptr;
}
bool setHostedParameter (juce::AudioProcessor& instance, const char* parameterId, float plainValue)
{
    const auto& spec = specOf (parameterId);
    auto* parameter = parameterNamed (instance, spec.name);

    if (parameter == nullptr)
        return false;

    parameter->setValueNotifyingHost (normalisedValue (spec, plainValue));
    return true;
}
} // namespace hosting
