// Writes the presets of FactoryPresets.h as ".preset" files: each one is the state blob of a
// real processor set to the preset's values, so it loads exactly like a user's saved preset.
//
// Usage: quendrel_preset_writer output-folder
//        quendrel_preset_writer --print-install-folders
// The folder receives "Factory" and "Artists" (replaced as a whole, so a renamed preset
// leaves no stale file behind). The second form prints the folders where the plug-in looks
// for the factory and the artist presets, one per line, for the installer.

#include "FactoryPresets.h"
#include "PluginProcessor.h"
#include "PresetNames.h"
#include "ScratchProcessor.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
bool fail (const juce::String& message)
{
    std::cerr << "quendrel_preset_writer: " << message << std::endl;
    return false;
}

bool apply (juce::AudioProcessorValueTreeState& state, const char* id, float value)
{
    auto* parameter = state.getParameter (id);

    if (parameter == nullptr)
        return fail (juce::String ("no parameter ") + id);

    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    return true;
}

// A value off its parameter's range or grid would be moved by the parameter, and the file
// would no longer hold what the table says.
bool holdsExactly (juce::AudioProcessorValueTreeState& state, const FactoryPresets::Setting& setting)
{
    const auto actual = state.getRawParameterValue (setting.id)->load();

    if (std::abs (actual - setting.value) <= 1.0e-4f * juce::jmax (1.0f, std::abs (setting.value)))
        return true;

    return fail (juce::String (setting.id) + " would be " + juce::String (actual) + ", not " +
                 juce::String (setting.value));
}

bool writePreset (const FactoryPresets::Preset& preset, const juce::File& output,
                  const velmora::PresetFolders& scratchFolders)
{
    PluginAudioProcessor processor (scratchFolders);
    auto& state = processor.getProcessorState();

    for (const auto& spec : parameterSpecs)
        if (!apply (state, spec.id, spec.defaultValue))
            return false;

    for (const auto& setting : preset.settings)
        if (!apply (state, setting.id, setting.value) || !holdsExactly (state, setting))
            return fail (juce::String ("in \"") + preset.name + "\"");

    // A preset sets the sound, not the quality the user works at: the file leaves "QUALITY"
    // out, so loading it keeps the user's choice (a state that does not mention a parameter
    // leaves it alone).
    auto tree = state.copyState();

    for (auto child : tree)
        if (child.getProperty ("id").toString() == ParamIDs::quality)
        {
            tree.removeChild (child, nullptr);
            break;
        }

    juce::MemoryBlock blob;
    {
        juce::MemoryOutputStream stream (blob, false);
        tree.writeToStream (stream);
    }

    auto folder = output.getChildFile (FactoryPresets::folderName (preset.category));

    if (juce::String (preset.subfolder).isNotEmpty())
        folder = folder.getChildFile (preset.subfolder);

    const auto file = folder.getChildFile (velmora::PresetNames::toFileName (preset.name));

    if (file.exists())
        return fail (juce::String ("two presets named \"") + preset.name + "\"");

    if (!folder.createDirectory() || !file.replaceWithData (blob.getData(), blob.getSize()))
        return fail ("cannot write " + file.getFullPathName());

    return true;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc == 2 && juce::String (argv[1]) == "--print-install-folders")
    {
        const auto folders = PluginAudioProcessor::standardPresetFolders();
        std::cout << folders.factory().getFullPathName() << '\n' << folders.artists().getFullPathName() << std::endl;
        return 0;
    }

    if (argc != 2)
    {
        std::cerr << "usage: quendrel_preset_writer output-folder | --print-install-folders" << std::endl;
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;

    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));

    // The processor that renders the blobs gets preset folders of its own, so it never reads
    // or creates the real ones, and loads no preset of its own into the blobs.
    const scratch::ScratchFolder scratch;

    for (auto category : { FactoryPresets::Category::factory, FactoryPresets::Category::artists })
        output.getChildFile (FactoryPresets::folderName (category)).deleteRecursively();

    auto ok = true;

    for (const auto& preset : FactoryPresets::all)
        ok = ok && writePreset (preset, output, scratch.presetFolders());

    if (!ok)
        return 1;

    std::cout << "Wrote " << FactoryPresets::all.size() << " presets into " << output.getFullPathName() << std::endl;
    return 0;
}
