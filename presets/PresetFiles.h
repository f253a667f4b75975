#pragma once

#include <juce_core/juce_core.h>

#include <ctime>
#include <functional>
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
    // The folder's modification time when it was opened, before its entries were read: any
    // change to its entries after that gives it another time.
    timespec modified;
    std::vector<FolderEntry> entries;
    // Temporary files that a save left behind when it was stopped halfway (isAbandonedSave).
    std::vector<juce::String> abandonedSaves;
};

// What a folder looks like now, for telling whether a listing of it is out of date: its
// identity and modification time, or nothing when it cannot be opened as a folder.
struct FolderStamp
{
    FolderIdentity identity{};
    timespec modified{};
    bool exists = false;

    bool operator== (const FolderStamp& other) const noexcept;
    bool operator!= (const FolderStamp& other) const noexcept { return !(*this == other); }
};

FolderStamp stampOf (const juce::String& folderPath);

// A save's temporary file stays only while the save runs, a few milliseconds (seconds on a
// failing disk); one that has not changed for this long belongs to a save that was stopped.
inline constexpr int abandonedSaveSeconds = 60;
// A temporary file of a process that no longer runs is left over once it is this old: a
// process in another PID namespace (a sandboxed host) may look gone while it saves.
inline constexpr int abandonedSaveOfEndedProcessSeconds = 10;

// Whether an entry of a folder is a temporary file of replaceFile's that no save will rename
// any more: a regular file (never a link, a folder or a pipe) named exactly as replaceFile
// names them, made by this process (whose saves and scans run on one thread, so none of its
// saves runs now), or by a process that has ended and at least
// abandonedSaveOfEndedProcessSeconds ago, or unchanged for abandonedSaveSeconds. A user's file
// whose name merely looks like one is never taken for it.
bool isAbandonedSave (int folderDescriptor, const char* name, size_t length);

// Removes a temporary file that listFolder found abandoned, after checking it again.
void removeAbandonedSave (const juce::String& folderPath, const juce::String& name);

// The direct entries of a folder that are folders (or links to folders) and regular files (or
// links to them) with the extension "preset" in any letter case. Names that are not valid
// UTF-8, links that lead nowhere, pipes, devices and sockets are left out; abandoned temporary
// files of saves are named apart. Nothing when the path is not a folder that can be read.
std::optional<FolderListing> listFolder (const juce::String& folderPath);

// The whole content of a regular file, or nothing: a path that is not a regular file, a file
// larger than the limit, or one that changed size while it was read. A pipe or device is never
// opened for reading, so this cannot block, and at most the limit plus one byte is read.
std::optional<juce::MemoryBlock> readRegularFile (const juce::String& path, size_t largestSize);

// A regular file read from its start, a piece at a time, opened as readRegularFile opens it: for
// comparing a file with bytes that are made a piece at a time, never holding all of it.
class RegularFileReader
{
public:
    explicit RegularFileReader (const juce::String& path);
    ~RegularFileReader();

    bool isOpen() const noexcept { return descriptor >= 0; }
    // Exactly `size` bytes from where the last read ended; false when the file ends first or a
    // read fails.
    bool readExactly (char* buffer, size_t size);
    // True when no byte follows what was read.
    bool isAtEnd();

private:
    int descriptor = -1;

    JUCE_DECLARE_NON_COPYABLE (RegularFileReader)
};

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

// Bytes made a piece at a time: a producer hands each piece to the consumer in order, stops when
// the consumer returns false, and returns whether it handed over every piece.
using PieceConsumer = std::function<bool (const char* data, size_t size)>;
using PieceProducer = std::function<bool (const PieceConsumer& consume)>;

// As replaceFile, for bytes that are never all in memory at once (the index of a large
// library): `produce` is called twice, for the write and for the comparison with what the file
// holds after its sync, and must make the same bytes both times.
WriteResult replaceFileWith (const juce::String& path, const PieceProducer& produce);

// True when nothing is at the path any more: removed now, or already gone.
bool removeFile (const juce::String& path);

// The folder part and the name part of a path, split at its last "/".
juce::String folderOf (const juce::String& path);
juce::String nameOf (const juce::String& path);
} // namespace PresetFiles
} // namespace velmora
