#include "ClippedPaintCache.h"

void ClippedPaintCache::attachTo (juce::Component& component)
{
    component.setCachedComponentImage (new ClippedPaintCache (component));
}

ClippedPaintCache::ClippedPaintCache (juce::Component& c)
    : owner (c)
{
}

void ClippedPaintCache::paint (juce::Graphics& g)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto bounds = owner.getLocalBounds();
    const auto imageBounds = bounds * scale;

    if (image.isNull() || image.getBounds() != imageBounds)
    {
        image = juce::Image (owner.isOpaque() ? juce::Image::RGB : juce::Image::ARGB,
                             juce::jmax (1, imageBounds.getWidth()), juce::jmax (1, imageBounds.getHeight()),
                             !owner.isOpaque());
        upToDate = false;
    }

    if (!upToDate)
    {
        if (!owner.isOpaque())
            image.clear (image.getBounds());

        juce::Graphics imageGraphics (image);
        imageGraphics.addTransform (juce::AffineTransform::scale (scale));
        owner.paintEntireComponent (imageGraphics, true);
        upToDate = true;
    }

    const auto area = g.getClipBounds().getIntersection (bounds);

    if (area.isEmpty())
        return;

    const auto toComponentX = static_cast<float> (bounds.getWidth()) / static_cast<float> (image.getWidth());
    const auto toComponentY = static_cast<float> (bounds.getHeight()) / static_cast<float> (image.getHeight());
    const auto source = juce::Rectangle<float> (static_cast<float> (area.getX()) / toComponentX,
                                                static_cast<float> (area.getY()) / toComponentY,
                                                static_cast<float> (area.getWidth()) / toComponentX,
                                                static_cast<float> (area.getHeight()) / toComponentY)
                            .getSmallestIntegerContainer()
                            .getIntersection (image.getBounds());

    g.setColour (juce::Colours::black.withAlpha (owner.getAlpha()));
    g.drawImageTransformed (
        image.getClippedImage (source),
        juce::AffineTransform::translation (static_cast<float> (source.getX()), static_cast<float> (source.getY()))
            .scaled (toComponentX, toComponentY),
        false);
}

bool ClippedPaintCache::invalidateAll()
{
    upToDate = false;
    return true;
}

bool ClippedPaintCache::invalidate (const juce::Rectangle<int>&)
{
    upToDate = false;
    return true;
}

void ClippedPaintCache::releaseResources()
{
    image = {};
}
