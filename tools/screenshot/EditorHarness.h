#pragma once

#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "ScratchProcessor.h"

// What the screenshot and timing tools share besides the scratch processor: a test signal, and a
// way to advance the editor's polling displays by one tick.
namespace editor_harness
{
inline constexpr double sampleRate = 48000.0;
inline constexpr int blockSize = 512;

// Feeds a stereo sine of this peak amplitude through the processor, starting at sample
// `position`; returns the position after the block.
juce::int64 processSineBlock (PluginAudioProcessor& processor, juce::AudioBuffer<float>& buffer, float amplitude,
                              juce::int64 position);

// Calls every timer in the component tree once: the displays then show the current values.
void tickTimers (juce::Component& root);

juce::Image snapshot (juce::Component& component);
bool writePng (const juce::Image& image, const juce::File& file);

void setParameter (PluginAudioProcessor& processor, const char* parameterId, float plainValue);
} // namespace editor_harness
