#include "PluginEditor.h"

PluginAudioProcessorEditor::PluginAudioProcessorEditor (PluginAudioProcessor& p)
    : juce::AudioProcessorEditor (p), audioProcessor (p)
{
    setResizable (false, false);
    setSize (1163, 245);
}

PluginAudioProcessorEditor::~PluginAudioProcessorEditor() = default;

void PluginAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

// The processor's window factory lives with the window, so the engine library holds no
// editor code.
juce::AudioProcessorEditor* PluginAudioProcessor::createEditor()
{
    return new PluginAudioProcessorEditor (*this);
}
