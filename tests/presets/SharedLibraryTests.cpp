#include "Parameters.h"
#include "PresetFiles.h"
#include "PresetIndexText.h"
#include "PresetLibraryFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

using namespace preset_testing;
using Category = velmora::Menu::Category;

namespace
{
// Gives a file or folder, without following a link, a modification time this many seconds ago.
void age (const juce::File& entry, int seconds)
{
    timespec now{};
    ::clock_gettime (CLOCK_REALTIME, &now);
    const timespec times[2]{ { now.tv_sec - seconds, 0 }, { now.tv_sec - seconds, 0 } };
    ASSERT_EQ (::utimensat (AT_FDCWD, entry.getFullPathName().toRawUTF8(), times, AT_SYMLINK_NOFOLLOW), 0)
        << entry.getFullPathName();
}

ino_t inodeOf (const juce::File& file)
{
    struct stat info
    {
    };
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? info.st_ino : 0;
}
} // namespace

class SharedLibrary : public PresetLibraryTest
{
public:
    using PresetLibraryTest::addPreset;
    using PresetLibraryTest::artistsFolder;
    using PresetLibraryTest::factoryFolder;
    using PresetLibraryTest::temporary;
    using PresetLibraryTest::userFolder;

    // Factory: the default and Keys/Soft; User: Mine and Bass/Deep, all an hour old.
    void addAgedLibrary()
    {
        addPreset (factoryFolder(), "QUENDREL AC GTR.preset", -6.5f);
        addPreset (factoryFolder(), "Keys/Soft.preset", -3.0f);
        addPreset (userFolder(), "Mine.preset", 2.0f);
        addPreset (userFolder(), "Bass/Deep.preset", 4.0f);
        artistsFolder().createDirectory();
        ageLibrary();
    }

    std::unique_ptr<PluginAudioProcessor> another() { return std::make_unique<PluginAudioProcessor> (folders); }
};

TEST_F (SharedLibrary, FurtherInstancesShareTheTreeWithoutScanningAgain)
{
    addAgedLibrary();
    start();
    const auto user = menu().getCategoryTree (Category::user);
    const auto indexInode = inodeOf (indexFile());
    ASSERT_NE (indexInode, 0u);

    const auto second = another();
    const auto third = another();

    EXPECT_EQ (second->menu->presetTree, menu().presetTree);
    EXPECT_EQ (third->menu->presetTree, menu().presetTree);
    // A scan would have made every node anew; the index would have been replaced by a new file.
    EXPECT_EQ (second->menu->getCategoryTree (Category::user), user);
    EXPECT_EQ (inodeOf (indexFile()), indexInode);
    // Each instance has its own current preset: the default, loaded into its own parameters.
    EXPECT_EQ (second->menu->currentPreset, second->menu->getDefaultTree());
    EXPECT_NEAR (testing_support::getParameter (*second, ParamIDs::trim), -6.5f, 1.0e-4f);
    EXPECT_EQ (velmora::PresetLibrary::sharedLibraryCount(), 1);

    // Other folders are another library.
    const testing_support::TestProcessor elsewhere;
    EXPECT_NE (elsewhere->menu->presetTree, menu().presetTree);
    EXPECT_EQ (velmora::PresetLibrary::sharedLibraryCount(), 2);
}

TEST_F (SharedLibrary, TheLastInstanceTakesTheLibraryWithItAndTheNextScansAgain)
{
    addAgedLibrary();
    start();
    const auto firstTree = menu().presetTree;
    processor.reset();
    EXPECT_EQ (velmora::PresetLibrary::sharedLibraryCount(), 0);

    addPreset (userFolder(), "Meanwhile.preset");
    ageLibrary();
    start();

    EXPECT_NE (menu().presetTree, firstTree);
    EXPECT_TRUE (nodeFor ("User/Meanwhile.preset").isValid());
}

struct DiskChangeRow
{
    const char* description;
    std::function<void (SharedLibrary&)> change;
    const char* expectedUser; // the User folder as the new instance lists it
};

static void PrintTo (const DiskChangeRow& row, std::ostream* out)
{
    *out << row.description;
}

class DiskChange : public SharedLibrary, public ::testing::WithParamInterface<DiskChangeRow>
{
};

