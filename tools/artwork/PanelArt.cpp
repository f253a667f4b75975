/*
 * Paints the panel's bitmaps: a brushed-metal background engraved around the controls that
 * `DialScale` and `PanelLayout` place, a glowing power-light picture, and the logo path both use.
 * `paintPanelBackground` builds the texture in bitmap pixels, then scales the Graphics by
 * `DialScale::bitmapScale`, so each later step draws in panel coordinates. Windows, LED sockets,
 * solo wells and the printed logo are placed through `pictureArea`, which mimics a centred
 * ImageComponent, so the art lines up with the live pictures on top.
 */
#include "ArtSupport.h"
#include "Artwork.h"
#include "DialScale.h"

#include <cmath>

namespace Artwork
{
namespace
{
using PanelLayout::Child;

// Translucent cream used for all printed markings unless a caller passes another colour.
const juce::Colour ink = cream.withAlpha (0.9f);
const juce::Colour faceColour{ 0xff2e3034 };

// Everything after the texture is drawn in panel coordinates (the on-screen pixels).
constexpr float captionRowY = 143.0f;
// A shared type size for the captions of the dials and the blend slider.
constexpr float captionHeight = 7.4f;
constexpr float earWidth = 16.0f;

juce::Rectangle<float> boundsOf (Child child)
{
    // Layout bounds are integers; the drawing math needs floats.
    return DialScale::childBounds (child).toFloat();
}

// Where an ImageComponent with the default centred placement shows a picture of this size.
juce::Rectangle<float> pictureArea (Child child, float pictureWidth, float pictureHeight)
{
    // Centred placement scales the picture to fit the child while keeping its aspect ratio. A 100
    // × 50 picture in a 200 × 200 child becomes 200 × 100, starting at y + 50.
    return juce::RectanglePlacement (juce::RectanglePlacement::centred)
        .appliedTo (juce::Rectangle<float> (pictureWidth, pictureHeight), boundsOf (child));
}

// Maps picture pixels to panel coordinates; for the example above, the result is scale 2 then a
// shift down by 50.
juce::AffineTransform pictureTransform (Child child, float pictureWidth, float pictureHeight)
{
    const auto area = pictureArea (child, pictureWidth, pictureHeight);
    return juce::AffineTransform::scale (area.getWidth() / pictureWidth, area.getHeight() / pictureHeight)
        .translated (area.getX(), area.getY());
}

// Brushed anthracite under a soft light from the upper left: long horizontal streaks, a
// slightly different tone per row, fine grain, and a falloff towards the edges.
juce::Image brushedFace()
{
    // Unlike later steps, the texture works in bitmap pixels, not panel units.
    const auto w = panelImage.width, h = panelImage.height;

    // Per-pixel noise with seed 11, smeared by `blur (70, 0)` into long horizontal streaks.
    Field streaks (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            streaks.at (x, y) = hashNoise (x, y, 11);
    streaks.blur (70.0f, 0.0f);

    // The RMS of the blurred field is used to scale the streaks to an RMS of 0.05, however much
    // the blur flattened them.
    float variance = 0.0f;
    for (auto v : streaks.values)
        variance += v * v;
    const auto streakScale = 0.05f / std::sqrt (variance / static_cast<float> (streaks.values.size()));

    std::vector<float> rowTone (static_cast<size_t> (h));
    for (int y = 0; y < h; ++y)
        rowTone[static_cast<size_t> (y)] = 0.6f * hashNoise (0, y, 23) + 0.4f * hashNoise (0, y / 3, 29);

    // RGB with no clearing, since every pixel is written below.
    juce::Image image (juce::Image::RGB, w, h, false);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < h; ++y)
    {
        const auto fy = static_cast<float> (y) / static_cast<float> (h);

        for (int x = 0; x < w; ++x)
        {
            const auto fx = static_cast<float> (x) / static_cast<float> (w);
            // A top-to-bottom falloff from +0.084 to −0.056, plus two slanted soft highlights. The
            // first is centred at fx 0.33 at the top and drifts to 0.08 at the bottom; the second
            // drifts from 0.78 to 0.58.
            auto light = 1.0f + 0.14f * (0.6f - fy);
            light += 0.08f * std::exp (-std::pow ((fx - 0.33f + 0.25f * fy) / 0.22f, 2.0f));
            light += 0.05f * std::exp (-std::pow ((fx - 0.78f + 0.2f * fy) / 0.12f, 2.0f));
            const auto ex = (fx - 0.5f) * 2.0f, ey = (fy - 0.45f) * 2.0f;
            // An elliptical darkening toward the edges; it is zero at the centre (fx 0.5, fy
            // 0.45).
            light *= 1.0f - 0.16f * (ex * ex * 0.6f + ey * ey * 0.5f);

            // Streaks, row bands and fine grain (seed 37) multiply the lighting.
            const auto texture = 1.0f + streakScale * streaks.at (x, y) + 0.05f * rowTone[static_cast<size_t> (y)] +
                                 0.035f * hashNoise (x, y, 37);
            const auto b = light * texture;
            pixels.setPixelColour (x, y,
                                   juce::Colour::fromFloatRGBA (faceColour.getFloatRed() * b,
                                                                faceColour.getFloatGreen() * b,
                                                                faceColour.getFloatBlue() * b, 1.0f));
        }
    }

    return image;
}

void strokeLine (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, float width, juce::Colour colour)
{
    g.setColour (colour);
    g.drawLine ({ a, b }, width);
}

// An engraved line: a dark cut with a lit lower lip.
void groove (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b)
{
    // The lip is offset 0.6 to the right for a vertical line and 0.6 down for any other. It is
    // drawn first so the dark cut covers its upper part.
    const auto vertical = std::abs (b.x - a.x) < std::abs (b.y - a.y);
    const auto lip = vertical ? juce::Point<float> (0.6f, 0.0f) : juce::Point<float> (0.0f, 0.6f);
    strokeLine (g, a + lip, b + lip, 0.6f, juce::Colours::white.withAlpha (0.12f));
    strokeLine (g, a, b, 0.8f, juce::Colours::black.withAlpha (0.55f));
}

void faceEdges (juce::Graphics& g)
{
    const auto w = static_cast<float> (PanelLayout::panelWidth), h = static_cast<float> (PanelLayout::panelHeight);

    // A 2.5-unit highlight along the top edge.
    juce::ColourGradient top (juce::Colours::white.withAlpha (0.22f), 0.0f, 0.0f, juce::Colours::transparentWhite, 0.0f,
                              2.5f, false);
    g.setGradientFill (top);
    g.fillRect (0.0f, 0.0f, w, 2.5f);

    // A 4-unit shadow at the bottom, with a faint light line on the very edge.
    juce::ColourGradient bottom (juce::Colours::transparentBlack, 0.0f, h - 4.0f, juce::Colours::black.withAlpha (0.6f),
                                 0.0f, h, false);
    g.setGradientFill (bottom);
    g.fillRect (0.0f, h - 4.0f, w, 4.0f);
    strokeLine (g, { 0.0f, h - 0.25f }, { w, h - 0.25f }, 0.5f, juce::Colours::white.withAlpha (0.08f));

    for (auto x : { 0.0f, w - 1.2f })
    {
        // The left strip fades from light to clear; the right strip runs from clear to shade,
        // across 1.2 units.
        juce::ColourGradient side (juce::Colours::white.withAlpha (x == 0.0f ? 0.15f : 0.0f), x, 0.0f,
                                   juce::Colours::black.withAlpha (x == 0.0f ? 0.0f : 0.4f), x + 1.2f, 0.0f, false);
        g.setGradientFill (side);
        g.fillRect (x, 0.0f, 1.2f, h);
    }
}

void screwInSlot (juce::Graphics& g, juce::Point<float> centre, juce::Random& random)
{
    // The slot is 11 × 6.6; its dark-to-grey gradient lights the lower inside edge.
    const auto slot = juce::Rectangle<float> (11.0f, 6.6f).withCentre (centre);

    // The slot is a hole through the ear: dark, lit a little on its lower edge.
    juce::ColourGradient hole (juce::Colour (0xff050506), slot.getX(), slot.getY(), juce::Colour (0xff26272a),
                               slot.getX(), slot.getBottom(), false);
    g.setGradientFill (hole);
    g.fillRoundedRectangle (slot, 3.3f);
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.drawRoundedRectangle (slot, 3.3f, 0.6f);
    g.setColour (juce::Colours::white.withAlpha (0.14f));
    g.drawRoundedRectangle (slot.translated (0.0f, 0.5f), 3.3f, 0.4f);

    // The screw head is 7.6 across and shifted sideways by up to ±0.6 at random.
    const auto head =
        juce::Rectangle<float> (7.6f, 7.6f).withCentre (centre.translated (random.nextFloat() * 1.2f - 0.6f, 0.0f));
    juce::Path headShape;
    headShape.addEllipse (head);
    paintSoftShape (g, headShape, juce::Colours::black.withAlpha (0.8f), 1.2f, { 0.4f, 0.9f });

    juce::ColourGradient dome (juce::Colour (0xffd4d6da), head.getX() + head.getWidth() * 0.3f,
                               head.getY() + head.getHeight() * 0.25f, juce::Colour (0xff4a4c50), head.getRight(),
                               head.getBottom(), true);
    g.setGradientFill (dome);
    g.fillEllipse (head);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawEllipse (head, 0.4f);

    // A random angle in [0, π/2) plus a second stroke a quarter turn later forms the cross. Each
    // screw uses two random numbers.
    const auto angle = random.nextFloat() * juce::MathConstants<float>::halfPi;
    for (auto turn : { 0.0f, juce::MathConstants<float>::halfPi })
    {
        const auto a = angle + turn;
        const juce::Point<float> d (std::cos (a) * 2.7f, std::sin (a) * 2.7f);
        strokeLine (g, head.getCentre() - d, head.getCentre() + d, 1.0f, juce::Colour (0xff1c1d20));
        strokeLine (g, head.getCentre() - d + juce::Point<float> (0.3f, 0.4f),
                    head.getCentre() + d + juce::Point<float> (0.3f, 0.4f), 0.3f,
                    juce::Colours::white.withAlpha (0.25f));
    }
}

void rackEars (juce::Graphics& g)
{
    const auto w = static_cast<float> (PanelLayout::panelWidth), h = static_cast<float> (PanelLayout::panelHeight);
    // A separate fixed seed keeps the screws' look independent of other random use.
    juce::Random random (71);

    for (auto earLeft : { 0.0f, w - earWidth })
    {
        g.setColour (juce::Colours::black.withAlpha (0.08f));
        g.fillRect (earLeft, 0.0f, earWidth, h);

        // The groove sits at the ear's inner edge: x = earWidth on the left, w − earWidth on the
        // right.
        const auto seam = earLeft == 0.0f ? earWidth : earLeft;
        groove (g, { seam, 0.0f }, { seam, h });

        // Two screws per ear, 24 units from the top and the bottom.
        for (auto y : { 24.0f, h - 24.0f })
            screwInSlot (g, { earLeft + earWidth * 0.5f, y }, random);
    }
}

// A recessed window of black glass with a machined bevel around it.
void blackWindow (juce::Graphics& g, juce::Rectangle<float> area, float corner)
{
    // The bevel runs 1.6 units past the glass. It is dark at the top and lit at the bottom, so the
    // window reads as sunk into the face.
    const auto bevel = area.expanded (1.6f);
    juce::ColourGradient rim (juce::Colours::black.withAlpha (0.65f), 0.0f, bevel.getY(),
                              juce::Colours::white.withAlpha (0.2f), 0.0f, bevel.getBottom(), false);
    g.setGradientFill (rim);
    g.fillRoundedRectangle (bevel, corner + 1.6f);

    juce::ColourGradient glass (juce::Colour (0xff101113), 0.0f, area.getY(), juce::Colour (0xff020203), 0.0f,
                                area.getBottom(), false);
    g.setGradientFill (glass);
    g.fillRoundedRectangle (area, corner);

    // Shade of the upper lip falling into the window, and a faint reflection across the glass.
    paintInnerShadow (g, area, corner, 2.0f, { 0.0f, 1.0f });

    juce::ColourGradient sheen (juce::Colours::white.withAlpha (0.05f), area.getX(), area.getY(),
                                juce::Colours::transparentWhite, area.getX() + area.getWidth() * 0.6f, area.getBottom(),
                                false);
    g.setGradientFill (sheen);
    g.fillRoundedRectangle (area, corner);
}

void ledSocket (juce::Graphics& g, juce::Point<float> centre, float lensRadius)
{
    // The chrome bezel extends 2.6 units beyond the lens. A black ring 0.6 wide separates the
    // bezel from the glass.
    const auto bezelRadius = lensRadius + 2.6f;
    juce::Path outer;
    outer.addEllipse (juce::Rectangle<float> (bezelRadius * 2.0f, bezelRadius * 2.0f).withCentre (centre));
    paintSoftShape (g, outer, juce::Colours::black.withAlpha (0.7f), 1.6f, { 0.4f, 1.2f });

    juce::ColourGradient chrome (juce::Colour (0xffe2e4e8), centre.x - bezelRadius * 0.5f, centre.y - bezelRadius,
                                 juce::Colour (0xff3c3e42), centre.x + bezelRadius * 0.4f, centre.y + bezelRadius,
                                 false);
    chrome.addColour (0.55, juce::Colour (0xff8d9096));
    g.setGradientFill (chrome);
    g.fillPath (outer);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.strokePath (outer, juce::PathStrokeType (0.4f));

    const auto lens = juce::Rectangle<float> (lensRadius * 2.0f, lensRadius * 2.0f).withCentre (centre);
    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.fillEllipse (lens.expanded (0.6f));
    juce::ColourGradient glass (juce::Colour (0xff3a3a36), centre.x - lensRadius * 0.3f, centre.y - lensRadius * 0.4f,
                                juce::Colour (0xff0b0b0b), centre.x + lensRadius, centre.y + lensRadius, true);
    g.setGradientFill (glass);
    g.fillEllipse (lens);
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    // A small highlight up and to the left of the lens centre.
    g.fillEllipse (juce::Rectangle<float> (lensRadius * 0.6f, lensRadius * 0.45f)
                       .withCentre (centre.translated (-lensRadius * 0.35f, -lensRadius * 0.45f)));
}

void printText (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Point<float> centre,
                juce::Colour colour = ink)
{
    g.setColour (colour);
    // Fills the outline `textPath` returns for the text at `centre`.
    g.fillPath (textPath (text, font, centre));
}

juce::Point<float> direction (float angle)
{
    // The angle is measured clockwise from straight up in screen coordinates: 0 gives (0, −1) and
    // π/2 gives (1, 0).
    return { std::sin (angle), -std::cos (angle) };
}

void dial (juce::Graphics& g, const DialScale::Dial& d)
{
    const auto radius = d.capRadius;
    const auto big = d.row->size == PanelLayout::KnobSize::big;

    juce::Path cap;
    cap.addEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (d.centre));
    // Both shadows scale with the cap radius, so small and big knobs look alike.
    paintSoftShape (g, cap, juce::Colours::black.withAlpha (0.85f), radius * 0.16f, { radius * 0.04f, radius * 0.13f });
    paintSoftShape (g, cap, juce::Colours::black.withAlpha (0.5f), radius * 0.35f, { radius * 0.08f, radius * 0.3f });

