#include "Parameters.h"
#include "PresetBarFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <dlfcn.h>
#include <functional>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// While set, syncing a folder fails as it does on some network and fuse file systems; files
// still sync.
std::atomic<bool> folderSyncFails{ false };
} // namespace

// Takes the place of the C library's fsync for the whole test program.
extern "C" int fsync (int descriptor)
{
    struct stat info;

    if (folderSyncFails && ::fstat (descriptor, &info) == 0 && S_ISDIR (info.st_mode))
    {
        errno = EIO;
        return -1;
    }

    static const auto systemFsync = reinterpret_cast<int (*) (int)> (dlsym (RTLD_NEXT, "fsync"));
    return systemFsync (descriptor);
}

namespace
{
using namespace bar_testing;
using preset_testing::outline;
using preset_testing::presetFilesBelow;

// A folder that this thread cannot write into. Root writes anywhere, so as root the thread
// also checks files as the unprivileged user "nobody" until the folder is released.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder (const juce::File& folderToLock)
        : folder (folderToLock)
    {
        chmod (folder.getFullPathName().toRawUTF8(), 0555);

        if (geteuid() == 0)
            setfsuid (nobody);
    }

    ~ReadOnlyFolder()
    {
        if (geteuid() == 0)
            setfsuid (0);

        chmod (folder.getFullPathName().toRawUTF8(), 0755);
    }

private:
    static constexpr uid_t nobody = 65534;
    juce::File folder;
};

// Everything on disk and in the library that a save or delete may change.
struct Snapshot
{
    juce::StringArray factory, artists, user;
    std::string tree;
    juce::MemoryBlock factoryFile, userFile;
    juce::MemoryBlock slotA, slotB;
    juce::ValueTree current;
    float trim;

    bool operator== (const Snapshot& other) const
    {
        return factory == other.factory && artists == other.artists && user == other.user && tree == other.tree &&
               factoryFile == other.factoryFile && userFile == other.userFile && slotA == other.slotA &&
               slotB == other.slotB && current == other.current && trim == other.trim;
    }
};

class SaveAndDelete : public PresetBarTest
{
protected:
    // The start-up preset's restore is followed at once, as the bar's timer would within
    // 100 ms: a slow run must not have the timer do it in the middle of a test.
    SaveAndDelete()
    {
        addFixtureTree();
        openBar();
        tick (*bar);
    }

    Snapshot snapshot()
    {
        Snapshot s;
        s.factory = presetFilesBelow (factoryFolder());
        s.artists = presetFilesBelow (artistsFolder());
        s.user = presetFilesBelow (userFolder());
        s.tree = outline (menu().presetTree.getChild (0).getChild (0)) +
                 outline (menu().getCategoryTree (velmora::Menu::Category::user));
        factoryFolder().getChildFile ("Drums/808.preset").loadFileAsData (s.factoryFile);
        userFolder().getChildFile ("Mine.preset").loadFileAsData (s.userFile);
        s.slotA = menu().slotA;
        s.slotB = menu().slotB;
        s.current = menu().currentPreset;
        s.trim = trim();
        return s;
    }

    void current (const char* node)
    {
        menu().loadPreset (nodeFor (node));
        bar->loadMenu (true);
        tick (*bar);
    }

    void saveAs (const juce::String& fileName) { saveAsIn (userFolder(), fileName); }

    void saveAsIn (const juce::File& folder, const juce::String& fileName)
    {
        click (PresetBarLayout::saveButton);
        ASSERT_FALSE (desktop->choosers.empty());
        desktop->choosers.back().choose (fileName.isEmpty() ? juce::File() : folder.getChildFile (fileName));
    }

    void deleteCurrent (bool confirm)
    {
        click (PresetBarLayout::deleteButton);

        if (!desktop->yesNoQuestions.empty())
            desktop->yesNoQuestions.back().answer (confirm);
    }

    float storedTrim (const juce::File& file)
    {
        testing_support::TestProcessor reader;
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        testing_support::restoreState (*reader, bytes);
        return testing_support::getParameter (*reader, ParamIDs::trim);
    }
};

