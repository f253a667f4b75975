/*
 * Checks the editor's frequency read-outs and power light, which the editor's own timer updates
 * every 16 ms from the parameters. After a parameter change, one tick must show the new frequency
 * text, or switch the labels between amber and dim grey and hide or show the power light. The
 * fixture's editor, processor and part lookup by component ID supply the pieces. A fresh editor
 * shows the powered look until its first tick.
 */
#include "EditorFixture.h"
#include "Parameters.h"

namespace
{
class PanelDisplays : public EditorFixture, public ::testing::Test
{
protected:
    // Throws std::bad_cast if the part with that ID is not a Label.
    juce::Label& label (const char* id) { return dynamic_cast<juce::Label&> (part (id)); }
    juce::uint32 textColour (const char* id) { return label (id).findColour (juce::Label::textColourId).getARGB(); }
    // Ticks the editor itself, whose timer drives the read-outs and the power light.
    void tickEditor() { editor_testing::tick (dynamic_cast<juce::Timer&> (*editor)); }

    static constexpr juce::uint32 amber = 0xffea9f11;
    static constexpr juce::uint32 dimGrey = 0xff696969;
};

TEST_F (PanelDisplays, ShowTheDefaultFrequenciesInAmberWithTheLogoLit)
{
    for (const auto* id : { "tubeFreqLabel", "solidFreqLabel" })
    {
        EXPECT_EQ (textColour (id), amber) << id;
        EXPECT_FLOAT_EQ (label (id).getFont().getHeight(), 13.0f) << id;
        EXPECT_EQ (label (id).getJustificationType().getFlags(), 4) << id;
        EXPECT_FALSE (label (id).isEditable()) << id;
    }

    EXPECT_EQ (label ("tubeFreqLabel").getText(), "1530 Hz");
    EXPECT_EQ (label ("solidFreqLabel").getText(), "7000 Hz");
    EXPECT_TRUE (part ("powerLight").isVisible());
    EXPECT_TRUE (dynamic_cast<juce::Timer&> (*editor).isTimerRunning());
    EXPECT_EQ (dynamic_cast<juce::Timer&> (*editor).getTimerInterval(), 16);
}

struct ReadoutRow
{
    const char* name;
    const char* parameterId;
    float value;
    const char* labelId;
    const char* text;
};

// Each frequency parameter is tested at the ends of its range and, for the tube, at one value
// between them. Text is whole hertz followed by " Hz".
const ReadoutRow readoutRows[]{
    { "TubeTop", ParamIDs::freqTube, 3000.0f, "tubeFreqLabel", "3000 Hz" },
    { "TubeBottom", ParamIDs::freqTube, 60.0f, "tubeFreqLabel", "60 Hz" },
    { "TubeInside", ParamIDs::freqTube, 437.0f, "tubeFreqLabel", "437 Hz" },
    { "SolidTop", ParamIDs::freqSolid, 12000.0f, "solidFreqLabel", "12000 Hz" },
    { "SolidBottom", ParamIDs::freqSolid, 2000.0f, "solidFreqLabel", "2000 Hz" },
};

class FrequencyReadout : public PanelDisplays, public ::testing::WithParamInterface<ReadoutRow>
{
};

TEST_P (FrequencyReadout, FollowsItsParameterWithinOneTick)
{
    const auto& row = GetParam();
    testing_support::setParameter (*processor, row.parameterId, row.value);
    tickEditor();

    EXPECT_EQ (label (row.labelId).getText(), row.text);
}

INSTANTIATE_TEST_SUITE_P (Values, FrequencyReadout, ::testing::ValuesIn (readoutRows),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST_F (PanelDisplays, OpenedWithPowerOffLookPoweredForOneTickThenDimAndFollowPowerBack)
{
    // The old editor is destroyed before power goes off, so the new editor is built while power is
    // already off. It still shows amber and a lit logo until its first tick, when it reads the
    // power state.
    editor.reset();
    testing_support::setParameter (*processor, ParamIDs::power, 0.0f);
    editor.reset (processor->createEditor());
    EXPECT_TRUE (part ("powerLight").isVisible());
    EXPECT_EQ (textColour ("tubeFreqLabel"), amber);

    tickEditor();
    EXPECT_FALSE (part ("powerLight").isVisible());
    EXPECT_EQ (textColour ("tubeFreqLabel"), dimGrey);
    EXPECT_EQ (textColour ("solidFreqLabel"), dimGrey);

    testing_support::setParameter (*processor, ParamIDs::power, 1.0f);
    tickEditor();
    EXPECT_TRUE (part ("powerLight").isVisible());
    EXPECT_EQ (textColour ("tubeFreqLabel"), amber);
    EXPECT_EQ (textColour ("solidFreqLabel"), amber);
}

// Power off dims the displays only, so every control must stay enabled.
TEST_F (PanelDisplays, KeepTheControlsActiveWhilePowerIsOff)
{
    testing_support::setParameter (*processor, ParamIDs::power, 0.0f);
    tickEditor();

    for (const auto* id : { "knobs", "blendSlider", "tubeSolo", "solidSolo" })
        EXPECT_TRUE (part (id).isEnabled()) << id;
}
} // namespace
