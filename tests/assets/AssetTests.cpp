/*
 * Checks the embedded pictures themselves: each file in the image table must exist and have the
 * recorded kind and pixel size, and the lamps, keys, knob caps and mascot must show the colours,
 * shapes and transparency the tests expect of them. Every picture is fetched and decoded through
 * asset_testing::decode. The colour and letter checks look at luminance or channel values at
 * points given as fractions of the picture's size or scaled from a reference key size, so they
 * hold at any pixel scale. SCOPED_TRACE labels each failure with its file name.
 */
#include "DecodedAssets.h"
#include "QuendrelImageTable.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{
using asset_testing::decode;
using asset_testing::luminance;

// A file shorter than the signature fails before any byte is read, so the loop never reads past
// the data.
bool startsWith (const EmbeddedFiles::Bytes& bytes, std::initializer_list<unsigned char> signature)
{
    if (bytes.size < static_cast<int> (signature.size()))
        return false;

    auto i = 0;
    for (auto expected : signature)
        if (static_cast<unsigned char> (bytes.data[i++]) != expected)
            return false;
    return true;
}

TEST (EmbeddedImages, EachHasTheKindAndPixelSizeOfTheTable)
{
    using QuendrelImages::Kind;

    for (const auto& row : QuendrelImages::all)
    {
        SCOPED_TRACE (row.file);
        const auto bytes = EmbeddedFiles::find (row.file);
        ASSERT_NE (bytes.data, nullptr);

        // Every kind other than jpeg shares the first signature; only jpeg rows are checked
        // against the second.
        if (row.kind != Kind::jpeg)
            EXPECT_TRUE (startsWith (bytes, { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' }));
        else
            EXPECT_TRUE (startsWith (bytes, { 0xff, 0xd8, 0xff }));

        const auto image = decode (row.file);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), row.width);
        EXPECT_EQ (image.getHeight(), row.height);

        // Only pngWithAlpha rows must have an alpha channel and at least one pixel under half
        // opacity (alpha below 128); there is no upper bound on the count.
        if (row.kind == Kind::pngWithAlpha)
        {
            ASSERT_TRUE (image.hasAlphaChannel());
            auto seeThrough = 0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    seeThrough += image.getPixelAt (x, y).getAlpha() < 128 ? 1 : 0;
            EXPECT_GT (seeThrough, 0);
        }
    }
}

TEST (EmbeddedImages, LampsAndKeysShowTheirOwnColours)
{
    struct ColourRow
    {
        const char* file;
        // The products are truncated toward zero, so the probe lands on the pixel covering that
        // fraction of the width and height.
        juce::Point<float> probe; // as fractions of the image's width and height
        std::function<bool (juce::Colour)> looksRight;
        const char* expectation;
    };

    // Accepts values within the tolerance either side: near (170, 149, 25) holds, near (175, 149,
    // 25) does not.
    auto near = [] (int value, int target, int tolerance) { return std::abs (value - target) <= tolerance; };
    const ColourRow rows[]{
        { "led_green.png",
          { 22.0f / 33.0f, 0.5f },
          [] (juce::Colour c)
          { return c.getGreen() > 150 && c.getGreen() > c.getRed() + 60 && c.getGreen() > c.getBlue() + 40; },
          "green" },
        { "led_yellow.png",
          { 22.0f / 33.0f, 0.5f },
          [] (juce::Colour c) { return c.getRed() > 180 && c.getGreen() > 150 && c.getBlue() < c.getGreen() - 80; },
          "yellow" },
        { "led_red.png",
          { 22.0f / 33.0f, 0.5f },
          [] (juce::Colour c) { return c.getRed() > 180 && c.getGreen() < 110 && c.getBlue() < 110; },
          "red" },
        // Beside the label, on the key's face: grey 149 unlit, about (255, 158, 28) lit.
        { "solo_tube_off.png",
          { 17.0f / 82.0f, 35.0f / 53.0f },
          [=] (juce::Colour c)
          { return near (c.getRed(), 149, 25) && near (c.getGreen(), 149, 25) && near (c.getBlue(), 149, 25); },
          "grey" },
        { "solo_solid_off.png",
          { 17.0f / 82.0f, 35.0f / 53.0f },
          [=] (juce::Colour c)
          { return near (c.getRed(), 149, 25) && near (c.getGreen(), 149, 25) && near (c.getBlue(), 149, 25); },
          "grey" },
        { "solo_tube_on.png",
          { 17.0f / 82.0f, 35.0f / 53.0f },
          [=] (juce::Colour c)
          { return near (c.getRed(), 255, 30) && near (c.getGreen(), 158, 30) && c.getBlue() < 70; },
          "orange" },
        { "solo_solid_on.png",
          { 17.0f / 82.0f, 35.0f / 53.0f },
          [=] (juce::Colour c)
          { return near (c.getRed(), 255, 30) && near (c.getGreen(), 158, 30) && c.getBlue() < 70; },
          "orange" },
        { "blend_thumb.png",
          { 12.0f / 38.0f, 10.0f / 45.0f },
          [] (juce::Colour c)
          { return c.getRed() > 200 && c.getGreen() > 110 && c.getGreen() < 210 && c.getBlue() < 110; },
          "orange" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.file);
        const auto image = decode (row.file);
        ASSERT_TRUE (image.isValid());
        // The fractions are scaled by the decoded size, so a picture drawn twice as large is
        // probed at the same relative spot.
        const auto colour = image.getPixelAt (static_cast<int> (row.probe.x * static_cast<float> (image.getWidth())),
                                              static_cast<int> (row.probe.y * static_cast<float> (image.getHeight())));
        // The probe must be fully opaque, so the colour judged is the picture's own and not a
        // blend with what lies behind it.
        EXPECT_EQ (colour.getAlpha(), 255);
        EXPECT_TRUE (row.looksRight (colour))
            << "expected " << row.expectation << ", got " << colour.toDisplayString (true);
    }
}

// The lit and unlit keys are swapped by the button in place, so they must carry the same
// label in the same place: the dark letters cover the same pixels.
// The keys' label area, drawn at x 16 to 66 and y 16 to 38 of an 82 x 53 key, in an image's pixels.
juce::Rectangle<int> labelArea (const juce::Image& key)
{
    // Scale factors from the 82 x 53 key the area was measured on; a key decoded at 164 x 106
    // gives 2 and 2, and so the area (32, 32, 100, 44).
    const auto sx = static_cast<float> (key.getWidth()) / 82.0f, sy = static_cast<float> (key.getHeight()) / 53.0f;
    return juce::Rectangle<float> (16.0f * sx, 16.0f * sy, 50.0f * sx, 22.0f * sy).toNearestInt();
}

TEST (EmbeddedImages, LitAndUnlitKeysCarryTheSameLabel)
{
    for (auto [off, on] : { std::pair{ "solo_tube_off.png", "solo_tube_on.png" },
                            std::pair{ "solo_solid_off.png", "solo_solid_on.png" } })
    {
        SCOPED_TRACE (off);
        const auto unlit = decode (off), lit = decode (on);
        ASSERT_TRUE (unlit.isValid() && lit.isValid());

        int lettersBoth = 0, lettersOne = 0;
        // The area is taken from the unlit key and used on both, which relies on the two pictures
        // having the same size.
        const auto area = labelArea (unlit);
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                // A pixel counts as letter ink when its luminance is under 60.
                const auto a = luminance (unlit.getPixelAt (x, y)) < 60.0f,
                           b = luminance (lit.getPixelAt (x, y)) < 60.0f;
                lettersBoth += a && b ? 1 : 0;
                lettersOne += a != b ? 1 : 0;
            }

        // More than 40 pixels must be dark in both, and the pixels dark in only one must stay
        // under a fifth of that: 200 shared pixels allow at most 39 mismatches.
        EXPECT_GT (lettersBoth, 40);
        EXPECT_LT (lettersOne, lettersBoth / 5);
    }

    // Then the unlit tube and solid keys must differ in more than 40 label pixels, so one label
    // picture cannot serve both.
    const auto tube = decode ("solo_tube_off.png"), solid = decode ("solo_solid_off.png");
    int differing = 0;
    const auto area = labelArea (tube);
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            differing +=
                (luminance (tube.getPixelAt (x, y)) < 60.0f) != (luminance (solid.getPixelAt (x, y)) < 60.0f) ? 1 : 0;
    EXPECT_GT (differing, 40) << "TUBE and SOLID keys should not carry the same label";
}

