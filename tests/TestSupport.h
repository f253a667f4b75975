#pragma once

#include "PluginProcessor.h"
#include "ScratchProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace testing_support
{
// Preset folders and processors in scratch folders, as the tools make them.
using TemporaryFolder = scratch::ScratchFolder;
using TestProcessor = scratch::ScratchProcessor;

// Sets a parameter's plain value the way a host does (through its normalised value).
void setParameter (juce::AudioProcessor& processor, const juce::String& id, float plainValue);
float getParameter (juce::AudioProcessor& processor, const juce::String& id);

void fillSine (juce::AudioBuffer<float>& buffer, double frequency, double sampleRate, float amplitude,
               int startSample = 0);

juce::MemoryBlock stateOf (juce::AudioProcessor& processor);
void restoreState (juce::AudioProcessor& processor, const juce::MemoryBlock& block);
} // namespace testing_support
