#include "ArtSupport.h"
#include "Artwork.h"

#include <cmath>

// The preset bar's button pictures, each the size of the area its button shows it in (the
// image table's rows): the bar shows them at exactly half their pixel size at 100 % and pixel
// for pixel at 200 %. Every stroke is at least four pixels wide and every gap two, so that a
// line or a gap of one pixel on screen survives the halving.
namespace Artwork
{
namespace
{
using PresetBarLayout::ButtonIndex;

// The coverage of one glyph, built from filled shapes and cuts, in the pixels of a nominal
// picture size that the painter scales to the size of the picture's row.
class Glyph
{
public:
    Glyph (int width, int height, float nominalWidth, float nominalHeight)
        : mask (juce::Image::SingleChannel, width, height, true)
        , toPixels (juce::AffineTransform::scale (static_cast<float> (width) / nominalWidth,
                                                  static_cast<float> (height) / nominalHeight))
    {
    }

    void fill (const juce::Path& shape)
    {
        juce::Graphics g (mask);
        g.setColour (juce::Colours::white);
        g.fillPath (shape, toPixels);
    }

    void stroke (const juce::Path& line, float width) { fill (strokeOutline (line, width)); }

    void cut (const juce::Path& shape)
    {
        juce::Image hole (juce::Image::SingleChannel, mask.getWidth(), mask.getHeight(), true);
        {
            juce::Graphics g (hole);
            g.setColour (juce::Colours::white);
            g.fillPath (shape, toPixels);
        }

        juce::Image::BitmapData kept (mask, juce::Image::BitmapData::readWrite);
        const juce::Image::BitmapData removed (hole, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < mask.getHeight(); ++y)
            for (int x = 0; x < mask.getWidth(); ++x)
            {
                auto* k = kept.getPixelPointer (x, y);
                *k = static_cast<juce::uint8> (*k * (255 - *removed.getPixelPointer (x, y)) / 255);
            }
    }

    void cutStroke (const juce::Path& line, float width) { cut (strokeOutline (line, width)); }

    Field coverage() const
    {
        Field field (mask.getWidth(), mask.getHeight());
        const juce::Image::BitmapData data (mask, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < field.height; ++y)
            for (int x = 0; x < field.width; ++x)
                field.at (x, y) = static_cast<float> (*data.getPixelPointer (x, y)) / 255.0f;
        return field;
    }

private:
    static juce::Path strokeOutline (const juce::Path& line, float width)
    {
        juce::Path outline;
        juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
            .createStrokedPath (outline, line);
        return outline;
    }

