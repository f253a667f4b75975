#include "EditorTestSupport.h"
#include "Knobs.h"
#include "PanelLayout.h"
#include "Parameters.h"
#include "QuendrelAssets.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using editor_testing::imagesDrawnBy;

// A knob set on its own, laid out on a panel of the stock size.
class KnobDrawing
{
protected:
    KnobDrawing() { knobs.setSize (1163, 198); }

    juce::Slider& knob (int index) { return dynamic_cast<juce::Slider&> (*knobs.getChildComponent (index)); }

    // The one cap a knob draws when its parameter holds this value.
    editor_testing::RecordingRenderer::DrawnImage capDrawnAt (int index, float plainValue)
    {
        testing_support::setParameter (*processor, PanelLayout::knobRows[static_cast<size_t> (index)].parameterId,
                                       plainValue);
        const auto drawn = imagesDrawnBy (knob (index));

        if (drawn.size() != 1)
            throw std::runtime_error ("expected one cap, drew " + std::to_string (drawn.size()) + " images");

        return drawn.front();
    }

    testing_support::TestProcessor processor;
    Knobs knobs{ *processor };
};

struct CapRow
{
    const char* name;
    int knobIndex;
    int side;
    float left, top;
};

const CapRow capRows[]{
    { "TrimMedium", 0, 46, 0.5f, 0.0f },     { "MasterMedium", 11, 46, 0.5f, 0.0f },
    { "InputTubeSmall", 1, 40, 3.5f, 0.0f }, { "OutputSolidSmall", 10, 40, 3.5f, 0.0f },
    { "FreqTubeBig", 2, 66, 13.5f, 0.5f },   { "GainSolidBig", 9, 66, 13.5f, 0.5f },
};

class CapSizeAndPosition : public KnobDrawing, public ::testing::TestWithParam<CapRow>
{
};

TEST_P (CapSizeAndPosition, AtTheMinimumIsTheUnturnedBitmapRescaledToTheKnob)
{
    const auto& row = GetParam();
    const auto minimum = static_cast<float> (knob (row.knobIndex).getMinimum());
    const auto cap = capDrawnAt (row.knobIndex, minimum);

    EXPECT_EQ (cap.image.getWidth(), row.side);
    EXPECT_EQ (cap.image.getHeight(), row.side);
    EXPECT_TRUE (cap.transform.isOnlyTranslation());
    EXPECT_FLOAT_EQ (cap.transform.getTranslationX(), row.left);
    EXPECT_FLOAT_EQ (cap.transform.getTranslationY(), row.top);
}

INSTANTIATE_TEST_SUITE_P (KnobSizes, CapSizeAndPosition, ::testing::ValuesIn (capRows),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

struct RotationRow
{
    const char* name;
    int knobIndex;
    float plainValue;
    double degrees;
};

const RotationRow rotationRows[]{
    { "FreqTubeMinimum", 2, 60.0f, 0.0 },     { "FreqTubeMiddle", 2, 1530.0f, 149.4 },
    { "FreqTubeMaximum", 2, 3000.0f, 298.8 }, { "InputTubeMiddle", 1, 0.0f, 149.4 },
    { "MasterMaximum", 11, 3.16f, 298.8 },    { "QSolidMinimum", 8, 0.3f, 0.0 },
};

class CapRotation : public KnobDrawing, public ::testing::TestWithParam<RotationRow>
{
};

TEST_P (CapRotation, TurnsClockwiseAboutTheCapCentreWhateverTheSliderRotaryAngles)
{
    const auto& row = GetParam();
    auto& slider = knob (row.knobIndex);
    slider.setRotaryParameters (1.0f, 2.0f, true);

    const auto cap = capDrawnAt (row.knobIndex, row.plainValue);
    const auto& t = cap.transform;
    auto degrees = juce::radiansToDegrees (std::atan2 (static_cast<double> (t.mat10), static_cast<double> (t.mat00)));
    if (degrees < -1.0e-6)
        degrees += 360.0;

    EXPECT_NEAR (degrees, row.degrees, 0.01);

    const auto half = static_cast<float> (cap.image.getWidth() / 2);
    const auto centre = juce::Point<float> (half, half).transformedBy (t);
    EXPECT_NEAR (centre.x, static_cast<float> (slider.getWidth()) * 0.5f, 1.0e-3f);
    EXPECT_NEAR (centre.y, static_cast<float> (slider.getHeight()) * 0.5f, 1.0e-3f);
}

INSTANTIATE_TEST_SUITE_P (Positions, CapRotation, ::testing::ValuesIn (rotationRows),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

struct SharedLookRow
{
    const char* name;
    int firstKnob;
    int secondKnob;
    const void* imageData;
    int imageSize;
};

const SharedLookRow sharedLookRows[]{
    { "Medium", 0, 11, QuendrelAssets::knob_small_png, QuendrelAssets::knob_small_pngSize },
    { "Small", 1, 10, QuendrelAssets::knob_small_png, QuendrelAssets::knob_small_pngSize },
    { "Big", 2, 9, QuendrelAssets::knob_big_png, QuendrelAssets::knob_big_pngSize },
};

class CapResampling : public KnobDrawing, public ::testing::TestWithParam<SharedLookRow>
{
};

TEST_P (CapResampling, HappensOnceForAllKnobsOfOneLook)
{
    const auto& row = GetParam();
    const auto first = imagesDrawnBy (knob (row.firstKnob));
    const auto second = imagesDrawnBy (knob (row.secondKnob));
    const auto firstAgain = imagesDrawnBy (knob (row.firstKnob));
    ASSERT_EQ (first.size(), 1u);
    ASSERT_EQ (second.size(), 1u);
    ASSERT_EQ (firstAgain.size(), 1u);

    const auto* resampled = first.front().image.getPixelData();
    EXPECT_NE (resampled, editor_testing::cachedImage (row.imageData, row.imageSize).getPixelData());
    EXPECT_EQ (second.front().image.getPixelData(), resampled);
    EXPECT_EQ (firstAgain.front().image.getPixelData(), resampled);
}

INSTANTIATE_TEST_SUITE_P (Looks, CapResampling, ::testing::ValuesIn (sharedLookRows),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
