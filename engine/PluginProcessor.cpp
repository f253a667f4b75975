#include "PluginProcessor.h"

#include "StateBlob.h"

namespace
{
std::atomic<float>& parameterValue (juce::AudioProcessorValueTreeState& apvts, const char* id)
{
    auto* value = apvts.getRawParameterValue (id);
    jassert (value != nullptr);
    return *value;
}

bool isOn (const std::atomic<float>& switchValue) noexcept
{
    return switchValue.load (std::memory_order_relaxed) != 0.0f;
}

float peakOf (const juce::AudioBuffer<float>& buffer)
{
    if (buffer.getNumChannels() == 0 || buffer.getNumSamples() == 0)
        return 0.0f;

    return buffer.getMagnitude (0, buffer.getNumSamples());
}

const juce::Identifier idProperty ("id");
const juce::Identifier valueProperty ("value");
const juce::Identifier pathProperty ("path");

// A restored value that is not a finite number would reach the audio as NaN or infinity:
// such a value counts as missing, so its parameter takes the default.
void dropNonFiniteValues (juce::ValueTree& state)
{
    for (auto child : state)
        if (child.hasProperty (valueProperty) &&
            !std::isfinite (static_cast<double> (child.getProperty (valueProperty))))
            child.removeProperty (valueProperty, nullptr);
}

// The container gives a parameter that has no child in a restored tree a new, empty child,
// which resets it to its default. A state that does not mention a parameter must leave it
// alone, so such a parameter gets a child holding its current value, appended at the end.
void keepUnmentionedParameters (juce::ValueTree& state, juce::AudioProcessorValueTreeState& apvts)
{
    for (const auto& spec : parameterSpecs)
    {
        if (state.getChildWithProperty (idProperty, spec.id).isValid())
            continue;

        juce::ValueTree child ("PARAM");
        child.setProperty (idProperty, spec.id, nullptr);
        child.setProperty (valueProperty, apvts.getRawParameterValue (spec.id)->load(), nullptr);
        state.appendChild (child, nullptr);
    }
}
} // namespace

velmora::PresetFolders PluginAudioProcessor::standardPresetFolders()
{
    return velmora::PresetFolders::standard ("Velmora", pluginName);
}

struct PluginAudioProcessor::PathStages
{
    juce::AudioBuffer<float>& work;
    void (Preamps::*preamp) (juce::AudioBuffer<float>&);
    void (Filters::*filter) (juce::AudioBuffer<float>&);
    std::atomic<float>& outputGain;
    LevelIndex inputLevel;
    LevelIndex outputLevel;
};

PluginAudioProcessor::PluginAudioProcessor (velmora::PresetFolders folders, EditorFactory factory)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , velmora::MenuAudioProcessor (defaultPresetNameText, productCodeText)
    , presetFolders (std::move (folders))
    , editorFactory (factory)
    , apvts (*this, nullptr, "Parameters", parameterLayout())
    , filters (apvts)
    , preamps (apvts)
    , tubeSolo (parameterValue (apvts, ParamIDs::tubeSolo))
    , solidSolo (parameterValue (apvts, ParamIDs::solidSolo))
    , power (parameterValue (apvts, ParamIDs::power))
    , outputTube (parameterValue (apvts, ParamIDs::outputTube))
    , outputSolid (parameterValue (apvts, ParamIDs::outputSolid))
    , mix (parameterValue (apvts, ParamIDs::mix))
    , master (parameterValue (apvts, ParamIDs::master))
{
    menu = std::make_unique<velmora::Menu> (*this);

    // Both comparison slots start with the settings from before the default preset.
    menu->slotA.reset();
    getStateInformation (menu->slotA);
    menu->slotB.reset();
    getStateInformation (menu->slotB);
    menu->powerParameterId = ParamIDs::power;
    menu->loadDefaultPreset();
}

PluginAudioProcessor::~PluginAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout PluginAudioProcessor::parameterLayout()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters;

    for (const auto& spec : parameterSpecs)
    {
        const juce::ParameterID id{ spec.id, parameterVersionHint };

        if (spec.isSwitch)
            parameters.push_back (
                std::make_unique<juce::AudioParameterBool> (id, spec.name, spec.defaultValue != 0.0f));
        else
            parameters.push_back (std::make_unique<juce::AudioParameterFloat> (
                id, spec.name, juce::NormalisableRange<float> (spec.start, spec.end, spec.interval),
                spec.defaultValue));
    }

    return { parameters.begin(), parameters.end() };
}