    juce::Image mask;
    juce::AffineTransform toPixels;
};

juce::Path line (std::initializer_list<juce::Point<float>> points)
{
    juce::Path path;
    auto first = true;
    for (auto p : points)
    {
        if (first)
            path.startNewSubPath (p);
        else
            path.lineTo (p);
        first = false;
    }
    return path;
}

juce::Path roundedRect (float x, float y, float w, float h, float corner)
{
    juce::Path path;
    path.addRoundedRectangle (x, y, w, h, corner);
    return path;
}

juce::Path polygon (std::initializer_list<juce::Point<float>> points)
{
    auto path = line (points);
    path.closeSubPath();
    return path;
}

// Nominal 22 x 22: a ring open at the top with the switch's bar through the gap.
void powerSymbol (Glyph& glyph)
{
    juce::Path ring;
    const auto gap = juce::degreesToRadians (38.0f);
    ring.addCentredArc (11.0f, 12.0f, 7.2f, 7.2f, 0.0f, gap, juce::MathConstants<float>::twoPi - gap, true);
    glyph.stroke (ring, 2.6f);
    glyph.stroke (line ({ { 11.0f, 3.0f }, { 11.0f, 11.0f } }), 2.6f);
}

// Nominal 41 x 41: the maker's logo, as the panel prints it, inside a ring.
void siteLogo (Glyph& glyph)
{
    juce::Path ring;
    ring.addEllipse (3.0f, 3.0f, 35.0f, 35.0f);
    glyph.stroke (ring, 3.0f);

    auto logo = logoShape();
    logo.applyTransform (logo.getTransformToScaleToFit ({ 8.5f, 15.0f, 24.0f, 11.0f }, true));
    glyph.fill (logo);
    // The letters are thin at this size; a hairline round them keeps them from fading when halved.
    glyph.stroke (logo, 0.6f);
}

// Nominal 16 x 41: a slab-serif lower-case i.
void letterI (Glyph& glyph)
{
    juce::Path dot;
    dot.addEllipse (4.6f, 4.0f, 7.0f, 7.0f);
    glyph.fill (dot);
    glyph.fill (roundedRect (5.5f, 15.0f, 5.5f, 20.0f, 0.8f));
    glyph.fill (roundedRect (2.5f, 15.0f, 8.0f, 3.5f, 0.8f));
    glyph.fill (roundedRect (2.0f, 32.5f, 12.5f, 4.0f, 0.8f));
}

// Nominal 51 x 41: an open book, and a hand below its right-hand page pointing into it.
void manualBook (Glyph& glyph)
{
    juce::Path leftPage;
    leftPage.startNewSubPath (24.0f, 7.0f);
    leftPage.quadraticTo (14.0f, 2.5f, 3.0f, 5.0f);
    leftPage.lineTo (3.0f, 27.0f);
    leftPage.quadraticTo (14.0f, 24.5f, 24.0f, 29.0f);
    leftPage.closeSubPath();
    auto rightPage = leftPage;
    rightPage.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f).translated (51.0f, 0.0f));

    juce::Path cover;
    cover.startNewSubPath (2.2f, 8.0f);
    cover.lineTo (2.2f, 30.0f);
    cover.quadraticTo (13.5f, 27.5f, 25.5f, 32.0f);
    cover.quadraticTo (37.5f, 27.5f, 48.8f, 30.0f);
    cover.lineTo (48.8f, 8.0f);
    glyph.stroke (cover, 2.2f);
    glyph.fill (leftPage);
    glyph.fill (rightPage);
    glyph.cutStroke (line ({ { 25.5f, 5.0f }, { 25.5f, 32.0f } }), 2.0f);

    for (auto left : { true, false })
        for (auto row : { 11.0f, 16.5f, 22.0f })
        {
            juce::Path text;
            text.startNewSubPath (6.5f, row);
            text.quadraticTo (13.5f, row - 1.6f, 20.5f, row + 1.0f);
            if (!left)
                text.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f).translated (51.0f, 0.0f));
            glyph.cutStroke (text, 2.0f);
        }

    // A hand with its index finger raised, in front of the right-hand page: cut free of the
    // page, then drawn, with its knuckles and thumb cut in.
    juce::Path hand;
    hand.addRoundedRectangle (36.0f, 15.0f, 5.0f, 16.0f, 2.5f);
    hand.addRoundedRectangle (35.0f, 25.0f, 13.5f, 14.5f, 3.5f);
    hand.addRoundedRectangle (30.5f, 27.5f, 8.0f, 5.0f, 2.5f);
    hand.applyTransform (juce::AffineTransform::translation (0.0f, -1.0f));
    glyph.cutStroke (hand, 4.4f);
    glyph.cut (hand);
    glyph.fill (hand);

    for (auto x : { 41.3f, 44.9f })
        glyph.cutStroke (line ({ { x, 25.5f }, { x, 29.5f } }), 1.3f);
    glyph.cutStroke (line ({ { 35.5f, 32.2f }, { 39.5f, 32.2f } }), 1.3f);
}