// The dialog lists the presets of the folder a save would go to, so the user sees which names
// are taken: beside the current user preset, in the User folder otherwise.
TEST_F (SaveAndDelete, SaveAsShowsThePresetsOfTheFolderItWouldWriteTo)
{
    const std::pair<const char*, const char*> rows[]{
        { "Factory/QUENDREL AC GTR.preset", "" },
        { "Factory/Drums/808.preset", "" },
        { "User/Mine.preset", "" },
        { "User/Keys/Soft.preset", "Keys" },
    };

    for (const auto& [node, folder] : rows)
    {
        current (node);
        click (PresetBarLayout::saveButton);
        ASSERT_FALSE (desktop->choosers.empty());
        const auto& request = desktop->choosers.back().request;
        EXPECT_EQ (request.folder, *folder == 0 ? userFolder() : userFolder().getChildFile (folder)) << node;
        EXPECT_EQ (request.fileName, "") << node;
    }
}

struct ReplaceRow
{
    const char* description;
    const char* current;
    const char* chosen;  // "User/...", "Factory/..." or "Elsewhere/...", as typed in the dialog
    bool asked;          // whether the user is asked before a file is replaced
    bool answer;         // the answer, when asked
    const char* written; // the file that gets the settings, relative to the user folder; empty: none
};

void PrintTo (const ReplaceRow& row, std::ostream* out)
{
    *out << row.description;
}

class SaveAsReplacing : public SaveAndDelete, public ::testing::WithParamInterface<ReplaceRow>
{
protected:
    SaveAsReplacing()
    {
        addPreset (userFolder(), "Keys/Other.preset", -5.0f);
        menu().loadPresets();
        menu().loadDefaultPreset();
        bar->loadMenu (true);
    }

    juce::File chosenFile (const juce::String& chosen)
    {
        const auto category = chosen.upToFirstOccurrenceOf ("/", false, false);
        const auto rest = chosen.fromFirstOccurrenceOf ("/", false, false);
        return (category == "User"      ? userFolder()
                : category == "Factory" ? factoryFolder()
                                        : temporary.get().getChildFile (category))
            .getChildFile (rest);
    }
};

// The question is asked about the file that will really be written, whatever the user typed,
// and it defaults to no; a save writes exactly the file the user confirmed, and nothing else.
TEST_P (SaveAsReplacing, AsksBeforeReplacingTheFileThatWillBeWritten)
{
    const auto& row = GetParam();
    current (row.current);
    setTrim (-6.0f);
    const auto userBefore = preset_testing::filesBelow (userFolder());
    const auto factoryBefore = preset_testing::filesBelow (factoryFolder());

    saveAsIn (chosenFile (row.chosen).getParentDirectory(), chosenFile (row.chosen).getFileName());

    ASSERT_EQ (desktop->yesNoQuestions.size(), row.asked ? 1u : 0u);

    if (row.asked)
    {
        const auto& question = desktop->yesNoQuestions[0];
        EXPECT_EQ (question.title, "Replace preset");
        EXPECT_TRUE (question.defaultIsNo);
        EXPECT_TRUE (question.message.contains ("\"" + juce::File (row.written).getFileNameWithoutExtension() + "\"") ||
                     juce::String (row.written).isEmpty())
            << question.message;
        EXPECT_EQ (preset_testing::filesBelow (userFolder()), userBefore) << "nothing is written before the answer";
        question.answer (row.answer);
    }

    const auto userAfter = preset_testing::filesBelow (userFolder());

    for (const auto& [path, content] : userAfter)
        if (path == row.written)
            EXPECT_FLOAT_EQ (storedTrim (userFolder().getChildFile (path)), -6.0f) << path;
        else
            EXPECT_TRUE (userBefore.count (path) == 1 && userBefore.at (path) == content) << path << " changed";

    EXPECT_EQ (userAfter.size(),
               userBefore.size() + (userBefore.count (row.written) == 0 && juce::String (row.written).isNotEmpty()));
    EXPECT_EQ (preset_testing::filesBelow (factoryFolder()), factoryBefore);
    EXPECT_TRUE (desktop->told.isEmpty()) << desktop->told.joinIntoString ("\n");
}