    // Big dials get 41 ticks with every 10th major; small ones get 21 with every 5th. Either way
    // that is 5 majors, at positions 0, 0.25, 0.5, 0.75 and 1.
    const auto ticks = big ? 41 : 21;
    const auto majorEvery = big ? 10 : 5;
    const auto inner = radius + 2.2f;
    const auto minorLength = big ? 3.0f : 2.3f;
    const auto majorLength = big ? 5.2f : 3.8f;

    for (int i = 0; i < ticks; ++i)
    {
        // The position runs from 0 to 1 inclusive; `DialScale::pointerAngle` turns it into the
        // tick's angle.
        const auto position = static_cast<float> (i) / static_cast<float> (ticks - 1);
        const auto major = i % majorEvery == 0;
        const auto u = direction (DialScale::pointerAngle (position));
        const auto length = major ? majorLength : minorLength;
        strokeLine (g, d.centre + u * inner, d.centre + u * (inner + length), major ? 1.05f : 0.65f, ink);
    }

    const auto font = printFont (big ? 7.0f : 6.2f, true, 0.02f);
    const auto capHeight = font.getAscent() * 0.72f;
    for (const auto& label : DialScale::dialLabels (*d.spec, !d.socketAbove))
    {
        const auto u = direction (DialScale::pointerAngle (label.position));
        const auto width = font.getStringWidthFloat (label.text);
        // The label's half-extent along u blends half its width and half its cap height by the
        // direction. This keeps every label 2 units past the major ticks. A label 10 wide pointing
        // straight right has halfExtent 5.
        const auto halfExtent = 0.5f * (width * std::abs (u.x) + capHeight * std::abs (u.y));
        printText (g, label.text, font, d.centre + u * (inner + majorLength + 2.0f + halfExtent));
    }

