#pragma once

#include "PluginProcessor.h"

#include <memory>

// A processor whose preset library lives in a scratch folder, shared by the tests and the
// tools: nothing they do reaches a real user's presets or the common preset folders.
namespace scratch
{
// A fresh folder under the system's temporary folder, removed with its contents at the end.
// Its name is unique, since test programs and tools run side by side.
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();

    const juce::File& get() const noexcept { return folder; }

    // Preset folders inside this folder: the common one under common/, laid out as on a real
    // system, and the user's own under home/.
    velmora::PresetFolders presetFolders() const;

private:
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (ScratchFolder)
};

// Removes a folder and everything below it, links themselves but never what they point to.
void removeFolder (const juce::File& folder);

class ScratchProcessor
{
public:
    explicit ScratchProcessor (PluginAudioProcessor::EditorFactory editorFactory = nullptr);

    PluginAudioProcessor& operator*() const noexcept { return *processor; }
    PluginAudioProcessor* operator->() const noexcept { return processor.get(); }

    // Declared in this order, so the processor, whose preset library may still write into the
    // folder, goes before the folder.
    ScratchFolder folder;
    std::unique_ptr<PluginAudioProcessor> processor;
};
} // namespace scratch
