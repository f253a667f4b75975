/*
 * Builds a random preset folder tree inside a new scratch folder for each input, starts a
 * processor on it, and drives the processor's menu through loads, saves, deletes and rescans,
 * aborting when a rule breaks. State built once at initialisation holds two saved processor
 * states, used as valid preset content, and a sentinel folder whose file is compared after every
 * input. For each input the steps run in this order: the scratch folder is published for cleanup
 * at exit, the first bytes build the tree, the rest walk a processor built on it, the processor is
 * destroyed, and the sentinel is checked. Every choice comes from FuzzedDataProvider, and the
 * loops stop early when its bytes run out.
 */
#include "Parameters.h"
#include "PresetFiles.h"
#include "ScratchProcessor.h"
#include "Utf8.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// libFuzzer's entry points.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

// A folder tree built from the fuzzer's bytes (nested folders, names that are not text or
// that parsers take apart, links to folders, to loops, to devices and to nowhere, pipes, empty
// files and files that claim gigabytes), then a processor started on it, which scans it, writes
// its index and loads its default preset, and a walk through the library: every node loaded,
// then saves, deletes, loads of any file and rescans. Nothing may crash or hang, every save
// that succeeds is on disk inside the scratch folder, and nothing outside it changes.
namespace
{
// Aborting makes libFuzzer record the current input as a crash.
[[noreturn]] void fail (const std::string& what)
{
    std::fprintf (stderr, "%s\n", what.c_str());
    std::abort();
}

std::string rawPath (const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

bool isText (const std::string& bytes)
{
    return velmora::isValidUtf8 (bytes.data(), bytes.size());
}

juce::String text (const std::string& bytes)
{
    return juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size()));
}

// An empty result means the path did not resolve, for example a dangling link or a link loop;
// callers then treat the path as not inside the scratch folder.
std::string realPath (const std::string& path)
{
    char resolved[PATH_MAX];
    return ::realpath (path.c_str(), resolved) != nullptr ? std::string (resolved) : std::string();
}

