#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// The signals that tests, benchmarks and figures feed the plug-in, made one way wherever they
// are used.
namespace testSignals
{
// amplitude * sin (2 pi frequency n / sampleRate + channelPhase * channel) for the samples
// n = startSample, startSample + 1, ... of every channel.
void fillSine (juce::AudioBuffer<float>& buffer, double frequency, double sampleRate, float amplitude,
               juce::int64 startSample = 0, double channelPhase = 0.0);

// Pink noise at rmsDbfs RMS over its whole length: Paul Kellet's refined filter (by its
// author's figures within 0.05 dB of -3 dB per octave above 9.2 Hz at 44.1 kHz) on uniform
// white noise from a generator seeded with `seed`. At -12 dBFS RMS its peaks come near full
// scale, as music's do.
std::vector<float> pinkNoise (int numSamples, unsigned seed, double rmsDbfs);
} // namespace testSignals
