/*
 * Checks the blend slider on its own at its panel size of 101 by 19. Parameterised rows set the
 * mix parameter and check where the one image painted by the inner slider lands. A click test
 * presses and releases on the track and then reads the mix parameter back. Both fixtures get their
 * processor and slider from BlendSlider, which builds the HorizontalSlider on that processor.
 */
#include "EditorTestSupport.h"
#include "HorizontalSlider.h"
#include "Parameters.h"

#include <gtest/gtest.h>

namespace
{
// The blend slider alone, at its stock size on the panel.
class BlendSlider
{
protected:
    BlendSlider() { blend.setSize (101, 19); }

    // The painted and clicked component is the HorizontalSlider's first child; the reference cast
    // throws std::bad_cast if that child is not a juce::Slider.
    juce::Slider& slider() { return dynamic_cast<juce::Slider&> (*blend.getChildComponent (0)); }

    testing_support::TestProcessor processor;
    HorizontalSlider blend{ *processor };
};

struct ThumbRow
{
    const char* name;
    float mix;
    float left;
};

// Expected left edges of the drawn thumb for mix 0, 0.5 and 1. The two end rows are 83 pixels
// apart, the same length as the track used by the click test.
const ThumbRow thumbRows[]{
    { "TubeEnd", 0.0f, 0.0f },
    { "Middle", 0.5f, 41.0f },
    { "SolidEnd", 1.0f, 83.0f },
};

class BlendThumb : public BlendSlider, public ::testing::TestWithParam<ThumbRow>
{
};

TEST_P (BlendThumb, IsTheBitmapAtHalfSizeCentredOnTheValue)
{
    const auto& row = GetParam();
    testing_support::setParameter (*processor, ParamIDs::mix, row.mix);

    const auto drawn = editor_testing::imagesDrawnBy (slider());
    ASSERT_EQ (drawn.size(), 1u);
    const auto& t = drawn.front().transform;
    // Mapping the image's own bounds through the recorded transform gives its area in the slider's
    // coordinates, so these checks cover both scale and offset. A top of -2 and a height of 22 put
    // the thumb 2 pixels above the 19-pixel component and 1 pixel below it.
    const auto area = drawn.front().image.getBounds().toFloat().transformedBy (t);

    EXPECT_FLOAT_EQ (area.getX(), row.left);
    EXPECT_FLOAT_EQ (area.getY(), -2.0f);
    EXPECT_FLOAT_EQ (area.getWidth(), 19.0f);
    EXPECT_FLOAT_EQ (area.getHeight(), 22.0f);
}

INSTANTIATE_TEST_SUITE_P (MixValues, BlendThumb, ::testing::ValuesIn (thumbRows),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

class BlendClick : public BlendSlider, public ::testing::Test
{
};

TEST_F (BlendClick, MovesMixToThePointClickedOnTheScale)
{
    // The track runs from x 9 to x 92: a quarter of the way along is MIX 0.25.
    const juce::Point<float> quarter (9.0f + 83.0f * 0.25f, 9.0f);
    editor_testing::mouseDown (slider(), quarter);
    editor_testing::mouseUp (slider(), quarter);

    EXPECT_NEAR (testing_support::getParameter (*processor, ParamIDs::mix), 0.25f, 1.0e-4f);
}
} // namespace
