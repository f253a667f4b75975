#include "DecodedAssets.h"
#include "PresetBarLayout.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>

// The preset bar's pictures and background, measured in the embedded files: every picture at
// its listed size with a grey or black normal and an orange highlight of the same glyph, each
// glyph centred in its picture, and a key printed under every button in a box, centred on the
// button's bounds. The numbers are the bar's listed ones, in full-size pixels.
namespace
{
using asset_testing::decode;
using asset_testing::luminance;

enum class Ink
{
    grey,
    black
};

struct ButtonRow
{
    const char* name;
    juce::Rectangle<int> bounds;
    int pictureWidth, pictureHeight;
    Ink ink;
};

// Each picture has the pixels of the area its button shows it in, in the bar's full-size
// pixels: the button keeps the picture's proportions, so at 100 % it is drawn at exactly half its
// size and at 200 % pixel for pixel.
const ButtonRow buttonTable[]{
    { "power", { 20, 28, 46, 46 }, 46, 46, Ink::grey },      { "site", { 102, 28, 46, 46 }, 46, 46, Ink::grey },
    { "info", { 158, 25, 45, 45 }, 18, 45, Ink::grey },      { "manuals", { 210, 25, 56, 56 }, 56, 45, Ink::grey },
    { "load", { 620, 26, 44, 44 }, 43, 44, Ink::black },     { "menu", { 710, 26, 44, 44 }, 43, 44, Ink::black },
    { "previous", { 795, 29, 40, 40 }, 25, 40, Ink::black }, { "next", { 1490, 29, 40, 40 }, 25, 40, Ink::black },
    { "save", { 1578, 29, 40, 40 }, 40, 40, Ink::black },    { "delete", { 1667, 26, 44, 44 }, 34, 44, Ink::black },
    { "slotA", { 1755, 32, 35, 35 }, 35, 34, Ink::black },   { "copy", { 1810, 30, 35, 35 }, 35, 33, Ink::black },
    { "slotB", { 1865, 32, 35, 35 }, 25, 35, Ink::black },
};

const PresetBarLayout::ButtonRow* layoutRow (const char* name)
{
    for (const auto& row : PresetBarLayout::buttons)
        if (juce::String (row.name) == name)
            return &row;
    return nullptr;
}

bool isOrange (juce::Colour c)
{
    return c.getRed() > 200 && c.getGreen() > 110 && c.getGreen() < 225 && c.getBlue() < 140 &&
           c.getRed() > c.getGreen() + 25;
}

bool hasInk (juce::Colour c, Ink ink)
{
    if (ink == Ink::black)
        return luminance (c) < 50.0f;
    const auto spread = juce::jmax (std::abs (c.getRed() - c.getGreen()), std::abs (c.getGreen() - c.getBlue()));
    return spread < 16 && luminance (c) > 110.0f && luminance (c) < 225.0f;
}

TEST (PresetBarPictures, EachButtonHasAGreyOrBlackAndAnOrangePictureOfOneGlyph)
{
    for (const auto& row : buttonTable)
    {
        SCOPED_TRACE (row.name);
        const auto* layout = layoutRow (row.name);
        ASSERT_NE (layout, nullptr);
        EXPECT_EQ (layout->bounds, row.bounds);

        const auto normal = decode (layout->normalPicture), lit = decode (layout->highlightPicture);
        ASSERT_TRUE (normal.isValid() && lit.isValid());
        for (const auto& picture : { normal, lit })
        {
            EXPECT_TRUE (picture.hasAlphaChannel());
            EXPECT_EQ (picture.getWidth(), row.pictureWidth);
            EXPECT_EQ (picture.getHeight(), row.pictureHeight);
        }

        // The glyph's solid pixels: in the ink, and orange in the highlight at the same place,
        // since the button swaps the two pictures in place.
        int solid = 0, inked = 0, litThere = 0;
        for (int y = 0; y < normal.getHeight(); ++y)
            for (int x = 0; x < normal.getWidth(); ++x)
            {
                const auto c = normal.getPixelAt (x, y);
                if (c.getAlpha() < 230)
                    continue;
                ++solid;
                inked += hasInk (c, row.ink) ? 1 : 0;
                litThere += isOrange (lit.getPixelAt (x, y)) ? 1 : 0;
            }

        EXPECT_GT (solid, row.pictureWidth * row.pictureHeight / 12);
        EXPECT_GE (inked, solid * 95 / 100) << inked << " of " << solid;
        EXPECT_GE (litThere, solid * 90 / 100) << litThere << " of " << solid;
    }
}

// The button centres its picture in its bounds, so a glyph that is centred in its picture is
// centred in its key.
TEST (PresetBarPictures, EachGlyphIsCentredInItsPicture)
{
    for (const auto& row : buttonTable)
    {
        SCOPED_TRACE (row.name);
        const auto* layout = layoutRow (row.name);
        ASSERT_NE (layout, nullptr);
        const auto picture = decode (layout->normalPicture);
        ASSERT_TRUE (picture.isValid());

        // The glyph's own pixels, without the shadow or lit lip drawn beside it.
        juce::Rectangle<int> glyph;
        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
                if (const auto c = picture.getPixelAt (x, y); c.getAlpha() >= 128 && hasInk (c, row.ink))
                    glyph = glyph.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                            : glyph.getUnion (juce::Rectangle<int> (x, y, 1, 1));

        ASSERT_FALSE (glyph.isEmpty());
        const auto centre = glyph.toFloat().getCentre();
        EXPECT_NEAR (centre.x, static_cast<float> (picture.getWidth()) * 0.5f, 1.5f) << glyph.toString();
        EXPECT_NEAR (centre.y, static_cast<float> (picture.getHeight()) * 0.5f, 1.5f) << glyph.toString();
        // A margin on every side leaves room for the highlight's glow.
        EXPECT_GE (glyph.getX(), 1);
        EXPECT_GE (glyph.getY(), 1);
        EXPECT_LE (glyph.getRight(), picture.getWidth() - 1);
        EXPECT_LE (glyph.getBottom(), picture.getHeight() - 1);
    }
}

struct Span
{
    int left, right;
};

TEST (PresetBarBackground, BoxesAndNameFieldLieWhereTheBarListsThem)
{
    const auto bar = decode ("presetbar_background.png");
    ASSERT_TRUE (bar.isValid());
    ASSERT_EQ (bar.getWidth(), 2326);
    ASSERT_EQ (bar.getHeight(), 95);
    const auto lum = [&] (int x, int y) { return luminance (bar.getPixelAt (x, y)); };

    for (auto box : { Span{ 90, 290 }, Span{ 594, 1730 }, Span{ 1745, 1906 } })
    {
        SCOPED_TRACE (juce::String (box.left) + " to " + juce::String (box.right));
        for (auto y : { 20, 47, 80 })
        {
            EXPECT_GT (lum (box.left + 5, y), 20.0f);
            EXPECT_GT (lum (box.right - 6, y), 20.0f);
            EXPECT_LT (lum (box.left - 8, y), 8.0f);
            EXPECT_LT (lum (box.right + 8, y), 8.0f);
        }
    }

    // The name field is black under the whole name display and ends just beyond it.
    const juce::Rectangle<int> nameLabel (856, 31, 608, 40);
    EXPECT_EQ (PresetBarLayout::nameLabelBounds, nameLabel);
    for (int y = nameLabel.getY(); y < nameLabel.getBottom(); ++y)
        for (int x = nameLabel.getX(); x < nameLabel.getRight(); ++x)
            ASSERT_LT (lum (x, y), 16.0f) << x << ", " << y;
    for (auto x : { 848 - 6, 1478 + 6 })
        EXPECT_GT (lum (x, 47), 20.0f) << x;

    // The power button stands on the bar's black, outside every box.
    const auto power = buttonTable[0].bounds;
    for (auto x : { power.getX(), power.getCentreX(), power.getRight() })
        EXPECT_LT (lum (x, power.getCentreY()), 8.0f);
}

// Under every button in a box the background prints a key: lighter than the box beside it,
// and centred on the button's bounds, so that it looks the same on either side of the
// button's centre across, and its upper and lower edges lie as far from the centre.
TEST (PresetBarBackground, AKeyIsCentredUnderEveryButtonInABox)
{
    const auto bar = decode ("presetbar_background.png");
    ASSERT_TRUE (bar.isValid());

    // Pixel i covers i to i + 1; the points compared are pixel centres at equal distances from
    // the bounds' centre, which itself lies on a pixel edge when the size is even.
    const auto lumAt = [&] (float x, float y)
    { return luminance (bar.getPixelAt (static_cast<int> (std::floor (x)), static_cast<int> (std::floor (y)))); };
    const auto firstStep = [] (float centre) { return centre - std::floor (centre) == 0.5f ? 0.0f : 0.5f; };

    for (const auto& row : buttonTable)
    {
        if (juce::String (row.name) == "power")
            continue;
        SCOPED_TRACE (row.name);

        const auto b = row.bounds.toFloat();
        const auto centre = b.getCentre();
        EXPECT_GT (lumAt (centre.x, centre.y), lumAt (b.getX() - 5.0f, centre.y) + 10.0f);

        float difference = 0.0f;
        int samples = 0;
        for (auto d = firstStep (centre.x); d < b.getWidth() * 0.5f + 6.0f; d += 1.0f, ++samples)
            difference += std::abs (lumAt (centre.x - d, centre.y) - lumAt (centre.x + d, centre.y));
        EXPECT_LT (difference / static_cast<float> (samples), 3.0f);

        // Down the key the light falls from above, so compare where the key meets the box.
        const auto edge = [&] (float direction)
        {
            auto previous = lumAt (centre.x, centre.y);
            for (auto d = firstStep (centre.y); d < b.getHeight() * 0.5f + 8.0f; d += 1.0f)
            {
                const auto here = lumAt (centre.x, centre.y + direction * d);
                if (std::abs (here - previous) > 12.0f)
                    return d;
                previous = here;
            }
            return -1.0f;
        };
        const auto above = edge (-1.0f), below = edge (1.0f);
        EXPECT_GE (above, b.getHeight() * 0.5f);
        EXPECT_NEAR (above, below, 1.0f);
    }
}
} // namespace