const ReplaceRow replaceRows[]{
    { "a taken name typed without the extension, answered no", "Factory/Acoustic.preset", "User/Warm", true, false,
      "" },
    { "a taken name typed without the extension, answered yes", "Factory/Acoustic.preset", "User/Warm", true, true,
      "Warm.preset" },
    { "a taken name typed with the extension", "Factory/Acoustic.preset", "User/Warm.preset", true, false, "" },
    { "a subfolder preset current while the dialog shows User", "User/Keys/Soft.preset", "User/Other", false, false,
      "Other.preset" },
    { "a taken name in the subfolder the dialog shows", "User/Keys/Soft.preset", "User/Keys/Other", true, false, "" },
    { "a taken name in the subfolder the dialog shows, answered yes", "User/Keys/Soft.preset", "User/Keys/Other", true,
      true, "Keys/Other.preset" },
    { "a folder outside User goes beside the current user preset", "User/Keys/Soft.preset", "Elsewhere/Other", true,
      false, "" },
    { "a factory folder in the dialog goes to the User folder", "Factory/Drums/808.preset", "Factory/Drums/Fresh",
      false, false, "Fresh.preset" },
    { "a new name", "User/Mine.preset", "User/Fresh", false, false, "Fresh.preset" },
    { "the current preset's own file", "User/Mine.preset", "User/Mine", true, true, "Mine.preset" },
    { "a new subfolder made in the dialog", "User/Mine.preset", "User/New/Fresh", false, false, "New/Fresh.preset" },
};

INSTANTIATE_TEST_SUITE_P (Rows, SaveAsReplacing, ::testing::ValuesIn (replaceRows));

// The settings just saved are the new preset's: whatever brings them back (the slots, a host
// restoring its project) names the new preset, not the one loaded before the save.
TEST_F (SaveAndDelete, AfterASaveTheStateNamesTheFileWritten)
{
    current ("Factory/Acoustic.preset");
    setTrim (-6.0f);
    saveAs ("Bright");
    tick (*bar);

    const auto written = userFolder().getChildFile ("Bright.preset").getFullPathName();
    EXPECT_EQ (menu().getStatePath(), written);
    EXPECT_EQ (menu().currentPreset["path"].toString(), written);
    EXPECT_EQ (menu().getPresetFile (menu().currentPreset).getFullPathName(), written);

    click (PresetBarLayout::slotBButton);
    tick (*bar);
    click (PresetBarLayout::slotAButton);
    tick (*bar);
    EXPECT_EQ (shownName(), "Bright") << "after B then A";
    EXPECT_EQ (shownNumber(), "01.");
    EXPECT_FLOAT_EQ (trim(), -6.0f);

    const auto project = testing_support::stateOf (*processor);
    current ("Factory/Acoustic.preset");
    testing_support::restoreState (*processor, project);
    tick (*bar);
    EXPECT_EQ (shownName(), "Bright") << "after a host restore";
    EXPECT_EQ (menu().currentPreset, nodeFor ("User/Bright.preset"));
}

// Delete acts on a user preset's file only; with anything else current it is not offered and
// changes nothing, not even the settings.
TEST_F (SaveAndDelete, DeleteIsUnavailableWhenTheCurrentNodeIsNoUserPresetFile)
{
    const std::pair<const char*, std::function<juce::ValueTree()>> rows[]{
        { "a user folder", [this] { return menu().getCategoryTree (velmora::Menu::Category::user).getChild (1); } },
        { "an empty user folder",
          [this] { return menu().getCategoryTree (velmora::Menu::Category::user).getChild (0); } },
        { "the unnamed preset",
          [this]
          {
              juce::ValueTree unnamed ("preset", { { "name", "Unnamed.preset" } });
              menu().getCategoryTree (velmora::Menu::Category::user).appendChild (unnamed, nullptr);
              return unnamed;
          } },
        { "settings that name no preset", [] { return juce::ValueTree ("preset"); } },
    };

    for (const auto& [description, node] : rows)
    {
        menu().currentPreset = node();
        bar->loadMenu (true);
        setTrim (-6.0f);
        const auto before = snapshot();

        click (PresetBarLayout::deleteButton);

        EXPECT_TRUE (desktop->yesNoQuestions.empty()) << description;
        EXPECT_TRUE (snapshot() == before) << description;
        EXPECT_TRUE (desktop->told.isEmpty()) << description;
        EXPECT_FALSE (menu().deleteCurrentPreset()) << description;
        EXPECT_FLOAT_EQ (trim(), -6.0f) << description;
    }
}

