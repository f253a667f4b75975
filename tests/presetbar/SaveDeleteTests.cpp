#include "Parameters.h"
#include "PresetBarFixture.h"

#include <gtest/gtest.h>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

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
    SaveAndDelete()
    {
        addFixtureTree();
        openBar();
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

    void saveAs (const juce::String& fileName)
    {
        click (PresetBarLayout::saveButton);
        ASSERT_FALSE (desktop->choosers.empty());
        desktop->choosers.back().choose (fileName.isEmpty() ? juce::File() : userFolder().getChildFile (fileName));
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

TEST_F (SaveAndDelete, SaveAsAsksForAFileInTheUserFolder)
{
    click (PresetBarLayout::saveButton);
    ASSERT_EQ (desktop->choosers.size(), 1u);
    const auto& request = desktop->choosers.back().request;
    EXPECT_EQ (request.title, "Save preset file");
    EXPECT_EQ (request.folder, userFolder());
    EXPECT_EQ (request.patterns, "*.preset");
    EXPECT_EQ (request.flags, juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting);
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
    EXPECT_EQ (menu().slotA, testing_support::stateOf (*processor));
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
