#pragma once

#include <juce_core/juce_core.h>

namespace velmora
{
// Where a product's preset library lives: the common application-data folder (the index file
// and the Factory and Artists presets below it) and the user's own preset folder. The plug-in
// uses the standard places; tests and tools pass scratch folders so they never touch a real
// library. Every other piece of code asks this struct for a folder instead of spelling a path.
struct PresetFolders
{
    juce::File applicationData;
    juce::File userPresets;
    // The user's own settings of the window (its zoom), shared by every instance; none when
    // empty, and then nothing is read or written.
    juce::File userSettings;

    // commonApplicationDataDirectory/Application Support/<maker>/<product>,
    // userApplicationDataDirectory/Audio/Presets/<maker>/<product>/User and
    // userApplicationDataDirectory/<maker>/<product>/<product>.settings.
    static PresetFolders standard (const juce::String& maker, const juce::String& product);

    // The category folders below the application-data folder; empty when it is not set, since
    // a child of the empty path would be a folder at the root of the file system.
    juce::File factory() const;
    juce::File artists() const;
    juce::File index() const;
};
} // namespace velmora
