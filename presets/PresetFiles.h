#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace velmora
{
// The preset library's own access to the disk, with the system's calls. A preset folder is
// outside input: its names need not be text, and any entry may be a link, a pipe or a device.
// JUCE's directory iterator overruns its buffer on a name that is not UTF-8 and decodes other
// bytes as characters they are not, and its file streams neither refuse a pipe nor report a
// short write; nothing here goes through them. Paths are the exact bytes of valid UTF-8 names,
// used as they are and never parsed back through juce::File.
namespace PresetFiles
{
// A state blob is a few hundred bytes; a file far larger is not a preset.
inline constexpr size_t largestPresetFileSize = 1024 * 1024;

// Folders nested deeper than this below a category folder are left out of the tree, so the
// scan's recursion, and every walk of the tree after it, stays shallow.
inline constexpr int deepestFolderLevel = 32;

// A real library has tens of folders. A link to the root of a disk would otherwise have the
// scan walk the whole disk at every start.
inline constexpr int largestFolderCount = 10000;

// A real bank has tens or hundreds of presets. A whole library poured into one folder lists
// the first of its presets by name and counts the others, so that the tree, its index and the
// menu built from it stay a size that a start, a delete and a click can afford.
inline constexpr int largestPresetCountPerFolder = 5000;

// The same for a category folder and everything below it: with the folder bounds above, the
// tree of one category would otherwise still grow without end.
inline constexpr int largestPresetCount = 20000;

// Device and inode: the same folder reached through a link or a bind mount has the same
// identity whatever its path says.
using FolderIdentity = std::pair<dev_t, ino_t>;

struct FolderEntry
{
    enum class Kind
    {
        folder,
        linkedFolder,
        presetFile
    };

    Kind kind;
    juce::String name;
    FolderIdentity identity; // of the folder an entry leads to; unused for preset files
};

struct FolderListing
{
    FolderIdentity identity;
    std::vector<FolderEntry> entries;
};

// The direct entries of a folder that are folders (or links to folders) and regular files (or
// links to them) with the extension "preset" in any letter case. Names that are not valid
// UTF-8, links that lead nowhere, pipes, devices and sockets are left out. Nothing when the path
// is not a folder that can be read.
std::optional<FolderListing> listFolder (const juce::String& folderPath);

// The whole content of a regular file, or nothing: a path that is not a regular file, a file
// larger than the limit, or one that changed size while it was read. A pipe or device is never
// opened for reading, so this cannot block, and at most the limit plus one byte is read.
std::optional<juce::MemoryBlock> readRegularFile (const juce::String& path, size_t largestSize);

enum class WriteResult
{
    // Nothing changed at the path: the old file, if any, is still there, whole.
    failed,
    // The path holds exactly the new bytes, and the folder was synced: the new version
    // survives a power cut.
    written,
    // The path holds exactly the new bytes, but the folder could not be synced afterwards:
    // until the system writes the folder of its own accord, a power cut may bring the old
    // version (or no file) back.
    writtenButFolderNotSynced
};

// Replaces the file with exactly these bytes, or leaves whatever was at the path untouched.
// Writes a temporary file in the same folder, checks that every byte reached it, syncs it,
// reads it back and compares, renames it over the target and syncs the folder. Missing parent
// folders are created. When a step before the rename fails the temporary file is removed and
// the result is `failed`; the rename is the point after which the new version is in place.
WriteResult replaceFile (const juce::String& path, const void* data, size_t numBytes);

// True when nothing is at the path any more: removed now, or already gone.
bool removeFile (const juce::String& path);

// The folder part and the name part of a path, split at its last "/".
juce::String folderOf (const juce::String& path);
juce::String nameOf (const juce::String& path);
} // namespace PresetFiles
} // namespace velmora