TEST (EmbeddedImages, KnobCapsAreRoundAndOpaqueInside)
{
    for (auto file : { "knob_big.png", "knob_small.png" })
    {
        SCOPED_TRACE (file);
        const auto image = decode (file);
        ASSERT_TRUE (image.isValid());
        // Integer halves: for an even width such as 46 the centre pixel is 23, just right of the
        // true middle.
        const auto cx = image.getWidth() / 2, cy = image.getHeight() / 2;

        EXPECT_EQ (image.getPixelAt (cx, cy).getAlpha(), 255);
        // All four corners must be fully transparent, which a round cap leaves outside its circle.
        for (auto corner : { juce::Point<int> (0, 0),
                             { image.getWidth() - 1, 0 },
                             { 0, image.getHeight() - 1 },
                             { image.getWidth() - 1, image.getHeight() - 1 } })
            EXPECT_EQ (image.getPixelAt (corner.x, corner.y).getAlpha(), 0);

        // The cap fills its bitmap: opaque a few pixels inside each edge's middle.
        for (auto edge :
             { juce::Point<int> (cx, 3), { cx, image.getHeight() - 4 }, { 3, cy }, { image.getWidth() - 4, cy } })
            EXPECT_EQ (image.getPixelAt (edge.x, edge.y).getAlpha(), 255) << edge.toString();
    }
}

