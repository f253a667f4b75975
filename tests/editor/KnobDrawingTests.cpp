/*
 * Tests how the set of twelve knobs paints its caps by recording the images each knob's paint
 * draws. At the minimum, a cap is an unrotated square placed on its knob, and other values turn it
 * clockwise about the knob's centre. Across display scales, the bitmap is never smaller than the
 * on-screen cap allows, and knobs of one look share it. KnobDrawing owns a processor and a Knobs
 * set sized to the panel. capDrawnAt first sets the parameter, then paints one knob and insists on
 * exactly one image.
 */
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
    // The cap offsets expected below assume the knobs are laid out on a panel of this size.
    KnobDrawing() { knobs.setSize (1163, 198); }

    juce::Slider& knob (int index) { return dynamic_cast<juce::Slider&> (*knobs.getChildComponent (index)); }

    // The one cap a knob draws when its parameter holds this value, at this display scale.
    editor_testing::RecordingRenderer::DrawnImage capDrawnAt (int index, float plainValue, float physicalScale = 1.0f)
    {
        // knobRows is indexed in the same order as the knob set's children, so one index picks
        // both the parameter and the slider.
        testing_support::setParameter (*processor, PanelLayout::knobRows[static_cast<size_t> (index)].parameterId,
                                       plainValue);
        const auto drawn = imagesDrawnBy (knob (index), physicalScale);

        // Throwing lets the helper return a value; gtest reports an uncaught exception as a
        // failure of the running test.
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

TEST_P (CapSizeAndPosition, AtTheMinimumIsTheUnturnedBitmapScaledOntoTheKnob)
{
    const auto& row = GetParam();
    const auto minimum = static_cast<float> (knob (row.knobIndex).getMinimum());
    const auto cap = capDrawnAt (row.knobIndex, minimum);
    const auto& t = cap.transform;

    // Zero off-diagonal terms rule out rotation and shear at the minimum. The two mapped corners
    // then fix scale and offset, so the big cap spans 13.5 to 79.5 across.
    EXPECT_FLOAT_EQ (t.mat01, 0.0f);
    EXPECT_FLOAT_EQ (t.mat10, 0.0f);
    const auto topLeft = juce::Point<float>().transformedBy (t);
    const auto bottomRight = cap.image.getBounds().getBottomRight().toFloat().transformedBy (t);
    EXPECT_NEAR (topLeft.x, row.left, 1.0e-4f);
    EXPECT_NEAR (topLeft.y, row.top, 1.0e-4f);
    EXPECT_NEAR (bottomRight.x, row.left + static_cast<float> (row.side), 1.0e-4f);
    EXPECT_NEAR (bottomRight.y, row.top + static_cast<float> (row.side), 1.0e-4f);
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

// Each knob sweeps 298.8 degrees, and the middle rows expect half of that, 149.4. 1530 Hz is the
// midpoint of 60 and 3000, so these rows require the angle to follow the plain value linearly.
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
    // Setting rotary angles unrelated to the expected ones checks that the cap's angle does not
    // come from the slider's rotary start and end.
    slider.setRotaryParameters (1.0f, 2.0f, true);

    const auto cap = capDrawnAt (row.knobIndex, row.plainValue);
    const auto& t = cap.transform;
    // atan2 of mat10 and mat00 recovers the rotation. Negative results wrap into 0 to 360, but
    // values within 1e-6 below zero stay put, so a zero angle with rounding noise is not read as
    // 360.
    auto degrees = juce::radiansToDegrees (std::atan2 (static_cast<double> (t.mat10), static_cast<double> (t.mat00)));
    if (degrees < -1.0e-6)
        degrees += 360.0;

    EXPECT_NEAR (degrees, row.degrees, 0.01);

    // The cap's centre is taken at half its width, rounded down, and must map onto the slider's
    // centre within 0.001.
    const auto half = static_cast<float> (cap.image.getWidth() / 2);
    const auto centre = juce::Point<float> (half, half).transformedBy (t);
    EXPECT_NEAR (centre.x, static_cast<float> (slider.getWidth()) * 0.5f, 1.0e-3f);
    EXPECT_NEAR (centre.y, static_cast<float> (slider.getHeight()) * 0.5f, 1.0e-3f);
}

INSTANTIATE_TEST_SUITE_P (Positions, CapRotation, ::testing::ValuesIn (rotationRows),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

struct ArtworkRow
{
    const char* name;
    int firstKnob;
    int secondKnob;
    int side; // of the cap on the panel at 100 %
    const void* imageData;
    int imageSize;
};

// Medium and small knobs both use the small artwork file. Each row pairs two knobs that draw the
// same artwork.
const ArtworkRow artworkRows[]{
    { "Medium", 0, 11, 46, QuendrelAssets::knob_small_png, QuendrelAssets::knob_small_pngSize },
    { "Small", 1, 10, 40, QuendrelAssets::knob_small_png, QuendrelAssets::knob_small_pngSize },
    { "Big", 2, 9, 66, QuendrelAssets::knob_big_png, QuendrelAssets::knob_big_pngSize },
};

class CapArtwork : public KnobDrawing, public ::testing::TestWithParam<ArtworkRow>
{
};

// At every display scale from the window at 75 % to far beyond a zoom of 200 % on a display of
// twice the density: one bitmap, at least as large as the cap on the screen as long as the
// artwork is (never a copy at the knob's size enlarged, which left the pointer and the rim
// jagged), resampled at the renderer's best, and the same one for both knobs of a look.
TEST_P (CapArtwork, IsNeverEnlargedAndIsSharedByTheKnobsOfOneLook)
{
    const auto& row = GetParam();
    const auto artwork = editor_testing::cachedImage (row.imageData, row.imageSize);
    ASSERT_TRUE (artwork.isValid());

    for (auto scale : { 0.75f, 1.0f, 1.25f, 1.5f, 1.75f, 2.0f, 3.0f, 8.0f })
    {
        SCOPED_TRACE (scale);
        const auto first = capDrawnAt (row.firstKnob, static_cast<float> (knob (row.firstKnob).getMinimum()), scale);
        const auto second = capDrawnAt (row.secondKnob, static_cast<float> (knob (row.secondKnob).getMinimum()), scale);
        // This is the cap's size in physical pixels. The bitmap must reach it unless the artwork
        // itself is smaller: the big cap at scale 8 needs 528 pixels or the artwork's full width,
        // whichever is less.
        const auto onScreen = static_cast<float> (row.side) * scale;

        EXPECT_GE (static_cast<float> (first.image.getWidth()),
                   juce::jmin (onScreen, static_cast<float> (artwork.getWidth())));
        EXPECT_GE (static_cast<float> (first.image.getHeight()),
                   juce::jmin (onScreen, static_cast<float> (artwork.getHeight())));
        EXPECT_EQ (first.quality, juce::Graphics::highResamplingQuality);
        // Equal pixel-data pointers show that both knobs draw one cached bitmap rather than two
        // separate copies.
        EXPECT_EQ (second.image.getPixelData(), first.image.getPixelData());
    }
}

INSTANTIATE_TEST_SUITE_P (Looks, CapArtwork, ::testing::ValuesIn (artworkRows),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
