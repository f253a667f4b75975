#include "ArtSupport.h"
#include "Artwork.h"
#include "DialScale.h"

#include <cmath>

namespace Artwork
{
namespace
{
float ringNoise (float radius, float bandsPerUnit)
{
    // Turning marks: fine concentric rings whose depth wanders from ring to ring.
    const auto jitter = hashNoise (static_cast<int> (radius * bandsPerUnit), 0, 97);
    return 0.05f * jitter + 0.02f * std::sin (radius * 173.0f + 1.3f) + 0.015f * std::sin (radius * 61.0f + 0.4f);
}

float distanceToSegment (juce::Point<float> p, juce::Point<float> a, juce::Point<float> b)
{
    const auto ab = b - a;
    const auto t = juce::jlimit (0.0f, 1.0f, (p - a).getDotProduct (ab) / ab.getDotProduct (ab));
    return p.getDistanceFrom (a + ab * t);
}
} // namespace

// A black knurled skirt with a turned aluminium top, a painted pointer and a machined rim. The
// shading is the same all round, since the editor turns the bitmap: a highlight baked in on one
// side would travel with the pointer. The pointer and the rim end in hard edges, which the
// supersampling alone smooths: drawn from a bitmap that many times the cap's size, they stay
// within about a pixel on the screen.
juce::Image paintKnobCap (int width, int height)
{
    const auto cx = static_cast<float> (width) * 0.5f, cy = static_cast<float> (height) * 0.5f;
    // Elliptical by the bitmap's own proportions, so that the square rescale makes it round.
    const auto rx = cx - 1.0f, ry = cy - 1.0f;
    const auto knurls = width == bigKnobImage.width ? 64.0f : 44.0f;
    // The turning marks' depth changes every 0.4 pixels of the cap at twice its size on the panel.
    const auto ringBands = 2.5f * rx * 2.0f / knobCapArtScale;
    const auto pointer =
        juce::Point<float> (std::sin (DialScale::pointerAngle (0.0f)), -std::cos (DialScale::pointerAngle (0.0f)));

    constexpr float faceEdge = 0.64f, bevelEdge = 0.70f, rimEdge = 0.965f;

    return shadePixels (width, height, 4,
                        [=] (float px, float py)
                        {
                            const juce::Point<float> p ((px - cx) / rx, (py - cy) / ry);
                            const auto r = std::hypot (p.x, p.y);
                            if (r > 1.0f)
                                return Rgba{};

                            const auto phi = std::atan2 (p.x, -p.y);
                            Rgba colour;

                            if (r < faceEdge)
                            {
                                auto v = 0.45f + 0.12f * std::exp (-std::pow ((r - 0.3f) / 0.22f, 2.0f)) +
                                         ringNoise (r, ringBands);
                                v -= 0.12f * (1.0f - smoothStep (0.0f, 0.05f, r));
                                v *= 1.0f - 0.25f * smoothStep (faceEdge - 0.06f, faceEdge, r);
                                colour = { v * 0.98f, v, v * 1.03f, 1.0f };
                            }
                            else if (r < bevelEdge)
                            {
                                const auto t = (r - faceEdge) / (bevelEdge - faceEdge);
                                const auto v = 0.66f - 0.4f * t;
                                colour = { v, v, v * 1.02f, 1.0f };
                            }
                            else
                            {
                                const auto t = (r - bevelEdge) / (1.0f - bevelEdge);
                                auto v = 0.09f + 0.12f * std::exp (-t * 10.0f) +
                                         0.07f * std::exp (-std::pow ((t - 0.9f) / 0.05f, 2.0f));
                                const auto grip = smoothStep (0.15f, 0.3f, t) * (1.0f - smoothStep (0.88f, 0.97f, t));
                                v += grip * 0.045f * std::cos (knurls * phi);
                                v *= 1.0f - 0.45f * smoothStep (0.8f, 0.95f, t);
                                if (r > rimEdge)
                                    v = 0.34f;
                                colour = { v * 1.02f, v, v * 0.98f, 1.0f };
                            }

                            if (std::abs (r - faceEdge) < 0.008f)
                                colour = scaled (colour, 0.45f);

                            // The painted pointer, cut into the top as a groove and continued over the skirt.
                            const auto distance = distanceToSegment (p, pointer * 0.17f, pointer * 0.985f);
                            const auto halfWidth = 0.036f;
                            if (distance < halfWidth)
                                colour = Rgba{ 0.96f, 0.94f, 0.88f, 1.0f };
                            else if (distance < halfWidth + 0.02f && r < faceEdge)
                            {
                                colour = scaled (colour, 0.55f);
                            }

                            return colour;
                        });
}

juce::Image paintLed (juce::Colour lampColour)
{
    const auto cx = static_cast<float> (ledImage.width) * 0.5f, cy = static_cast<float> (ledImage.height) * 0.5f;
    const auto haloRadius = (juce::jmin (cx, cy) - 0.3f) / ledDesignScale;
    const auto lamp = Rgba::of (lampColour);
    const auto hot = mix (lamp, Rgba{ 1.0f, 1.0f, 0.95f, 1.0f }, 0.75f);

    return shadePixels (
        ledImage.width, ledImage.height, 4,
        [=] (float px, float py)
        {
            const auto dx = (px - cx) / ledDesignScale, dy = (py - cy) / ledDesignScale;
            const auto r = std::hypot (dx, dy);

            if (r <= ledLensDesignRadius)
            {
                const auto t = r / ledLensDesignRadius;
                auto colour = mix (hot, lamp, smoothStep (0.05f, 0.6f, t));
                colour = scaled (colour, 1.0f - 0.35f * smoothStep (0.6f, 1.0f, t));
                const auto glint = std::hypot (dx + 3.0f, (dy + 3.4f) * 1.3f);
                colour = mix (colour, Rgba{ 1.0f, 1.0f, 1.0f, 1.0f }, 0.8f * (1.0f - smoothStep (0.8f, 2.4f, glint)));
                return colour;
            }

            const auto t = (r - ledLensDesignRadius) / (haloRadius - ledLensDesignRadius);
            const auto glow = juce::jlimit (0.0f, 1.0f, 1.0f - t);
            return Rgba{ lamp.r, lamp.g, lamp.b, 0.6f * glow * glow };
        });
}

juce::Image paintSoloKey (const juce::String& label, bool lit)
{
    juce::Image image (juce::Image::ARGB, soloImage.width, soloImage.height, true);
    juce::Graphics g (image);
    g.addTransform (soloDesignToImage);
    const auto key = soloKeyDesignArea;

    juce::Path shape;
    shape.addRoundedRectangle (key, 3.0f);

    if (lit)
        paintSoftShape (g, shape, juce::Colour (0xffff9e1c).withAlpha (0.75f), 5.0f);
    else
        paintSoftShape (g, shape, juce::Colours::black.withAlpha (0.7f), 2.5f, { 0.0f, 2.0f });

    const auto face = lit ? juce::Colour (0xffff9e1c) : juce::Colour (0xff959595);
    juce::ColourGradient body (face.brighter (0.25f), 0.0f, key.getY(), face.darker (0.18f), 0.0f, key.getBottom(),
                               false);
    body.addColour (0.45, face);
    g.setGradientFill (body);
    g.fillPath (shape);

    // A lip of light along the top, a darker one along the bottom: the key stands up from its well.
    g.setColour (juce::Colours::white.withAlpha (lit ? 0.45f : 0.35f));
    g.drawLine (key.getX() + 3.0f, key.getY() + 1.4f, key.getRight() - 3.0f, key.getY() + 1.4f, 1.2f);
    g.setColour (juce::Colours::black.withAlpha (0.25f));
    g.drawLine (key.getX() + 3.0f, key.getBottom() - 1.4f, key.getRight() - 3.0f, key.getBottom() - 1.4f, 1.2f);

    g.setColour (juce::Colour (0xff1b1b1c));
    g.strokePath (shape, juce::PathStrokeType (1.2f));

    const auto font = printFont (13.0f, true, 0.08f);
    g.setColour (juce::Colours::white.withAlpha (lit ? 0.35f : 0.3f));
    g.fillPath (textPath (label, font, key.getCentre().translated (0.0f, 0.8f)));
    g.setColour (juce::Colour (0xff202022));
    g.fillPath (textPath (label, font, key.getCentre()));
    return image;
}

// Opaque, as the asset table lists it: the bar fills the bitmap, with a dark rim that reads as
// its shadow on the panel.
juce::Image paintBlendThumb()
{
    juce::Image image (juce::Image::RGB, thumbImage.width, thumbImage.height, true);
    juce::Graphics g (image);
    const auto w = static_cast<float> (thumbImage.width), h = static_cast<float> (thumbImage.height);

    g.fillAll (juce::Colour (0xff141416));
    const auto bar = juce::Rectangle<float> (3.0f, 4.0f, w - 6.0f, h - 8.0f);

    juce::ColourGradient across (juce::Colour (0xffb86a06), bar.getX(), 0.0f, juce::Colour (0xffa35c04), bar.getRight(),
                                 0.0f, false);
    across.addColour (0.35, juce::Colour (0xffffbd55));
    across.addColour (0.55, accent);
    g.setGradientFill (across);
    g.fillRoundedRectangle (bar, 3.0f);

    juce::ColourGradient down (juce::Colours::white.withAlpha (0.25f), 0.0f, bar.getY(),
                               juce::Colours::black.withAlpha (0.2f), 0.0f, bar.getBottom(), false);
    g.setGradientFill (down);
    g.fillRoundedRectangle (bar, 3.0f);

    for (auto i : { -1, 1 })
    {
        const auto y = bar.getCentreY() + static_cast<float> (i) * 7.0f;
        g.setColour (juce::Colours::black.withAlpha (0.3f));
        g.drawLine (bar.getX() + 4.0f, y, bar.getRight() - 4.0f, y, 1.2f);
        g.setColour (juce::Colours::white.withAlpha (0.3f));
        g.drawLine (bar.getX() + 4.0f, y + 1.2f, bar.getRight() - 4.0f, y + 1.2f, 0.8f);
    }

    // The index line that points at the scale below.
    g.setColour (juce::Colour (0xff4a2600));
    g.fillRect (juce::Rectangle<float> (3.4f, bar.getHeight()).withCentre (bar.getCentre()));
    g.setColour (juce::Colour (0xfffff1d6));
    g.fillRect (juce::Rectangle<float> (1.6f, bar.getHeight()).withCentre (bar.getCentre()));
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.drawRoundedRectangle (bar, 3.0f, 1.2f);
    return image;
}
} // namespace Artwork