// The knobs turn the bitmap by position x 298.8 degrees from unrotated, so the pointer drawn
// in the bitmap must rest at the minimum: 149.4 degrees anticlockwise from straight up.
TEST (EmbeddedImages, KnobPointerRestsAtTheMinimum)
{
    for (auto file : { "knob_big.png", "knob_small.png" })
    {
        SCOPED_TRACE (file);
        const auto image = decode (file);
        ASSERT_TRUE (image.isValid());
        const auto cx = static_cast<float> (image.getWidth()) * 0.5f,
                   cy = static_cast<float> (image.getHeight()) * 0.5f;

        float brightestAngle = 0.0f, brightest = -1.0f;
        // 1440 directions a quarter degree apart, from -180 degrees up to just under +180. The
        // luminance is summed at four radii along each direction, and the brightest sum marks the
        // pointer.
        for (int step = 0; step < 1440; ++step)
        {
            const auto angle = static_cast<float> (step) * juce::MathConstants<float>::twoPi / 1440.0f -
                               juce::MathConstants<float>::pi;
            float sum = 0.0f;
            for (auto fraction : { 0.5f, 0.6f, 0.85f, 0.9f })
            {
                // The radii are fractions of the half-width and half-height. Sine for x and minus
                // cosine for y put angle zero straight up, with positive angles clockwise on
                // screen.
                const auto x = cx + std::sin (angle) * cx * fraction, y = cy - std::cos (angle) * cy * fraction;
                sum += luminance (image.getPixelAt (static_cast<int> (x), static_cast<int> (y)));
            }
            // Strictly greater, so when two sums are equal the first angle scanned wins.
            if (sum > brightest)
            {
                brightest = sum;
                brightestAngle = angle;
            }
        }

        // -149.4 is half the 298.8-degree sweep; 3 degrees either side allows twelve scan steps of
        // error.
        EXPECT_NEAR (juce::radiansToDegrees (brightestAngle), -149.4f, 3.0f);
    }
}

TEST (EmbeddedImages, MascotIsOpaqueExceptItsEyeOpenings)
{
    const auto image = decode ("mascot.png");
    ASSERT_TRUE (image.isValid());

    // About x 37-61 and 108-132, y 61-78 of the picture.
    const juce::Rectangle<int> eyes[]{ { 37, 61, 25, 18 }, { 108, 61, 25, 18 } };
    // Both start fully opaque, so each keeps the lowest alpha found inside its eye.
    int lowestAlpha[]{ 255, 255 };

    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto alpha = image.getPixelAt (x, y).getAlpha();
            auto inEye = false;
            for (int e = 0; e < 2; ++e)
            {
                // Each eye rectangle is grown by one pixel on every side, so pixels just outside
                // the marked area are also excused from the opacity check.
                if (eyes[e].expanded (1).contains (x, y))
                {
                    inEye = true;
                    lowestAlpha[e] = juce::jmin (lowestAlpha[e], static_cast<int> (alpha));
                }
            }

            if (!inEye)
            {
                // ASSERT stops at the first stray see-through pixel instead of reporting every
                // one.
                ASSERT_EQ (alpha, 255) << "at " << x << ", " << y;
            }
        }
    }

    // "Opacity down to about one quarter" in both eyes.
    for (auto alpha : lowestAlpha)
    {
        // Each eye's lowest alpha must lie between 40 and 90 of 255, about 16 to 35 percent
        // opacity.
        EXPECT_GE (alpha, 40);
        EXPECT_LE (alpha, 90);
    }
}
} // namespace