// Another program changes the folders while an instance is open; an instance created after it
// lists the folders as they are, and the open one follows.
TEST_P (DiskChange, ReachesANewInstanceAndTheOpenOne)
{
    addAgedLibrary();
    start();
    menu().loadPreset (nodeFor ("User/Mine.preset"));

    GetParam().change (*this);
    const auto second = another();

    EXPECT_EQ (outline (second->menu->getCategoryTree (Category::user)), GetParam().expectedUser);
    EXPECT_EQ (second->menu->presetTree, menu().presetTree);
    EXPECT_EQ (outline (menu().getCategoryTree (Category::user)), GetParam().expectedUser);

    // The open instance's current preset is the node of its file in the new tree, if it has one.
    const auto mine = userFolder().getChildFile ("Mine.preset");
    EXPECT_EQ (menu().isInPresetTree (menu().currentPreset), mine.existsAsFile());
    EXPECT_EQ (menu().getPresetFile (menu().currentPreset), mine);
}

INSTANTIATE_TEST_SUITE_P (
    Changes, DiskChange,
    ::testing::Values (
        DiskChangeRow{ "a preset added",
                       [] (SharedLibrary& test) { test.addPreset (test.userFolder(), "Added.preset"); },
                       "User{Added.preset|Bass{Deep.preset}|Mine.preset}" },
        DiskChangeRow{ "a preset added in a subfolder",
                       [] (SharedLibrary& test) { test.addPreset (test.userFolder(), "Bass/Added.preset"); },
                       "User{Bass{Added.preset|Deep.preset}|Mine.preset}" },
        DiskChangeRow{ "the current preset removed",
                       [] (SharedLibrary& test) { test.userFolder().getChildFile ("Mine.preset").deleteFile(); },
                       "User{Bass{Deep.preset}}" },
        DiskChangeRow{ "a preset renamed",
                       [] (SharedLibrary& test)
                       {
                           test.userFolder()
                               .getChildFile ("Bass/Deep.preset")
                               .moveFileTo (test.userFolder().getChildFile ("Bass/Deeper.preset"));
                       },
                       "User{Bass{Deeper.preset}|Mine.preset}" },
        DiskChangeRow{ "a folder removed",
                       [] (SharedLibrary& test) { test.userFolder().getChildFile ("Bass").deleteRecursively(); },
                       "User{Mine.preset}" },
        DiskChangeRow{ "a folder made with a preset in it",
                       [] (SharedLibrary& test) { test.addPreset (test.userFolder(), "Keys/Soft.preset"); },
                       "User{Bass{Deep.preset}|Keys{Soft.preset}|Mine.preset}" },
        DiskChangeRow{ "a folder replaced by a link to another folder",
                       [] (SharedLibrary& test)
                       {
                           const auto other = test.temporary.get().getChildFile ("Other");
                           test.addPreset (other, "Far.preset");
                           test.userFolder().getChildFile ("Bass").deleteRecursively();
                           other.createSymbolicLink (test.userFolder().getChildFile ("Bass"), false);
                       },
                       "User{Bass{Far.preset}|Mine.preset}" }),
    [] (const auto& row) { return "Row" + std::to_string (row.index); });

// A folder whose time is a moment before the scan, or after it, may change again within the
// same tick of the file system's clock, which its time would not show: the next instance reads
// it again.
TEST_F (SharedLibrary, AFolderChangedJustBeforeTheScanIsReadAgainByTheNextInstance)
{
    addAgedLibrary();
    age (userFolder(), -1);
    start();
    const auto user = menu().getCategoryTree (Category::user);
    EXPECT_FALSE (menu().library->isUpToDate());

    struct stat before
    {
    };
    ASSERT_EQ (::stat (userFolder().getFullPathName().toRawUTF8(), &before), 0);
    addPreset (userFolder(), "Same Tick.preset");
    const timespec times[2]{ before.st_atim, before.st_mtim };
    ASSERT_EQ (::utimensat (AT_FDCWD, userFolder().getFullPathName().toRawUTF8(), times, 0), 0);

    const auto second = another();

    EXPECT_NE (second->menu->getCategoryTree (Category::user), user);
    EXPECT_TRUE (nodeFor ("User/Same Tick.preset").isValid());
}