// Nominal 40 x 41: a folder with its front flap a little open.
void folder (Glyph& glyph)
{
    juce::Path back;
    back.startNewSubPath (4.0f, 9.0f);
    back.lineTo (14.0f, 9.0f);
    back.lineTo (17.0f, 12.5f);
    back.lineTo (33.0f, 12.5f);
    back.lineTo (33.0f, 33.0f);
    back.lineTo (4.0f, 33.0f);
    back.closeSubPath();
    glyph.fill (back.createPathWithRoundedCorners (2.0f));

    const auto flap = polygon ({ { 9.0f, 18.0f }, { 38.0f, 18.0f }, { 33.0f, 33.0f }, { 4.0f, 33.0f } })
                          .createPathWithRoundedCorners (1.5f);
    glyph.cutStroke (flap, 4.0f);
    glyph.fill (flap);
}

// Nominal 40 x 41: an arrow pointing down beside the lines of a list.
void menuList (Glyph& glyph)
{
    glyph.stroke (line ({ { 9.0f, 8.0f }, { 9.0f, 23.0f } }), 4.5f);
    glyph.fill (polygon ({ { 1.5f, 21.0f }, { 16.5f, 21.0f }, { 9.0f, 32.5f } }).createPathWithRoundedCorners (1.0f));

    for (auto y : { 10.0f, 19.0f, 28.0f })
        glyph.fill (roundedRect (20.0f, y, 17.0f, 4.5f, 1.2f));
}

// Nominal 26 x 41: a heavy chevron, pointing left or right.
void chevron (Glyph& glyph, bool left)
{
    auto shape = line ({ { 17.5f, 9.0f }, { 8.0f, 20.5f }, { 17.5f, 32.0f } });
    if (!left)
        shape.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f).translated (26.0f, 0.0f));
    glyph.stroke (shape, 5.5f);
}

// Nominal 41 x 41: a floppy disk with its shutter and label.
void floppyDisk (Glyph& glyph)
{
    juce::Path body;
    body.startNewSubPath (5.0f, 5.0f);
    body.lineTo (30.0f, 5.0f);
    body.lineTo (36.0f, 11.0f);
    body.lineTo (36.0f, 36.0f);
    body.lineTo (5.0f, 36.0f);
    body.closeSubPath();
    glyph.fill (body.createPathWithRoundedCorners (2.5f));

    glyph.cut (roundedRect (11.0f, 5.0f, 17.0f, 11.0f, 1.0f));
    glyph.fill (roundedRect (13.0f, 5.0f, 13.0f, 9.0f, 1.0f));
    glyph.cut (roundedRect (21.0f, 6.5f, 3.0f, 6.0f, 0.5f));

    glyph.cut (roundedRect (10.0f, 21.0f, 21.0f, 12.5f, 1.5f));
    glyph.fill (roundedRect (13.0f, 25.0f, 15.0f, 2.0f, 0.5f));
    glyph.fill (roundedRect (13.0f, 29.0f, 10.0f, 2.0f, 0.5f));
}

// Nominal 32 x 41: a waste bin with its lid.
void wasteBin (Glyph& glyph)
{
    glyph.fill (roundedRect (3.5f, 8.5f, 25.0f, 4.0f, 1.5f));
    juce::Path handle;
    handle.startNewSubPath (11.5f, 9.0f);
    handle.lineTo (11.5f, 5.0f);
    handle.lineTo (20.5f, 5.0f);
    handle.lineTo (20.5f, 9.0f);
    glyph.stroke (handle, 2.4f);

    const auto can = polygon ({ { 6.0f, 14.5f }, { 26.0f, 14.5f }, { 24.0f, 37.0f }, { 8.0f, 37.0f } })
                         .createPathWithRoundedCorners (2.0f);
    glyph.fill (can);
    for (auto x : { 11.5f, 16.0f, 20.5f })
        glyph.cut (roundedRect (x - 1.1f, 18.5f, 2.2f, 14.5f, 1.1f));
}

// Nominal 34 x 33 and 24 x 33: the comparison slots' letters, in strokes rather than a font
// so that they look the same on every machine.
void letterA (Glyph& glyph)
{
    glyph.stroke (line ({ { 8.0f, 28.5f }, { 17.0f, 4.5f }, { 26.0f, 28.5f } }), 4.6f);
    glyph.stroke (line ({ { 11.5f, 20.0f }, { 22.5f, 20.0f } }), 4.0f);
}

