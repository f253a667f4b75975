/*
 * Paints the about card into a transparent ARGB image of the card's size. The first stage draws
 * vectors through one Graphics context: frame, version label, title, portrait, two text columns,
 * maker block, link icons and captions, pale code tiles, rules and footer. The second stage writes
 * the QR modules straight into the pixels after that context is gone. The three codes are encoded
 * at one shared version, so every tile has the same size. The portrait returns the area it used,
 * and the columns are placed around that area. If any code fails to encode, the card comes back as
 * a null image.
 */
#include "ArtSupport.h"
#include "Artwork.h"
#include "InfoCardLinks.h"

#include <qrencode.h>

#include <cmath>
#include <memory>

// The about card that the info window shows at 0.4 times its size: title and portrait at the
// top, credits and contact on the left, the strip's paths on the right, three codes to the
// maker's pages, small print at the foot, and a version caption at the top right whose value
// the window writes itself.
namespace Artwork
{
namespace
{
// Main text uses ink; the addresses under the codes and the footer use the fainter quietInk.
const juce::Colour ink = cream.withAlpha (0.9f);
const juce::Colour quietInk = cream.withAlpha (0.55f);

float cardWidth()
{
    return static_cast<float> (infoCardImage.width);
}

// The box the window draws the version into, in the card's pixels.
juce::Rectangle<float> versionBox()
{
    // The layout gives the box in window coordinates, and dividing by the card's scale turns it
    // into card pixels. At a scale of 0.4, a box 100 wide becomes 250 wide.
    return juce::Rectangle<float> (static_cast<float> (PresetBarLayout::versionPosition.x),
                                   static_cast<float> (PresetBarLayout::versionPosition.y),
                                   static_cast<float> (PresetBarLayout::versionWidth),
                                   static_cast<float> (PresetBarLayout::versionHeight)) /
           PresetBarLayout::infoCardScale;
}

void printText (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Point<float> centre,
                juce::Colour colour)
{
    g.setColour (colour);
    g.fillPath (textPath (text, font, centre));
}

// The y coordinate is the text's baseline, not its top. The glyphs are filled as a path in the
// chosen colour.
void printLeft (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Point<float> baselineStart,
                juce::Colour colour)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, baselineStart.x, baselineStart.y);
    juce::Path path;
    glyphs.createPath (path);
    g.setColour (colour);
    g.fillPath (path);
}

void printRight (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Point<float> baselineEnd,
                 juce::Colour colour)
{
    // Moving the start left by the string's width makes the text end exactly at baselineEnd.
    printLeft (g, text, font, baselineEnd.translated (-font.getStringWidthFloat (text), 0.0f), colour);
}

// A heading in the panel's manner: amber capitals with a thin rule running on to the right.
void heading (juce::Graphics& g, const juce::String& title, float left, float right, float baseline)
{
    const auto font = printFont (40.0f, true, 0.25f);
    printLeft (g, title, font, { left, baseline }, accent);
    // The rule starts 24 pixels past the title, sits 15 pixels above the baseline, is 3 thick and
    // runs on to the right edge.
    const auto ruleStart = left + font.getStringWidthFloat (title) + 24.0f;
    g.setColour (accent.withAlpha (0.45f));
    g.fillRect (juce::Rectangle<float> (ruleStart, baseline - 15.0f, right - ruleStart, 3.0f));
}

juce::String siteHost()
{
    return juce::String (InfoCardLinks::siteUrl).fromFirstOccurrenceOf ("://", false, false).trimCharactersAtEnd ("/");
}

void frame (juce::Graphics& g)
{
    // The card is a black rounded tile with two inset outlines, one amber at 44 pixels in and one
    // faint cream at 58.
    const auto bounds = juce::Rectangle<float> (cardWidth(), static_cast<float> (infoCardImage.height));
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (bounds, 48.0f);

    g.setColour (accent.withAlpha (0.5f));
    g.drawRoundedRectangle (bounds.reduced (44.0f), 28.0f, 3.0f);
    g.setColour (cream.withAlpha (0.12f));
    g.drawRoundedRectangle (bounds.reduced (58.0f), 18.0f, 1.5f);
}