// A name typed into the display is the next save's name: shown as not yet saved, kept across
// refreshes, offered by the save dialog, and written only when the dialog is confirmed.
TEST_F (SaveAndDelete, ATypedNameWaitsUnsavedForTheNextSave)
{
    current ("User/Mine.preset");
    const auto filesBefore = preset_testing::filesBelow (userFolder());

    bar->labelNameChange (0, "Bright");
    bar->loadMenu (true);
    tick (*bar);

    EXPECT_EQ (shownName(), "Bright");
    EXPECT_EQ (shown(), velmora::Label::Showing::unsavedName);
    EXPECT_EQ (shownNumber(), velmora::Label::unsavedNumber);

    click (PresetBarLayout::saveButton);
    ASSERT_FALSE (desktop->choosers.empty());
    EXPECT_EQ (desktop->choosers.back().request.fileName, "Bright.preset");
    EXPECT_EQ (preset_testing::filesBelow (userFolder()), filesBefore);

    desktop->choosers.back().choose ({});
    EXPECT_EQ (preset_testing::filesBelow (userFolder()), filesBefore) << "a cancelled dialog writes nothing";
    EXPECT_EQ (shownName(), "Bright");

    click (PresetBarLayout::saveButton);
    desktop->choosers.back().choose (userFolder().getChildFile ("Bright.preset"));
    EXPECT_TRUE (userFolder().getChildFile ("Bright.preset").existsAsFile());
    EXPECT_EQ (shown(), velmora::Label::Showing::preset);
    EXPECT_EQ (shownName(), "Bright");
    EXPECT_EQ (shownNumber(), "01.");
}

TEST_F (SaveAndDelete, ATypedNameGivesWayToAnotherPresetAndAnEmptyOneIsRefused)
{
    current ("User/Mine.preset");
    bar->labelNameChange (0, "Bright");
    click (PresetBarLayout::nextButton);
    EXPECT_EQ (shownName(), "Warm");
    EXPECT_EQ (shown(), velmora::Label::Showing::preset);

    bar->labelNameChange (0, "");
    EXPECT_EQ (shownName(), "Warm");
    EXPECT_EQ (shown(), velmora::Label::Showing::preset);
    EXPECT_FALSE (menu().pendingPreset.isValid());
    ASSERT_EQ (desktop->told.size(), 1);
    EXPECT_TRUE (desktop->told[0].startsWith ("Preset name:")) << desktop->told[0];
}

struct NameRow
{
    const char* typed;   // the file name given by the dialog
    const char* written; // the file written in the user folder; empty: refused
};

// Every name that becomes a file passes one rule; what is after the last dot is the name's own
// unless it is the preset extension.
TEST_F (SaveAndDelete, SaveAsWritesOnlyNamesThatMakeAPlainVisibleFile)
{
    addPreset (userFolder(), "Song.preset", -5.0f);
    menu().loadPresets();

    const NameRow rows[]{
        { "Song.v2", "Song.v2.preset" },
        { "Song.v2.preset", "Song.v2.preset" },
        { "Loud.PRESET", "Loud.preset" },
        { "Caf\xc3\xa9 \xe2\x99\xab", "Caf\xc3\xa9 \xe2\x99\xab.preset" },
        { "Tab\tName", "" },
        { ".hidden", "" },
        { ".hidden.preset", "" },
        { "back\\slash", "" },
        { "evil\xe2\x80\xaeteser", "" },
        { "zero\xe2\x80\x8bwidth", "" },
        { "trailing ", "" },
        { "dots..", "" },
        { "line\nbreak", "" },
    };

    for (const auto& row : rows)
    {
        current ("User/Mine.preset");
        setTrim (-6.0f);
        desktop->told.clear();
        const auto before = preset_testing::filesBelow (userFolder());
        const auto typed = juce::String::fromUTF8 (row.typed);
        const auto written = juce::String::fromUTF8 (row.written);

        saveAs (typed);

        auto after = preset_testing::filesBelow (userFolder());

        if (written.isEmpty())
        {
            EXPECT_EQ (after, before) << typed;
            ASSERT_EQ (desktop->told.size(), 1) << typed;
            EXPECT_TRUE (desktop->told[0].startsWith ("Save preset:")) << desktop->told[0];
        }
        else
        {
            EXPECT_FLOAT_EQ (storedTrim (userFolder().getChildFile (written)), -6.0f) << typed;
            after.erase (written);
            auto others = before;
            others.erase (written);
            EXPECT_EQ (after, others) << typed;
        }

        userFolder().getChildFile (written).deleteFile();
        menu().loadPresets();
    }
}

