#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// Keeps a component's painting in an image of its size and copies from it just the part of the
// component that a repaint covers, and only where the painting left any pixels. JUCE's own
// buffered image (setBufferedToImage) copies through a clip as large as the whole image, which
// costs every line of the component however small the repaint: the mascot paid for all of its
// 117 lines on each of the eyes' 24-line frames.
//
// Without a key, the painting is redone after the component repaints itself. With one, the
// painting is taken to depend on the key alone (and the size), and one image is kept per key,
// so a lamp that switches between its three pictures resamples each picture only once; and
// when the component repaints itself for a new key, the new painting is made at once and only
// the pixels that either painting covers are repainted (a lamp's picture, not the whole width of
// its meter and the knobs it overlaps).
class ClippedPaintCache : public juce::CachedComponentImage
{
public:
    using Key = const void*;
    using KeyFunction = std::function<Key()>;

    // Gives the component a cache of this kind; the component owns it.
    static void attachTo (juce::Component& component, KeyFunction keyOfPainting = {});

    ClippedPaintCache (juce::Component& owner, KeyFunction keyOfPainting);

    void paint (juce::Graphics& g) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override;

private:
    // Where a painting lies on the physical pixels: their scale, and how far the component's
    // origin lies past the pixel boundary before it (0 to 1). A painting made with that offset
    // is copied onto whole pixels at any scale, 1.5 included, rather than resampled.
    struct Grid
    {
        float scale = 1.0f;
        juce::Point<float> offset;

        bool operator== (const Grid& other) const { return scale == other.scale && offset == other.offset; }
        bool operator!= (const Grid& other) const { return !operator== (other); }
        juce::AffineTransform componentToImage() const
        {
            return juce::AffineTransform::scale (scale).translated (offset.x, offset.y);
        }
    };

    struct Painting
    {
        Key key;
        Grid grid;
        juce::Image image;
        juce::Rectangle<int> drawn; // the pixels that are not fully transparent
    };

    Grid gridFor (float scale) const;
    Painting& paintingFor (Key key, const Grid& grid);
    const Painting* findPainting (Key key) const;
    juce::Rectangle<int> drawnArea (const Painting& painting) const;

    juce::Component& owner;
    KeyFunction keyOf;
    std::vector<Painting> paintings;
    Key shownKey = nullptr;
    Grid shownGrid;
    bool repaintingDrawnArea = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClippedPaintCache)
};
