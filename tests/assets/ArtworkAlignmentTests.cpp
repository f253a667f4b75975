#include "QuendrelAssets.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>

// The background is printed for components that lie over it: each dial must surround its
// knob's cap, the blend scale must run under the thumb's travel, and the mascot's see-through
// eyes must lie over the eyes meter. These tests measure the pictures themselves against the
// panel's on-screen rectangles (the background is drawn at half its pixel size).
namespace
{
juce::Image background()
{
    return juce::ImageCache::getFromMemory (QuendrelAssets::panel_background_jpg,
                                            QuendrelAssets::panel_background_jpgSize);
}

// The pixel that covers the point (x, y): pixel i spans i to i + 1.
float luminanceAt (const juce::Image& image, float x, float y)
{
    const auto c = image.getPixelAt (static_cast<int> (std::floor (x)), static_cast<int> (std::floor (y)));
    return 0.299f * c.getRed() + 0.587f * c.getGreen() + 0.114f * c.getBlue();
}

struct KnobRow
{
    const char* parameter;
    juce::Rectangle<float> bounds; // on screen
    float capSize;                 // as the knob draws it
};

const KnobRow knobTable[]{
    { "TRIM", { 57, 74, 47, 46 }, 46 },          { "INPUT_TUBE", { 130, 72, 47, 40 }, 40 },
    { "FREQ_TUBE", { 187, 59, 93, 67 }, 66 },    { "Q_TUBE", { 279, 59, 93, 67 }, 66 },
    { "GAIN_TUBE", { 372, 59, 93, 67 }, 66 },    { "OUTPUT_TUBE", { 473, 72, 47, 40 }, 40 },
    { "INPUT_SOLID", { 637, 72, 47, 40 }, 40 },  { "FREQ_SOLID", { 690, 59, 93, 67 }, 66 },
    { "Q_SOLID", { 786, 59, 93, 67 }, 66 },      { "GAIN_SOLID", { 879, 59, 93, 67 }, 66 },
    { "OUTPUT_SOLID", { 976, 72, 47, 40 }, 40 }, { "MASTER", { 1045, 77, 47, 46 }, 46 },
};

constexpr float sweepDegrees = 298.8f;

struct RingFit
{
    juce::Point<float> offset;
    float innerRadius;
    int hits;
};

// Casts rays from the expected centre over the printed sweep and finds where each first meets
// the bright ink of a tick. A ring whose true centre is off by (dx, dy) is met at
// r0 + dx sin(a) - dy cos(a) along the ray at angle a, so a least-squares fit of those three
// unknowns gives the printed centre.
RingFit fitTickRing (const juce::Image& image, juce::Point<float> centre, float searchFrom, float searchTo)
{
    double s[3][3]{}, t[3]{};
    auto hits = 0;

    for (auto degrees = -sweepDegrees * 0.5f - 1.0f; degrees <= sweepDegrees * 0.5f + 1.0f; degrees += 0.25f)
    {
        const auto angle = juce::degreesToRadians (degrees);
        const auto ux = std::sin (angle), uy = -std::cos (angle);

        for (auto r = searchFrom; r <= searchTo; r += 0.25f)
        {
            if (luminanceAt (image, centre.x + ux * r, centre.y + uy * r) > 130.0f)
            {
                const double row[3]{ 1.0, ux, uy };
                for (int i = 0; i < 3; ++i)
                {
                    for (int j = 0; j < 3; ++j)
                        s[i][j] += row[i] * row[j];
                    t[i] += row[i] * r;
                }
                ++hits;
                break;
            }
        }
    }

    // Cramer's rule on the 3 x 3 normal equations.
    auto det = [] (const double m[3][3])
    {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    const auto d = det (s);
    double solution[3]{};
    for (int k = 0; k < 3; ++k)
    {
        double m[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                m[i][j] = j == k ? t[i] : s[i][j];
        solution[k] = d != 0.0 ? det (m) / d : 0.0;
    }

    return { { static_cast<float> (solution[1]), static_cast<float> (solution[2]) },
             static_cast<float> (solution[0]),
             hits };
}

TEST (PrintedDials, EachDialIsCentredUnderItsKnobAndSurroundsTheCap)
{
    const auto image = background();
    ASSERT_TRUE (image.isValid());

    for (const auto& knob : knobTable)
    {
        SCOPED_TRACE (knob.parameter);
        const auto centre = knob.bounds.getCentre() * 2.0f;
        const auto capRadius = knob.capSize; // cap diameter on screen = radius in bitmap pixels

        const auto fit = fitTickRing (image, centre, capRadius - 6.0f, capRadius + 12.0f);
        ASSERT_GT (fit.hits, 80);

        // Within half a screen pixel of the knob's centre.
        EXPECT_LT (fit.offset.getDistanceFromOrigin(), 1.0f) << "printed centre off by " << fit.offset.toString();
        // Clear of the cap, and close enough to read as its scale.
        EXPECT_GT (fit.innerRadius, capRadius + 1.0f);
        EXPECT_LT (fit.innerRadius, capRadius + 12.0f);
    }
}

// The thumb's centre runs from x 540 (TUBE) to x 623 (SOLID) on screen; the scale's end ticks
// are printed below it.
TEST (PrintedDials, BlendScaleEndsUnderTheThumbsTravel)
{
    const auto image = background();
    ASSERT_TRUE (image.isValid());

    for (auto screenX : { 540.0f, 623.0f })
    {
        SCOPED_TRACE (screenX);
        const auto expected = screenX * 2.0f;
        double weighted = 0.0, total = 0.0;

        // Below the slider (y 154 to 173 on screen), above the end labels.
        for (int y = 2 * 173 + 2; y < 2 * 182; ++y)
        {
            for (auto x = static_cast<int> (expected) - 12; x <= static_cast<int> (expected) + 12; ++x)
            {
                const auto ink =
                    juce::jmax (0.0f, luminanceAt (image, static_cast<float> (x), static_cast<float> (y)) - 100.0f);
                weighted += ink * static_cast<float> (x);
                total += ink;
            }
        }

        ASSERT_GT (total, 0.0);
        EXPECT_NEAR (weighted / total, expected, 2.0);
    }
}

// The mascot is drawn scaled to fit its 93 x 117 box at (536, 18), centred; the eyes meter
// at (553, 47, 58, 24) shows only through the picture's see-through pixels.
TEST (PrintedDials, MascotEyesLieOverTheEyesMeter)
{
    const auto mascot = juce::ImageCache::getFromMemory (QuendrelAssets::mascot_png, QuendrelAssets::mascot_pngSize);
    ASSERT_TRUE (mascot.isValid());

    const juce::Rectangle<float> box (536, 18, 93, 117), eyesMeter (553, 47, 58, 24);
    const auto placed =
        juce::RectanglePlacement (juce::RectanglePlacement::centred).appliedTo (mascot.getBounds().toFloat(), box);
    const auto scale = placed.getWidth() / static_cast<float> (mascot.getWidth());

    juce::Rectangle<float> seeThrough;
    int count = 0;
    for (int y = 0; y < mascot.getHeight(); ++y)
        for (int x = 0; x < mascot.getWidth(); ++x)
            if (mascot.getPixelAt (x, y).getAlpha() < 200)
            {
                const auto pixel =
                    juce::Rectangle<float> (1.0f, 1.0f).withPosition (static_cast<float> (x), static_cast<float> (y));
                seeThrough = count++ == 0 ? pixel : seeThrough.getUnion (pixel);
            }

    ASSERT_GT (count, 100);
    const auto onScreen = seeThrough * scale + placed.getPosition();
    EXPECT_TRUE (eyesMeter.contains (onScreen)) << onScreen.toString();
    // Two eyes, one each side of the picture's middle.
    EXPECT_LT (onScreen.getX(), box.getCentreX() - 10.0f);
    EXPECT_GT (onScreen.getRight(), box.getCentreX() + 10.0f);
}
} // namespace
