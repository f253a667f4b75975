#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>

namespace velmora
{
// The user's own settings file (PresetFolders::userSettings): a few whole numbers under names,
// shared by every instance and session, never part of a project or a preset. The file is
// outside input: it may be missing, a folder, a pipe, huge, or hold anything at all.
namespace UserSettings
{
// The file holds a few short values; a file far larger is not one of ours, and is not read.
inline constexpr size_t largestFileSize = 1024;

// The window's zoom, in percent.
inline constexpr const char* zoomKey = "zoom";

// The value stored under the key, when the file is a regular file of at most largestFileSize
// bytes of UTF-8 text in JUCE's PropertiesFile XML and the value is one to three decimal
// digits. Nothing otherwise, and nothing for an empty path.
std::optional<int> readInteger (const juce::File& file, const char* key);

// Replaces the file with one that holds just this value, written through JUCE's PropertiesFile
// into a new file beside it and renamed over it: a reader sees the old file or the new one,
// never a part, and the old file is never read. False when nothing was written (an empty path,
// a folder in the way, no permission).
bool writeInteger (const juce::File& file, const char* key, int value);
} // namespace UserSettings
} // namespace velmora
