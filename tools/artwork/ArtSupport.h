#pragma once

#include "PanelColours.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace Artwork
{
inline const juce::Colour accent = juce::Colour::fromString (PanelColours::amber);
inline const juce::Colour cream{ 0xffe9e1c8 };

// Straight (not premultiplied) colour with alpha, in 0..1, for per-pixel shading.
struct Rgba
{
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;

    static Rgba of (juce::Colour c, float alpha = 1.0f)
    {
        return { c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha() * alpha };
    }
};

Rgba mix (Rgba a, Rgba b, float amount);
Rgba over (Rgba top, Rgba bottom);
Rgba scaled (Rgba c, float brightness);

// Shades every pixel from samples[ss x ss] of shader(x, y) and averages them premultiplied:
// anti-aliased edges for pictures that are easier to describe per point than as paths.
juce::Image shadePixels (int width, int height, int supersampling, const std::function<Rgba (float, float)>& shader);

// A single-channel float field with a separable box blur (three passes approach a Gaussian).
struct Field
{
    Field (int w, int h)
        : width (w)
        , height (h)
        , values (static_cast<size_t> (w * h), 0.0f)
    {
    }

    float& at (int x, int y) { return values[static_cast<size_t> (y * width + x)]; }
    float at (int x, int y) const { return values[static_cast<size_t> (y * width + x)]; }

    void blur (float radiusX, float radiusY);

    int width, height;
    std::vector<float> values;
};

// A soft shadow or glow of a path: the path's coverage, blurred, painted in one colour.
void paintSoftShape (juce::Graphics& g, const juce::Path& shape, juce::Colour colour, float blurRadius,
                     juce::Point<float> offset = {});

// The shade that the rim of a recess casts into it, from above when the offset points down.
void paintInnerShadow (juce::Graphics& g, juce::Rectangle<float> area, float corner, float blurRadius,
                       juce::Point<float> offset);

// Draws text with the default sans-serif typeface, centred on a point.
juce::Font printFont (float height, bool bold = true, float kerning = 0.06f);
juce::Path textPath (const juce::String& text, const juce::Font& font, juce::Point<float> centre);
juce::Path textPathFitted (const juce::String& text, const juce::Font& font, juce::Rectangle<float> area);

float smoothStep (float edge0, float edge1, float x);

// Repeatable white noise in -0.5..0.5: the same point and seed always give the same value.
float hashNoise (int x, int y, int seed);
} // namespace Artwork
