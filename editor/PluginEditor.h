#pragma once

#include "PluginProcessor.h"

class PluginAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit PluginAudioProcessorEditor (PluginAudioProcessor& processor);
    ~PluginAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;

private:
    PluginAudioProcessor& audioProcessor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginAudioProcessorEditor)
};
