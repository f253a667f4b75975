#pragma once

#include "PluginProcessor.h"

#include <atomic>
#include <memory>
#include <optional>

// One indicator lamp for one measuring point: dark, green, yellow or red by the peak level that
// the processor published last, dark while POWER is off.
class IOMeters : public juce::Component, public juce::Timer
{
public:
    IOMeters (PluginAudioProcessor& processor, const juce::String& levelName);

    void resized() override;

    enum class Lamp
    {
        dark,
        green,
        yellow,
        red
    };

    // The band of a linear peak level; each band includes its lower bound in decibels.
    static Lamp lampFor (float level);

private:
    void timerCallback() override;
    const juce::Image& imageOf (Lamp lamp) const;

    PluginAudioProcessor& audioProcessor;
    juce::String levelName;
    LevelIndex levelIndex;     // the level cell of levelName, looked up once
    std::atomic<float>& power; // "POWER", looked up once
    float level = 0.0f;
    juce::Image greenImage;
    juce::Image yellowImage;
    juce::Image redImage;
    std::unique_ptr<juce::ImageComponent> lamp;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IOMeters)
};

// The mascot's eyes: a rectangle behind the mascot's translucent eye openings, amber at rest
// and red at full scale, dim grey while POWER is off.
class QuendrelEyesMeter : public juce::Component, public juce::Timer
{
public:
    explicit QuendrelEyesMeter (PluginAudioProcessor& processor);

    void paint (juce::Graphics& g) override;

    // Amber at 0 or below, red at 1 or above, the gradient's interpolation in between.
    static juce::Colour colourFor (double level);

    // The part of the meter that the picture above it lets through, in the meter's coordinates:
    // a new colour repaints only that part. The whole meter until it is given.
    void setShownArea (juce::Rectangle<int> area);

private:
    void timerCallback() override;
    juce::Colour colourNow() const;

    PluginAudioProcessor& audioProcessor;
    std::atomic<float>& power; // "POWER", looked up once
    double level = 0.0;
    std::optional<juce::Colour> colourOfLastRepaint;
    std::optional<juce::Rectangle<int>> shownArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuendrelEyesMeter)
};