void letterB (Glyph& glyph)
{
    juce::Path b;
    b.startNewSubPath (6.5f, 4.5f);
    b.lineTo (6.5f, 28.5f);
    b.lineTo (14.5f, 28.5f);
    b.cubicTo (20.5f, 28.5f, 20.5f, 16.5f, 14.5f, 16.5f);
    b.lineTo (6.5f, 16.5f);
    b.startNewSubPath (6.5f, 4.5f);
    b.lineTo (13.5f, 4.5f);
    b.cubicTo (18.8f, 4.5f, 18.8f, 16.5f, 13.5f, 16.5f);
    glyph.stroke (b, 4.4f);
}

// Nominal 35 x 33: two arrows that cross, the second passing over a gap in the first.
void crossingArrows (Glyph& glyph)
{
    auto arrow = [&] (juce::Point<float> from, juce::Point<float> to)
    {
        juce::Path shaft;
        shaft.startNewSubPath (from);
        shaft.cubicTo (from.x + 10.0f, from.y, to.x - 14.0f, to.y, to.x - 5.0f, to.y);
        glyph.stroke (shaft, 3.4f);
        glyph.fill (polygon ({ { to.x - 7.0f, to.y - 6.0f }, { to.x + 0.5f, to.y }, { to.x - 7.0f, to.y + 6.0f } })
                        .createPathWithRoundedCorners (0.8f));
    };

    arrow ({ 3.0f, 8.0f }, { 32.0f, 25.0f });
    juce::Path over;
    over.startNewSubPath (3.0f, 25.0f);
    over.cubicTo (13.0f, 25.0f, 18.0f, 8.0f, 27.0f, 8.0f);
    glyph.cutStroke (over, 7.6f);
    arrow ({ 3.0f, 25.0f }, { 32.0f, 8.0f });
}

struct GlyphSpec
{
    BarInk ink;
    float nominalWidth, nominalHeight;
    std::function<void (Glyph&)> draw;
};

GlyphSpec specOf (ButtonIndex button)
{
    switch (button)
    {
    case PresetBarLayout::powerButton:
        return { BarInk::grey, 22, 22, powerSymbol };
    case PresetBarLayout::siteButton:
        return { BarInk::grey, 41, 41, siteLogo };
    case PresetBarLayout::infoButton:
        return { BarInk::grey, 16, 41, letterI };
    case PresetBarLayout::manualsButton:
        return { BarInk::grey, 51, 41, manualBook };
    case PresetBarLayout::loadButton:
        return { BarInk::black, 40, 41, folder };
    case PresetBarLayout::menuButton:
        return { BarInk::black, 40, 41, menuList };
    case PresetBarLayout::previousButton:
        return { BarInk::black, 26, 41, [] (Glyph& g) { chevron (g, true); } };
    case PresetBarLayout::nextButton:
        return { BarInk::black, 26, 41, [] (Glyph& g) { chevron (g, false); } };
    case PresetBarLayout::saveButton:
        return { BarInk::black, 41, 41, floppyDisk };
    case PresetBarLayout::deleteButton:
        return { BarInk::black, 32, 41, wasteBin };
    case PresetBarLayout::slotAButton:
        return { BarInk::black, 34, 33, letterA };
    case PresetBarLayout::copyButton:
        return { BarInk::black, 35, 33, crossingArrows };
    case PresetBarLayout::slotBButton:
        return { BarInk::black, 24, 33, letterB };
    }
    return { BarInk::black, 1, 1, [] (Glyph&) {} };
}

// The coverage moved by whole pixels, for shadows and lit lips.
float shiftedAt (const Field& field, int x, int y, int dx, int dy)
{
    const auto sx = x - dx, sy = y - dy;
    if (sx < 0 || sy < 0 || sx >= field.width || sy >= field.height)
        return 0.0f;
    return field.at (sx, sy);
}

