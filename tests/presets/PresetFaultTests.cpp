/*
 * Makes chosen system calls fail on demand, so that a save or a delete meets a failing disk at a
 * chosen step, then checks what the menu leaves behind. The file defines write, fsync, pread,
 * close, renameat, rename, unlink and remove itself; each asks shouldFail and otherwise forwards
 * to the next definition of the same name. A test sets scope in SetUp and names the failing call
 * with failFromNowOn just before the step under test. It clears the call right after that step, so
 * the checks read the disk normally.
 */
#include "Parameters.h"
#include "PresetLibraryFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// The system calls below fail on demand, for files inside the running test's temporary folder
// only: a disk that fails at each step of a save or a delete, which no real disk does on cue.
namespace
{
// Compared by string content with the name each wrapper passes; null means that no call fails.
std::atomic<const char*> failingCall{ nullptr };
int failingError = 0;
// Holds the test's temporary folder with a trailing slash, so a sibling folder whose name merely
// begins the same way is not matched. An empty value means nothing fails.
std::string scope;

template <typename Function> Function nextSymbol (const char* name)
{
    // RTLD_NEXT finds the definition that this file's own one hides, normally the C library's.
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}

std::string pathOfDescriptor (int descriptor)
{
    char path[4096];
    const auto link = "/proc/self/fd/" + std::to_string (descriptor);
    // readlink does not end the text with a zero, so the string is built from the length it
    // returns. On failure the path is empty, and no call fails.
    const auto length = readlink (link.c_str(), path, sizeof (path));
    return length > 0 ? std::string (path, static_cast<size_t> (length)) : std::string();
}

bool shouldFail (const char* call, const std::string& path)
{
    const auto* failing = failingCall.load();
    return failing != nullptr && std::strcmp (failing, call) == 0 && !scope.empty() && path.rfind (scope, 0) == 0;
}

bool shouldFail (const char* call, int descriptor)
{
    // Checking failingCall first avoids a readlink on every call while no fault is set.
    return failingCall.load() != nullptr && shouldFail (call, pathOfDescriptor (descriptor));
}

int fail()
{
    errno = failingError;
    return -1;
}
} // namespace

extern "C"
{
    ssize_t write (int descriptor, const void* data, size_t size)
    {
        static auto next = nextSymbol<ssize_t (*) (int, const void*, size_t)> ("write");
        return shouldFail ("write", descriptor) ? fail() : next (descriptor, data, size);
    }

    int fsync (int descriptor)
    {
        static auto next = nextSymbol<int (*) (int)> ("fsync");
        struct stat info;
        // A descriptor that fstat reports as a folder is matched under its own name, so file syncs
        // and folder syncs can be failed separately.
        const auto isFolder = ::fstat (descriptor, &info) == 0 && S_ISDIR (info.st_mode);
        return shouldFail (isFolder ? "fsync folder" : "fsync", descriptor) ? fail() : next (descriptor);
    }

    // A disk that hands back other bytes than it was given.
    ssize_t pread (int descriptor, void* data, size_t size, off_t offset)
    {
        static auto next = nextSymbol<ssize_t (*) (int, void*, size_t, off_t)> ("pread");
        const auto count = next (descriptor, data, size, offset);

        // The read itself succeeds and returns its count; only the first byte is altered, and only
        // when something was read.
        if (count > 0 && shouldFail ("pread", descriptor))
            static_cast<char*> (data)[0] ^= 0x55;

        return count;
    }

    int close (int descriptor)
    {
        static auto next = nextSymbol<int (*) (int)> ("close");
        const auto failing = shouldFail ("close", descriptor);
        // The real close always runs, so the descriptor is released even when a failure is
        // reported.
        const auto result = next (descriptor);
        return failing ? fail() : result;
    }

    int renameat (int fromFolder, const char* from, int toFolder, const char* to)
    {
        static auto next = nextSymbol<int (*) (int, const char*, int, const char*)> ("renameat");
        // Matched on the path of the destination folder, which lies inside the scope when the
        // target does.
        return shouldFail ("rename", pathOfDescriptor (toFolder)) ? fail() : next (fromFolder, from, toFolder, to);
    }

    int rename (const char* from, const char* to)
    {
        static auto next = nextSymbol<int (*) (const char*, const char*)> ("rename");
        return shouldFail ("rename", to) ? fail() : next (from, to);
    }

    int unlink (const char* path)
    {
        static auto next = nextSymbol<int (*) (const char*)> ("unlink");
        return shouldFail ("unlink", path) ? fail() : next (path);
    }

    int remove (const char* path)
    {
        static auto next = nextSymbol<int (*) (const char*)> ("remove");
        // remove shares the unlink name, so one fault covers both ways of deleting a file.
        return shouldFail ("unlink", path) ? fail() : next (path);
    }
}

using namespace preset_testing;
using namespace testing_support;

namespace
{
constexpr float savedTrim = -7.5f;
constexpr float changedTrim = -2.0f;

struct Fault
{
    const char* description;
    const char* call;
    int error;
};

void PrintTo (const Fault& fault, std::ostream* out)
{
    *out << fault.description;
}

class FaultyDiskTest : public PresetLibraryTest
{
protected:
    void SetUp() override { scope = temporary.get().getFullPathName().toStdString() + "/"; }

