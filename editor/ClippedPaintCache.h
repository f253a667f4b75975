#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Keeps a component's painting in an image of its size, painted again only when the component
// itself repaints, and copies from it just the part of the component that a repaint covers.
// JUCE's own buffered image (setBufferedToImage) copies through a clip as large as the whole
// image, which costs every line of the component however small the repaint: the mascot paid
// for all of its 117 lines on each of the eyes' 24-line frames.
class ClippedPaintCache : public juce::CachedComponentImage
{
public:
    // Gives the component a cache of this kind; the component owns it.
    static void attachTo (juce::Component& component);

    explicit ClippedPaintCache (juce::Component& owner);

    void paint (juce::Graphics& g) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override;

private:
    juce::Component& owner;
    juce::Image image;
    bool upToDate = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClippedPaintCache)
};