const juce::String PluginAudioProcessor::getName() const
{
    return pluginName;
}

void PluginAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const auto numChannels = getTotalNumOutputChannels();
    const juce::dsp::ProcessSpec spec{ sampleRate, static_cast<juce::uint32> (juce::jmax (0, samplesPerBlock)),
                                       static_cast<juce::uint32> (numChannels) };
    filters.prepare (spec);

    tubeBuffer.setSize (numChannels, samplesPerBlock);
    solidBuffer.setSize (numChannels, samplesPerBlock);

    for (auto& level : levels)
        level.store (0.0f, std::memory_order_relaxed);
}

void PluginAudioProcessor::releaseResources() {}

bool PluginAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

void PluginAudioProcessor::processPath (const PathStages& path, const juce::AudioBuffer<float>& input)
{
    path.work.makeCopyOf (input, true);
    (preamps.*path.preamp) (path.work);
    setLevel (path.inputLevel, peakOf (path.work));
    (filters.*path.filter) (path.work);
    path.work.applyGain (path.outputGain.load (std::memory_order_relaxed));
    setLevel (path.outputLevel, peakOf (path.work));
}

void PluginAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();

    for (auto channel = getTotalNumInputChannels();
         channel < juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels()); ++channel)
        buffer.clear (channel, 0, numSamples);

    const auto tubeSoloOn = isOn (tubeSolo);
    const auto solidSoloOn = isOn (solidSolo);

    if (!isOn (power))
        return;

    const PathStages tubePath{ tubeBuffer, &Preamps::tubePreamp, &Filters::processTubeFilter,
                               outputTube, LevelIndex::inTube,   LevelIndex::outTube };
    const PathStages solidPath{ solidBuffer, &Preamps::solidPreamp, &Filters::processSolidFilter,
                                outputSolid, LevelIndex::inSolid,   LevelIndex::outSolid };

    if (tubeSoloOn != solidSoloOn)
    {
        const auto& soloed = tubeSoloOn ? tubePath : solidPath;
        const auto& silent = tubeSoloOn ? solidPath : tubePath;

        processPath (soloed, buffer);
        setLevel (silent.inputLevel, 0.0f);
        setLevel (silent.outputLevel, 0.0f);

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            buffer.copyFrom (channel, 0, soloed.work, channel, 0, numSamples);
    }
    else
    {
        processPath (tubePath, buffer);
        processPath (solidPath, buffer);

        const auto m = mix.load (std::memory_order_relaxed);

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            const auto* tube = tubeBuffer.getReadPointer (channel);
            const auto* solid = solidBuffer.getReadPointer (channel);
            auto* out = buffer.getWritePointer (channel);

            for (int i = 0; i < numSamples; ++i)
                out[i] = tube[i] * (1.0f - m) + solid[i] * m;
        }
    }

    buffer.applyGain (fixedGain);
    buffer.applyGain (master.load (std::memory_order_relaxed));
    setLevel (LevelIndex::outMaster, peakOf (buffer));
}

float PluginAudioProcessor::getLevel (const juce::String& levelName) const
{
    return getLevel (levelIndexOf (levelName.toRawUTF8()));
}

juce::AudioProcessorEditor* PluginAudioProcessor::createEditor()
{
    return editorFactory != nullptr ? editorFactory (*this) : nullptr;
}

void PluginAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // A copy taken under the container's lock: its timer and a restore on another thread may
    // change the live tree while it is being written.
    const auto state = apvts.copyState();
    juce::MemoryOutputStream stream (destData, false);
    state.writeToStream (stream);
}

void PluginAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    restorePresetState (data, sizeInBytes, {});
}

bool PluginAudioProcessor::restorePresetState (const void* data, int sizeInBytes, const juce::String& presetPath)
{
    if (sizeInBytes <= 0)
        return false;

    auto state = StateBlob::read (data, static_cast<size_t> (sizeInBytes));

    if (!state.isValid())
        return false;

    dropNonFiniteValues (state);
    keepUnmentionedParameters (state, apvts);

    if (presetPath.isNotEmpty())
        state.setProperty (pathProperty, presetPath, nullptr);

    apvts.replaceState (state);
    menu->stateRestored.exchange (true);
    return true;
}
