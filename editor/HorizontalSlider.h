#pragma once

#include "PluginProcessor.h"

#include <memory>

// The blend thumb: an orange bar at half its bitmap's size, centred on the value's position.
// The BLEND scale is printed on the panel, so no track is drawn.
class HorizontalSliderLookAndFeel : public juce::LookAndFeel_V4
{
public:
    HorizontalSliderLookAndFeel();

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider) override;

private:
    juce::Image thumbImage;
};

// The BLEND control, bound to MIX.
class HorizontalSlider : public juce::Component
{
public:
    explicit HorizontalSlider (PluginAudioProcessor& processor);
    ~HorizontalSlider() override;

    void resized() override;

private:
    PluginAudioProcessor& audioProcessor;
    HorizontalSliderLookAndFeel blendLookAndFeel;
    std::unique_ptr<juce::Slider> slider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HorizontalSlider)
};