    void TearDown() override
    {
        // Cleared so that nothing running after the test meets an injected failure.
        failingCall = nullptr;
        scope.clear();
    }

    static void failFromNowOn (const Fault& fault)
    {
        // The error is written before the call name, so a thread that sees the name also sees its
        // error.
        failingError = fault.error;
        failingCall = fault.call;
    }
};

class FailingSave : public FaultyDiskTest, public ::testing::WithParamInterface<Fault>
{
};

class FailingDelete : public FaultyDiskTest
{
};
} // namespace

TEST_P (FailingSave, ASaveReportsTheFailureAndKeepsTreeCurrentPresetAndSlots)
{
    const auto mine = addPreset (userFolder(), "Mine.preset", savedTrim);
    auto& plugin = start();
    menu().loadPreset (nodeFor ("User/Mine.preset"));
    setParameter (plugin, ParamIDs::trim, changedTrim);
    const auto tree = menu().presetTree.createCopy();
    const auto current = menu().currentPreset;
    const auto slot = menu().slotA;
    juce::MemoryBlock before;
    mine.loadFileAsData (before);

    failFromNowOn (GetParam());
    const auto saved = menu().saveCurrentPresetAs (temporary.get().getChildFile ("Mine.preset"));
    // Clearing the fault at once lets the checks below read the files normally.
    failingCall = nullptr;

    EXPECT_FALSE (saved);
    EXPECT_TRUE (menu().presetTree.isEquivalentTo (tree));
    EXPECT_EQ (menu().currentPreset, current);
    EXPECT_EQ (menu().slotA, slot);
    EXPECT_EQ (presetFilesBelow (userFolder()), juce::StringArray ("Mine.preset"));
    // No hidden file may be left in the user folder, so a failed save must remove whatever it
    // wrote along the way.
    EXPECT_EQ (userFolder().findChildFiles (juce::File::findFiles, false, ".*").size(), 0);

    juce::MemoryBlock after;
    mine.loadFileAsData (after);
    EXPECT_EQ (after, before);
}

// The pread row carries no error: the save fails only because the bytes it reads back differ from
// those it wrote.
INSTANTIATE_TEST_SUITE_P (Faults, FailingSave,
                          ::testing::Values (Fault{ "the disk is full", "write", ENOSPC },
                                             Fault{ "the data cannot be synced", "fsync", EIO },
                                             Fault{ "the disk returns other bytes", "pread", 0 },
                                             Fault{ "the file system reports the failure on close", "close", EIO },
                                             Fault{ "the rename is refused", "rename", EACCES }));

// After the rename the file holds the new version, even when the folder cannot be synced: the
// save is done, and says that the folder was not synced.
TEST_F (FailingSave, AFolderThatCannotBeSyncedAfterTheRenameLeavesTheNewVersionInPlace)
{
    addPreset (userFolder(), "Mine.preset", savedTrim);
    auto& plugin = start();
    menu().loadPreset (nodeFor ("User/Mine.preset"));
    setParameter (plugin, ParamIDs::trim, changedTrim);

    failFromNowOn ({ "the folder cannot be synced after the rename", "fsync folder", EIO });
    const auto result = menu().saveCurrentPreset (menu().getSaveTarget (temporary.get().getChildFile ("Mine.preset")));
    failingCall = nullptr;

    EXPECT_EQ (result, velmora::Menu::SaveResult::savedButFolderNotSynced);
    EXPECT_EQ (menu().currentPreset, nodeFor ("User/Mine.preset"));
    EXPECT_EQ (presetFilesBelow (userFolder()), juce::StringArray ("Mine.preset"));
    EXPECT_EQ (userFolder().findChildFiles (juce::File::findFiles, false, ".*").size(), 0);

    juce::MemoryBlock after;
    userFolder().getChildFile ("Mine.preset").loadFileAsData (after);
    // slotA holds exactly the bytes now on disk, and restoring those bytes gives the changed TRIM.
    EXPECT_EQ (menu().slotA, after);
    testing_support::TestProcessor reader;
    testing_support::restoreState (*reader, after);
    EXPECT_FLOAT_EQ (testing_support::getParameter (*reader, ParamIDs::trim), changedTrim);
}

TEST_F (FailingDelete, AFileThatCannotBeRemovedKeepsItsNodeTheCurrentPresetAndTheSettings)
{
    addPreset (factoryFolder(), "QUENDREL AC GTR.preset", -6.5f);
    const auto doomed = addPreset (userFolder(), "Mine.preset", savedTrim);
    auto& plugin = start();
    const auto node = nodeFor ("User/Mine.preset");
    menu().loadPreset (node);
    setParameter (plugin, ParamIDs::trim, changedTrim);
    const auto tree = menu().presetTree.createCopy();

    failFromNowOn ({ "a read-only folder", "unlink", EACCES });
    const auto deleted = menu().deleteCurrentPreset();
    failingCall = nullptr;

    EXPECT_FALSE (deleted);
    EXPECT_TRUE (doomed.existsAsFile());
    EXPECT_TRUE (menu().presetTree.isEquivalentTo (tree));
    // A failed delete keeps the preset current and leaves the changed TRIM in place.
    EXPECT_EQ (menu().currentPreset, node);
    EXPECT_NEAR (getParameter (plugin, ParamIDs::trim), changedTrim, 1.0e-4f);
}
