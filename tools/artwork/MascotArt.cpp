/*
 * Paints the mascot at the fixed pixel size `mascotImage` gives, using hand-placed paths in that
 * space. `paintScene` paints the layers in a fixed back-to-front order: stage, body, wings, tufts,
 * head, face, headphones, branch, rim light and vignette. All of it draws from one seeded
 * `juce::Random`, so the scatter repeats exactly as long as the order and count of
 * random-consuming calls stay the same. Left and right parts are drawn once in left-hand
 * coordinates and flipped across the image width. `paintMascot` then rewrites the eye pixels to be
 * mostly see-through, while `paintMascotPortrait` scales the same scene and paints the eyes lit
 * instead.
 */
#include "ArtSupport.h"
#include "Artwork.h"

#include <cmath>

// The mascot: a horned owl wearing studio headphones, perched on a branch against the dark of
// the centre window. Its eyes are left partly open so the eyes meter behind shows through.
namespace Artwork
{
namespace
{
const juce::Colour plumage{ 0xff6c5441 };
const juce::Colour plumageLight{ 0xffb59a76 };
const juce::Colour plumageDark{ 0xff2f241c };
const juce::Colour faceDisc{ 0xffc2aa86 };

juce::Colour jitter (juce::Colour c, juce::Random& random, float amount)
{
    return c.withMultipliedBrightness (1.0f + (random.nextFloat() - 0.5f) * 2.0f * amount);
}

// Short curved strokes scattered over a region, each leaning along `flow` at its point.
template <typename Flow>
void feathers (juce::Graphics& g, const juce::Path& region, juce::Random& random, int count, juce::Colour colour,
               float length, Flow flow)
{
    // The saved state is restored on return, so the region clip does not spread to later layers.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (region);
    const auto bounds = region.getBounds();

    for (int i = 0; i < count; ++i)
    {
        // Points are drawn uniformly over the bounding box, and those outside the path are
        // skipped, so fewer than `count` strokes usually land. A skipped point still uses two
        // random numbers.
        const juce::Point<float> p (bounds.getX() + random.nextFloat() * bounds.getWidth(),
                                    bounds.getY() + random.nextFloat() * bounds.getHeight());
        if (!region.contains (p))
            continue;

        // The stroke runs along `flow`'s result, so a unit vector keeps `length` in pixels; a
        // longer vector stretches the stroke.
        const auto d = flow (p);
        // The stroke length varies between 0.6 and 1.4 times `length`.
        const auto l = length * (0.6f + 0.8f * random.nextFloat());
        const juce::Point<float> normal (-d.y, d.x);
        // The control point moves sideways along the normal by up to a quarter of the stroke
        // length either way, so each stroke bows left or right at random.
        const auto bend = (random.nextFloat() - 0.5f) * l * 0.5f;

        juce::Path stroke;
        stroke.startNewSubPath (p);
        stroke.quadraticTo (p + d * (l * 0.5f) + normal * bend, p + d * l);
        // Alpha falls between 0.35 and 0.75, so overlapping strokes build up uneven density.
        g.setColour (jitter (colour, random, 0.25f).withAlpha (0.35f + 0.4f * random.nextFloat()));
        g.strokePath (stroke, juce::PathStrokeType (0.7f + 0.7f * random.nextFloat(), juce::PathStrokeType::curved,
                                                    juce::PathStrokeType::rounded));
    }
}

// Rows of overlapping feather tips: each a small downward arc, dark below a lit edge.
void scallops (juce::Graphics& g, const juce::Path& region, juce::Random& random, float width, float depth,
               juce::Colour colour)
{
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (region);
    const auto bounds = region.getBounds();
    auto row = 0;

    // Rows are 1.4 depths apart. Odd rows start half a width further left, so tips interleave like
    // brickwork.
    for (auto y = bounds.getY(); y < bounds.getBottom(); y += depth * 1.4f, ++row)
    {
        for (auto x = bounds.getX() - (row % 2 == 0 ? 0.0f : width * 0.5f); x < bounds.getRight(); x += width)
        {
            // Each tip is nudged by up to ±15% of its width and ±20% of its depth, which breaks up
            // the grid.
            const auto jx = x + (random.nextFloat() - 0.5f) * width * 0.3f;
            const auto jy = y + (random.nextFloat() - 0.5f) * depth * 0.4f;
            // A tip is kept only when the top of its middle, (jx + width/2, jy), lies inside the
            // region; the clip trims whatever overhangs.
            if (!region.contains (jx + width * 0.5f, jy))
                continue;

            juce::Path tip;
            tip.startNewSubPath (jx, jy);
            // With the control point 2 × depth below the ends, the curve's lowest point sits
            // exactly one depth below jy, because a quadratic's midpoint lies halfway to its
            // control point.
            tip.quadraticTo (jx + width * 0.5f, jy + depth * 2.0f, jx + width, jy);
            g.setColour (jitter (colour, random, 0.3f).withAlpha (0.55f));
            g.strokePath (tip,
                          juce::PathStrokeType (1.1f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            // A thin light copy one pixel higher gives each tip its lit upper edge.
            g.setColour (plumageLight.withAlpha (0.22f));
            g.strokePath (tip, juce::PathStrokeType (0.6f), juce::AffineTransform::translation (0.0f, -1.0f));
        }
    }
}

// A constant straight-down flow for feathers that hang.
juce::Point<float> downwards (juce::Point<float>)
{
    return { 0.0f, 1.0f };
}

// A radial gradient lit at 30% across and 20% down the shape's bounds, darkening toward the
// bottom-right corner, so every shape shares light from the upper left.
void fillWithLight (juce::Graphics& g, const juce::Path& shape, juce::Colour base)
{
    const auto b = shape.getBounds();
    juce::ColourGradient light (base.brighter (0.25f), b.getX() + b.getWidth() * 0.3f, b.getY() + b.getHeight() * 0.2f,
                                base.darker (0.55f), b.getRight(), b.getBottom(), true);
    g.setGradientFill (light);
    g.fillPath (shape);
}

// The outline is symmetric about x = 84.5 (for example 118 and 51 are each 33.5 away). It overlaps
// the body between y 96 and 128, and the head is painted later so it covers that seam.
juce::Path headShape()
{
    juce::Path head;
    head.startNewSubPath (84.5f, 26.0f);
    head.cubicTo (118.0f, 24.0f, 146.0f, 34.0f, 150.0f, 70.0f);
    head.cubicTo (153.0f, 100.0f, 140.0f, 122.0f, 118.0f, 128.0f);
    head.lineTo (51.0f, 128.0f);
    head.cubicTo (29.0f, 122.0f, 16.0f, 100.0f, 19.0f, 70.0f);
    head.cubicTo (23.0f, 34.0f, 51.0f, 24.0f, 84.5f, 26.0f);
    head.closeSubPath();
    return head;
}

// Symmetric about x = 84.5 like the head; it also serves as the clip for the chest and the rim
// light.
juce::Path bodyShape()
{
    juce::Path body;
    body.startNewSubPath (84.5f, 96.0f);
    body.cubicTo (130.0f, 96.0f, 152.0f, 130.0f, 150.0f, 170.0f);
    body.cubicTo (148.0f, 205.0f, 126.0f, 232.0f, 84.5f, 234.0f);
    body.cubicTo (43.0f, 232.0f, 21.0f, 205.0f, 19.0f, 170.0f);
    body.cubicTo (17.0f, 130.0f, 39.0f, 96.0f, 84.5f, 96.0f);
    body.closeSubPath();
    return body;
}

// Maps x to width − x for the right side; a wing point at x 40 lands at width − 40. The path is
// taken by value, so the caller's copy is untouched.
juce::Path mirroredUnlessLeft (juce::Path shape, bool left)
{
    if (!left)
        shape.applyTransform (
            juce::AffineTransform::scale (-1.0f, 1.0f).translated (static_cast<float> (mascotImage.width), 0.0f));
    return shape;
}

// Outlined as the left wing; the right one comes from the mirror.
juce::Path wingShape (bool left)
{
    juce::Path wing;
    wing.startNewSubPath (40.0f, 112.0f);
    wing.cubicTo (18.0f, 130.0f, 16.0f, 185.0f, 34.0f, 222.0f);
    wing.cubicTo (44.0f, 228.0f, 52.0f, 226.0f, 56.0f, 218.0f);
    wing.cubicTo (48.0f, 180.0f, 50.0f, 140.0f, 60.0f, 116.0f);
    wing.closeSubPath();
    return mirroredUnlessLeft (wing, left);
}

// The ear tuft rises to a point near y 8, outlined for the left side.
juce::Path tuft (bool left)
{
    juce::Path shape;
    shape.startNewSubPath (32.0f, 50.0f);
    shape.cubicTo (26.0f, 36.0f, 22.0f, 22.0f, 24.0f, 8.0f);
    shape.cubicTo (34.0f, 18.0f, 46.0f, 28.0f, 56.0f, 36.0f);
    shape.closeSubPath();
    return mirroredUnlessLeft (shape, left);
}

void background (juce::Graphics& g)
{
    // Black first, then a radial glow centred at 42% height that fades to black just past the
    // bottom edge.
    const auto w = static_cast<float> (mascotImage.width), h = static_cast<float> (mascotImage.height);
    g.fillAll (juce::Colours::black);
    juce::ColourGradient stage (juce::Colour (0xff2a2420), w * 0.5f, h * 0.42f, juce::Colours::black, w * 0.5f,
                                h * 1.02f, true);
    g.setGradientFill (stage);
    g.fillAll();
}

void headphoneBand (juce::Graphics& g)
{
    juce::Path band;
    // The arc spans from just inside one cup to the other over the top of the head.
    band.startNewSubPath (12.0f, 78.0f);
    band.cubicTo (8.0f, 4.0f, 161.0f, 4.0f, 157.0f, 78.0f);

    g.setColour (juce::Colour (0xff0b0b0c));
    // Three passes: an 11-pixel dark outline, a 7-pixel steel core, then a 1-pixel highlight
    // shifted 2 pixels up.
    g.strokePath (band, juce::PathStrokeType (11.0f));
    juce::ColourGradient steel (juce::Colour (0xff9a9ca2), 40.0f, 20.0f, juce::Colour (0xff303236), 130.0f, 60.0f,
                                false);
    g.setGradientFill (steel);
    g.strokePath (band, juce::PathStrokeType (7.0f));
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    g.strokePath (band, juce::PathStrokeType (1.0f), juce::AffineTransform::translation (0.0f, -2.0f));
}

void headphoneCup (juce::Graphics& g, float centreX)
{
    // The cup is 22 × 42 centred at the given x and y 88; callers place the two cups 15 pixels in
    // from each edge.
    const auto cup = juce::Rectangle<float> (22.0f, 42.0f).withCentre ({ centreX, 88.0f });
    // The soft shadow is painted first and offset (1, 2), so the cup sits on it.
    paintSoftShape (g,
                    [&]
                    {
                        juce::Path p;
                        p.addEllipse (cup);
                        return p;
                    }(),
                    juce::Colours::black.withAlpha (0.7f), 3.0f, { 1.0f, 2.0f });

    juce::ColourGradient shell (juce::Colour (0xff55575c), cup.getX() + 5.0f, cup.getY() + 6.0f,
                                juce::Colour (0xff121214), cup.getRight(), cup.getBottom(), true);
    g.setGradientFill (shell);
    g.fillEllipse (cup);
    g.setColour (accent);
    g.drawEllipse (cup.reduced (3.0f), 2.0f);
    g.setColour (juce::Colours::white.withAlpha (0.3f));
    g.drawEllipse (cup.reduced (0.6f), 0.6f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    // The dark centre is inset 6.5 pixels, which leaves the shell and accent line showing as a
    // ring.
    g.fillEllipse (cup.reduced (6.5f));
}

void chest (juce::Graphics& g, juce::Random& random)
{
    juce::Path bib;
    bib.addEllipse (46.0f, 124.0f, 77.0f, 104.0f);
    {
        // The pale bib gradient is clipped to the body, so it cannot bleed past the outline.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (bodyShape());
        juce::ColourGradient pale (plumageLight.brighter (0.1f), 84.5f, 140.0f, plumageLight.withAlpha (0.0f), 84.5f,
                                   230.0f, true);
        g.setGradientFill (pale);
        g.fillPath (bib);
    }

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (bib);
    // Ten rows of nine chevrons at 10 × 9 pixel spacing, with odd rows shifted half a column, all
    // clipped to the bib. Each mark uses two random numbers.
    for (int row = 0; row < 10; ++row)
    {
        const auto y = 136.0f + static_cast<float> (row) * 9.0f;
        for (int column = -4; column <= 4; ++column)
        {
            const auto x = 84.5f + (static_cast<float> (column) + (row % 2 == 0 ? 0.0f : 0.5f)) * 10.0f +
                           (random.nextFloat() - 0.5f) * 2.0f;
            juce::Path mark;
            mark.startNewSubPath (x - 3.5f, y - 1.5f);
            mark.quadraticTo (x, y + 2.5f, x + 3.5f, y - 1.5f);
            g.setColour (jitter (plumageDark, random, 0.2f).withAlpha (0.75f));
            g.strokePath (mark,
                          juce::PathStrokeType (1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
    }
}

void face (juce::Graphics& g, juce::Random& random)
{
    // Both face discs are 60 × 58 and centred 3 pixels below their eye.
    const auto eyes = { mascotLeftEye.getCentre(), mascotRightEye.getCentre() };
    juce::Path discs;
    for (auto eye : eyes)
        discs.addEllipse (juce::Rectangle<float> (60.0f, 58.0f).withCentre (eye.translated (0.0f, 3.0f)));

    // Both discs are filled as one path, so a single light gradient spans the whole face rather
    // than repeating per disc.
    fillWithLight (g, discs, faceDisc);
    for (auto eye : eyes)
    {
        juce::Path disc;
        disc.addEllipse (juce::Rectangle<float> (60.0f, 58.0f).withCentre (eye.translated (0.0f, 3.0f)));
        feathers (g, disc, random, 260, plumage.darker (0.2f), 7.0f,
                  [eye] (juce::Point<float> p)
                  {
                      const auto d = p - eye;
                      const auto length = juce::jmax (0.001f, d.getDistanceFromOrigin());
                      return d / length;
                  });
        g.setColour (plumageDark.withAlpha (0.85f));
        g.strokePath (disc, juce::PathStrokeType (2.2f));
    }

    for (auto area : { mascotLeftEye, mascotRightEye })
    {
        // A dark lid ring frames each opening.
        g.setColour (juce::Colour (0xff151010));
        // The ring reaches 4 pixels past the eye area sideways and 3.5 vertically. The later cut
        // only changes pixels inside the eye ellipse, so this rim stays visible around each
        // opening.
        g.fillEllipse (area.expanded (4.0f, 3.5f));
        g.setColour (juce::Colour (0xffd9b36a).withAlpha (0.5f));
        g.drawEllipse (area.expanded (4.0f, 3.5f), 0.8f);
    }

    juce::Path beak;
    // The beak spans x 77 to 92, with its tip at y 103, centred on x = 84.5.
    beak.startNewSubPath (77.0f, 80.0f);
    beak.quadraticTo (84.5f, 76.0f, 92.0f, 80.0f);
    beak.quadraticTo (90.0f, 94.0f, 84.5f, 103.0f);
    beak.quadraticTo (79.0f, 94.0f, 77.0f, 80.0f);
    beak.closeSubPath();
    juce::ColourGradient horn (juce::Colour (0xffe0c98c), 80.0f, 80.0f, juce::Colour (0xff5a4a2a), 90.0f, 102.0f,
                               false);
    g.setGradientFill (horn);
    g.fillPath (beak);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.strokePath (beak, juce::PathStrokeType (0.8f));
}

void branchAndFeet (juce::Graphics& g, juce::Random& random)
{
    const auto w = static_cast<float> (mascotImage.width);
    juce::Path branch;
    // The branch overshoots both image edges by 4 pixels, so no gap shows at the sides.
    branch.startNewSubPath (-4.0f, 226.0f);
    branch.cubicTo (50.0f, 220.0f, 110.0f, 224.0f, w + 4.0f, 217.0f);
    branch.lineTo (w + 4.0f, 229.0f);
    branch.cubicTo (110.0f, 235.0f, 50.0f, 232.0f, -4.0f, 238.0f);
    branch.closeSubPath();
    juce::ColourGradient bark (juce::Colour (0xff7a5c40), 0.0f, 218.0f, juce::Colour (0xff22170e), 0.0f, 236.0f, false);
    g.setGradientFill (bark);
    g.fillPath (branch);
    // Dark grain strokes run almost level, tilted slightly upward.
    feathers (g, branch, random, 120, juce::Colour (0xff0e0a07), 9.0f,
              [] (juce::Point<float>) { return juce::Point<float> (1.0f, -0.05f); });

    // Two feet, each with three claws 5.5 pixels apart, drawn over the branch with a dark tip dot.
    for (auto footX : { 66.0f, 103.0f })
    {
        for (int toe = -1; toe <= 1; ++toe)
        {
            const auto x = footX + static_cast<float> (toe) * 5.5f;
            juce::Path claw;
            claw.startNewSubPath (x, 213.0f);
            claw.quadraticTo (x + 1.0f, 222.0f, x + 3.5f, 226.0f);
            g.setColour (juce::Colour (0xffd8a24a));
            g.strokePath (claw,
                          juce::PathStrokeType (3.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            g.setColour (juce::Colour (0xff191310));
            g.fillEllipse (x + 2.2f, 224.5f, 2.6f, 2.6f);
        }
    }
}

void vignette (juce::Graphics& g)
{
    const auto w = static_cast<float> (mascotImage.width), h = static_cast<float> (mascotImage.height);
    // Transparent out to 60% of the radius, then fading to black, so only the outer ring darkens.
    juce::ColourGradient falloff (juce::Colours::transparentBlack, w * 0.5f, h * 0.45f, juce::Colours::black, w * 0.5f,
                                  h * 0.45f + h * 0.8f, true);
    falloff.addColour (0.6, juce::Colours::transparentBlack);
    g.setGradientFill (falloff);
    g.fillAll();

    // A 6-pixel black-to-clear fade at the left and right edges; for the right edge the gradient
    // runs leftward from w.
    for (auto edge : { 0.0f, 1.0f })
    {
        juce::ColourGradient side (juce::Colours::black, edge * w, 0.0f, juce::Colours::transparentBlack,
                                   edge * w + (edge == 0.0f ? 6.0f : -6.0f), 0.0f, false);
        g.setGradientFill (side);
        g.fillRect (edge == 0.0f ? 0.0f : w - 6.0f, 0.0f, 6.0f, h);
    }
    // The top edge gets the same 6-pixel fade, and the bottom gets 8 pixels.
    juce::ColourGradient top (juce::Colours::black, 0.0f, 0.0f, juce::Colours::transparentBlack, 0.0f, 6.0f, false);
    g.setGradientFill (top);
    g.fillRect (0.0f, 0.0f, w, 6.0f);
    juce::ColourGradient bottom (juce::Colours::transparentBlack, 0.0f, h - 8.0f, juce::Colours::black, 0.0f, h, false);
    g.setGradientFill (bottom);
    g.fillRect (0.0f, h - 8.0f, w, 8.0f);
}

// The openings are cut after everything else is painted: inside them the picture keeps only a
// thin dark veil, a pupil and a glint, and the eyes meter's colour fills the rest.
void cutEyeOpenings (juce::Image& image)
{
    // Read-write access lets each pixel's painted colour be sampled and then replaced.
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    // Each pixel is supersampled on a 4 × 4 grid, 16 samples in all.
    constexpr int samples = 4;

    for (auto area : { mascotLeftEye, mascotRightEye })
    {
        const auto centre = area.getCentre();
        const auto rx = area.getWidth() * 0.5f, ry = area.getHeight() * 0.5f;
        const auto pupilRadius = 3.4f;

        // The scan reaches one pixel past the area's bounds so the ellipse edge gets antialiased.
        for (auto y = static_cast<int> (area.getY()) - 1; y <= static_cast<int> (area.getBottom()) + 1; ++y)
        {
            for (auto x = static_cast<int> (area.getX()) - 1; x <= static_cast<int> (area.getRight()) + 1; ++x)
            {
                float r = 0.0f, gr = 0.0f, b = 0.0f, a = 0.0f;
                const auto existing = pixels.getPixelColour (x, y);

                for (int sy = 0; sy < samples; ++sy)
                {
                    for (int sx = 0; sx < samples; ++sx)
                    {
                        const auto px = static_cast<float> (x) + (static_cast<float> (sx) + 0.5f) / samples;
                        const auto py = static_cast<float> (y) + (static_cast<float> (sy) + 0.5f) / samples;
                        // The offset is normalised by the radii, so rn is 0 at the centre and 1 on
                        // the ellipse edge.
                        const auto nx = (px - centre.x) / rx, ny = (py - centre.y) / ry;
                        const auto rn = std::hypot (nx, ny);

                        Rgba c;
                        // The branches are checked in order. Outside the ellipse the painted pixel
                        // is kept. The glint, radius 1.5 and centred 2.2 left and 2.4 up, is
                        // tested before the pupil so it sits on top. Everything else is a veil
                        // whose alpha rises from 0.24 to 0.64 toward the rim.
                        if (rn > 1.0f)
                            c = { existing.getFloatRed(), existing.getFloatGreen(), existing.getFloatBlue(),
                                  existing.getFloatAlpha() };
                        else if (std::hypot (px - centre.x + 2.2f, py - centre.y + 2.4f) < 1.5f)
                            c = { 1.0f, 0.98f, 0.92f, 1.0f };
                        else if (std::hypot (px - centre.x, py - centre.y) < pupilRadius)
                            c = { 0.03f, 0.02f, 0.02f, 1.0f };
                        else
                            c = { 0.08f, 0.03f, 0.0f, 0.24f + 0.4f * smoothStep (0.55f, 1.0f, rn) };

                        // Colour is accumulated weighted by alpha (premultiplied) so that
                        // transparent samples add no colour.
                        r += c.r * c.a;
                        gr += c.g * c.a;
                        b += c.b * c.a;
                        a += c.a;
                    }
                }

                // Colour is divided by total alpha to undo the weighting, and alpha is averaged
                // over the 16 samples. Eight opaque outside samples plus eight veil samples at
                // 0.24 give a = 9.92 and a final alpha of 0.62.
                const auto count = static_cast<float> (samples * samples);
                pixels.setPixelColour (x, y,
                                       a > 0.0f ? juce::Colour::fromFloatRGBA (r / a, gr / a, b / a, a / count)
                                                : juce::Colours::transparentBlack);
            }
        }
    }
}
// The whole picture in the mascot's own pixels, whatever the scale of the target.
void paintScene (juce::Graphics& g)
{
    // The fixed seed makes the scene repeatable. Adding, removing or reordering any random-using
    // step changes the scatter of every step after it.
    juce::Random random (1913);
    // Covers the whole picture; used only as the fill rectangle for the clipped rim light.
    const auto area = juce::Rectangle<int> (mascotImage.width, mascotImage.height).toFloat();

    background (g);

    const auto body = bodyShape();
    // A faint accent glow behind the body, offset 3 pixels right.
    paintSoftShape (g, body, accent.withAlpha (0.22f), 7.0f, { 3.0f, 0.0f });
    fillWithLight (g, body, plumage);
    scallops (g, body, random, 8.0f, 3.2f, plumageDark);
    feathers (g, body, random, 380, plumageDark, 4.0f, downwards);
    feathers (g, body, random, 160, plumageLight, 3.5f, downwards);
    chest (g, random);

    for (auto left : { true, false })
    {
        const auto wing = wingShape (left);
        fillWithLight (g, wing, plumage.darker (0.35f));
        scallops (g, wing, random, 11.0f, 5.0f, plumageDark);
        feathers (g, wing, random, 120, plumageLight.darker (0.3f), 6.0f, downwards);
        g.setColour (plumageDark.withAlpha (0.8f));
        g.strokePath (wing, juce::PathStrokeType (1.0f));
    }

    for (auto left : { true, false })
    {
        const auto shape = tuft (left);
        fillWithLight (g, shape, plumage.darker (0.1f));
        feathers (g, shape, random, 60, plumageDark, 6.0f,
                  [] (juce::Point<float>) { return juce::Point<float> (0.0f, -1.0f); });
    }

    const auto head = headShape();
    // A shadow under the head, cast 3 pixels down onto the body.
    paintSoftShape (g, head, juce::Colours::black.withAlpha (0.6f), 4.0f, { 0.0f, 3.0f });
    fillWithLight (g, head, plumage);
    feathers (g, head, random, 600, plumageDark, 3.5f, downwards);
    feathers (g, head, random, 260, plumageLight, 3.0f, downwards);
    face (g, random);

    // The headphones come after the face and head, so the cups sit over the sides of the head.
    headphoneBand (g);
    headphoneCup (g, 15.0f);
    headphoneCup (g, static_cast<float> (mascotImage.width) - 15.0f);
    branchAndFeet (g, random);

    // Warm rim light from the right, as if the eyes' glow and the stage lit the bird.
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (body);
        // Clipped to the body, the gradient runs from clear at x 120 to accent at x 152.
        juce::ColourGradient rim (juce::Colours::transparentBlack, 120.0f, 0.0f, accent.withAlpha (0.28f), 152.0f, 0.0f,
                                  false);
        g.setGradientFill (rim);
        g.fillRect (area);
    }

    // The vignette is painted last so it darkens every layer, the headphones included.
    vignette (g);
}

// On the about card nothing lies behind the eyes, so they are painted lit, as the eyes meter
// shows them with a signal playing.
void litEyes (juce::Graphics& g)
{
    // Each eye gets a radial glow from its centre to its right edge, with accent at 55%. The
    // pupil's 6.8 diameter and the glint's 3 diameter at (−2.2, −2.4) match the radii and offset
    // used in `cutEyeOpenings`.
    for (auto area : { mascotLeftEye, mascotRightEye })
    {
        const auto centre = area.getCentre();
        juce::ColourGradient glow (juce::Colour (0xffffd27a), centre.x, centre.y, accent.darker (0.5f), area.getRight(),
                                   centre.y, true);
        glow.addColour (0.55, accent);
        g.setGradientFill (glow);
        g.fillEllipse (area);
        g.setColour (juce::Colour (0xff080505));
        g.fillEllipse (juce::Rectangle<float> (6.8f, 6.8f).withCentre (centre));
        g.setColour (juce::Colour (0xfffffaeb));
        g.fillEllipse (juce::Rectangle<float> (3.0f, 3.0f).withCentre (centre.translated (-2.2f, -2.4f)));
    }
}
} // namespace

juce::Image paintMascot()
{
    // A cleared ARGB image, so the eye openings can carry partial alpha.
    juce::Image image (juce::Image::ARGB, mascotImage.width, mascotImage.height, true);
    {
        // The block ends the Graphics before the bitmap is accessed directly, so painting is
        // finished when the eye pixels are read back.
        juce::Graphics g (image);
        paintScene (g);
    }
    cutEyeOpenings (image);
    return image;
}

juce::Image paintMascotPortrait (float scale)
{
    // The size is rounded to whole pixels, and the scale transform lets `paintScene` keep drawing
    // in mascot coordinates.
    juce::Image image (juce::Image::ARGB, juce::roundToInt (static_cast<float> (mascotImage.width) * scale),
                       juce::roundToInt (static_cast<float> (mascotImage.height) * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    paintScene (g);
    // The openings are not cut here; the eyes are painted lit over the scene instead.
    litEyes (g);
    return image;
}
} // namespace Artwork
