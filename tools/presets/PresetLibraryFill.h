#pragma once

#include "PresetFolders.h"
#include "PresetNames.h"

#include <juce_core/juce_core.h>

// A large preset library as the benchmarks make it: top folders of ten folders each (the top
// folder and nine subfolders), spread over the three categories in turn, fifty preset files in
// every folder. 20 top folders make 10,000 presets in 200 folders, 4 make 2,000 in 40.
namespace preset_fill
{
inline constexpr int subfoldersEach = 9;
inline constexpr int presetsPerFolder = 50;

inline int foldersFor (int topFolders)
{
    return topFolders * (1 + subfoldersEach);
}

inline void writeFolder (const juce::File& folder, const juce::MemoryBlock& blob, int& written)
{
    folder.createDirectory();

    for (int i = 0; i < presetsPerFolder; ++i, ++written)
    {
        const auto name = "Preset " + juce::String (i + 1) + " of " + folder.getFileName();
        folder.getChildFile (velmora::PresetNames::toFileName (name)).replaceWithData (blob.getData(), blob.getSize());
    }
}

// Returns the number of preset files written.
inline int populate (const velmora::PresetFolders& folders, const juce::MemoryBlock& blob, int topFolders)
{
    const juce::File categories[]{ folders.factory(), folders.artists(), folders.userPresets };
    int written = 0;

    for (int top = 0; top < topFolders; ++top)
    {
        const auto folder = categories[top % 3].getChildFile ("Folder " + juce::String (top + 1));
        writeFolder (folder, blob, written);

        for (int sub = 0; sub < subfoldersEach; ++sub)
            writeFolder (folder.getChildFile ("Sub " + juce::String (sub + 1)), blob, written);
    }

    return written;
}
} // namespace preset_fill
