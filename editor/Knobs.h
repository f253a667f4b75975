#pragma once

#include "KnobCapLevels.h"
#include "PluginProcessor.h"

#include <array>
#include <memory>

// Draws a knob as its cap bitmap turned about the cap's centre by the knob's position; the dial
// scale is printed on the panel. The three knob looks differ only in their bitmap.
class KnobCapLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

protected:
    KnobCapLookAndFeel (const void* imageData, int imageSize);

private:
    // The artwork and its halvings, shared by the knobs of one look. Each knob keeps its painting
    // in an image (ClippedPaintCache), so a cap is resampled only when its knob turns or the
    // display's scale changes.
    KnobCapLevels capLevels;
};

class BigKnobLookAndFeel : public KnobCapLookAndFeel
{
public:
    BigKnobLookAndFeel();
};

class MediumKnobLookAndFeel : public KnobCapLookAndFeel
{
public:
    MediumKnobLookAndFeel();
};

class SmallKnobLookAndFeel : public KnobCapLookAndFeel
{
public:
    SmallKnobLookAndFeel();
};

// The panel's twelve knobs. It covers the whole panel and paints nothing itself, so the
// background, meters and mascot below it show through.
class Knobs : public juce::Component
{
public:
    explicit Knobs (PluginAudioProcessor& processor);
    ~Knobs() override;

    void resized() override;

    static constexpr int numKnobs = 12;

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    KnobCapLookAndFeel& lookAndFeelFor (int index);

    PluginAudioProcessor& audioProcessor;
    BigKnobLookAndFeel bigKnobLookAndFeel;
    MediumKnobLookAndFeel mediumKnobLookAndFeel;
    SmallKnobLookAndFeel smallKnobLookAndFeel;
    std::array<std::unique_ptr<juce::Slider>, numKnobs> knobSliders;
    std::array<std::unique_ptr<SliderAttachment>, numKnobs> knobAttachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knobs)
};
