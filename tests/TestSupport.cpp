#include "TestSupport.h"

namespace testing_support
{
static juce::RangedAudioParameter& parameterOf (juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->getParameterID() == id)
                return *ranged;

    throw std::runtime_error ("no parameter " + id.toStdString());
}

void setParameter (juce::AudioProcessor& processor, const juce::String& id, float plainValue)
{
    auto& parameter = parameterOf (processor, id);
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (plainValue));
}

float getParameter (juce::AudioProcessor& processor, const juce::String& id)
{
    auto& parameter = parameterOf (processor, id);
    return parameter.convertFrom0to1 (parameter.getValue());
}

void fillSine (juce::AudioBuffer<float>& buffer, double frequency, double sampleRate, float amplitude, int startSample)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i,
                              amplitude * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * frequency *
                                                                        (startSample + i) / sampleRate)));
}

juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void restoreState (juce::AudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}
} // namespace testing_support