    // All captions share one baseline row, whatever the dial size.
    printText (g, DialScale::captionFor (d.row->parameterId), printFont (captionHeight, true, 0.12f),
               { d.centre.x, captionRowY });
}

struct Span
{
    // A horizontal extent in panel units.
    float left, right;
};

Span sectionSpan (const std::vector<DialScale::Dial>& dials, const char* suffix)
{
    // Starts inverted, so the first matching dial sets both ends. If no id ends with the suffix,
    // left stays above right.
    Span span{ 1.0e6f, -1.0e6f };
    for (const auto& d : dials)
    {
        if (!juce::String (d.row->parameterId).endsWith (suffix))
            continue;
        // Each dial's cap is padded by 6 units; the grooves in `paintPanelBackground` use the same
        // padding.
        const auto reach = d.capRadius + 6.0f;
        span.left = juce::jmin (span.left, d.centre.x - reach);
        span.right = juce::jmax (span.right, d.centre.x + reach);
    }
    return span;
}

void sectionHeader (juce::Graphics& g, Span span, const juce::String& title)
{
    // The rule sits at y 10.5 with a 5-unit gap each side of the title and a 3.5-unit tick down at
    // each end.
    constexpr float y = 10.5f;
    const auto font = printFont (8.0f, true, 0.3f);
    const auto centre = (span.left + span.right) * 0.5f;
    const auto halfTitle = font.getStringWidthFloat (title) * 0.5f + 5.0f;

    const auto rule = ink.withAlpha (0.55f);
    strokeLine (g, { span.left, y }, { centre - halfTitle, y }, 0.7f, rule);
    strokeLine (g, { centre + halfTitle, y }, { span.right, y }, 0.7f, rule);
    strokeLine (g, { span.left, y - 0.35f }, { span.left, y + 3.5f }, 0.7f, rule);
    strokeLine (g, { span.right, y - 0.35f }, { span.right, y + 3.5f }, 0.7f, rule);
    printText (g, title, font, { centre, y }, accent);
}

void blendScale (juce::Graphics& g)
{
    // The slider's track is inset by the look-and-feel's thumb radius, min(12, height / 2); the
    // thumb's centre lands half a pixel right of the track position.
    const auto slider = DialScale::childBounds (Child::blendSlider);
    // Integer math: a slider 30 high gets an inset of 12, one 20 high gets 10. y is the integer
    // vertical centre.
    const auto inset = juce::jmin (12, slider.getHeight() / 2);
    const auto left = static_cast<float> (slider.getX() + inset) + 0.5f;
    const auto right = static_cast<float> (slider.getRight() - inset) + 0.5f;
    const auto y = static_cast<float> (slider.getY() + slider.getHeight() / 2);

    // The slot reaches 4 units past each track end. Its light copy 0.6 lower shows as a lit lower
    // lip.
    const auto slot = juce::Rectangle<float> (left - 4.0f, y - 1.8f, right - left + 8.0f, 3.6f);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.fillRoundedRectangle (slot.translated (0.0f, 0.6f), 1.8f);
    g.setColour (juce::Colour (0xff060607));
    g.fillRoundedRectangle (slot, 1.8f);

    // Eleven ticks across the track, with majors at the ends and the middle; the middle tick is in
    // accent.
    for (int i = 0; i <= 10; ++i)
    {
        const auto x = left + (right - left) * static_cast<float> (i) / 10.0f;
        const auto major = i % 5 == 0;
        strokeLine (g, { x, y + 13.0f }, { x, y + (major ? 17.5f : 15.5f) }, major ? 1.0f : 0.6f,
                    i == 5 ? accent : ink);
    }

    const auto font = printFont (6.2f, true, 0.1f);
    // The end labels sit under the track ends, not the slider bounds.
    printText (g, "TUBE", font, { left, y + 22.0f });
    printText (g, "SOLID", font, { right, y + 22.0f });
    printText (g, "BLEND", printFont (captionHeight, true, 0.12f), { (left + right) * 0.5f, captionRowY });
}

void soloWell (juce::Graphics& g, Child child)
{
    // `soloKeyArea` is in solo-picture pixels; the same placement transform as the picture moves
    // it to panel space.
    const auto key = soloKeyArea.transformedBy (pictureTransform (child, soloImage.width, soloImage.height));
    const auto well = key.expanded (2.2f);

    g.setColour (juce::Colours::white.withAlpha (0.14f));
    g.fillRoundedRectangle (well.translated (0.0f, 0.7f), 2.4f);
    g.setColour (juce::Colour (0xff070708));
    g.fillRoundedRectangle (well, 2.4f);

    const auto font = printFont (6.2f, true, 0.15f);
    const auto text = juce::String ("SOLO");
    // The label's right edge sits 5 units left of the well.
    printText (g, text, font, { well.getX() - 5.0f - font.getStringWidthFloat (text) * 0.5f, well.getCentreY() });
}

void printedLogo (juce::Graphics& g)
{
    // Uses the power light's placement, so the printed logo lies exactly under the glowing one.
    const auto transform = pictureTransform (Child::powerLight, powerLightImage.width, powerLightImage.height);
    auto shape = logoShape();
    shape.applyTransform (transform);

    // Unlit, the logo reads as a frosted window in the metal; the power light lies exactly on it.
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    // A dark copy 0.4 units higher makes the pale fill look set into the metal.
    g.fillPath (shape, juce::AffineTransform::translation (0.0f, -0.4f));
    g.setColour (juce::Colour (0xffa39c8a));
    g.fillPath (shape);
}

void productName (juce::Graphics& g, float centreX)
{
    // The name and subtitle sit centred at y 20 and 31.
    printText (g, "QUENDREL", printFont (10.5f, true, 0.32f), { centreX, 20.0f });
    printText (g, juce::String (juce::CharPointer_UTF8 ("PREAMP \xc2\xb7 EQUALIZER")), printFont (5.4f, true, 0.25f),
               { centreX, 31.0f }, ink.withAlpha (0.7f));
}
} // namespace

