/*
 * Tests the editor that the processor creates, through EditorFixture. It checks the fixed window
 * size, the split into a top strip and a panel, and the stacking order and visibility of the
 * panel's children. It also checks each named component's rectangle in panel coordinates and the
 * binding of each of the twelve knobs to its parameter. The rectangle and knob tests are
 * parameterised over the tables in this file, so a layout change means editing the matching row.
 */
#include "EditorFixture.h"
#include "Parameters.h"

namespace
{
class EditorWindow : public EditorFixture, public ::testing::Test
{
};

TEST_F (EditorWindow, IsFixedAtTheRackSizeWithThePanelUnderTheTopStrip)
{
    EXPECT_TRUE (processor->hasEditor());
    EXPECT_EQ (editor->getWidth(), 1163);
    EXPECT_EQ (editor->getHeight(), 245);
    EXPECT_FALSE (editor->isResizable());

    // Child 0 is the panel that panel() returns and child 1 is the 47-pixel strip above it; 47 +
    // 198 = 245, the editor's height.
    ASSERT_EQ (editor->getNumChildComponents(), 2);
    EXPECT_EQ (panel().getBounds(), juce::Rectangle<int> (0, 47, 1163, 198));
    EXPECT_EQ (editor->getChildComponent (1)->getBounds(), juce::Rectangle<int> (0, 0, 1163, 47));
}

TEST_F (EditorWindow, StacksThePanelChildrenSoTheEyesLieUnderTheMascotAndTheControlsOnTop)
{
    // getChildren lists children from back to front. eyesMeter therefore comes before mascot, so
    // it paints beneath it, and the interactive controls come after all the meters and artwork.
    const juce::StringArray expected{ "background",     "eyesMeter",     "mascot",        "powerLight",
                                      "inTubeMeter",    "outTubeMeter",  "inSolidMeter",  "outSolidMeter",
                                      "outMasterMeter", "knobs",         "blendSlider",   "tubeSolo",
                                      "solidSolo",      "tubeFreqLabel", "solidFreqLabel" };
    juce::StringArray actual;
    for (auto* child : panel().getChildren())
        actual.add (child->getComponentID());

    EXPECT_EQ (actual, expected);
}

TEST_F (EditorWindow, ShowsEveryPanelChild)
{
    for (auto* child : panel().getChildren())
        EXPECT_TRUE (child->isVisible()) << child->getComponentID();
}

struct PanelRectangle
{
    const char* id;
    juce::Rectangle<int> bounds;
};

// Panel children and knobs in the panel's coordinates; the knob set covers the whole panel.
const PanelRectangle panelRectangles[]{
    { "background", { 0, 0, 1163, 198 } },         { "mascot", { 536, 18, 93, 117 } },
    { "eyesMeter", { 553, 47, 58, 24 } },          { "powerLight", { 20, 13, 116, 20 } },
    { "inTubeMeter", { 102, 48, 105, 18 } },       { "outTubeMeter", { 444, 48, 105, 18 } },
    { "inSolidMeter", { 609, 48, 105, 18 } },      { "outSolidMeter", { 946, 48, 105, 18 } },
    { "outMasterMeter", { 1017, 51, 105, 18 } },   { "knobs", { 0, 0, 1163, 198 } },
    { "blendSlider", { 531, 154, 101, 19 } },      { "tubeSolo", { 304, 158, 47, 30 } },
    { "solidSolo", { 809, 158, 47, 30 } },         { "tubeFreqLabel", { 207, 24, 58, 10 } },
    { "solidFreqLabel", { 708, 24, 64, 10 } },     { ParamIDs::trim, { 57, 74, 47, 46 } },
    { ParamIDs::inputTube, { 130, 72, 47, 40 } },  { ParamIDs::freqTube, { 187, 59, 93, 67 } },
    { ParamIDs::qTube, { 279, 59, 93, 67 } },      { ParamIDs::gainTube, { 372, 59, 93, 67 } },
    { ParamIDs::outputTube, { 473, 72, 47, 40 } }, { ParamIDs::inputSolid, { 637, 72, 47, 40 } },
    { ParamIDs::freqSolid, { 690, 59, 93, 67 } },  { ParamIDs::qSolid, { 786, 59, 93, 67 } },
    { ParamIDs::gainSolid, { 879, 59, 93, 67 } },  { ParamIDs::outputSolid, { 976, 72, 47, 40 } },
    { ParamIDs::master, { 1045, 77, 47, 46 } },
};

class PanelLayoutAtStockSize : public EditorFixture, public ::testing::TestWithParam<PanelRectangle>
{
};

TEST_P (PanelLayoutAtStockSize, PutsTheComponentAtItsRectangle)
{
    const auto& row = GetParam();
    auto& component = part (row.id);
    // Some components, such as the knobs, sit inside another panel child. Their bounds are
    // converted from their own parent into panel coordinates before the comparison.
    const auto inPanel = panel().getLocalArea (component.getParentComponent(), component.getBounds());

    EXPECT_EQ (inPanel, row.bounds);
}

INSTANTIATE_TEST_SUITE_P (Rectangles, PanelLayoutAtStockSize, ::testing::ValuesIn (panelRectangles),
                          [] (const auto& testInfo) { return std::string (testInfo.param.id); });

// The twelve knobs in creation order, which is also their stacking order.
const char* const knobOrder[]{ ParamIDs::trim,     ParamIDs::inputTube,  ParamIDs::freqTube,    ParamIDs::qTube,
                               ParamIDs::gainTube, ParamIDs::outputTube, ParamIDs::inputSolid,  ParamIDs::freqSolid,
                               ParamIDs::qSolid,   ParamIDs::gainSolid,  ParamIDs::outputSolid, ParamIDs::master };

// The test parameter indexes knobOrder, and the same index picks the knob set's child, so the knob
// set must add its sliders in that order.
class KnobBinding : public EditorFixture, public ::testing::TestWithParam<int>
{
};

TEST_P (KnobBinding, FollowsAndWritesItsParameter)
{
    const auto index = GetParam();
    const auto* id = knobOrder[index];
    // The find_if result is used without checking, so every ID in knobOrder needs an entry in
    // parameterSpecs.
    const auto& spec = *std::find_if (parameterSpecs.begin(), parameterSpecs.end(),
                                      [id] (const auto& s) { return juce::StringRef (s.id) == juce::StringRef (id); });

    auto* knob = dynamic_cast<juce::Slider*> (part ("knobs").getChildComponent (index));
    ASSERT_NE (knob, nullptr);
    EXPECT_EQ (knob->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (knob->getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_DOUBLE_EQ (knob->getMinimum(), spec.start);
    EXPECT_DOUBLE_EQ (knob->getMaximum(), spec.end);

    // Setting the parameter to its end checks the direction from parameter to knob. The setValue
    // call, with a synchronous notification, then checks the direction from knob to parameter.
    // Both are compared in plain units within 1e-4.
    testing_support::setParameter (*processor, id, spec.end);
    EXPECT_NEAR (knob->getValue(), spec.end, 1.0e-4);

    knob->setValue (spec.start, juce::sendNotificationSync);
    EXPECT_NEAR (testing_support::getParameter (*processor, id), spec.start, 1.0e-4);
}

// Range (0, 12) yields indices 0 to 11, one per entry of knobOrder, and each test is named after
// its parameter ID.
INSTANTIATE_TEST_SUITE_P (CreationOrder, KnobBinding, ::testing::Range (0, 12),
                          [] (const auto& testInfo) { return std::string (knobOrder[testInfo.param]); });
} // namespace