void versionCaption (juce::Graphics& g)
{
    const auto box = versionBox();
    const auto font = printFont (44.0f, true, 0.25f);
    // Cap height is taken as 0.72 of the ascent. Putting the baseline half a cap height below the
    // box's centre centres the capitals on it, and the label ends 36 pixels left of the box.
    const auto capHeight = font.getAscent() * 0.72f;
    printRight (g, "VERSION", font, { box.getX() - 36.0f, box.getCentreY() + capHeight * 0.5f }, accent);
}

void title (juce::Graphics& g)
{
    const auto centreX = cardWidth() * 0.5f;
    // The same path is used twice: a soft amber glow underneath, then a gradient fill from y 360
    // to 500 around the 430 baseline.
    auto path = textPath ("QUENDREL", printFont (210.0f, true, 0.3f), { centreX, 430.0f });
    paintSoftShape (g, path, accent.withAlpha (0.35f), 22.0f);
    juce::ColourGradient lit (juce::Colour (0xfffff0cf), 0.0f, 360.0f, cream.darker (0.15f), 0.0f, 500.0f, false);
    g.setGradientFill (lit);
    g.fillPath (path);

    const auto subtitle = juce::String (juce::CharPointer_UTF8 ("PREAMP \xc2\xb7 EQUALIZER"));
    const auto font = printFont (54.0f, true, 0.45f);
    printText (g, subtitle, font, { centreX, 585.0f }, ink.withAlpha (0.75f));

    // Each side rule starts 40 pixels clear of the subtitle and is 260 long. At y 583.5 they sit
    // level with the subtitle's 585 centre line.
    const auto half = font.getStringWidthFloat (subtitle) * 0.5f + 40.0f;
    g.setColour (accent.withAlpha (0.6f));
    g.fillRect (juce::Rectangle<float> (centreX - half - 260.0f, 583.5f, 260.0f, 3.0f));
    g.fillRect (juce::Rectangle<float> (centreX + half, 583.5f, 260.0f, 3.0f));
}

juce::Rectangle<float> portrait (juce::Graphics& g)
{
    const auto picture = paintMascotPortrait (3.6f);
    // Centring at 700 plus half the height puts the picture's top at y 700, horizontally centred.
    const auto area =
        picture.getBounds().toFloat().withCentre ({ cardWidth() * 0.5f, 700.0f + picture.getHeight() * 0.5f });

    juce::Path stage;
    // Shrinking the ellipse 40 pixels at the sides and 140 at top and bottom makes a dim oval glow
    // behind the figure.
    stage.addEllipse (area.reduced (40.0f, 140.0f));
    paintSoftShape (g, stage, juce::Colour (0xff2a2420).withAlpha (0.8f), 90.0f);
    g.drawImageAt (picture, juce::roundToInt (area.getX()), juce::roundToInt (area.getY()));

    // The picture's own vignette is narrow for this size: fade its sides and foot into the card.
    constexpr float fade = 70.0f;
    for (auto left : { true, false })
    {
        const auto edge = left ? area.getX() : area.getRight();
        // Each gradient runs from black at the picture's edge to transparent 70 pixels inward.
        juce::ColourGradient side (juce::Colours::black, edge, 0.0f, juce::Colours::transparentBlack,
                                   edge + (left ? fade : -fade), 0.0f, false);
        g.setGradientFill (side);
        g.fillRect (area.withWidth (fade).withX (left ? edge : edge - fade));
    }
    juce::ColourGradient foot (juce::Colours::transparentBlack, 0.0f, area.getBottom() - fade, juce::Colours::black,
                               0.0f, area.getBottom(), false);
    g.setGradientFill (foot);
    g.fillRect (area.withTop (area.getBottom() - fade));
    // The caller places the text columns against this area's left and right edges.
    return area;
}

struct Line
{
    const char* label;
    juce::String text;
};

void column (juce::Graphics& g, const juce::String& title, float left, float right, float top,
             std::initializer_list<Line> lines)
{
    heading (g, title, left, right, top);
    // The first entry's baseline is 90 below the heading, and entries are 128 apart. Three entries
    // sit at top plus 90, 218 and 346, each label with its text 54 below it.
    auto baseline = top + 90.0f;
    for (const auto& l : lines)
    {
        printLeft (g, l.label, printFont (30.0f, true, 0.2f), { left, baseline }, accent.withAlpha (0.85f));
        printLeft (g, l.text, printFont (42.0f, false, 0.02f), { left, baseline + 54.0f }, ink);
        baseline += 128.0f;
    }
}

