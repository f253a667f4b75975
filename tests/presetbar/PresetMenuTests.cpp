#include "Parameters.h"
#include "PresetBarFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using namespace bar_testing;
using PresetBarLayout::ButtonIndex;

const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().text == text)
            return &it.getItem();

    return nullptr;
}

class PresetMenu : public PresetBarTest
{
protected:
    // The start-up preset's restore is followed at once, as the bar's timer would within
    // 100 ms: a slow run must not have the timer do it in the middle of a test.
    PresetMenu()
    {
        addFixtureTree();
        openBar();
        tick (*bar);
    }

    const juce::PopupMenu& showMenu()
    {
        click (PresetBarLayout::menuButton);

        if (desktop->popups.empty())
            throw std::runtime_error ("no popup was shown");

        return desktop->popups.back().first;
    }
};

TEST_F (PresetMenu, ListsTheTreeWithSubfoldersFirstAndNumbersFromZeroOnlyInTheFactoryTopFolder)
{
    EXPECT_EQ (outlineOf (showMenu()), "Factory{Drums{01. 808|02. Kick}|00. QUENDREL AC GTR|01. Acoustic}"
                                       "|Artists{Alice{01. Shine}}"
                                       "|User{Empty{}(off)|Keys{01. Soft}|01. Mine|02. Warm}");
}

TEST_F (PresetMenu, IsShownUnderTheNameDisplayInTheDigitalFont)
{
    showMenu();
    const auto& options = desktop->popups.back().second;

    EXPECT_EQ (options.getTargetComponent(), bar->nameLabel.get());
    EXPECT_EQ (options.getMinimumWidth(), PresetBarLayout::nameLabelBounds.getWidth());
    EXPECT_EQ (options.getStandardItemHeight(), 50);
}

TEST_F (PresetMenu, ChoosingAnItemLoadsItAndShowsItInTheDisplay)
{
    const auto* item = findItem (showMenu(), "02. Kick");
    ASSERT_NE (item, nullptr);
    item->action();

    EXPECT_EQ (menu().currentPreset, nodeFor ("Factory/Drums/Kick.preset"));
    EXPECT_FLOAT_EQ (trim(), 4.0f);
    EXPECT_EQ (shownName(), "Kick");
    EXPECT_EQ (shownNumber(), "02.");
}

TEST_F (PresetMenu, StartsOnTheDefaultPresetNumberedZero)
{
    EXPECT_EQ (shownName(), "QUENDREL AC GTR");
    EXPECT_EQ (shownNumber(), "00.");
    EXPECT_TRUE (bar->nameLabel->isFactoryPreset);
}

TEST_F (PresetMenu, WithoutCategoriesShowsThreeGreyedEntries)
{
    // Folders that changed a moment ago would be read again when the menu opens.
    bar.reset();
    processor.reset();
    ageLibrary();
    openBar();
    menu().presetTree.removeAllChildren (nullptr);
    EXPECT_EQ (outlineOf (showMenu()), "{}(off)|{}(off)|{}(off)");
}

struct StepRow
{
    const char* start;  // a node, as "Factory/Acoustic.preset"; empty: the default preset
    const char* clicks; // 'p' previous, 'n' next
    const char* expectedName;
    const char* expectedNumber;
    float expectedTrim; // the settings after the clicks
};

class PresetSteps : public PresetMenu, public ::testing::WithParamInterface<StepRow>
{
};

