/*
 * Checks that two plug-in instances in one process stay in step when they read the same preset
 * folders, each with its own bar and recording desktop. The fixture opens the first bar through
 * the shared test base, then builds a second processor and bar by hand, and the helpers act only
 * on that second pair. Each test changes the presets through the first instance's menu or directly
 * on disk. It then reads the second bar's name, number, user submenu outline and stepping, and
 * expects the change there without any reload by hand.
 */
#include "PresetBarFixture.h"

#include <gtest/gtest.h>

namespace
{
using namespace bar_testing;
using PresetBarLayout::ButtonIndex;

// Two instances of the plug-in in one process, each with its bar, on the same folders: what
// one does to the presets shows in the other's bar at once.
class TwoBars : public PresetBarTest
{
protected:
    TwoBars()
    {
        addFixtureTree();
        openBar();
        tick (*bar);
        // The second processor is built on the same folders object, so both menus list the same
        // files.
        other = std::make_unique<PluginAudioProcessor> (folders);
        otherBar = std::make_unique<velmora::MenuComponent> (*other->menu, recordingEnvironment (otherDesktop));
        tick (*otherBar);
    }

    // The bar is reset before the processor because it was built on that processor's menu.
    ~TwoBars() override
    {
        otherDesktop->popups.clear();
        otherBar.reset();
        other.reset();
    }

    velmora::Menu& otherMenu() { return *other->menu; }
    void showInOther (const char* categoryAndPath)
    {
        // The preset is found in the other menu's own tree by its file path, because nodeFor
        // answers from the first menu's tree. loadMenu then refreshes the other bar.
        otherMenu().loadPreset (otherMenu().findChildWithPath (otherMenu().presetTree, pathOf (categoryAndPath)));
        otherBar->loadMenu (true);
    }
    juce::String pathOf (const juce::String& categoryAndPath) const
    {
        return nodeFor (categoryAndPath)["path"].toString();
    }
    void clickInOther (ButtonIndex index)
    {
        otherBar->buttons[index]->triggerClick();
        pumpMessages (0);
    }
    // Opens the other bar's menu and returns the outline of the submenu of the third top-level
    // item, the user category. The result is an empty string when the popup has fewer than three
    // items.
    std::string otherUserMenu()
    {
        clickInOther (PresetBarLayout::menuButton);
        const auto& popup = otherDesktop->popups.back().first;
        juce::PopupMenu::MenuItemIterator it (popup);

        for (int i = 0; i < 3 && it.next(); ++i)
            if (i == 2)
                return outlineOf (*it.getItem().subMenu);

        return {};
    }
    juce::String otherName() const { return otherBar->nameLabel->textLabel.getText(); }
    juce::String otherNumber() const { return otherBar->nameLabel->getNumberText(); }

    std::shared_ptr<RecordingDesktop> otherDesktop = std::make_shared<RecordingDesktop>();
    std::unique_ptr<PluginAudioProcessor> other;
    std::unique_ptr<velmora::MenuComponent> otherBar;
};

TEST_F (TwoBars, ASaveInOneShowsInTheOthersMenuNumberAndSteps)
{
    showInOther ("User/Mine.preset");
    ASSERT_EQ (otherNumber(), "01.");

    menu().loadPreset (nodeFor ("User/Warm.preset"));
    ASSERT_TRUE (menu().saveCurrentPresetAs (userFolder().getChildFile ("Mellow.preset")));

    EXPECT_EQ (otherName(), "Mine");
    EXPECT_EQ (otherNumber(), "02.");
    // Mellow sorts before Mine, so Mine moves from 01. to 02. while its name stays the same.
    EXPECT_EQ (otherUserMenu(), "Empty{}(off)|Keys{01. Soft}|01. Mellow|02. Mine|03. Warm");

    clickInOther (PresetBarLayout::previousButton);
    EXPECT_EQ (otherName(), "Mellow");
    EXPECT_EQ (otherMenu().getPresetFile (otherMenu().currentPreset), userFolder().getChildFile ("Mellow.preset"));
}

TEST_F (TwoBars, ADeleteInOneShowsInTheOthersMenuNumberAndSteps)
{
    showInOther ("User/Warm.preset");
    ASSERT_EQ (otherNumber(), "02.");

    menu().loadPreset (nodeFor ("User/Mine.preset"));
    ASSERT_TRUE (menu().deleteCurrentPreset());

    EXPECT_EQ (otherName(), "Warm");
    EXPECT_EQ (otherNumber(), "01.");
    EXPECT_EQ (otherUserMenu(), "Empty{}(off)|Keys{01. Soft}|01. Warm");

    // With Mine gone, Warm is the only loose user preset, so previous from Warm steps into the
    // Keys folder, to Soft.
    clickInOther (PresetBarLayout::previousButton);
    EXPECT_EQ (otherName(), "Soft");
}

// The other instance keeps its settings, but no longer stands on a preset of the tree.
TEST_F (TwoBars, DeletingThePresetTheOtherShowsLeavesItsNameAsNoPreset)
{
    showInOther ("User/Warm.preset");
    menu().loadPreset (nodeFor ("User/Warm.preset"));

    ASSERT_TRUE (menu().deleteCurrentPreset());

    EXPECT_EQ (otherBar->nameLabel->showing, velmora::Label::Showing::noPreset);
    EXPECT_EQ (otherName(), "Warm");
    EXPECT_FALSE (otherMenu().canDeleteCurrentPreset());
}

// Another program adds and removes presets while both bars are open: the next opening of a menu
// lists the folders as they are, for both.
TEST_F (TwoBars, ChangesByAnotherProgramShowWhenAMenuOpens)
{
    showInOther ("User/Warm.preset");
    addPreset (userFolder(), "Added.preset", 5.0f);
    userFolder().getChildFile ("Mine.preset").deleteFile();

    // Added sorts before Warm and Mine is gone, so Warm stays at 02.
    EXPECT_EQ (otherUserMenu(), "Empty{}(off)|Keys{01. Soft}|01. Added|02. Warm");
    EXPECT_EQ (otherNumber(), "02.");
    EXPECT_TRUE (nodeFor ("User/Added.preset").isValid());

    menu().loadPreset (nodeFor ("User/Added.preset"));
    EXPECT_FLOAT_EQ (trim(), 5.0f);
}
} // namespace
