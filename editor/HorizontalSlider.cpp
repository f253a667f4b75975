/*
 * The look-and-feel draws only the thumb image, at half its size and centred on the slider's
 * position. The component fills its bounds with one slider bound to MIX through the attachment,
 * and clears the slider's look-and-feel when it is destroyed.
 */
#include "HorizontalSlider.h"

#include "Parameters.h"
#include "QuendrelAssets.h"

HorizontalSliderLookAndFeel::HorizontalSliderLookAndFeel()
    : thumbImage (
          juce::ImageCache::getFromMemory (QuendrelAssets::blend_thumb_png, QuendrelAssets::blend_thumb_pngSize))
{
}

void HorizontalSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int, int y, int, int height, float sliderPos,
                                                    float, float, juce::Slider::SliderStyle, juce::Slider&)
{
    const auto imageWidth = thumbImage.getWidth();
    const auto imageHeight = thumbImage.getHeight();

    // Quarter offsets centre the half-size copy: a 40 by 20 thumb is drawn 20 by 10, from
    // sliderPos - 10 and y + height / 2 - 5, with integer division.
    g.drawImage (thumbImage, static_cast<int> (sliderPos) - imageWidth / 4, y + height / 2 - imageHeight / 4,
                 imageWidth / 2, imageHeight / 2, 0, 0, imageWidth, imageHeight);
}

HorizontalSlider::HorizontalSlider (PluginAudioProcessor& processor)
    : audioProcessor (processor)
    , slider (std::make_unique<juce::Slider> (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox))
{
    slider->setLookAndFeel (&blendLookAndFeel);
    addAndMakeVisible (*slider);
    sliderAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (audioProcessor.apvts,
                                                                                               ParamIDs::mix, *slider);
}

HorizontalSlider::~HorizontalSlider()
{
    // The slider's pointer to blendLookAndFeel is cleared while both still exist.
    slider->setLookAndFeel (nullptr);
    sliderAttachment.reset();
}

void HorizontalSlider::resized()
{
    slider->setBoundsRelative (0.0f, 0.0f, 1.0f, 1.0f);
}
