#include "ButtonsSolo.h"

namespace
{
// The normal picture shows while the button is off or hovered, the pressed one while it is on
// or held down; the whole rectangle takes clicks, even where a picture is transparent.
void showPictures (juce::ImageButton& button, const juce::Image& normal, const juce::Image& pressed)
{
    const auto noOverlay = juce::Colours::transparentBlack;
    button.setImages (false, true, true, normal, 1.0f, noOverlay, {}, 1.0f, noOverlay, pressed, 1.0f, noOverlay, 0.0f);
}
} // namespace

ButtonsSolo::ButtonsSolo (PluginAudioProcessor& processor, const juce::String& parameterID)
    : audioProcessor (processor)
    , soloButton (std::make_unique<juce::ImageButton> (juce::String()))
{
    showPictures (*soloButton, {}, {});
    soloButton->setClickingTogglesState (true);
    addAndMakeVisible (*soloButton);
    soloAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (audioProcessor.apvts,
                                                                                             parameterID, *soloButton);
}

void ButtonsSolo::setButtonImages (const void* offData, int offSize, const void* onData, int onSize)
{
    offImage = juce::ImageCache::getFromMemory (offData, offSize);
    onImage = juce::ImageCache::getFromMemory (onData, onSize);
    showPictures (*soloButton, offImage, onImage);
}

void ButtonsSolo::resized()
{
    soloButton->setBoundsRelative (0.0f, 0.0f, 1.0f, 1.0f);
}
