#pragma once

#include "PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace testing_support
{
// A fresh folder under the system's temporary folder, removed with its contents at the end.
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();

    const juce::File& get() const noexcept { return folder; }

    // Preset folders inside this folder: nothing a test does reaches a user's presets.
    PresetFolders presetFolders() const;

private:
    juce::File folder;
};

// A processor whose preset library lives in a temporary folder.
struct TestProcessor
{
    TestProcessor();

    TemporaryFolder folder;
    std::unique_ptr<PluginAudioProcessor> processor;

    PluginAudioProcessor& operator*() const noexcept { return *processor; }
    PluginAudioProcessor* operator->() const noexcept { return processor.get(); }
};

// Sets a parameter's plain value the way a host does (through its normalised value).
void setParameter (juce::AudioProcessor& processor, const juce::String& id, float plainValue);
float getParameter (juce::AudioProcessor& processor, const juce::String& id);

void fillSine (juce::AudioBuffer<float>& buffer, double frequency, double sampleRate, float amplitude,
               int startSample = 0);

juce::MemoryBlock stateOf (juce::AudioProcessor& processor);
void restoreState (juce::AudioProcessor& processor, const juce::MemoryBlock& block);
} // namespace testing_support
