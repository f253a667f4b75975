#include "ClippedPaintCache.h"

#include <algorithm>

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

ClippedPaintCache::Painting& ClippedPaintCache::paintingFor (Key key, juce::Rectangle<int> imageBounds, float scale)
{
    for (auto& painting : paintings)
        if (painting.key == key && painting.image.getBounds() == imageBounds)
            return painting;

    paintings.erase (std::remove_if (paintings.begin(), paintings.end(),
                                     [imageBounds] (const auto& painting)
                                     { return painting.image.getBounds() != imageBounds; }),
                     paintings.end());

    // Cleared even for an opaque component: a resampled picture can leave its edge pixels not
    // quite covered, and they must blend with black, as over the window's black fill, not with
    // whatever the memory held.
    juce::Image image (owner.isOpaque() ? juce::Image::RGB : juce::Image::ARGB, imageBounds.getWidth(),
                       imageBounds.getHeight(), true);
    {
        juce::Graphics imageGraphics (image);
        imageGraphics.addTransform (juce::AffineTransform::scale (scale));
        owner.paintEntireComponent (imageGraphics, true);
    }

    paintings.push_back ({ key, image, boundsOfVisiblePixels (image) });
    return paintings.back();
}

void ClippedPaintCache::paint (juce::Graphics& g)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto bounds = owner.getLocalBounds();
    const auto imageBounds = (bounds * scale).withZeroOrigin();

    if (imageBounds.isEmpty())
        return;

    shownKey = keyOf ? keyOf() : nullptr;
    shownImageBounds = imageBounds;
    shownScale = scale;
    const auto& painting = paintingFor (shownKey, imageBounds, scale);
    const auto toComponentX = static_cast<float> (bounds.getWidth()) / static_cast<float> (imageBounds.getWidth());
    const auto toComponentY = static_cast<float> (bounds.getHeight()) / static_cast<float> (imageBounds.getHeight());
    const auto area = g.getClipBounds().getIntersection (bounds).toFloat();
    const auto source = juce::Rectangle<float> (area.getX() / toComponentX, area.getY() / toComponentY,
                                                area.getWidth() / toComponentX, area.getHeight() / toComponentY)
                            .getSmallestIntegerContainer()
                            .getIntersection (painting.drawn);

    if (source.isEmpty())
        return;

    // A whole-pixel offset: the software renderer copies the pixels without resampling them.
    g.setColour (juce::Colours::black.withAlpha (owner.getAlpha()));
    g.drawImageTransformed (
        painting.image.getClippedImage (source),
        juce::AffineTransform::translation (static_cast<float> (source.getX()), static_cast<float> (source.getY()))
            .scaled (toComponentX, toComponentY),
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
    const auto toComponentX = static_cast<float> (owner.getWidth()) / static_cast<float> (painting.image.getWidth());
    const auto toComponentY = static_cast<float> (owner.getHeight()) / static_cast<float> (painting.image.getHeight());
    const auto drawn = painting.drawn.toFloat();

    return juce::Rectangle<float> (drawn.getX() * toComponentX, drawn.getY() * toComponentY,
                                   drawn.getWidth() * toComponentX, drawn.getHeight() * toComponentY)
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

    const auto nextArea = drawnArea (paintingFor (keyOf(), shownImageBounds, shownScale));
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
