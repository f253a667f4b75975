#include "Knobs.h"

#include "ClippedPaintCache.h"
#include "PanelLayout.h"
#include "QuendrelAssets.h"

KnobCapLookAndFeel::KnobCapLookAndFeel (const void* imageData, int imageSize)
    : capLevels (juce::ImageCache::getFromMemory (imageData, imageSize))
{
}

void KnobCapLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                           float, float, juce::Slider&)
{
    const auto radius = static_cast<float> (juce::jmin (width / 2, height / 2));
    const auto centreX = static_cast<float> (x) + static_cast<float> (width) * 0.5f;
    const auto centreY = static_cast<float> (y) + static_cast<float> (height) * 0.5f;
    const auto side = static_cast<int> (radius) * 2;

    // The bitmap's pointer sits at the minimum, so the printed dial decides where the sweep
    // starts; the slider's own rotary angles play no part.
    const auto angle = sliderPos * PanelLayout::knobSweepRadians;

    // One transform scales and turns the cap together, at every display scale: it is resampled
    // once, straight to the pixels it covers, from artwork several times larger than that, and
    // never shrunk to the knob's logical size first and enlarged again.
    const auto& cap =
        capLevels.levelFor (static_cast<float> (side) * g.getInternalContext().getPhysicalPixelScaleFactor());

    if (!cap.isValid())
        return;

    const auto half = static_cast<float> (side / 2);
    const auto transform =
        juce::AffineTransform::scale (static_cast<float> (side) / static_cast<float> (cap.getWidth()),
                                      static_cast<float> (side) / static_cast<float> (cap.getHeight()))
            .rotated (angle, half, half)
            .translated (centreX - radius, centreY - radius);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImageTransformed (cap, transform, false);
}

BigKnobLookAndFeel::BigKnobLookAndFeel()
    : KnobCapLookAndFeel (QuendrelAssets::knob_big_png, QuendrelAssets::knob_big_pngSize)
{
}

MediumKnobLookAndFeel::MediumKnobLookAndFeel()
    : KnobCapLookAndFeel (QuendrelAssets::knob_small_png, QuendrelAssets::knob_small_pngSize)
{
}

SmallKnobLookAndFeel::SmallKnobLookAndFeel()
    : KnobCapLookAndFeel (QuendrelAssets::knob_small_png, QuendrelAssets::knob_small_pngSize)
{
}

namespace
{
// TRIM, the tube path, the solid-state path and MASTER, as [first, end) ranges of knob indices:
// all knobs of a group are on the panel before the first of them is bound to its parameter.
struct KnobGroup
{
    int first;
    int end;
};

constexpr std::array<KnobGroup, 4> creationGroups{ { { 0, 1 }, { 1, 6 }, { 6, 11 }, { 11, 12 } } };
} // namespace

Knobs::Knobs (PluginAudioProcessor& processor)
    : audioProcessor (processor)
{
    static_assert (PanelLayout::knobRows.size() == numKnobs);

    for (const auto& group : creationGroups)
    {
        for (auto i = group.first; i < group.end; ++i)
            knobSliders[static_cast<size_t> (i)] =
                std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);

        for (auto i = group.first; i < group.end; ++i)
        {
            auto& slider = *knobSliders[static_cast<size_t> (i)];
            slider.setComponentID (PanelLayout::knobRows[static_cast<size_t> (i)].parameterId);
            slider.setLookAndFeel (&lookAndFeelFor (i));
            // Lamps and the eyes repaint beside and across the knobs many times a second: a knob
            // is drawn into an image when it turns, and copied from it otherwise.
            ClippedPaintCache::attachTo (slider);
            addAndMakeVisible (slider);
        }

        for (auto i = group.first; i < group.end; ++i)
            knobAttachments[static_cast<size_t> (i)] = std::make_unique<SliderAttachment> (
                audioProcessor.apvts, PanelLayout::knobRows[static_cast<size_t> (i)].parameterId,
                *knobSliders[static_cast<size_t> (i)]);
    }
}

// The arrays then destroy the attachments and the knobs from the last index down, and the
// look-and-feels go after every knob that used them.
Knobs::~Knobs()
{
    for (auto& slider : knobSliders)
        slider->setLookAndFeel (nullptr);
}

void Knobs::resized()
{
    for (size_t i = 0; i < knobSliders.size(); ++i)
        knobSliders[i]->setBounds (PanelLayout::place (PanelLayout::knobRows[i].placement, getWidth(), getHeight()));
}

KnobCapLookAndFeel& Knobs::lookAndFeelFor (int index)
{
    switch (PanelLayout::knobRows[static_cast<size_t> (index)].size)
    {
    case PanelLayout::KnobSize::big:
        return bigKnobLookAndFeel;
    case PanelLayout::KnobSize::medium:
        return mediumKnobLookAndFeel;
    case PanelLayout::KnobSize::small:
        return smallKnobLookAndFeel;
    }

    return bigKnobLookAndFeel;
}
