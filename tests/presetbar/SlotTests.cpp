/*
 * Plays click sequences on the bar's A, B and copy buttons, mixed with TRIM changes, then checks
 * which slot is lit and what TRIM holds. Going by the table, the slot being left keeps the current
 * settings and the slot clicked brings back what it last held. Clicking the lit slot changes
 * nothing, and copy carries the current settings into the other slot and lights it. Further tests
 * check that the active slot outlives the editor and that the power button drives the power
 * parameter.
 */
#include "Parameters.h"
#include "PresetBarFixture.h"

#include <gtest/gtest.h>

namespace
{
using namespace bar_testing;

struct SlotRow
{
    const char* clicks; // 'A', 'B', 'C' (copy); 'k' turns TRIM to the next knob value
    float expectedTrim;
    char litSlot;
};

// The state from before the default preset, which both slots hold after start.
constexpr float startTrim = preset_testing::defaultTrim;
constexpr float defaultPresetTrim = 1.0f;
// The k clicks of one sequence use these values in order, so a sequence may hold at most three k
// clicks.
constexpr float knobValues[]{ -6.0f, -8.0f, -9.0f };

// Worked example for kCkA: TRIM goes to -6, copy lights B with -6, TRIM goes to -8, and A brings
// back the -6 it kept when it was left.
const SlotRow slotRows[]{
    { "A", defaultPresetTrim, 'A' },
    { "AA", defaultPresetTrim, 'A' },
    { "B", startTrim, 'B' },
    { "BB", startTrim, 'B' },
    { "BkA", defaultPresetTrim, 'A' },
    { "BkAB", knobValues[0], 'B' },
    { "BkABA", defaultPresetTrim, 'A' },
    { "kC", knobValues[0], 'B' },
    { "kCkA", knobValues[0], 'A' },
    { "kCkAB", knobValues[1], 'B' },
    { "BC", startTrim, 'A' },
    { "BkCkB", knobValues[0], 'B' },
};

class SlotClicks : public PresetBarTest, public ::testing::WithParamInterface<SlotRow>
{
protected:
    SlotClicks()
    {
        addFixtureTree();
        openBar();
    }

    void play (const char* clicks)
    {
        auto knob = 0;

        for (const auto* c = clicks; *c != 0; ++c)
        {
            if (*c == 'k')
                setTrim (knobValues[knob++]);
            else
                click (*c == 'A'   ? PresetBarLayout::slotAButton
                       : *c == 'B' ? PresetBarLayout::slotBButton
                                   : PresetBarLayout::copyButton);
        }
    }

    char litSlot()
    {
        const auto a = button (PresetBarLayout::slotAButton).getToggleState();
        const auto b = button (PresetBarLayout::slotBButton).getToggleState();
        // Returns '?' when both slots or neither slot is lit, which no row expects.
        return a && !b ? 'A' : b && !a ? 'B' : '?';
    }
};

TEST_P (SlotClicks, CompareTwoSettings)
{
    const auto& row = GetParam();
    ASSERT_NEAR (trim(), defaultPresetTrim, 1.0e-4f);

    play (row.clicks);

    EXPECT_NEAR (trim(), row.expectedTrim, 1.0e-4f);
    EXPECT_EQ (litSlot(), row.litSlot);
    EXPECT_EQ (menu().activeSlot, row.litSlot == 'A' ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P (Rows, SlotClicks, ::testing::ValuesIn (slotRows));

TEST_F (SlotClicks, TheActiveSlotSurvivesClosingAndReopeningTheEditor)
{
    play ("Bk");
    bar.reset();

    {
        PluginAudioProcessorEditor editor (*processor, recordingEnvironment (desktop));
        // The bar is expected to be the editor's second child; the cast throws if that child is
        // anything else.
        auto& reopened = dynamic_cast<velmora::MenuComponent&> (*editor.getChildComponent (1));
        EXPECT_FALSE (reopened.buttons[PresetBarLayout::slotAButton]->getToggleState());
        EXPECT_TRUE (reopened.buttons[PresetBarLayout::slotBButton]->getToggleState());
    }

    openBar();
    EXPECT_EQ (litSlot(), 'B');
    play ("A");
    EXPECT_NEAR (trim(), defaultPresetTrim, 1.0e-4f);
    play ("B");
    EXPECT_NEAR (trim(), knobValues[0], 1.0e-4f);
}

TEST_F (SlotClicks, ThePowerButtonSwitchesThePowerParameter)
{
    const auto power = [this] { return testing_support::getParameter (*processor, ParamIDs::power); };
    ASSERT_NE (power(), 0.0f);
    EXPECT_TRUE (button (PresetBarLayout::powerButton).getToggleState());

    click (PresetBarLayout::powerButton);
    EXPECT_EQ (power(), 0.0f);

    testing_support::setParameter (*processor, ParamIDs::power, 1.0f);
    EXPECT_TRUE (button (PresetBarLayout::powerButton).getToggleState());
}
} // namespace
