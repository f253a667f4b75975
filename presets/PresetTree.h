#pragma once

#include "PresetNames.h"

#include <juce_data_structures/juce_data_structures.h>

namespace velmora
{
// The names of the preset tree that velmora::Menu scans from the folders and writes as its
// index, and that the preset bar shows: a "Files" root with one node per category, "presets"
// nodes for folders and "preset" nodes for files, each with its "name" and, once scanned, the
// "path" of its file.
namespace PresetTree
{
inline const juce::Identifier rootType{ "Files" };
inline const juce::Identifier factoryType{ "Factory" };
inline const juce::Identifier artistsType{ "Artists" };
inline const juce::Identifier userType{ "User" };
inline const juce::Identifier folderType{ "presets" };
inline const juce::Identifier presetType{ "preset" };
inline const juce::Identifier nameProperty{ "name" };
inline const juce::Identifier pathProperty{ "path" };
// On a folder node whose folder holds more presets than the scan lists: how many it left out.
inline const juce::Identifier unlistedProperty{ "unlisted" };

// The node that stands for settings not yet saved under a name of their own.
inline const juce::String unnamedPresetName = juce::String ("Unnamed") + PresetNames::extension;
} // namespace PresetTree

// The property of the processor's state that names the preset file the state was loaded from:
// the processor writes it with a preset's state, and the preset bar reads it to show that
// preset. Host projects store it, so it never changes.
inline const juce::Identifier statePathProperty{ "path" };
} // namespace velmora