// After the rename the new version is in place even when the folder cannot be synced: the user
// is told that, not that the save failed, and the bar shows the saved preset.
TEST_F (SaveAndDelete, ASaveWhoseFolderSyncFailsSaysWhatIsTrue)
{
    current ("User/Mine.preset");
    setTrim (-6.0f);

    folderSyncFails = true;
    saveAs ("Bright");
    folderSyncFails = false;

    EXPECT_FLOAT_EQ (storedTrim (userFolder().getChildFile ("Bright.preset")), -6.0f);
    EXPECT_EQ (shownName(), "Bright");
    EXPECT_EQ (menu().currentPreset, nodeFor ("User/Bright.preset"));
    ASSERT_EQ (desktop->told.size(), 1);
    EXPECT_TRUE (desktop->told[0].contains ("was saved")) << desktop->told[0];
    EXPECT_FALSE (desktop->told[0].contains ("could not be saved")) << desktop->told[0];
}

TEST_F (SaveAndDelete, SavingFromAUserPresetWritesTheNewFileAndShowsIt)
{
    current ("User/Mine.preset");
    setTrim (-6.0f);
    const auto before = snapshot();

    saveAs ("Bright.preset");

    const auto after = snapshot();
    EXPECT_EQ (after.user, juce::StringArray ({ "Bright.preset", "Keys/Soft.preset", "Mine.preset", "Warm.preset" }));
    EXPECT_EQ (after.factory, before.factory);
    EXPECT_EQ (after.factoryFile, before.factoryFile);
    EXPECT_EQ (after.userFile, before.userFile);
    EXPECT_FLOAT_EQ (storedTrim (userFolder().getChildFile ("Bright.preset")), -6.0f);
    EXPECT_EQ (shownName(), "Bright");
    juce::MemoryBlock written;
    userFolder().getChildFile ("Bright.preset").loadFileAsData (written);
    EXPECT_EQ (menu().slotA, written);
    EXPECT_TRUE (desktop->told.isEmpty());
}

TEST_F (SaveAndDelete, ACancelledSaveDoesNothing)
{
    current ("User/Mine.preset");
    const auto before = snapshot();
    saveAs ({});
    EXPECT_TRUE (snapshot() == before);
    EXPECT_TRUE (desktop->told.isEmpty());
}

// A save from outside the User folder goes into the User folder, whatever the factory file's
// name looks like, and never writes a factory file.
TEST_F (SaveAndDelete, SavingFromAFactoryPresetNeverWritesAFactoryFile)
{
    current ("Factory/Drums/808.preset");
    setTrim (-6.0f);
    const auto before = snapshot();

    saveAs ("808.preset");

    const auto after = snapshot();
    EXPECT_EQ (after.factory, before.factory);
    EXPECT_EQ (after.factoryFile, before.factoryFile);
    EXPECT_TRUE (after.user.contains ("808.preset"));
    EXPECT_FLOAT_EQ (storedTrim (userFolder().getChildFile ("808.preset")), -6.0f);
}

