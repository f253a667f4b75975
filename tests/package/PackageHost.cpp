#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <iostream>

// A host inside the throw-away Debian root of the package test: it looks for the plug-ins where
// hosts look by default, as any user of the machine, loads the installed VST3 and LV2 through
// JUCE's hosting classes, plays a few blocks of a sine through each and checks what comes out.
//
//     quendrel_package_host <VST3 bundle> <factory preset folder>
//
// Every new instance loads the default factory preset, whose path the VST3's state then names:
// a path in the installed factory folder shows that the plug-in found the installed presets.
// Prints one line per check and exits with 1 when any failed.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int blocks = 16;

bool check (bool passed, const juce::String& what)
{
    std::cout << (passed ? "ok: " : "FAILED: ") << what << std::endl;
    return passed;
}

// JUCE's VST3 host keeps the plug-in's own state as base64 text in an XML element.
juce::MemoryBlock componentState (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock hostState, component;
    instance.getStateInformation (hostState);

    if (const auto xml =
            juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize())))
        if (const auto* element = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (element->getAllSubText());

    return component;
}

bool contains (const juce::MemoryBlock& block, const juce::String& text)
{
    const auto* bytes = static_cast<const char*> (block.getData());
    const std::string needle (text.toRawUTF8());
    return std::string (bytes, block.getSize()).find (needle) != std::string::npos;
}

bool playSine (juce::AudioPluginInstance& instance, const juce::String& name)
{
    instance.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    instance.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    auto finite = true;
    auto peak = 0.0f;

    for (int block = 0; block < blocks; ++block)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto t = static_cast<double> (block * blockSize + i) / sampleRate;
            const auto sample =
                0.5f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * t));
            buffer.setSample (0, i, sample);
            buffer.setSample (1, i, sample);
        }

        instance.processBlock (buffer, midi);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                finite = finite && std::isfinite (buffer.getSample (c, i));
        peak = juce::jmax (peak, buffer.getMagnitude (0, blockSize));
    }

    instance.releaseResources();
    return check (finite && peak > 0.01f && peak < 16.0f,
                  name + " played " + juce::String (blocks) + " blocks, output peak " + juce::String (peak));
}

// The plug-in as any host finds it: a scan of the format's default places, then an instance.
std::unique_ptr<juce::AudioPluginInstance> findAndLoad (juce::AudioPluginFormat& format, const juce::String& identifier)
{
    const auto found = format.searchPathsForPlugins (format.getDefaultLocationsToSearch(), true, false);
    if (!check (found.contains (identifier), format.getName() + " scan of " +
                                                 format.getDefaultLocationsToSearch().toString() + " finds " +
                                                 identifier))
        return nullptr;

    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, identifier);
    if (!check (descriptions.size() == 1, format.getName() + " describes one plug-in"))
        return nullptr;

    juce::String error;
    auto instance = format.createInstanceFromDescription (*descriptions[0], sampleRate, blockSize, error);
    check (instance != nullptr,
           format.getName() + " makes an instance" + (error.isEmpty() ? juce::String() : ": " + error));
    return instance;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: quendrel_package_host <VST3 bundle> <factory preset folder>" << std::endl;
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const auto vst3Bundle = juce::String::fromUTF8 (argv[1]);
    const auto factoryFolder = juce::String::fromUTF8 (argv[2]) + "/";

    // The panel's read-outs and the window's buttons are written in the default sans-serif
    // face, which the framework looks for in the folders of the system's fonts.conf.
    const juce::Font text (14.0f);
    auto ok = check (text.getStringWidth ("Quendrel 440 Hz") > 0, "the framework finds a sans-serif font for its text");

    {
        juce::VST3PluginFormat vst3;
        auto instance = findAndLoad (vst3, vst3Bundle);
        ok = instance != nullptr && ok;

        if (instance != nullptr)
        {
            ok = playSine (*instance, "VST3") && ok;
            ok = check (contains (componentState (*instance), factoryFolder),
                        "VST3 state names a preset in " + factoryFolder) &&
                 ok;
        }
    }

    {
        // The format reads the installed bundles when it is made.
        juce::LV2PluginFormat lv2;
        auto instance = findAndLoad (lv2, QUENDREL_LV2_URI);
        ok = instance != nullptr && ok;

        if (instance != nullptr)
            ok = playSine (*instance, "LV2") && ok;
    }

    return ok ? 0 : 1;
}
