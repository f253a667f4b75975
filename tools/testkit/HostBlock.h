#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

// A block as a host hands it over: every channel in an allocation of its own, exactly as long
// as the block, so that AddressSanitizer reports a read or write one sample past a block's end.
// An AudioBuffer keeps its channels one after another in one allocation with room to spare
// (setSize rounds each channel up to four samples), where such an overrun lands unseen.
class HostBlock
{
public:
    // A copy of numSamples samples of each channel of source, from startSample on.
    HostBlock (const juce::AudioBuffer<float>& source, int startSample, int numSamples);

    juce::AudioBuffer<float>& buffer() noexcept { return view; }

    // Writes the block's samples back into destination from destinationStart on.
    void copyTo (juce::AudioBuffer<float>& destination, int destinationStart) const;

private:
    std::vector<std::unique_ptr<float[]>> channels;
    std::vector<float*> pointers;
    juce::AudioBuffer<float> view;

    JUCE_DECLARE_NON_COPYABLE (HostBlock)
};
