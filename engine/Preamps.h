#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The two saturation stages. Both read their drive afresh for every sample, so a parameter
// change takes effect at the next sample; neither keeps any signal state between samples.
class Preamps
{
public:
    explicit Preamps (juce::AudioProcessorValueTreeState& apvts);

    void tubePreamp (juce::AudioBuffer<float>& buffer);
    void solidPreamp (juce::AudioBuffer<float>& buffer);

    // Asymmetric soft clipper: linear between the knees at -0.05 and +0.6, slope 1 at both,
    // bounded by +-1.
    static float tubeCurve (float x) noexcept;

    // Logistic sigmoid rescaled to -1..1, equal to tanh (k * s / 2), computed as e = exp (-k * s),
    // q = 1 / (e + 1), then q + q - 1: another order of the same operations changes the output's
    // last bits.
    static float solidCurve (float k, float s) noexcept;

    // Single-precision constants of the tube curve: each knee, its square and the offset
    // 1 - 2 * knee of the denominator beyond it.
    static constexpr float upperKnee = 0.6f;
    static constexpr float lowerKnee = 0.05f;
    static constexpr float upperKneeSquared = upperKnee * upperKnee;         // 0.36000001
    static constexpr float upperDenominatorOffset = 1.0f - 2.0f * upperKnee; // -0.20000005
    static constexpr float lowerKneeSquared = lowerKnee * lowerKnee;         // 0.0025000002
    static constexpr float lowerDenominatorOffset = 1.0f - 2.0f * lowerKnee; // 0.9

private:
    // Decibels to gain, recomputed only when the parameter's value changes bit for bit: the
    // result is identical to converting on every sample.
    class DecibelGain
    {
    public:
        explicit DecibelGain (std::atomic<float>& source)
            : parameter (source)
        {
        }
        float next() noexcept;

    private:
        std::atomic<float>& parameter;
        juce::uint32 lastBits = 0; // the bits of 0.0f, whose gain is 1
        float gain = 1.0f;
    };

    DecibelGain inputTube, inputSolid, trimForTube, trimForSolid;
};
