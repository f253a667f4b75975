#include "EditorFixture.h"
#include "Parameters.h"

namespace
{
struct ShownItem
{
    juce::String text;
    bool ticked;
};

std::vector<ShownItem> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<ShownItem> items;

    // The menu also offers the window's zooms ("75 %" and so on), after the qualities.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (!it.getItem().isSectionHeader && !it.getItem().isSeparator && !it.getItem().text.endsWith (" %"))
            items.push_back ({ it.getItem().text, it.getItem().isTicked });

    return items;
}

void choose (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == text && it.getItem().action != nullptr)
            return it.getItem().action();

    FAIL() << "no item " << text;
}

} // namespace

class QualityMenu : public EditorFixture, public ::testing::Test
{
protected:
    PluginAudioProcessorEditor& panelEditor() { return dynamic_cast<PluginAudioProcessorEditor&> (*editor); }
};

TEST_F (QualityMenu, OffersBothQualitiesWithATickAtTheCurrentOneAndSetsTheChosenOne)
{
    auto menu = panelEditor().makePanelMenu();
    const auto items = itemsOf (menu);
    ASSERT_EQ (items.size(), 2u);
    EXPECT_EQ (items[0].text, "Standard");
    EXPECT_TRUE (items[0].ticked);
    EXPECT_EQ (items[1].text, "High");
    EXPECT_FALSE (items[1].ticked);

    choose (menu, "High");
    EXPECT_EQ (testing_support::getParameter (*processor, ParamIDs::quality), static_cast<float> (Quality::high));
    EXPECT_EQ (processor->getLatencySamples(), processor->getHighQualityLatency());

    menu = panelEditor().makePanelMenu();
    EXPECT_FALSE (itemsOf (menu)[0].ticked);
    EXPECT_TRUE (itemsOf (menu)[1].ticked);

    choose (menu, "Standard");
    EXPECT_EQ (testing_support::getParameter (*processor, ParamIDs::quality), static_cast<float> (Quality::standard));
    EXPECT_EQ (processor->getLatencySamples(), 0);
}

// A right click opens the menu on the panel's pictures, lamps, read-outs and the space between
// the knobs, and on the preset bar's surface, but not on a control, whose own right click is its
// own.
TEST_F (QualityMenu, OpensOutsideControlsOnly)
{
    auto& knobSet = part ("knobs");
    ASSERT_GT (knobSet.getNumChildComponents(), 0);

    for (const auto* id : { "background", "mascot", "eyesMeter", "inTubeMeter", "tubeFreqLabel", "knobs" })
        EXPECT_TRUE (panelEditor().opensPanelMenuAt (&part (id))) << id;
    EXPECT_TRUE (panelEditor().opensPanelMenuAt (&panel()));

    for (auto* control : { knobSet.getChildComponent (0), &part ("blendSlider"), &part ("tubeSolo") })
        EXPECT_FALSE (panelEditor().opensPanelMenuAt (control)) << control->getComponentID();

    auto* presetBar = editor->getChildComponent (1);
    ASSERT_NE (presetBar, &panel());
    EXPECT_TRUE (panelEditor().opensPanelMenuAt (presetBar));
    EXPECT_FALSE (panelEditor().opensPanelMenuAt (editor.get()));
    EXPECT_FALSE (panelEditor().opensPanelMenuAt (nullptr));
}

// These tests run without a display: a right click there must change nothing and break nothing.
TEST_F (QualityMenu, ARightClickWithoutADisplayChangesNothing)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
        GTEST_SKIP() << "a display is present";

    panelEditor().mouseDown (editor_testing::rightClick (part ("background")));
    EXPECT_EQ (testing_support::getParameter (*processor, ParamIDs::quality), static_cast<float> (Quality::standard));
    EXPECT_EQ (juce::PopupMenu::dismissAllActiveMenus(), false);
}
