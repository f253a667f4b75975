#pragma once

#include "PluginProcessor.h"

#include <memory>

// A solo switch: an image button that toggles its on/off parameter and lights while it is on.
class ButtonsSolo : public juce::Component
{
public:
    ButtonsSolo (PluginAudioProcessor& processor, const juce::String& parameterID);

    // The unlit and the lit picture, each as the bytes of an image file.
    void setButtonImages (const void* offData, int offSize, const void* onData, int onSize);

    void resized() override;

private:
    PluginAudioProcessor& audioProcessor;
    juce::Image onImage;
    juce::Image offImage;
    std::unique_ptr<juce::ImageButton> soloButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> soloAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ButtonsSolo)
};