// A '/' must follow the prefix, so "/s/ab" is not below "/s/a", and a folder is never below
// itself.
bool isBelow (const std::string& path, const std::string& folder)
{
    return path.size() > folder.size() && path.compare (0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// Returns false only when open fails. A file that opens but is not regular, or is 1 MiB or larger,
// gives true with empty content. O_NONBLOCK lets a named pipe with no writer open at once instead
// of waiting.
bool readWhole (const std::string& path, std::string& content)
{
    const auto descriptor = ::open (path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (descriptor < 0)
        return false;

    struct stat info;
    content.clear();

    if (::fstat (descriptor, &info) == 0 && S_ISREG (info.st_mode) && info.st_size < (1 << 20))
    {
        content.resize (static_cast<size_t> (info.st_size));
        // A failed read returns -1, which is clamped to 0 and leaves content empty; a short read
        // trims content to the bytes read.
        content.resize (
            static_cast<size_t> (std::max<ssize_t> (0, ::read (descriptor, content.data(), content.size()))));
    }

    ::close (descriptor);
    return true;
}

// A folder the tree never links to: the library must not reach it.
struct Sentinel
{
    // The file is read back here, and check compares against these bytes.
    Sentinel()
    {
        ::mkdir ((path() + "/Presets").c_str(), 0755);
        writeFile (path() + "/Presets/Keep.preset", "sentinel");
        readWhole (path() + "/Presets/Keep.preset", content);
    }

    std::string path() const { return rawPath (folder.get()); }

    // Creates a regular file only: never writes through a link or into a pipe made before. A
    // claimed size larger than the content leaves a hole that takes no space.
    static bool writeFile (const std::string& path, const std::string& content, off_t claimedSize = 0)
    {
        // With O_NOFOLLOW, open fails on a link in the last component. A FIFO with no reader fails
        // to open instead of blocking, and the fstat check refuses anything that is not a regular
        // file.
        const auto descriptor =
            ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);

        if (descriptor < 0)
            return false;

        struct stat info;
        // ftruncate runs only for a nonzero claimed size and only after the content is written, so
        // the file then ends at claimedSize.
        const auto written =
            ::fstat (descriptor, &info) == 0 && S_ISREG (info.st_mode) &&
            ::write (descriptor, content.data(), content.size()) == static_cast<ssize_t> (content.size()) &&
            (claimedSize == 0 || ::ftruncate (descriptor, claimedSize) == 0);
        ::close (descriptor);
        return written;
    }

    // The check fails when the file can no longer be read or its bytes differ.
    void check() const
    {
        std::string now;

        if (!readWhole (path() + "/Presets/Keep.preset", now) || now != content)
            fail ("a file outside the scratch folder changed");
    }

    scratch::ScratchFolder folder;
    std::string content;
};

struct Shared
{
    // The body runs after every member is built, the JUCE initialiser included, so the temporary
    // processors start with JUCE ready.
    Shared()
    {
        for (const auto trim : { -6.0f, 3.0f })
        {
            scratch::ScratchProcessor source;
            auto* parameter = source->apvts.getParameter (ParamIDs::trim);
            // setValueNotifyingHost takes a normalised value, so the trim in its own units (-6 or
            // 3) is converted first; the two blobs differ in trim.
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (trim));
            juce::MemoryBlock blob;
            source->getStateInformation (blob);
            blobs.emplace_back (static_cast<const char*> (blob.getData()), blob.getSize());
        }
    }

    juce::ScopedJuceInitialiser_GUI juce;
    Sentinel sentinel;
    std::vector<std::string> blobs;
};

// Never destroyed: libFuzzer ends the program with exit(), and JUCE's shutdown would then run
// after the static list of objects it deletes at shutdown was already gone. Only the scratch
// folders are removed at exit.
Shared* shared = nullptr;
// Points at the scratch folder of the input in progress and is null between inputs, so the exit
// handler removes only a folder that still exists.
std::atomic<const juce::File*> currentScratchFolder{ nullptr };

// Names that have broken path handling somewhere, and any bytes at all.
std::string nameFrom (FuzzedDataProvider& input)
{
    // Fixed cases include names that differ only in case, invalid or cut UTF-8, names made of an
    // extension alone, hidden names, leading tildes and spaces, an upper-case extension, a
    // backslash, and names with no extension.
    static const char* const known[]{ "QUENDREL AC GTR.preset",
                                      "Good.preset",
                                      "good.preset",
                                      "Good\xaf.preset",
                                      "\xc0\x80 overlong NUL and a long tail.preset",
                                      "Cut \xf0\x9f.preset",
                                      "End \xe2\x82",
                                      "808.preset",
                                      ".preset",
                                      "preset",
                                      ".hidden.preset",
                                      " spaced .preset",
                                      "~root",
                                      "~",
                                      "..preset",
                                      "x.PRESET",
                                      "Back\\slash.preset",
                                      "Keys",
                                      "User",
                                      "Factory",
                                      "Unnamed.preset",
                                      "files.xml",
                                      "v1.2.preset",
                                      "Ünï ☃ 🎸.preset" };

    // One choice in four takes a known name, one builds a 207 to 307 byte name, which can exceed
    // the usual 255-byte NAME_MAX so that creating it fails, and two take raw bytes.
    switch (input.ConsumeIntegralInRange (0, 3))
    {
    case 0:
        return known[input.ConsumeIntegralInRange<size_t> (0, std::size (known) - 1)];
    case 1:
        return std::string (input.ConsumeIntegralInRange<size_t> (200, 300), 'n') + ".preset";
    default:
    {
        auto name = input.ConsumeBytesAsString (input.ConsumeIntegralInRange<size_t> (1, 24));

        // Only '/' and NUL are replaced, since no file name can hold them; every other byte stays,
        // invalid UTF-8 included.
        for (auto& c : name)
            if (c == '/' || c == '\0')
                c = '_';

        if (input.ConsumeBool())
            name += ".preset";

        // "." and ".." would name the folder itself or its parent rather than a new entry.
        return name == "." || name == ".." ? name + "_" : name;
    }
    }
}

// root is the resolved scratch path. folders and files list the paths made so far, and later steps
// choose parents and link targets from them.
struct Tree
{
    std::string root;
    std::vector<std::string> folders;
    std::vector<std::string> files;
};

// The three preset folders are created first so that there is always a parent. The application
// data folder is added as a parent, but createDirectory is not called for it here.
void buildTree (FuzzedDataProvider& input, Tree& tree, const velmora::PresetFolders& folders)
{
    for (const auto& folder : { folders.factory(), folders.artists(), folders.userPresets })
    {
        folder.createDirectory();
        tree.folders.push_back (rawPath (folder));
    }

    tree.folders.push_back (rawPath (folders.applicationData));

    // The tree gets at most 48 entries.
    for (int step = 0; step < 48 && input.remaining_bytes() > 0; ++step)
    {
        const auto parent = tree.folders[input.ConsumeIntegralInRange<size_t> (0, tree.folders.size() - 1)];
        const auto path = parent + "/" + nameFrom (input);

        switch (input.ConsumeIntegralInRange (0, 9))
        {
        case 0:
            // A folder becomes a parent only if mkdir made it; an existing name or one that is too
            // long is skipped.
            if (::mkdir (path.c_str(), 0755) == 0)
                tree.folders.push_back (path);
            break;
        case 1:
            if (Sentinel::writeFile (path,
                                     shared->blobs[input.ConsumeIntegralInRange<size_t> (0, shared->blobs.size() - 1)]))
                tree.files.push_back (path);
            break;
        case 2:
            // The content is up to 2048 raw bytes.
            if (Sentinel::writeFile (path, input.ConsumeBytesAsString (input.ConsumeIntegralInRange<size_t> (0, 2048))))
                tree.files.push_back (path);
            break;
        case 3:
            // The file holds no data but reports a size from 2^20 to 2^40 bytes, 1 MiB to 1 TiB.
            if (Sentinel::writeFile (path, {}, off_t{ 1 } << input.ConsumeIntegralInRange (20, 40)))
                tree.files.push_back (path);
            break;
        case 4:
            ::symlink (tree.folders[input.ConsumeIntegralInRange<size_t> (0, tree.folders.size() - 1)].c_str(),
                       path.c_str());
            // The link is recorded as a folder whatever symlink returns. A link placed below the
            // folder it points at makes a cycle for any scan.
            tree.folders.push_back (path);
            break;
        case 5:
            if (!tree.files.empty())
                ::symlink (tree.files[input.ConsumeIntegralInRange<size_t> (0, tree.files.size() - 1)].c_str(),
                           path.c_str());
            break;
        case 6:
        {
            // The targets are device and proc entries, a relative name resolved beside the link,
            // "Loop", which makes the link point at itself, and ".", which points at its own
            // folder.
            static const char* const specials[]{ "/dev/zero", "/dev/null", "/dev/urandom", "/proc/self/fd/0", "nowhere",
                                                 "Loop",      "." };
            const std::string target = specials[input.ConsumeIntegralInRange<size_t> (0, std::size (specials) - 1)];
            ::symlink (target == "Loop" ? path.c_str() : target.c_str(), path.c_str());
            break;
        }
        case 7:
            ::mkfifo (path.c_str(), 0644);
            break;
        case 8:
            ::symlink ((parent + "/..").c_str(), path.c_str());
            break;
        default:
            ::symlink (tree.root.c_str(), path.c_str());
            break;
        }
    }
}

// The list is depth first, each node before its children.
std::vector<juce::ValueTree> nodesBelow (const juce::ValueTree& tree)
{
    std::vector<juce::ValueTree> nodes;

    for (const auto& child : tree)
    {
        nodes.push_back (child);
        const auto below = nodesBelow (child);
        nodes.insert (nodes.end(), below.begin(), below.end());
    }

    return nodes;
}

// Called only after a save reports success. The current preset's file must resolve below the
// scratch root and hold exactly the active slot's bytes: slotA when activeSlot is 0, otherwise
// slotB.
void checkSaved (velmora::Menu& menu, const std::string& root)
{
    const auto file = rawPath (menu.getPresetFile (menu.currentPreset));
    const auto resolved = realPath (file);
    std::string content;

    if (resolved.empty() || !isBelow (resolved, root))
        fail ("a save reported success for a file outside the scratch folder: " + file);

    const auto& slot = menu.activeSlot == 0 ? menu.slotA : menu.slotB;

    if (!readWhole (file, content) ||
        content != std::string (static_cast<const char*> (slot.getData()), slot.getSize()))
        fail ("a save reported success but the file does not hold the state: " + file);
}

void walkTheLibrary (FuzzedDataProvider& input, PluginAudioProcessor& processor, const Tree& tree)
{
    // Every node is loaded once, then up to eight random actions run.
    auto& menu = *processor.menu;

    for (const auto& node : nodesBelow (menu.presetTree))
        menu.loadPreset (node);

    for (int step = 0; step < 8 && input.remaining_bytes() > 0; ++step)
    {
        // The list is rebuilt on every step, since saves, deletes and rescans change the tree.
        const auto nodes = nodesBelow (menu.presetTree);

        switch (input.ConsumeIntegralInRange (0, 4))
        {
        case 0:
            if (!nodes.empty())
                menu.loadPreset (nodes[input.ConsumeIntegralInRange<size_t> (0, nodes.size() - 1)]);
            break;
        case 1:
            // A file chooser hands back text: a name that is not UTF-8 never reaches the library.
            if (const auto name = nameFrom (input);
                isText (name) &&
                menu.saveCurrentPresetAs (juce::File (tree.root).getChildFile ("Chosen").getChildFile (text (name))))
                checkSaved (menu, tree.root);
            break;
        case 2:
        {
            // These are read before the delete, so the checks concern the preset that was current
            // when it ran.
            const auto current = menu.currentPreset;
            const auto path = menu.getPresetFile (current).getFullPathName();
            const auto file = path.toStdString();
            // Only a preset node with a path stands for a file; deleting any other node is not
            // checked on disk.
            const auto standsForAFile = current.hasType ("preset") && current.hasProperty ("path");
            const auto folder = realPath (velmora::PresetFiles::folderOf (path).toStdString());
            struct stat info;

            if (menu.deleteCurrentPreset() && standsForAFile)
            {
                if (folder != tree.root && !isBelow (folder, tree.root))
                    fail ("a delete reached outside the scratch folder: " + file);

                // lstat is used rather than stat, so a link left behind still counts as a file
                // that remains.
                if (::lstat (file.c_str(), &info) == 0)
                    fail ("a delete reported success but the file is still there: " + file);
            }
            break;
        }
        case 3:
        {
            // The folders include link paths, some dangling or failed, so loads also see paths
            // that are not regular files or do not exist.
            const auto& pool = input.ConsumeBool() || tree.files.empty() ? tree.folders : tree.files;

            // A path is loaded only if it is valid UTF-8, since juce::File is built from text.
            if (const auto& path = pool[input.ConsumeIntegralInRange<size_t> (0, pool.size() - 1)]; isText (path))
                menu.loadPresetFile (juce::File (text (path)));
            break;
        }
        default:
            menu.loadPresets();
            menu.loadDefaultPreset();
            break;
        }
    }
}
} // namespace

// The exit handler removes the sentinel folder and, when an input was running, that input's
// scratch folder too.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    shared = new Shared();
    std::atexit (
        []
        {
            scratch::removeFolder (shared->sentinel.folder.get());

            // libFuzzer may end the program in the middle of an input, when its time is up.
            if (const auto* folder = currentScratchFolder.load())
                scratch::removeFolder (*folder);
        });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input (data, size);
    scratch::ScratchFolder scratchFolder;
    // The folder is published before anything is built in it, so an exit during a timeout still
    // removes it.
    currentScratchFolder = &scratchFolder.get();
    Tree tree;
    // The root is resolved so that prefix checks compare against realpath results.
    tree.root = realPath (rawPath (scratchFolder.get()));
    const auto folders = scratchFolder.presetFolders();

    buildTree (input, tree, folders);

    {
        // The processor is scoped so that it is destroyed before the sentinel is checked.
        PluginAudioProcessor processor (folders);
        walkTheLibrary (input, processor, tree);
    }

    // The pointer is cleared while scratchFolder is still alive, so the exit handler never touches
    // a folder object that is gone.
    currentScratchFolder = nullptr;
    shared->sentinel.check();
    return 0;
}
