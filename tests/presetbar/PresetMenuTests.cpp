#include "Parameters.h"
#include "PresetBarFixture.h"

#include <gtest/gtest.h>

namespace
{
using namespace bar_testing;
using PresetBarLayout::ButtonIndex;

// A popup menu on one line: "text" for an item, "text{...}" for a submenu, "(off)" after a
// greyed-out entry.
std::string outlineOf (const juce::PopupMenu& menu)
{
    juce::StringArray entries;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        auto text = item.text;

        if (item.subMenu != nullptr)
            text << "{" << outlineOf (*item.subMenu) << "}";

        if (!item.isEnabled)
            text << "(off)";

        entries.add (text);
    }

    return entries.joinIntoString ("|").toStdString();
}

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
    PresetMenu()
    {
        addFixtureTree();
        openBar();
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

// Folders count as children: stepping onto one makes it current without loading anything.
const StepRow stepRows[]{
    { "Factory/Acoustic.preset", "p", "QUENDREL AC GTR", "00.", 1.0f },
    { "Factory/Acoustic.preset", "n", "Drums", "02.", 2.0f },
    { "Factory/Acoustic.preset", "nn", "Drums", "02.", 2.0f },
    { "Factory/QUENDREL AC GTR.preset", "pp", "QUENDREL AC GTR", "00.", 1.0f },
    { "Factory/Drums/Kick.preset", "p", "808", "01.", 3.0f },
    { "Factory/Drums/808.preset", "p", "808", "01.", 3.0f },
    { "Factory/Drums/Kick.preset", "n", "Kick", "02.", 4.0f },
    { "User/Mine.preset", "p", "Keys", "01.", -2.0f },
    { "User/Warm.preset", "pn", "Warm", "02.", -3.0f },
};

TEST_P (PresetSteps, MoveWithinTheFolderWithoutWrapping)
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

TEST_F (PresetMenu, LoadsAChosenFileAndSelectsItWhenItLiesInTheTree)
{
    click (PresetBarLayout::loadButton);
    ASSERT_EQ (desktop->choosers.size(), 1u);
    const auto& request = desktop->choosers.back().request;
    EXPECT_EQ (request.title, "Load preset file");
    EXPECT_EQ (request.folder, userFolder());
    EXPECT_EQ (request.patterns, "*.preset");
    EXPECT_EQ (request.flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);

    desktop->choosers.back().choose (userFolder().getChildFile ("Warm.preset"));
    EXPECT_FLOAT_EQ (trim(), -3.0f);
    tick (*bar);
    EXPECT_EQ (shownName(), "Warm");

    const auto outside = addPreset (temporary.get(), "Elsewhere/Far.preset", -5.0f);
    click (PresetBarLayout::loadButton);
    desktop->choosers.back().choose (outside);
    tick (*bar);
    EXPECT_FLOAT_EQ (trim(), -5.0f);
    EXPECT_EQ (shownName(), "Warm");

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

TEST_F (PresetMenu, AStateNamingNoPresetKeepsTheDisplayAndIsStillSeen)
{
    menu().loadPreset (nodeFor ("Factory/Acoustic.preset"));
    bar->loadMenu (true);
    testing_support::restoreState (*processor, preset_testing::presetBlob (-0.5f));
    tick (*bar);

    EXPECT_EQ (shownName(), "Acoustic");
    EXPECT_FALSE (menu().stateRestored.load());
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
