/*
 * Gives the preset library its disk access through POSIX calls on descriptors: listing a folder's
 * entries by kind, reading a regular file whole or a piece at a time, replacing a file in one
 * step, and spotting leftover temporary files. A save runs replaceFileWith, then TemporaryFile (an
 * exclusive create in the target's folder), writeAll, fsync, holdsExactly (a second run of the
 * producer compared with what pread returns), close, renameat and a sync of the folder.
 * temporaryName writes the process number as the first hex run of each temporary name, and
 * processOfTemporaryName parses it back, so a later scan can tell whose file it finds. Opens,
 * reads and writes retry when a signal interrupts them.
 */
#include "PresetFiles.h"

#include "PresetNames.h"
#include "Utf8.h"

#if JUCE_WINDOWS
#error "The preset library reads and writes its folders with POSIX calls"
#endif

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velmora::PresetFiles
{
namespace
{
// Owns one descriptor, -1 for none, and closes it when destroyed; release hands ownership on (to
// fdopendir or to a caller) so that it is never closed twice.
class Descriptor
{
public:
    explicit Descriptor (int descriptorToOwn = -1) noexcept
        : descriptor (descriptorToOwn)
    {
    }

    ~Descriptor()
    {
        if (descriptor >= 0)
            ::close (descriptor);
    }

    int get() const noexcept { return descriptor; }
    bool isOpen() const noexcept { return descriptor >= 0; }
    int release() noexcept { return std::exchange (descriptor, -1); }

private:
    int descriptor;

    JUCE_DECLARE_NON_COPYABLE (Descriptor)
};

// The 0666 mode only matters with O_CREAT, which no caller in this file passes.
int openPath (const char* path, int flags)
{
    int result;

    do
        result = ::open (path, flags, 0666);
    while (result < 0 && errno == EINTR);

    return result;
}

// Only the last extension-length bytes are compared, ignoring case; a name that is exactly the
// extension also passes.
bool isPresetName (const char* name, size_t length)
{
    constexpr auto extensionLength = std::char_traits<char>::length (PresetNames::extension);
    return length >= extensionLength &&
           strncasecmp (name + length - extensionLength, PresetNames::extension, extensionLength) == 0;
}

// write may take fewer bytes than asked, so the loop moves past each partial write; a zero return
// counts as failure, so a target that accepts nothing cannot keep the loop spinning.
bool writeAll (int descriptor, const char* data, size_t numBytes)
{
    while (numBytes > 0)
    {
        const auto written = ::write (descriptor, data, numBytes);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
            return false;

        data += written;
        numBytes -= static_cast<size_t> (written);
    }

    return true;
}

// As many bytes as fit from an offset, fewer only where the file ends; nothing when a read fails.
std::optional<size_t> readAt (int descriptor, char* buffer, size_t size, off_t offset)
{
    size_t total = 0;

    while (total < size)
    {
        // pread leaves the descriptor's position where it is, so reading back never disturbs other
        // uses of it.
        const auto count = ::pread (descriptor, buffer + total, size - total, offset + static_cast<off_t> (total));

        if (count < 0 && errno == EINTR)
            continue;

        if (count < 0)
            return std::nullopt;

        if (count == 0)
            break;

        total += static_cast<size_t> (count);
    }

    return total;
}

// What reached the disk, read back through the same descriptor a piece at a time and compared
// with the bytes made again: a file system that accepted the bytes but stored others is caught
// before the file takes the place of a good one.
bool holdsExactly (int descriptor, size_t numBytes, const PieceProducer& produce)
{
    struct stat info;

    // The size on disk is compared first; a mismatch fails without reading a byte.
    if (::fstat (descriptor, &info) != 0 || static_cast<juce::uint64> (info.st_size) != numBytes)
        return false;

    constexpr size_t readSize = 64 * 1024;
    // At most 64 KiB, and never zero: an empty file still gets one byte, so a piece handed over
    // for an empty file fails the read below instead of looping with a length of zero.
    std::vector<char> stored (juce::jmin (readSize, numBytes + 1));
    off_t offset = 0;

    const auto same = produce (
        [&] (const char* piece, size_t size)
        {
            while (size > 0)
            {
                const auto length = juce::jmin (size, stored.size());

                // A read that comes up short (the file ends early) or bytes that differ make the
                // consumer return false, which stops the producer.
                if (readAt (descriptor, stored.data(), length, offset) != length ||
                    std::memcmp (stored.data(), piece, length) != 0)
                    return false;

                piece += length;
                size -= length;
                offset += static_cast<off_t> (length);
            }

            return true;
        });

    // Nothing after the last byte either.
    char next;
    // The offset check catches a second run that made fewer bytes than the first; the one-byte
    // read catches bytes beyond the expected end.
    return same && static_cast<size_t> (offset) == numBytes && readAt (descriptor, &next, 1, offset) == size_t (0);
}

// A temporary file's name: hidden, and without the preset extension, so a scan that runs
// meanwhile never lists it; the process that made it is the first of its three numbers.
constexpr char temporaryPrefix[] = ".preset-save-";
constexpr char temporarySuffix[] = ".tmp";
// A 64-bit value takes at most 16 hex digits, so no run of a real name is longer.
constexpr size_t largestHexDigits = 16;

// The counter tells apart names made in the same tick by this process; a clash that slips through
// anyway only makes TemporaryFile try another name.
std::string temporaryName()
{
    static std::atomic<juce::uint32> counter{ 0 };
    const auto unique = juce::String::toHexString (static_cast<juce::int64> (::getpid())) + "-" +
                        juce::String::toHexString (juce::Time::getHighResolutionTicks()) + "-" +
                        juce::String::toHexString (static_cast<int> (counter.fetch_add (1)));
    return temporaryPrefix + unique.toStdString() + temporarySuffix;
}

// The process number of a name that temporaryName could have made: three runs of lower-case
// hexadecimal digits joined by "-" between the prefix and the suffix, and nothing else.
std::optional<juce::int64> processOfTemporaryName (const char* name, size_t length)
{
    // sizeof counts the terminating null, hence the minus one.
    constexpr auto prefixLength = sizeof (temporaryPrefix) - 1;
    constexpr auto suffixLength = sizeof (temporarySuffix) - 1;

    if (length <= prefixLength + suffixLength || std::strncmp (name, temporaryPrefix, prefixLength) != 0 ||
        std::strncmp (name + length - suffixLength, temporarySuffix, suffixLength) != 0)
        return std::nullopt;

    juce::int64 process = 0;
    size_t runs = 0, digits = 0;

    // The loop runs one step past the digits and treats that step as a "-", so the last run ends
    // the same way as the others; ".preset-save-1a2b-ff-0.tmp" gives runs "1a2b", "ff" and "0" and
    // the process 0x1a2b, 6699.
    for (auto i = prefixLength; i <= length - suffixLength; ++i)
    {
        const auto c = i < length - suffixLength ? name[i] : '-';

        if (c == '-')
        {
            // A run with no digits (a leading or doubled "-") or a fourth run rejects the name.
            if (digits == 0 || ++runs > 3)
                return std::nullopt;

            digits = 0;
            continue;
        }

        const auto isDigit = c >= '0' && c <= '9';

        // Upper-case letters are rejected, as is any run longer than 16 digits.
        if ((!isDigit && (c < 'a' || c > 'f')) || ++digits > largestHexDigits)
            return std::nullopt;

        if (runs == 0)
        {
            // At most 8 digits in the process run keeps the value small; processHasEnded then
            // checks that it fits a pid_t.
            if (digits > 8)
                return std::nullopt;

            process = process * 16 + (isDigit ? c - '0' : c - 'a' + 10);
        }
    }

    return runs == 3 ? std::optional<juce::int64> (process) : std::nullopt;
}

// Signal 0 sends nothing and only checks the process; ESRCH means none exists, while EPERM (it
// exists but belongs to someone else) counts as running. A number no process can have counts as
// ended.
bool processHasEnded (juce::int64 process)
{
    return process <= 0 || process > std::numeric_limits<pid_t>::max() ||
           (::kill (static_cast<pid_t> (process), 0) != 0 && errno == ESRCH);
}

// The modification time is wall-clock time, hence CLOCK_REALTIME; a time in the future gives a
// negative age, which never counts as old.
double secondsSince (const timespec& then)
{
    timespec now{};
    ::clock_gettime (CLOCK_REALTIME, &now);
    return static_cast<double> (now.tv_sec - then.tv_sec) + 1.0e-9 * static_cast<double> (now.tv_nsec - then.tv_nsec);
}

// A temporary file that is removed again unless it was renamed into place.
class TemporaryFile
{
public:
    explicit TemporaryFile (int folderDescriptor)
        : folder (folderDescriptor)
    {
        // O_EXCL makes a taken name fail with EEXIST instead of opening someone else's file, and
        // O_NOFOLLOW refuses a link placed at the name; only EEXIST leads to another name, up to
        // 16 tries.
        for (int attempt = 0; attempt < 16; ++attempt)
        {
            name = temporaryName();

            do
                descriptor = ::openat (folder, name.c_str(),
                                       O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
            while (descriptor < 0 && errno == EINTR);

            if (descriptor >= 0 || errno != EEXIST)
                break;
        }

        created = descriptor >= 0;
    }

    ~TemporaryFile()
    {
        if (descriptor >= 0)
            ::close (descriptor);

        // Only a file this object created and that was not renamed is removed, so a failed create
        // never deletes a file of the same name.
        if (created && !renamed)
            ::unlinkat (folder, name.c_str(), 0);
    }

    bool isOpen() const noexcept { return descriptor >= 0; }
    int get() const noexcept { return descriptor; }

    // Some file systems report a failed write only when the file is closed.
    bool close() noexcept { return ::close (std::exchange (descriptor, -1)) == 0; }

    std::string name;
    // Set by the caller once renameat succeeds; the name then belongs to the target, which must
    // stay.
    bool renamed = false;

private:
    int folder;
    int descriptor = -1;
    bool created = false;

    JUCE_DECLARE_NON_COPYABLE (TemporaryFile)
};

// Makes every missing folder along the path, treating EEXIST as done; "/a/b" runs mkdir on "/a"
// and then "/a/b", never on "/" alone. The final stat catches a prefix that exists as a file.
bool createFolders (const std::string& path)
{
    struct stat info;

    if (::stat (path.c_str(), &info) == 0)
        return S_ISDIR (info.st_mode);

    for (size_t end = 1; end <= path.size(); ++end)
        if (end == path.size() || path[end] == '/')
            if (::mkdir (path.substr (0, end).c_str(), 0777) != 0 && errno != EEXIST)
                return false;

    return ::stat (path.c_str(), &info) == 0 && S_ISDIR (info.st_mode);
}
} // namespace

std::optional<FolderListing> listFolder (const juce::String& folderPath)
{
    Descriptor folder (openPath (folderPath.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
    struct stat folderInfo;

    if (!folder.isOpen() || ::fstat (folder.get(), &folderInfo) != 0)
        return std::nullopt;

    const std::unique_ptr<DIR, int (*) (DIR*)> listing (::fdopendir (folder.get()), ::closedir);

    if (listing == nullptr)
        return std::nullopt;

    // Released only after fdopendir succeeds: from then on closedir closes the descriptor, and
    // releasing earlier would leak it when fdopendir fails.
    folder.release();
    const auto descriptor = ::dirfd (listing.get());
    FolderListing result{ { folderInfo.st_dev, folderInfo.st_ino }, folderInfo.st_mtim, {}, {} };

    while (const auto* entry = ::readdir (listing.get()))
    {
        const char* name = entry->d_name;
        const auto length = std::strlen (name);

        if (std::strcmp (name, ".") == 0 || std::strcmp (name, "..") == 0 || !isValidUtf8 (name, length))
            continue;

        // Temporary names start with ".", so only hidden names are checked for abandoned saves.
        if (name[0] == '.' && isAbandonedSave (descriptor, name, length))
        {
            result.abandonedSaves.push_back (juce::String::fromUTF8 (name, static_cast<int> (length)));
            continue;
        }

        // The entry's own kind, where the file system gives it, spares a call per file: a folder
        // of many presets asks the system nothing more for each of them.
        if (entry->d_type == DT_REG)
        {
            if (isPresetName (name, length))
                result.entries.push_back (
                    { FolderEntry::Kind::presetFile, juce::String::fromUTF8 (name, static_cast<int> (length)), {} });

            continue;
        }

        // Pipes, devices and sockets are dropped without a single further system call.
        if (entry->d_type != DT_DIR && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
            continue;

        struct stat target;

        // fstatat follows links, so a link is judged by its target; a link that leads nowhere
        // fails here and is left out.
        if (::fstatat (descriptor, name, &target, 0) != 0)
            continue;

        if (S_ISDIR (target.st_mode))
        {
            auto isLink = entry->d_type == DT_LNK;

            // An unknown type gives no hint, so a second look without following links is needed to
            // tell a linked folder from a plain one.
            if (entry->d_type == DT_UNKNOWN)
            {
                struct stat itself;
                isLink = ::fstatat (descriptor, name, &itself, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK (itself.st_mode);
            }

            result.entries.push_back ({ isLink ? FolderEntry::Kind::linkedFolder : FolderEntry::Kind::folder,
                                        juce::String::fromUTF8 (name, static_cast<int> (length)),
                                        { target.st_dev, target.st_ino } });
        }
        else if (S_ISREG (target.st_mode) && isPresetName (name, length))
        {
            result.entries.push_back (
                { FolderEntry::Kind::presetFile, juce::String::fromUTF8 (name, static_cast<int> (length)), {} });
        }
    }

    return result;
}

namespace
{
// A regular file opened for reading, and what it is; never a pipe or a device, which are not
// even opened: opening a device can have effects of its own.
int openRegularFile (const juce::String& path, struct stat& info)
{
    struct stat before;

    // A stat of the path comes before the open, so a pipe or device is never opened; the fstat
    // afterwards must show the same device and inode, which catches an entry swapped between the
    // two calls.
    if (::stat (path.toRawUTF8(), &before) != 0 || !S_ISREG (before.st_mode))
        return -1;

    Descriptor file (openPath (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));

    if (!file.isOpen() || ::fstat (file.get(), &info) != 0 || !S_ISREG (info.st_mode) || info.st_dev != before.st_dev ||
        info.st_ino != before.st_ino || info.st_size < 0)
        return -1;

    return file.release();
}

// As many bytes as fit, fewer only where the file ends; nothing when a read fails.
std::optional<size_t> readUpTo (int descriptor, char* buffer, size_t size)
{
    size_t total = 0;

    while (total < size)
    {
        const auto count = ::read (descriptor, buffer + total, size - total);

        if (count < 0 && errno == EINTR)
            continue;

        if (count < 0)
            return std::nullopt;

        if (count == 0)
            break;

        total += static_cast<size_t> (count);
    }

    return total;
}
} // namespace

std::optional<juce::MemoryBlock> readRegularFile (const juce::String& path, size_t largestSize)
{
    struct stat info;
    const Descriptor file (openRegularFile (path, info));

    // The limit is checked before anything is allocated.
    if (!file.isOpen() || static_cast<juce::uint64> (info.st_size) > largestSize)
        return std::nullopt;

    // One byte more than the size on disk: a file that grew meanwhile shows itself.
    const auto expected = static_cast<size_t> (info.st_size);
    juce::MemoryBlock bytes (expected + 1);
    const auto total = readUpTo (file.get(), static_cast<char*> (bytes.getData()), expected + 1);

    // Asking for one byte more than the size shows any change: a 300-byte file that grew returns
    // 301, one that shrank returns less, and both fail.
    if (total != expected)
        return std::nullopt;

    bytes.setSize (expected);
    return bytes;
}

RegularFileReader::RegularFileReader (const juce::String& path)
{
    struct stat info;
    descriptor = openRegularFile (path, info);
}

RegularFileReader::~RegularFileReader()
{
    if (descriptor >= 0)
        ::close (descriptor);
}

bool RegularFileReader::readExactly (char* buffer, size_t size)
{
    // Reads advance the descriptor's position, so each call continues where the last one ended.
    return isOpen() && readUpTo (descriptor, buffer, size) == size;
}

bool RegularFileReader::isAtEnd()
{
    char next;
    // Consumes the following byte when there is one.
    return isOpen() && readUpTo (descriptor, &next, 1) == size_t (0);
}

WriteResult replaceFile (const juce::String& path, const void* data, size_t numBytes)
{
    const auto* bytes = static_cast<const char*> (data);
    // The producer hands over the same buffer each time it runs, for the write and again for the
    // comparison, so the data must stay valid for the whole call.
    return replaceFileWith (path,
                            [bytes, numBytes] (const PieceConsumer& consume) { return consume (bytes, numBytes); });
}

WriteResult replaceFileWith (const juce::String& path, const PieceProducer& produce)
{
    const auto folderPath = folderOf (path);
    const auto name = nameOf (path);

    // A path with no "/" or one that ends in "/" gives an empty folder or name and fails before
    // anything is created.
    if (folderPath.isEmpty() || name.isEmpty() || name == "." || name == ".." ||
        !createFolders (folderPath.toStdString()))
        return WriteResult::failed;

    const Descriptor folder (openPath (folderPath.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));

    if (!folder.isOpen())
        return WriteResult::failed;

    // The temporary file sits in the target's folder, so renameat stays within one file system. It
    // is declared after folder, so it is destroyed first and its unlinkat still has an open folder
    // descriptor.
    TemporaryFile temporary (folder.get());

    if (!temporary.isOpen())
        return WriteResult::failed;

    // Counts what the producer handed over, which holdsExactly then expects as the file's size.
    size_t written = 0;
    const auto wroteAll = produce (
        [&] (const char* piece, size_t size)
        {
            written += size;
            return writeAll (temporary.get(), piece, size);
        });

    // The sync comes before the read-back so the comparison sees what was flushed; close comes
    // last. Any failure here leaves the temporary file to its destructor, which removes it.
    if (!wroteAll || ::fsync (temporary.get()) != 0 || !holdsExactly (temporary.get(), written, produce) ||
        !temporary.close())
        return WriteResult::failed;

    if (::renameat (folder.get(), temporary.name.c_str(), folder.get(), name.toRawUTF8()) != 0)
        return WriteResult::failed;

    temporary.renamed = true;

    // Until the folder is synced the rename itself may not survive a power cut.
    return ::fsync (folder.get()) == 0 ? WriteResult::written : WriteResult::writtenButFolderNotSynced;
}

bool removeFile (const juce::String& path)
{
    if (::unlink (path.toRawUTF8()) != 0)
        return errno == ENOENT;

    // Syncing the folder makes the removal last across a power cut; its result is ignored, since
    // the file is gone either way.
    const Descriptor folder (openPath (folderOf (path).toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));

    if (folder.isOpen())
        ::fsync (folder.get());

    return true;
}

// timespec has no equality operator, so its two fields are compared one by one.
bool FolderStamp::operator== (const FolderStamp& other) const noexcept
{
    return exists == other.exists && identity == other.identity && modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec;
}

FolderStamp stampOf (const juce::String& folderPath)
{
    struct stat info;

    // stat follows links; a missing path or one that is not a folder gives the default stamp,
    // whose exists is false.
    if (::stat (folderPath.toRawUTF8(), &info) != 0 || !S_ISDIR (info.st_mode))
        return {};

    return { { info.st_dev, info.st_ino }, info.st_mtim, true };
}

bool isAbandonedSave (int folderDescriptor, const char* name, size_t length)
{
    const auto process = processOfTemporaryName (name, length);
    struct stat info;

    // AT_SYMLINK_NOFOLLOW keeps a link that carries a temporary name from counting, whatever it
    // leads to.
    if (!process.has_value() || ::fstatat (folderDescriptor, name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG (info.st_mode))
        return false;

    const auto age = secondsSince (info.st_mtim);
    // This process's own temporary files count at any age; other processes' files count once old
    // enough, or sooner when their process has ended.
    return *process == ::getpid() || age >= abandonedSaveSeconds ||
           (age >= abandonedSaveOfEndedProcessSeconds && processHasEnded (*process));
}

void removeAbandonedSave (const juce::String& folderPath, const juce::String& name)
{
    const Descriptor folder (openPath (folderPath.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
    const auto* text = name.toRawUTF8();

    // The name is checked again just before removal, so a file touched since the scan is spared.
    if (folder.isOpen() && isAbandonedSave (folder.get(), text, std::strlen (text)))
        ::unlinkat (folder.get(), text, 0);
}

juce::String folderOf (const juce::String& path)
{
    const auto slash = path.lastIndexOfChar ('/');
    // "/x" gives "/", and a path with no "/" gives an empty folder.
    return slash < 0 ? juce::String() : slash == 0 ? juce::String ("/") : path.substring (0, slash);
}

juce::String nameOf (const juce::String& path)
{
    // With no "/" the index is -1, so the whole path is the name.
    return path.substring (path.lastIndexOfChar ('/') + 1);
}
} // namespace velmora::PresetFiles