TEST_F (SharedLibrary, TheIndexIsWrittenOnlyWhenItsContentChanges)
{
    addAgedLibrary();
    start();
    const auto firstInode = inodeOf (indexFile());

    menu().loadPresets();
    EXPECT_EQ (inodeOf (indexFile()), firstInode);

    addPreset (userFolder(), "Added.preset");
    menu().loadPresets();
    const auto secondInode = inodeOf (indexFile());
    EXPECT_NE (secondInode, firstInode);
    EXPECT_TRUE (indexFile().loadFileAsString().contains ("Added.preset"));

    // A save or delete writes it once the burst is over, at the latest when the last instance
    // goes.
    menu().loadPreset (nodeFor ("User/Added.preset"));
    ASSERT_TRUE (menu().deleteCurrentPreset());
    EXPECT_EQ (inodeOf (indexFile()), secondInode);
    processor.reset();
    EXPECT_FALSE (indexFile().loadFileAsString().contains ("Added.preset"));
}

// The index is compared with the file a piece at a time as its text is made: a file that
// differs only in its last byte, past the first piece, or by a byte too few or too many, is
// written again.
TEST_F (SharedLibrary, AnIndexThatDiffersAnywhereIsWrittenAgain)
{
    for (int i = 0; i < 400; ++i)
        addPreset (userFolder(),
                   "Preset number " + juce::String (i) + " with a name long enough to fill the index.preset");

    start();
    juce::MemoryBlock fresh;
    ASSERT_TRUE (indexFile().loadFileAsData (fresh));
    ASSERT_GT (fresh.getSize(), velmora::PresetIndexText::pieceSize + 100);

    const std::pair<const char*, std::function<void (juce::MemoryBlock&)>> changes[]{
        { "last byte changed", [] (juce::MemoryBlock& bytes) { bytes[bytes.getSize() - 1] = 'x'; } },
        { "a byte changed in the second piece",
          [] (juce::MemoryBlock& bytes) { bytes[velmora::PresetIndexText::pieceSize + 100] ^= 1; } },
        { "one byte short", [] (juce::MemoryBlock& bytes) { bytes.setSize (bytes.getSize() - 1); } },
        { "one byte more", [] (juce::MemoryBlock& bytes) { bytes.append ("\n", 1); } },
        { "cut at the end of the first piece",
          [] (juce::MemoryBlock& bytes) { bytes.setSize (velmora::PresetIndexText::pieceSize); } },
    };

    for (const auto& [description, change] : changes)
    {
        auto stale = fresh;
        change (stale);
        ASSERT_TRUE (indexFile().replaceWithData (stale.getData(), stale.getSize()));

        menu().loadPresets();

        juce::MemoryBlock written;
        ASSERT_TRUE (indexFile().loadFileAsData (written));
        EXPECT_EQ (written, fresh) << description;
    }
}

// On Linux a VST3 host creates instances on its own thread, which is not JUCE's message thread
// while the host shows no editor: such an instance joins the library under the message
// manager's lock, while the message thread goes on with its own work.
TEST_F (SharedLibrary, AnInstanceCreatedOnAnotherThreadJoinsTheLibrary)
{
    addAgedLibrary();
    start();
    std::unique_ptr<PluginAudioProcessor> created;
    std::atomic<bool> done{ false };

    std::thread host (
        [&]
        {
            created = another();
            created.reset();
            created = another();
            done = true;
        });

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);

    while (!done && std::chrono::steady_clock::now() < deadline)
    {
        testing_support::dispatchPendingMessages (16);
        menu().refreshPresets();
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    host.join();
    ASSERT_TRUE (done);
    EXPECT_EQ (created->menu->presetTree, menu().presetTree);
    EXPECT_EQ (created->menu->currentPreset, menu().getDefaultTree());
    created.reset();
}

struct LeftoverRow
{
    const char* name;
    int secondsOld;
    bool removed;
};