// The menu lists 808, Kick (Factory/Drums), QUENDREL AC GTR, Acoustic, Shine (Artists/Alice),
// Soft (User/Keys; the empty folder before it holds none), Mine, Warm: previous and next walk
// that list, presets only, and stop at either end.
const StepRow stepRows[]{
    { "Factory/Acoustic.preset", "p", "QUENDREL AC GTR", "00.", 1.0f },
    { "Factory/Acoustic.preset", "n", "Shine", "01.", -1.0f },
    { "Factory/Acoustic.preset", "nn", "Soft", "01.", -4.0f },
    { "Factory/QUENDREL AC GTR.preset", "p", "Kick", "02.", 4.0f },
    { "Factory/QUENDREL AC GTR.preset", "ppp", "808", "01.", 3.0f },
    { "Factory/Drums/Kick.preset", "p", "808", "01.", 3.0f },
    { "Factory/Drums/Kick.preset", "n", "QUENDREL AC GTR", "00.", 1.0f },
    { "Artists/Alice/Shine.preset", "p", "Acoustic", "01.", 2.0f },
    { "User/Keys/Soft.preset", "n", "Mine", "01.", -2.0f },
    { "User/Mine.preset", "p", "Soft", "01.", -4.0f },
    { "User/Warm.preset", "n", "Warm", "02.", -3.0f },
    { "User/Warm.preset", "pn", "Warm", "02.", -3.0f },
};

TEST_P (PresetSteps, WalkThePresetsInMenuOrderWithoutWrapping)
{
    const auto& row = GetParam();
    menu().loadPreset (nodeFor (row.start));
    tick (*bar);

    for (const auto* c = row.clicks; *c != 0; ++c)
        click (*c == 'p' ? PresetBarLayout::previousButton : PresetBarLayout::nextButton);

    EXPECT_EQ (shownName(), row.expectedName);
    EXPECT_EQ (shownNumber(), row.expectedNumber);
    EXPECT_FLOAT_EQ (trim(), row.expectedTrim);
}

INSTANTIATE_TEST_SUITE_P (Rows, PresetSteps, ::testing::ValuesIn (stepRows));

TEST_F (PresetMenu, StepsLoadNothingForTheUnnamedPresetOutsideTheTree)
{
    menu().currentPreset = juce::ValueTree ("preset", { { "name", "Unnamed.preset" } });
    setTrim (-7.0f);

    click (PresetBarLayout::previousButton);
    click (PresetBarLayout::nextButton);

    EXPECT_FLOAT_EQ (trim(), -7.0f);
    EXPECT_EQ (bar->nameLabel->presetIndex, 0);
}

struct ChooserRow
{
    ButtonIndex button;
    const char* title;
    int flags;
};

class FileDialogs : public PresetMenu, public ::testing::WithParamInterface<ChooserRow>
{
};

// With a factory preset current, both dialogs open in the User folder, list preset files only
// and offer no name of their own.
TEST_P (FileDialogs, OpenInTheUserFolderOnPresetFiles)
{
    const auto& row = GetParam();
    click (row.button);

    ASSERT_EQ (desktop->choosers.size(), 1u);
    const auto& request = desktop->choosers.back().request;
    EXPECT_EQ (request.title, row.title);
    EXPECT_EQ (request.folder, userFolder());
    EXPECT_EQ (request.patterns, "*.preset");
    EXPECT_EQ (request.flags, row.flags);
    EXPECT_EQ (request.fileName, "");
}

const ChooserRow chooserRows[]{
    { PresetBarLayout::loadButton, "Load preset file",
      juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles },
    { PresetBarLayout::saveButton, "Save preset file",
      juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles },
};

INSTANTIATE_TEST_SUITE_P (LoadAndSave, FileDialogs, ::testing::ValuesIn (chooserRows));

TEST_F (PresetMenu, LoadsAChosenFileAndSelectsItWhenItLiesInTheTree)
{
    click (PresetBarLayout::loadButton);
    ASSERT_EQ (desktop->choosers.size(), 1u);
    desktop->choosers.back().choose (userFolder().getChildFile ("Warm.preset"));
    EXPECT_FLOAT_EQ (trim(), -3.0f);
    tick (*bar);
    EXPECT_EQ (shownName(), "Warm");

    const auto outside = addPreset (temporary.get(), "Elsewhere/Far.preset", -5.0f);
    click (PresetBarLayout::loadButton);
    desktop->choosers.back().choose (outside);
    tick (*bar);
    EXPECT_FLOAT_EQ (trim(), -5.0f);
    EXPECT_EQ (shownName(), "Far");
    EXPECT_EQ (shown(), velmora::Label::Showing::noPreset);
    EXPECT_EQ (shownNumber(), "");

    click (PresetBarLayout::loadButton);
    desktop->choosers.back().choose ({});
    EXPECT_FLOAT_EQ (trim(), -5.0f);
}

