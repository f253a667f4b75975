/*
 * Makes the test signals. The sine is written directly into every channel from an absolute sample
 * index. Pink noise comes from filtering seeded uniform white noise; the whole run is then scaled
 * to a target RMS.
 */
#include "TestSignals.h"

#include <cmath>
#include <random>

namespace testSignals
{
void fillSine (juce::AudioBuffer<float>& buffer, double frequency, double sampleRate, float amplitude,
               juce::int64 startSample, double channelPhase)
{
    // The phase uses the absolute index startSample + i in double precision, so calls with an
    // advancing startSample join without a jump. channelPhase * channel offsets each channel: with
    // pi/2, channel 1 becomes a cosine.
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i,
                              amplitude *
                                  static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * frequency *
                                                                    static_cast<double> (startSample + i) / sampleRate +
                                                                channelPhase * channel)));
}

std::vector<float> pinkNoise (int numSamples, unsigned seed, double rmsDbfs)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<double> uniform (-1.0, 1.0);
    // A negative numSamples yields an empty vector, which is returned unscaled.
    std::vector<float> samples (static_cast<size_t> (juce::jmax (0, numSamples)));
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;

    for (auto& sample : samples)
    {
        const auto white = uniform (random);
        b0 = 0.99886 * b0 + white * 0.0555179;
        b1 = 0.99332 * b1 + white * 0.0750759;
        b2 = 0.96900 * b2 + white * 0.1538520;
        b3 = 0.86650 * b3 + white * 0.3104856;
        b4 = 0.55000 * b4 + white * 0.5329522;
        b5 = -0.7616 * b5 - white * 0.0168980;
        sample = static_cast<float> (b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * 0.5362);
        // b6 is updated after it is summed, so each output carries the previous sample's white
        // term.
        b6 = white * 0.115926;
    }

    // Returning early avoids dividing by a zero length when measuring the RMS.
    if (samples.empty())
        return samples;

    double sumOfSquares = 0.0;
    for (auto sample : samples)
        sumOfSquares += static_cast<double> (sample) * sample;

    // Gain is the target RMS over the measured RMS. For example, -12 dBFS gives 10^(-0.6), about
    // 0.251, so noise measuring 0.5 RMS is scaled by about 0.502.
    const auto gain = std::pow (10.0, rmsDbfs / 20.0) / std::sqrt (sumOfSquares / static_cast<double> (samples.size()));
    for (auto& sample : samples)
        sample = static_cast<float> (sample * gain);

    return samples;
}
} // namespace testSignals