TEST_F (SaveAndDelete, AFailedSaveTellsTheUserAndChangesNothing)
{
    const juce::String tooLongForAFileName = juce::String::repeatedString ("Long", 70) + ".preset";

    for (const auto* folderIsReadOnly : { "yes", "" })
    {
        current ("User/Mine.preset");
        setTrim (-6.0f);
        desktop->told.clear();
        const auto before = snapshot();

        if (*folderIsReadOnly != 0)
        {
            ReadOnlyFolder locked (userFolder());
            saveAs ("Bright.preset");
        }
        else
        {
            saveAs (tooLongForAFileName);
        }

        const auto after = snapshot();
        EXPECT_TRUE (after == before) << (*folderIsReadOnly ? "read-only folder" : "name too long");
        EXPECT_EQ (shownName(), "Mine");
        ASSERT_EQ (desktop->told.size(), 1);
        EXPECT_TRUE (desktop->told[0].startsWith ("Save preset:")) << desktop->told[0];
    }
}

TEST_F (SaveAndDelete, RenamingInTheDisplayPreparesTheNewName)
{
    current ("User/Mine.preset");
    const auto before = snapshot();
    bar->labelNameChange (0, "Bright");
    EXPECT_EQ (menu().pendingPreset["name"].toString(), "Bright");
    EXPECT_EQ (snapshot().user, before.user) << "renaming alone writes no file";
}

TEST_F (SaveAndDelete, DeletingAUserPresetAsksFirstThenRemovesItsFile)
{
    current ("User/Warm.preset");
    deleteCurrent (true);

    ASSERT_EQ (desktop->yesNoQuestions.size(), 1u);
    EXPECT_EQ (desktop->yesNoQuestions[0].title, "Delete preset");
    EXPECT_EQ (desktop->yesNoQuestions[0].message, "Are you sure you want to delete the current preset?");
    EXPECT_EQ (presetFilesBelow (userFolder()), juce::StringArray ({ "Keys/Soft.preset", "Mine.preset" }));
    EXPECT_EQ (shownName(), "QUENDREL AC GTR");
    EXPECT_FLOAT_EQ (trim(), 1.0f);
    EXPECT_TRUE (desktop->told.isEmpty());
}

// While the question is open, a restore or a step can make another user preset current: the
// yes was given for the preset asked about, so nothing else is deleted.
TEST_F (SaveAndDelete, AYesForAPresetNoLongerCurrentDeletesNothing)
{
    current ("User/Warm.preset");
    click (PresetBarLayout::deleteButton);
    ASSERT_EQ (desktop->yesNoQuestions.size(), 1u);

    current ("User/Mine.preset");
    desktop->yesNoQuestions.back().answer (true);

    EXPECT_EQ (presetFilesBelow (userFolder()),
               juce::StringArray ({ "Keys/Soft.preset", "Mine.preset", "Warm.preset" }));
    EXPECT_TRUE (desktop->told.isEmpty());
}

TEST_F (SaveAndDelete, AnsweringNoKeepsEverything)
{
    current ("User/Warm.preset");
    const auto before = snapshot();
    deleteCurrent (false);
    EXPECT_TRUE (snapshot() == before);
}

TEST_F (SaveAndDelete, DeletingIsSilentForFactoryAndArtistPresets)
{
    for (const auto* node : { "Factory/Acoustic.preset", "Factory/Drums/808.preset", "Artists/Alice/Shine.preset" })
    {
        current (node);
        const auto before = snapshot();
        deleteCurrent (true);
        EXPECT_TRUE (desktop->yesNoQuestions.empty()) << node;
        EXPECT_TRUE (snapshot() == before) << node;
    }
}

TEST_F (SaveAndDelete, AFailedDeleteTellsTheUserAndKeepsPresetAndSettings)
{
    current ("User/Warm.preset");
    setTrim (-6.0f);
    const auto before = snapshot();

    {
        ReadOnlyFolder locked (userFolder());
        deleteCurrent (true);
    }

    EXPECT_TRUE (snapshot() == before);
    EXPECT_EQ (shownName(), "Warm");
    ASSERT_EQ (desktop->told.size(), 1);
    EXPECT_TRUE (desktop->told[0].startsWith ("Delete preset:")) << desktop->told[0];
}
} // namespace