TEST_F (PresetMenu, FollowsARestoredStateThatNamesAPresetAtItsNextTick)
{
    menu().loadPreset (nodeFor ("User/Keys/Soft.preset"));
    const auto hostProject = testing_support::stateOf (*processor);
    menu().loadPreset (nodeFor ("Factory/Acoustic.preset"));
    bar->loadMenu (true);
    tick (*bar);

    testing_support::restoreState (*processor, hostProject);
    EXPECT_EQ (shownName(), "Acoustic");
    EXPECT_EQ (bar->getTimerInterval(), 100);

    tick (*bar);
    EXPECT_EQ (shownName(), "Soft");
    EXPECT_EQ (shownNumber(), "01.");
    EXPECT_EQ (menu().currentPreset, nodeFor ("User/Keys/Soft.preset"));
    EXPECT_FALSE (menu().stateRestored.load());
}

// Settings that no preset of the tree holds are shown as such: no number, the name dimmed,
// and never the name of the preset shown before them.
TEST_F (PresetMenu, AStateNamingNoPresetIsShownAsNoPreset)
{
    const auto deleted = addPreset (userFolder(), "Gone.preset", -0.25f);
    const auto stateOfGone = [&]
    {
        testing_support::TestProcessor other;
        testing_support::restoreState (*other, preset_testing::presetBlob (-0.25f));
        other->apvts.state.setProperty ("path", deleted.getFullPathName(), nullptr);
        return testing_support::stateOf (*other);
    }();
    deleted.deleteFile();

    const std::pair<const char*, std::function<void()>> rows[]{
        { "a state without a path",
          [&] { testing_support::restoreState (*processor, preset_testing::presetBlob (-0.5f)); } },
        { "a project whose preset was deleted since",
          [&] { testing_support::restoreState (*processor, stateOfGone); } },
        { "the first B after start", [&] { click (PresetBarLayout::slotBButton); } },
    };
    const char* expectedNames[]{ "No preset", "Gone", "No preset" };

    for (size_t i = 0; i < std::size (rows); ++i)
    {
        menu().loadPreset (nodeFor ("Factory/Acoustic.preset"));
        tick (*bar);
        ASSERT_EQ (shownName(), "Acoustic");

        rows[i].second();
        tick (*bar);

        EXPECT_EQ (shown(), velmora::Label::Showing::noPreset) << rows[i].first;
        EXPECT_EQ (shownNumber(), "") << rows[i].first;
        EXPECT_EQ (shownName(), expectedNames[i]) << rows[i].first;
        EXPECT_EQ (bar->nameLabel->textLabel.findColour (juce::Label::textColourId),
                   juce::Colour (velmora::Label::dimmedNameColour))
            << rows[i].first;
        EXPECT_FALSE (menu().stateRestored.load());

        click (PresetBarLayout::slotAButton);
    }
}

// The menu ticks the current preset and the folders on the way to it.
TEST_F (PresetMenu, TicksTheCurrentPresetAndItsFolders)
{
    const std::pair<const char*, const char*> rows[]{
        { "Factory/QUENDREL AC GTR.preset", "Factory|00. QUENDREL AC GTR" },
        { "Factory/Drums/Kick.preset", "Factory|Drums|02. Kick" },
        { "User/Keys/Soft.preset", "User|Keys|01. Soft" },
    };

    for (const auto& [node, ticked] : rows)
    {
        menu().loadPreset (nodeFor (node));
        juce::StringArray tickedEntries;

        for (juce::PopupMenu::MenuItemIterator it (showMenu(), true); it.next();)
            if (it.getItem().isTicked)
                tickedEntries.add (it.getItem().text);

        EXPECT_EQ (tickedEntries.joinIntoString ("|"), ticked) << node;
    }
}