// The coverage grown by a radius: the glyph's outline, for a dark rim round the lit colour.
Field dilated (const Field& field, float radius)
{
    Field grown (field.width, field.height);
    const auto reach = static_cast<int> (std::ceil (radius));
    for (int y = 0; y < field.height; ++y)
        for (int x = 0; x < field.width; ++x)
        {
            auto best = 0.0f;
            for (int dy = -reach; dy <= reach; ++dy)
                for (int dx = -reach; dx <= reach; ++dx)
                {
                    const auto distance = std::hypot (static_cast<float> (dx), static_cast<float> (dy));
                    const auto weight = juce::jlimit (0.0f, 1.0f, radius + 0.5f - distance);
                    best = juce::jmax (best, weight * shiftedAt (field, x, y, dx, dy));
                }
            grown.at (x, y) = best;
        }
    return grown;
}

juce::Image colourGlyph (const Field& coverage, BarInk ink, bool highlight)
{
    const auto w = coverage.width, h = coverage.height;
    const auto onLightKey = ink == BarInk::black;

    auto glow = coverage;
    glow.blur (3.0f, 3.0f);
    const auto rim = dilated (coverage, 1.6f);

    const auto lit = Rgba::of (juce::Colour (0xffffd27a)), amber = Rgba::of (accent);
    const auto greyTop = Rgba::of (juce::Colour (0xffcdcdcb)), greyBottom = Rgba::of (juce::Colour (0xff9c9c9a));
    const auto blackTop = Rgba::of (juce::Colour (0xff0e0e0f)), blackBottom = Rgba::of (juce::Colour (0xff232325));

    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < h; ++y)
    {
        const auto down = static_cast<float> (y) / static_cast<float> (juce::jmax (1, h - 1));

        for (int x = 0; x < w; ++x)
        {
            Rgba colour;

            if (highlight)
            {
                colour = over (Rgba::of (accent, 0.6f * juce::jlimit (0.0f, 1.0f, glow.at (x, y) * 1.6f)), colour);
                if (onLightKey)
                    colour = over (Rgba::of (juce::Colour (0xff1c1206), 0.9f * rim.at (x, y)), colour);
                else
                    colour = over (Rgba::of (juce::Colours::black, 0.55f * shiftedAt (coverage, x, y, 0, 2)), colour);
                const auto face = mix (lit, amber, smoothStep (0.15f, 0.85f, down));
                colour = over (Rgba{ face.r, face.g, face.b, coverage.at (x, y) }, colour);
            }
            else if (onLightKey)
            {
                // Engraved into the grey key: a lit lower lip under the dark cut, as on the solo keys.
                colour = over (Rgba::of (juce::Colours::white, 0.3f * shiftedAt (coverage, x, y, 0, 2)), colour);
                const auto face = mix (blackTop, blackBottom, down);
                colour = over (Rgba{ face.r, face.g, face.b, coverage.at (x, y) }, colour);
            }
            else
            {
                colour = over (Rgba::of (juce::Colours::black, 0.6f * shiftedAt (coverage, x, y, 0, 2)), colour);
                const auto face = mix (greyTop, greyBottom, down);
                colour = over (Rgba{ face.r, face.g, face.b, coverage.at (x, y) }, colour);
            }

            if (colour.a > 0.0f)
                pixels.setPixelColour (x, y, juce::Colour::fromFloatRGBA (colour.r, colour.g, colour.b, colour.a));
        }
    }

    return image;
}
} // namespace

BarInk barPictureInk (size_t buttonIndex)
{
    return specOf (static_cast<ButtonIndex> (buttonIndex)).ink;
}

juce::Image paintBarPicture (size_t buttonIndex, bool highlight, int width, int height)
{
    const auto spec = specOf (static_cast<ButtonIndex> (buttonIndex));
    Glyph glyph (width, height, spec.nominalWidth, spec.nominalHeight);
    spec.draw (glyph);
    return colourGlyph (glyph.coverage(), spec.ink, highlight);
}
} // namespace Artwork
