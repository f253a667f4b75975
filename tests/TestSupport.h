#pragma once

#include "NamedSettings.h"
#include "PluginProcessor.h"
#include "ScratchProcessor.h"
#include "TestSignals.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>
#include <limits>
#include <string>

namespace testing_support
{
// Preset folders and processors in scratch folders, as the tools make them.
using TemporaryFolder = scratch::ScratchFolder;
using TestProcessor = scratch::ScratchProcessor;

// Sets a parameter's plain value the way a host does (through its normalised value).
void setParameter (juce::AudioProcessor& processor, const juce::String& id, float plainValue);
float getParameter (juce::AudioProcessor& processor, const juce::String& id);

// Sets every value of a setting (a named one or a list), in its order.
template <typename Values> void applySetting (juce::AudioProcessor& processor, const Values& values)
{
    for (const auto& [id, value] : values)
        setParameter (processor, id, value);
}

using testSignals::fillSine;

juce::MemoryBlock stateOf (juce::AudioProcessor& processor);
void restoreState (juce::AudioProcessor& processor, const juce::MemoryBlock& block);

// Runs the messages waiting on JUCE's queue (timers, asynchronous updates), at most `most` of
// them: a test program owns no message loop.
void dispatchPendingMessages (int most = std::numeric_limits<int>::max());

// Every parameter a quarter of the way up its range: away from the defaults, so a parameter that
// is reset where it should be kept shows.
void setAwayFromDefaults (juce::AudioProcessor& processor);

// The bytes that JUCE's writer makes of a tree.
juce::MemoryBlock treeBytes (const juce::ValueTree& tree);

// How JUCE's own reader's tree from the bytes, without what StateBlob::read leaves out,
// differs from `ours`, the tree that StateBlob::read built from them; empty when they are the
// same. Only for bytes that StateBlob::read accepted: JUCE's reader trusts every count in the
// bytes.
std::string differenceFromJuceReader (const juce::ValueTree& ours, const void* data, size_t numBytes);

// Restores the bytes into `first`, saves its state and restores that into `second`. Describes
// what went wrong: a saved state that `second` refuses or saves differently, or a parameter
// whose value differs between the two or is not finite and in range. Empty when all is well,
// and when `first` refuses the bytes.
std::string roundTripDifference (PluginAudioProcessor& first, PluginAudioProcessor& second, const void* data,
                                 size_t numBytes);
} // namespace testing_support
