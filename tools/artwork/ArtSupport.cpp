/*
 * Drawing helpers for generated artwork: straight-alpha colour maths, a supersampled per-pixel
 * rasteriser, a float field with a separable blur, soft shadows built from path coverage, and text
 * turned into paths. paintSoftShape is the main pipeline. It renders a path's coverage into a
 * single-channel mask at device resolution, copies that into a Field, blurs it, and tints it into
 * an ARGB image drawn over the padded bounds. paintInnerShadow feeds it a frame around a rounded
 * rectangle while clipped to that rectangle.
 */
#include "ArtSupport.h"

#include <cmath>

namespace Artwork
{
Rgba mix (Rgba a, Rgba b, float amount)
{
    return { a.r + (b.r - a.r) * amount, a.g + (b.g - a.g) * amount, a.b + (b.b - a.b) * amount,
             a.a + (b.a - a.a) * amount };
}

// Source-over compositing of straight colours. Channels are weighted by their effective alpha and
// divided back by the result. For top.a = 0.5 over bottom.a = 1, alpha is 1 and each channel is
// the plain average.
Rgba over (Rgba top, Rgba bottom)
{
    const auto alpha = top.a + bottom.a * (1.0f - top.a);
    // Both fully transparent: returns transparent black and avoids dividing by zero.
    if (alpha <= 0.0f)
        return {};

    auto channel = [&] (float t, float b) { return (t * top.a + b * bottom.a * (1.0f - top.a)) / alpha; };
    return { channel (top.r, bottom.r), channel (top.g, bottom.g), channel (top.b, bottom.b), alpha };
}

Rgba scaled (Rgba c, float brightness)
{
    return { c.r * brightness, c.g * brightness, c.b * brightness, c.a };
}

float smoothStep (float edge0, float edge1, float x)
{
    // Hermite ease of the clamped position, e.g. x a quarter of the way gives 0.0625 · 2.5 =
    // 0.15625.
    const auto t = juce::jlimit (0.0f, 1.0f, (x - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

float hashNoise (int x, int y, int seed)
{
    // Unsigned arithmetic wraps modulo 2^32, which the mixing relies on.
    auto n = static_cast<juce::uint32> (x) * 374761393u + static_cast<juce::uint32> (y) * 668265263u +
             static_cast<juce::uint32> (seed) * 2246822519u;
    n = (n ^ (n >> 13)) * 1274126177u;
    n ^= n >> 16;
    // The low 24 bits map to 0..1 before the shift to -0.5..0.5.
    return static_cast<float> (n & 0xffffffu) / static_cast<float> (0xffffffu) - 0.5f;
}

juce::Image shadePixels (int width, int height, int supersampling, const std::function<Rgba (float, float)>& shader)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    const auto samples = static_cast<float> (supersampling * supersampling);

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;

            for (int sy = 0; sy < supersampling; ++sy)
            {
                for (int sx = 0; sx < supersampling; ++sx)
                {
                    // Samples sit at the centres of the sub-cells, e.g. offsets 0.25 and 0.75 when
                    // supersampling is 2.
                    const auto px =
                        static_cast<float> (x) + (static_cast<float> (sx) + 0.5f) / static_cast<float> (supersampling);
                    const auto py =
                        static_cast<float> (y) + (static_cast<float> (sy) + 0.5f) / static_cast<float> (supersampling);
                    const auto c = shader (px, py);
                    const auto alpha = juce::jlimit (0.0f, 1.0f, c.a);
                    // Channels are summed premultiplied so transparent samples contribute no
                    // colour at edges.
                    r += juce::jlimit (0.0f, 1.0f, c.r) * alpha;
                    g += juce::jlimit (0.0f, 1.0f, c.g) * alpha;
                    b += juce::jlimit (0.0f, 1.0f, c.b) * alpha;
                    a += alpha;
                }
            }

            // Pixels with no coverage keep the cleared image's transparent value.
            if (a <= 0.0f)
                continue;

            // Dividing by a returns a straight colour; dividing by samples averages the coverage.
            const auto colour = juce::Colour::fromFloatRGBA (r / a, g / a, b / a, a / samples);
            pixels.setPixelColour (x, y, colour);
        }
    }

    return image;
}

static void boxBlurLine (float* data, int count, int stride, int radius, std::vector<float>& scratch)
{
    if (radius <= 0 || count <= 1)
        return;

    // The line is copied first because results are written in place while the running sum still
    // needs the original values.
    scratch.resize (static_cast<size_t> (count));
    for (int i = 0; i < count; ++i)
        scratch[static_cast<size_t> (i)] = data[i * stride];

    const auto window = static_cast<float> (2 * radius + 1);
    // Indices outside the line repeat its end values, so edges do not darken.
    auto sample = [&] (int i) { return scratch[static_cast<size_t> (juce::jlimit (0, count - 1, i))]; };

    float sum = 0.0f;
    for (int i = -radius; i <= radius; ++i)
        sum += sample (i);

    for (int i = 0; i < count; ++i)
    {
        data[i * stride] = sum / window;
        // The running sum adds the sample entering the window and drops the one leaving it, giving
        // constant cost per pixel for any radius.
        sum += sample (i + radius + 1) - sample (i - radius);
    }
}

void Field::blur (float radiusX, float radiusY)
{
    // Three box passes of a third of the radius each give a close Gaussian of about that radius.
    const auto rx = juce::roundToInt (radiusX / 1.7f);
    // A radius of 6 gives roundToInt(3.53) = 4, a 9-wide box. A result of 0 makes boxBlurLine do
    // nothing.
    const auto ry = juce::roundToInt (radiusY / 1.7f);
    std::vector<float> scratch;

    for (int pass = 0; pass < 3; ++pass)
    {
        for (int y = 0; y < height; ++y)
            boxBlurLine (&values[static_cast<size_t> (y * width)], width, 1, rx, scratch);
        for (int x = 0; x < width; ++x)
            boxBlurLine (&values[static_cast<size_t> (x)], height, width, ry, scratch);
    }
}

void paintSoftShape (juce::Graphics& g, const juce::Path& shape, juce::Colour colour, float blurRadius,
                     juce::Point<float> offset)
{
    // The mask is rendered at the device's resolution so the blur is as fine as the target.
    const auto deviceScale = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    // With blurRadius 4 the bounds grow by 10 on each side, leaving room for the blur to fade
    // before the image edge.
    const auto margin = blurRadius * 2.0f + 2.0f;
    const auto area = shape.getBounds().translated (offset.x, offset.y).expanded (margin);
    const auto w = juce::jmax (1, static_cast<int> (std::ceil (area.getWidth() * deviceScale)));
    const auto h = juce::jmax (1, static_cast<int> (std::ceil (area.getHeight() * deviceScale)));

    juce::Image mask (juce::Image::SingleChannel, w, h, true);
    {
        // The Graphics lives in its own scope so the drawing is finished before the mask is read
        // below.
        juce::Graphics mg (mask);
        mg.setColour (juce::Colours::white);
        mg.fillPath (
            shape,
            juce::AffineTransform::translation (offset.x - area.getX(), offset.y - area.getY()).scaled (deviceScale));
    }

    Field field (w, h);
    {
        const juce::Image::BitmapData data (mask, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                field.at (x, y) = data.getPixelColour (x, y).getFloatAlpha();
    }
    // The radius is scaled too, because the field is in device pixels.
    field.blur (blurRadius * deviceScale, blurRadius * deviceScale);

    juce::Image glow (juce::Image::ARGB, w, h, true);
    {
        juce::Image::BitmapData data (glow, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                data.setPixelColour (x, y, colour.withMultipliedAlpha (juce::jlimit (0.0f, 1.0f, field.at (x, y))));
    }

    // The image, ceil-rounded in device pixels, is stretched back onto the logical area.
    g.drawImage (glow, area, juce::RectanglePlacement::stretchToFit);
}

void paintInnerShadow (juce::Graphics& g, juce::Rectangle<float> area, float corner, float blurRadius,
                       juce::Point<float> offset)
{
    // The saved state restores the clip when the function returns.
    juce::Graphics::ScopedSaveState state (g);
    juce::Path inside;
    inside.addRoundedRectangle (area, corner);
    g.reduceClipRegion (inside);

    juce::Path surround;
    // The outer rectangle extends past the blur's reach plus the offset, so its outer edge never
    // shades the recess.
    surround.addRectangle (area.expanded (blurRadius * 3.0f + offset.getDistanceFromOrigin()));
    surround.addRoundedRectangle (area, corner);
    // Even-odd filling turns rectangle-minus-rounded-rectangle into a frame whose blurred, offset
    // shade falls inside the clip.
    surround.setUsingNonZeroWinding (false);
    paintSoftShape (g, surround, juce::Colours::black, blurRadius, offset);
}

juce::Font printFont (float height, bool bold, float kerning)
{
    juce::Font font (juce::Font::getDefaultSansSerifFontName(), height, bold ? juce::Font::bold : juce::Font::plain);
    font.setExtraKerningFactor (kerning);
    return font;
}

static juce::Path glyphPath (const juce::String& text, const juce::Font& font, float& advance)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    juce::Path path;
    glyphs.createPath (path);
    // advance is the width of the whole line's bounds, trailing whitespace included; the glyphs
    // sit on a baseline at y = 0.
    advance = glyphs.getBoundingBox (0, -1, true).getWidth();
    return path;
}

juce::Path textPath (const juce::String& text, const juce::Font& font, juce::Point<float> centre)
{
    float width = 0.0f;
    auto path = glyphPath (text, font, width);

    // Centre on the capitals' height rather than the path's bounds, so lines of different
    // letters share one baseline.
    const auto capHeight = font.getAscent() * 0.72f;
    // The baseline is moved half the capitals' height below centre.y, so the capitals sit centred
    // on the point.
    path.applyTransform (juce::AffineTransform::translation (centre.x - width * 0.5f, centre.y + capHeight * 0.5f));
    return path;
}

juce::Path textPathFitted (const juce::String& text, const juce::Font& font, juce::Rectangle<float> area)
{
    float width = 0.0f;
    auto path = glyphPath (text, font, width);
    // Proportions are not preserved: the text is stretched to fill the area in both directions.
    path.applyTransform (path.getTransformToScaleToFit (area, false));
    return path;
}
} // namespace Artwork