void makerBlock (juce::Graphics& g, float left, float right, float top)
{
    auto logo = logoShape();
    // The logo is scaled to the column's width and at most 110 tall, keeping its proportions and
    // anchored top-left.
    logo.applyTransform (
        logo.getTransformToScaleToFit ({ left, top, right - left, 110.0f }, true, juce::Justification::topLeft));
    const auto bounds = logo.getBounds();
    paintSoftShape (g, logo, accent.withAlpha (0.45f), 14.0f);
    juce::ColourGradient lit (juce::Colour (0xffffd27a), 0.0f, bounds.getY(), accent, 0.0f, bounds.getBottom(), false);
    g.setGradientFill (lit);
    g.fillPath (logo);

    // The two lines start 90 below the logo's actual bottom and are 104 apart, with slightly
    // smaller text than the columns.
    auto baseline = bounds.getBottom() + 90.0f;
    for (const auto& l : { Line{ "WEB", siteHost() }, Line{ "MANUALS", siteHost() + "/pages/plug-in-manuals" } })
    {
        printLeft (g, l.label, printFont (30.0f, true, 0.2f), { left, baseline }, accent.withAlpha (0.85f));
        printLeft (g, l.text, printFont (34.0f, false, 0.02f), { left, baseline + 48.0f }, ink);
        baseline += 104.0f;
    }
}

// Small pictures of our own beside each code: people, a clapperboard, an envelope.
void communityIcon (juce::Graphics& g, juce::Rectangle<float> area)
{
    // Every icon is drawn in units of a tenth of its box's width, so it scales with the box.
    const auto u = area.getWidth() / 10.0f;
    auto person = [&] (float cx, float scale, bool front)
    {
        const auto headRadius = 1.35f * u * scale;
        // Larger figures have their heads raised: at scale 0.8 the head sits 0.4u lower than at
        // scale 1.
        const juce::Point<float> head (cx, area.getY() + 3.0f * u - (scale - 1.0f) * 2.0f * u);
        juce::Path body;
        // JUCE arc angles run clockwise from straight up. Going from -halfPi to halfPi traces the
        // upper half of an ellipse centred at the bottom, and closing the path adds its flat base.
        body.addCentredArc (cx, area.getBottom() - 0.2f * u, 2.6f * u * scale, 3.4f * u * scale, 0.0f,
                            -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi, true);
        body.closeSubPath();
        juce::Path whole = body;
        whole.addEllipse (juce::Rectangle<float> (headRadius * 2.0f, headRadius * 2.0f).withCentre (head));
        if (front)
        {
            g.setColour (juce::Colours::black);
            // Only the front figure is stroked in black before being filled. The outer half of
            // that stroke separates it from the figures behind, which is why it is drawn last.
            g.strokePath (whole, juce::PathStrokeType (0.9f * u));
        }
        g.setColour (front ? accent : accent.darker (0.35f));
        g.fillPath (whole);
    };
    person (area.getX() + 2.6f * u, 0.8f, false);
    person (area.getRight() - 2.6f * u, 0.8f, false);
    person (area.getCentreX(), 1.0f, true);
}

void clapperIcon (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto u = area.getWidth() / 10.0f;
    const auto body = juce::Rectangle<float> (area.getX() + 0.5f * u, area.getY() + 3.6f * u, 9.0f * u, 6.0f * u);
    g.setColour (accent);
    g.fillRoundedRectangle (body, 0.6f * u);

    juce::Path clapper;
    clapper.addRoundedRectangle (area.getX() + 0.5f * u, area.getY() + 1.2f * u, 9.0f * u, 1.8f * u, 0.4f * u);
    // A negative angle turns the bar anticlockwise on screen about its lower-left corner, so it
    // lifts open like a clapper.
    clapper.applyTransform (juce::AffineTransform::rotation (-0.28f, area.getX() + 0.5f * u, area.getY() + 3.0f * u));
    g.fillPath (clapper);

    g.setColour (juce::Colours::black);
    for (int i = 0; i < 4; ++i)
    {
        // The four stripes start 1.2, 3.4, 5.6 and 7.8 units from the body's left edge.
        const auto x = body.getX() + (1.2f + 2.2f * static_cast<float> (i)) * u;
        g.drawLine (x, body.getY() + 0.2f * u, x + 1.0f * u, body.getY() + 1.4f * u, 0.7f * u);
    }
    g.fillRect (body.withHeight (0.35f * u).translated (0.0f, 1.6f * u));
}