TEST_F (PresetMenu, TheEditorShowsTheBarAboveThePanelAtTheSameWindowSize)
{
    bar.reset();
    PluginAudioProcessorEditor editor (*processor, recordingEnvironment (desktop));

    EXPECT_EQ (editor.getWidth(), 1163);
    EXPECT_EQ (editor.getHeight(), 245);

    auto* shownBar = dynamic_cast<velmora::MenuComponent*> (editor.getChildComponent (1));
    ASSERT_NE (shownBar, nullptr);
    EXPECT_EQ (shownBar->getBounds(), juce::Rectangle<int> (0, 0, 1163, 47));
    EXPECT_EQ (editor.getChildComponent (0)->getY(), 47);
}
} // namespace

namespace
{
using namespace bar_testing;

class PresetMenuLifetime : public PresetBarTest
{
protected:
    PresetMenuLifetime() { addFixtureTree(); }
};

// The host restored a project before it opened the window: the bar's first tick selects the
// preset that the project names.
TEST_F (PresetMenuLifetime, ABarOpenedAfterARestoreSelectsThePresetAtItsFirstTick)
{
    start();
    menu().loadPreset (nodeFor ("Artists/Alice/Shine.preset"));
    const auto hostProject = testing_support::stateOf (*processor);
    menu().loadDefaultPreset();
    menu().stateRestored = false;
    testing_support::restoreState (*processor, hostProject);

    openBar();
    tick (*bar);

    EXPECT_EQ (shownName(), "Shine");
    EXPECT_FALSE (menu().stateRestored.load());
}

// Without the default preset the bar starts as it does without any factory preset: on the
// first user preset the menu lists, or on the unnamed preset, never on a folder's name.
TEST_F (PresetMenuLifetime, WithoutTheDefaultPresetTheFirstUserPresetOrTheUnnamedOneIsCurrent)
{
    const struct
    {
        std::vector<const char*> user;
        const char* name;
        const char* number;
    } rows[]{
        { { "Mine.preset", "Keys/Soft.preset" }, "Soft", "01." },
        { { "Mine.preset" }, "Mine", "01." },
        { {}, "Unnamed", "01." },
    };

    for (const auto& row : rows)
    {
        bar.reset();
        processor.reset();
        userFolder().deleteRecursively();
        factoryFolder().deleteRecursively();
        addPreset (factoryFolder(), "Acoustic.preset", 2.0f);

        for (const auto* path : row.user)
            addPreset (userFolder(), path);

        openBar();
        EXPECT_EQ (shownName(), row.name);
        EXPECT_EQ (shownNumber(), row.number);

        click (PresetBarLayout::deleteButton);
        EXPECT_EQ (desktop->yesNoQuestions.empty(), juce::String (row.name) == "Unnamed") << row.name;
        desktop->yesNoQuestions.clear();
    }
}

// An open popup outlives the bar by a moment; its items must not reach into a bar that is gone.
TEST_F (PresetMenuLifetime, AMenuItemChosenAfterTheBarClosedDoesNothing)
{
    openBar();
    click (PresetBarLayout::menuButton);
    ASSERT_EQ (desktop->popups.size(), 1u);
    auto popup = desktop->popups.back().first;
    popup.setLookAndFeel (nullptr);
    desktop->popups.clear();
    bar.reset();

    const auto* item = findItem (popup, "01. Acoustic");
    ASSERT_NE (item, nullptr);
    item->action();

    EXPECT_EQ (menu().currentPreset, menu().getDefaultTree());
}
} // namespace
