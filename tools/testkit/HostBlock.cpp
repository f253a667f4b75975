/*
 * Copies a range of an AudioBuffer into one exactly sized heap array per channel. An AudioBuffer
 * view then refers to those arrays without owning them, and copyTo writes the view's samples back
 * out.
 */
#include "HostBlock.h"

#include <algorithm>

HostBlock::HostBlock (const juce::AudioBuffer<float>& source, int startSample, int numSamples)
{
    jassert (startSample >= 0 && numSamples >= 0 && startSample + numSamples <= source.getNumSamples());

    for (int channel = 0; channel < source.getNumChannels(); ++channel)
    {
        channels.push_back (std::make_unique<float[]> (static_cast<size_t> (numSamples)));
        std::copy_n (source.getReadPointer (channel, startSample), numSamples, channels.back().get());
        pointers.push_back (channels.back().get());
    }

    // The pointer vector must be complete before the view takes its address; a later push could
    // reallocate it and leave the view pointing at freed memory.
    pointers.push_back (nullptr);
    view.setDataToReferTo (pointers.data(), source.getNumChannels(), numSamples);
}

// Destination needs at least the view's channel count and room from destinationStart onward.
void HostBlock::copyTo (juce::AudioBuffer<float>& destination, int destinationStart) const
{
    for (int channel = 0; channel < view.getNumChannels(); ++channel)
        destination.copyFrom (channel, destinationStart, view, channel, 0, view.getNumSamples());
}
