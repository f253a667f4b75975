#pragma once

#include "PluginProcessor.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace preset_testing
{
inline constexpr float defaultTrim = 0.3f;

// Preset folders inside a temporary folder, filled on disk before the processor that scans
// them is started.
class PresetLibraryTest : public ::testing::Test
{
protected:
    juce::File factoryFolder() const;
    juce::File artistsFolder() const;
    juce::File userFolder() const;
    juce::File indexFile() const;

    // Writes a preset file at a path relative to a folder ("Keys/Warm.preset"), creating the
    // subfolders; by default its content is a state blob with "TRIM" at trimValue.
    juce::File addPreset (const juce::File& folder, const juce::String& relativePath, float trimValue = -4.0f);
    juce::File addFile (const juce::File& folder, const juce::String& relativePath, const juce::MemoryBlock& content);

    // Every file and folder below the temporary folder an hour old, as a library installed long
    // before the plug-in starts: its scan then holds until something changes.
    void ageLibrary();

    // Builds the processor, whose preset library scans the folders as the plug-in does at start.
    PluginAudioProcessor& start();

    velmora::Menu& menu() const { return *processor->menu; }

    // The node whose file is at this path relative to the preset folders' common parent, as
    // "Factory/Keys/Warm.preset" or "User/Mine.preset".
    juce::ValueTree nodeFor (const juce::String& categoryAndPath) const;

    testing_support::TemporaryFolder temporary;
    velmora::PresetFolders folders = temporary.presetFolders();
    std::unique_ptr<PluginAudioProcessor> processor;
};

// A state blob of a processor whose "TRIM" is at the given value and every other parameter at
// its default.
juce::MemoryBlock presetBlob (float trimValue);

// A folder node and what lies below it on one line: folders as "Name{child child}", presets by
// their node name, children in tree order, separated by "|".
std::string outline (const juce::ValueTree& folderNode);

// Every preset file below a folder, as paths relative to it, sorted.
juce::StringArray presetFilesBelow (const juce::File& folder);

// Every file below a folder with its content, by path relative to the folder.
std::map<juce::String, juce::MemoryBlock> filesBelow (const juce::File& folder);
} // namespace preset_testing
