#include "ClippedPaintCache.h"

#include <algorithm>
#include <cmath>

namespace
{
juce::Rectangle<int> boundsOfVisiblePixels (const juce::Image& image)
{
    if (!image.hasAlphaChannel())
        return image.getBounds();

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    auto left = image.getWidth(), right = 0, top = image.getHeight(), bottom = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (pixels.getPixelColour (x, y).getAlpha() != 0)
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x + 1);
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y + 1);
            }

    return left < right ? juce::Rectangle<int> (left, top, right - left, bottom - top) : juce::Rectangle<int>();
}
} // namespace

void ClippedPaintCache::attachTo (juce::Component& component, KeyFunction keyOfPainting)
{
    component.setCachedComponentImage (new ClippedPaintCache (component, std::move (keyOfPainting)));
}

ClippedPaintCache::ClippedPaintCache (juce::Component& c, KeyFunction keyOfPainting)
    : owner (c)
    , keyOf (std::move (keyOfPainting))
{
}

// The component's origin in the pixels of the component at the top, whose origin lies on a
// pixel boundary, both for a window on the screen and for a snapshot of it: the scale between
// them is what is left of the physical scale after the transforms on the way up.
ClippedPaintCache::Grid ClippedPaintCache::gridFor (float scale) const
{
    auto* top = owner.getTopLevelComponent();
    auto transformsScale = 1.0f;

    for (auto* c = &owner; c != nullptr && c != top; c = c->getParentComponent())
        transformsScale *= std::sqrt (std::abs (c->getTransform().getDeterminant()));

    const auto origin = top->getLocalPoint (&owner, juce::Point<float>()) * (scale / transformsScale);
    auto offset = juce::Point<float> (origin.x - std::floor (origin.x), origin.y - std::floor (origin.y));

    // Within the renderer's own tolerance a position is whole.
    const auto whole = [] (float fraction)
    { return fraction < 1.0e-3f || fraction > 1.0f - 1.0e-3f ? 0.0f : fraction; };
    offset = { whole (offset.x), whole (offset.y) };
    return { scale, offset };
}

ClippedPaintCache::Painting& ClippedPaintCache::paintingFor (Key key, const Grid& grid)
{
    for (auto& painting : paintings)
        if (painting.key == key && painting.grid == grid)
            return painting;

    paintings.erase (std::remove_if (paintings.begin(), paintings.end(),
                                     [&grid] (const auto& painting) { return painting.grid != grid; }),
                     paintings.end());

    const auto imageBounds =
        owner.getLocalBounds().toFloat().transformedBy (grid.componentToImage()).getSmallestIntegerContainer();

    // Cleared even for an opaque component: a resampled picture can leave its edge pixels not
    // quite covered, and they must blend with black, as over the window's black fill, not with
    // whatever the memory held.
    juce::Image image (owner.isOpaque() ? juce::Image::RGB : juce::Image::ARGB, juce::jmax (1, imageBounds.getRight()),
                       juce::jmax (1, imageBounds.getBottom()), true);
    {
        juce::Graphics imageGraphics (image);
        imageGraphics.addTransform (grid.componentToImage());
        owner.paintEntireComponent (imageGraphics, true);
    }

    paintings.push_back ({ key, grid, image, boundsOfVisiblePixels (image) });
    return paintings.back();
}

void ClippedPaintCache::paint (juce::Graphics& g)
{
    const auto bounds = owner.getLocalBounds();

    if (bounds.isEmpty())
        return;

    shownKey = keyOf ? keyOf() : nullptr;
    shownGrid = gridFor (g.getInternalContext().getPhysicalPixelScaleFactor());
    const auto& painting = paintingFor (shownKey, shownGrid);
    const auto toImage = painting.grid.componentToImage();
    const auto area = g.getClipBounds().getIntersection (bounds).toFloat();
    const auto source = area.transformedBy (toImage).getSmallestIntegerContainer().getIntersection (painting.drawn);

    if (source.isEmpty())
        return;

    // Whole pixels of the image onto whole physical pixels: the software renderer copies them
    // without resampling.
    g.setColour (juce::Colours::black.withAlpha (owner.getAlpha()));
    g.drawImageTransformed (
        painting.image.getClippedImage (source),
        juce::AffineTransform::translation (static_cast<float> (source.getX()), static_cast<float> (source.getY()))
            .followedBy (toImage.inverted()),
        false);
}

const ClippedPaintCache::Painting* ClippedPaintCache::findPainting (Key key) const
{
    for (const auto& painting : paintings)
        if (painting.key == key)
            return &painting;

    return nullptr;
}

juce::Rectangle<int> ClippedPaintCache::drawnArea (const Painting& painting) const
{
    return painting.drawn.toFloat()
        .transformedBy (painting.grid.componentToImage().inverted())
        .getSmallestIntegerContainer();
}

// A keyed painting stays valid across the component's own repaints, which come from a change
// of key: once the component has been painted, the next key's painting is made here, the
// repaint shrinks to the pixels the two paintings cover, and the whole-component repaint that
// called this is dropped. An unkeyed painting is painted again.
bool ClippedPaintCache::invalidateAll()
{
    if (!keyOf)
    {
        paintings.clear();
        return true;
    }

    if (repaintingDrawnArea)
        return true;

    if (findPainting (shownKey) == nullptr)
        return true;

    const auto nextArea = drawnArea (paintingFor (keyOf(), shownGrid));
    const auto area = drawnArea (*findPainting (shownKey)).getUnion (nextArea);

    if (!area.isEmpty())
    {
        const juce::ScopedValueSetter<bool> repainting (repaintingDrawnArea, true);
        owner.repaint (area);
    }

    return false;
}

bool ClippedPaintCache::invalidate (const juce::Rectangle<int>&)
{
    return invalidateAll();
}

void ClippedPaintCache::releaseResources()
{
    paintings.clear();
}