// Only a regular file named exactly as a save names its temporary file, and only when no save
// can still be writing it, goes at the next scan; anything that merely looks like one stays.
TEST_F (SharedLibrary, AScanRemovesOnlyTemporaryFilesThatSavesLeftBehind)
{
    const auto own = juce::String::toHexString (static_cast<juce::int64> (::getpid()));
    // Beyond any process number a system gives out: a process that is not running.
    const juce::String ended = "3fffffff";
    const juce::String running = "1"; // init runs as long as the system does

    const LeftoverRow rows[]{
        { ".preset-save-%own-1a2b-0.tmp", 0, true },
        { ".preset-save-%ended-1a2b-0.tmp", 20, true },
        { ".preset-save-%ended-1a2b-0.tmp.", 20, false },
        { ".preset-save-%ended-1a2b-1.tmp", 2, false },
        { ".preset-save-%running-1a2b-0.tmp", 20, false },
        { ".preset-save-%running-1a2b-1.tmp", 120, true },
        { ".preset-save-%running-ffffffffffffffff-ff.tmp", 120, true },
        { ".preset-save-%running-1ffffffffffffffff-0.tmp", 120, false },
        { ".preset-save-%running-1A2B-0.tmp", 120, false },
        { ".preset-save-%running-1a2b.tmp", 120, false },
        { ".preset-save-%running-1a2b-0-0.tmp", 120, false },
        { ".preset-save-%running--0.tmp", 120, false },
        { ".preset-save-%running-1a2b-0.TMP", 120, false },
        { ".preset-save-%running-1a2b-0.tmp.preset", 120, false },
        { "preset-save-%running-1a2b-0.tmp", 120, false },
        { ".preset-save-123456789-1-0.tmp", 120, false },
        { ".preset-save-.tmp", 120, false },
        { ".preset-save-g-1-0.tmp", 120, false },
        { "My .preset-save-%running-1-0.tmp", 120, false },
    };

    std::vector<juce::File> files;

    for (const auto& row : rows)
    {
        const auto name =
            juce::String (row.name).replace ("%own", own).replace ("%ended", ended).replace ("%running", running);
        files.push_back (addFile (userFolder(), "Bank/" + name, juce::MemoryBlock ("x", 1)));
        age (files.back(), row.secondsOld);
    }

    // Named like one, but a folder, a link (to a file outside) and a pipe.
    const auto outside = addFile (temporary.get(), "outside.txt", juce::MemoryBlock ("y", 1));
    const auto folderLike = userFolder().getChildFile (".preset-save-" + own + "-1-1.tmp");
    ASSERT_TRUE (folderLike.createDirectory());
    const auto linkLike = userFolder().getChildFile (".preset-save-" + own + "-1-2.tmp");
    ASSERT_TRUE (outside.createSymbolicLink (linkLike, false));
    const auto pipeLike = userFolder().getChildFile (".preset-save-" + own + "-1-3.tmp");
    ASSERT_EQ (::mkfifo (pipeLike.getFullPathName().toRawUTF8(), 0644), 0);
    age (linkLike, 3600);
    addPreset (userFolder(), "Bank/Kept.preset");

    start();

    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ (files[i].existsAsFile(), !rows[i].removed) << files[i].getFileName();

    EXPECT_TRUE (folderLike.isDirectory());
    EXPECT_TRUE (linkLike.isSymbolicLink());
    EXPECT_TRUE (outside.existsAsFile());
    EXPECT_TRUE (pipeLike.exists());
    // The look-alikes that are a folder or carry the preset extension are listed as such.
    EXPECT_EQ (
        outline (menu().getCategoryTree (Category::user)),
        ("User{" + folderLike.getFileName() + "{}|Bank{.preset-save-1-1a2b-0.tmp.preset|Kept.preset}}").toStdString());
}

// What a save leaves when it is stopped halfway is exactly what the scan removes.
TEST_F (SharedLibrary, ASaveStoppedHalfwayLeavesNothingAfterTheNextScan)
{
    addPreset (userFolder(), "Mine.preset");
    const auto child = ::fork();
    ASSERT_GE (child, 0);

    if (child == 0)
    {
        // Stopped for good in the middle of its write, as a host that is killed.
        ::signal (SIGXFSZ, SIG_DFL);
        juce::MemoryBlock big (64 * 1024);
        const rlimit small{ 1024, 1024 };
        ::setrlimit (RLIMIT_FSIZE, &small);
        velmora::PresetFiles::replaceFile (userFolder().getChildFile ("Mine.preset").getFullPathName(), big.getData(),
                                           big.getSize());
        ::_exit (1);
    }

    int status = 0;
    ::waitpid (child, &status, 0);
    ASSERT_TRUE (WIFSIGNALED (status)) << "the save was not stopped halfway";
    const auto leftovers = userFolder().findChildFiles (juce::File::findFiles, false, ".preset-save-*");
    ASSERT_EQ (leftovers.size(), 1);

    for (const auto& leftover : leftovers)
        age (leftover, 20);

    start();

    EXPECT_TRUE (userFolder().findChildFiles (juce::File::findFiles, false, ".preset-save-*").isEmpty());
    EXPECT_EQ (outline (menu().getCategoryTree (Category::user)), "User{Mine.preset}");
}