juce::Path logoShape()
{
    // Lettering fitted into a 112 × 22 box at (9, 9), plus a 2.6-high bar at y 35, all in
    // power-light picture pixels.
    auto letters = textPathFitted ("VELMORA", printFont (30.0f, true, 0.12f), { 9.0f, 9.0f, 112.0f, 22.0f });
    letters.addRoundedRectangle (9.0f, 35.0f, 112.0f, 2.6f, 1.3f);
    return letters;
}

juce::Image paintPowerLight()
{
    juce::Image image (juce::Image::ARGB, powerLightImage.width, powerLightImage.height, true);
    juce::Graphics g (image);
    const auto shape = logoShape();

    // A wide glow and then a tight one are painted before the letters themselves.
    paintSoftShape (g, shape, accent.withAlpha (0.55f), 4.5f);
    paintSoftShape (g, shape, accent.brighter (0.3f).withAlpha (0.6f), 1.6f);

    // The fill gradient spans y 9 to 31, roughly the lettering's top and bottom.
    juce::ColourGradient lit (juce::Colour (0xffffd27a), 0.0f, 9.0f, accent, 0.0f, 31.0f, false);
    g.setGradientFill (lit);
    g.fillPath (shape);
    return image;
}

juce::Image paintPanelBackground()
{
    auto image = brushedFace();
    juce::Graphics g (image);
    // From here on, coordinates are panel units scaled up to the bitmap.
    g.addTransform (juce::AffineTransform::scale (DialScale::bitmapScale));

    faceEdges (g);
    rackEars (g);

    const auto dials = DialScale::dials();
    const auto panelHeight = static_cast<float> (PanelLayout::panelHeight);

    // Grooves set the shared TRIM and VOLUME apart from the two paths.
    const auto tube = sectionSpan (dials, "_TUBE");
    const auto solid = sectionSpan (dials, "_SOLID");
    // The first and last dials are taken as the shared TRIM and VOLUME, so `dials` must not be
    // empty. Each groove sits midway between a shared dial's padded edge and its section.
    const auto trimEdge = dials.front().centre.x + dials.front().capRadius + 6.0f;
    const auto masterEdge = dials.back().centre.x - dials.back().capRadius - 6.0f;
    const auto leftGroove = (trimEdge + tube.left) * 0.5f;
    const auto rightGroove = (solid.right + masterEdge) * 0.5f;
    // The grooves stop 22 units short of the top and bottom.
    groove (g, { leftGroove, 22.0f }, { leftGroove, panelHeight - 22.0f });
    groove (g, { rightGroove, 22.0f }, { rightGroove, panelHeight - 22.0f });

    sectionHeader (g, tube, "TUBE");
    sectionHeader (g, solid, "SOLID STATE");

    for (auto child : PanelLayout::childrenOfKind (PanelLayout::Kind::readout))
        blackWindow (g, boundsOf (child).expanded (4.0f, 4.0f), 2.0f);

    // The mascot window hugs the placed picture rather than the child bounds, padded 4 sideways
    // and 3 vertically.
    const auto mascot = pictureArea (Child::mascot, mascotImage.width, mascotImage.height);
    blackWindow (g, mascot.expanded (4.0f, 3.0f), 4.0f);

    // The lamp scale comes from one meter and is applied to every lamp's lens radius.
    const auto lampScale = pictureArea (Child::inTubeMeter, ledImage.width, ledImage.height).getWidth() /
                           static_cast<float> (ledImage.width);
    for (auto meter : PanelLayout::childrenOfKind (PanelLayout::Kind::lamp))
        ledSocket (g, pictureArea (meter, ledImage.width, ledImage.height).getCentre(), ledLensRadius * lampScale);

    for (const auto& d : dials)
        dial (g, d);

    blendScale (g);
    for (auto child : PanelLayout::childrenOfKind (PanelLayout::Kind::soloButton))
        soloWell (g, child);

    printedLogo (g);
    // The name is centred between the right groove and the right ear.
    productName (g, (rightGroove + static_cast<float> (PanelLayout::panelWidth) - earWidth) * 0.5f);
    return image;
}
} // namespace Artwork