void envelopeIcon (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto u = area.getWidth() / 10.0f;
    const auto body = juce::Rectangle<float> (area.getX() + 0.3f * u, area.getY() + 2.0f * u, 9.4f * u, 6.6f * u);
    g.setColour (accent);
    g.fillRoundedRectangle (body, 0.6f * u);
    juce::Path flap;
    flap.startNewSubPath (body.getX() + 0.6f * u, body.getY() + 0.6f * u);
    flap.lineTo (body.getCentreX(), body.getY() + 3.8f * u);
    flap.lineTo (body.getRight() - 0.6f * u, body.getY() + 0.6f * u);
    g.setColour (juce::Colours::black);
    // The V-shaped flap runs from near the top corners down to 3.8 units below the top edge. It
    // uses a mitered point and rounded ends.
    g.strokePath (flap, juce::PathStrokeType (0.7f * u, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
}

struct Code
{
    // modules is the side length in modules; dark holds modules times modules flags in row-major
    // order.
    int modules = 0;
    std::vector<bool> dark;
};

std::unique_ptr<QRcode, decltype (&QRcode_free)> encode (const std::string& text, int version)
{
    // Version 0 lets libqrencode pick the smallest version that fits, and M is the
    // error-correction level. The deleter frees the code, and the pointer is null when encoding
    // fails.
    return { QRcode_encodeString (text.c_str(), version, QR_ECLEVEL_M, QR_MODE_8, 1), QRcode_free };
}

// All three codes at one version, so that they print at one size.
std::vector<Code> encodeLinks()
{
    // The first pass finds the largest version any address needs, and the second re-encodes every
    // address at that version. Versions 2, 3 and 2 would all become version 3, which is 29 modules
    // a side.
    auto version = 1;
    for (const auto& link : InfoCardLinks::links)
    {
        const auto code = encode (InfoCardLinks::address (link), 0);
        if (code == nullptr)
            return {};
        version = juce::jmax (version, code->version);
    }

    std::vector<Code> codes;
    for (const auto& link : InfoCardLinks::links)
    {
        const auto code = encode (InfoCardLinks::address (link), version);
        if (code == nullptr)
            return {};
        Code c;
        c.modules = code->width;
        for (int i = 0; i < code->width * code->width; ++i)
            c.dark.push_back ((code->data[i] & 1) != 0);
        codes.push_back (std::move (c));
    }
    return codes;
}

// This is the standard four-module blank margin, counted on every side of the tile.
constexpr int quietModules = 4;

// Whole pixels per module, written straight into the bitmap: no edge is ever blended. Module
// edges fall on multiples of 5 pixels, so that at the window's 0.4 they land on whole pixels too.
void stampCode (juce::Image& image, const Code& code, juce::Point<int> origin, int pixelsPerModule)
{
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    // Modules are placed after the blank margin, so the first dark pixel can be 4 modules in from
    // the tile's corner.
    const auto inner = origin + juce::Point<int> (quietModules, quietModules) * pixelsPerModule;

    for (int row = 0; row < code.modules; ++row)
        for (int column = 0; column < code.modules; ++column)
        {
            if (!code.dark[static_cast<size_t> (row * code.modules + column)])
                continue;
            for (int y = 0; y < pixelsPerModule; ++y)
                for (int x = 0; x < pixelsPerModule; ++x)
                    pixels.setPixelColour (inner.x + column * pixelsPerModule + x, inner.y + row * pixelsPerModule + y,
                                           juce::Colours::black);
        }
}

int snapToFive (float value)
{
    // The value is rounded to the nearest multiple of 5, so 1237.4 becomes 1235.
    return 5 * juce::roundToInt (value / 5.0f);
}
} // namespace

juce::Image paintInfoCard()
{
    juce::Image image (juce::Image::ARGB, infoCardImage.width, infoCardImage.height, true);
    const auto codes = encodeLinks();
    // An empty result from encodeLinks means an encoding failed, and the card is then a null
    // image.
    if (codes.size() != InfoCardLinks::links.size())
        return {};

    const auto slot = cardWidth() / 3.0f;
    // Modules are 10 pixels when the whole tile fits in its slot with 120 pixels to spare,
    // otherwise 5. A 29-module code plus margins is 37 modules, which is 370 pixels at 10 and
    // needs a slot of at least 490.
    const auto pixelsPerModule =
        (codes.front().modules + 2 * quietModules) * 10 <= static_cast<int> (slot) - 120 ? 10 : 5;
    const auto tileSize = (codes.front().modules + 2 * quietModules) * pixelsPerModule;
    // 1870 is a multiple of 5, like both module sizes and the snapped left edges, so every module
    // edge falls on a multiple of 5.
    constexpr int tileTop = 1870;
    std::vector<juce::Point<int>> tiles;

    {
        // The Graphics object lives only inside this block. The pixel stamping below happens after
        // it is destroyed, so the vector drawing is done before any module is written.
        juce::Graphics g (image);
        frame (g);
        versionCaption (g);
        title (g);
        const auto face = portrait (g);

        const auto margin = 150.0f;
        // The credits end 20 pixels short of the portrait; the maker block below stops 60 short.
        column (g, "CREDITS", margin, face.getX() - 20.0f, 800.0f,
                { { "DESIGN & SOUND", "The Velmora workshop" },
                  { "ARTWORK", "Drawn in code" },
                  { "PRESETS", "Velmora and its artists" } });
        makerBlock (g, margin, face.getX() - 60.0f, 1280.0f);

        column (g, "THE STRIP", face.getRight() + 20.0f, cardWidth() - margin, 800.0f,
                { { "TUBE PATH", "Warm, uneven drive" },
                  { "SOLID-STATE PATH", "Tight, even drive" },
                  { "EACH PATH", "One bell, in and out" },
                  { "TOGETHER", "Blend, solos, A and B" } });

        const auto rule = juce::Rectangle<float> (margin, 1700.0f, cardWidth() - 2.0f * margin, 2.0f);
        g.setColour (cream.withAlpha (0.15f));
        g.fillRect (rule);

        for (size_t i = 0; i < codes.size(); ++i)
        {
            // The card is split into three equal slots, and each link's icon, caption, tile and
            // address are centred on its slot's middle.
            const auto centreX = slot * (static_cast<float> (i) + 0.5f);
            const juce::Point<int> tile (snapToFive (centreX - static_cast<float> (tileSize) * 0.5f), tileTop);
            tiles.push_back (tile);

            const auto& link = InfoCardLinks::links[i];
            const auto captionFont = printFont (44.0f, true, 0.25f);
            const auto captionWidth = captionFont.getStringWidthFloat (link.caption);
            const auto iconSize = 80.0f;
            // The icon, a 28-pixel gap and the caption together are centred on the slot.
            const auto groupLeft = centreX - (iconSize + 28.0f + captionWidth) * 0.5f;
            const auto icon = juce::Rectangle<float> (groupLeft, 1760.0f, iconSize, iconSize);
            // Icons are chosen by position in the link list, and any index past 1 gets the
            // envelope.
            if (i == 0)
                communityIcon (g, icon);
            else if (i == 1)
                clapperIcon (g, icon);
            else
                envelopeIcon (g, icon);
            printLeft (g, link.caption, captionFont,
                       { icon.getRight() + 28.0f, icon.getCentreY() + captionFont.getAscent() * 0.36f }, ink);

            // The pale tile, rounded by one module, is the background and quiet zone. The dark
            // modules are stamped on it only after drawing ends.
            g.setColour (juce::Colour (0xfff6f3ea));
            g.fillRoundedRectangle (juce::Rectangle<int> (tile.x, tile.y, tileSize, tileSize).toFloat(),
                                    static_cast<float> (pixelsPerModule));

            const auto address = siteHost() + "/" + link.path;
            // The printed address is the host without its scheme, set 60 pixels below the tile.
            printText (g, address, printFont (32.0f, false, 0.02f),
                       { centreX, static_cast<float> (tileTop + tileSize) + 60.0f }, quietInk);
        }

        g.setColour (cream.withAlpha (0.15f));
        g.fillRect (rule.withY (2470.0f));
        printText (g,
                   juce::String (juce::CharPointer_UTF8 (
                       "QUENDREL \xc2\xb7 A PREAMP AND EQUALIZER STRIP BY VELMORA \xc2\xb7 ALL RIGHTS RESERVED")),
                   printFont (28.0f, true, 0.2f), { cardWidth() * 0.5f, 2545.0f }, quietInk);
    }

    for (size_t i = 0; i < codes.size(); ++i)
        stampCode (image, codes[i], tiles[i], pixelsPerModule);

    return image;
}
} // namespace Artwork
