#include "PluginProcessor.h"

#include "FusedChain.h"
#include "StateBlob.h"

#include <utility>

namespace
{
bool processorHasAvx2() noexcept;

// How soon the host hears of a change of quality made off the message thread.
constexpr int latencyPollMilliseconds = 50;

std::atomic<float>& parameterValue (juce::AudioProcessorValueTreeState& apvts, const char* id)
{
    auto* value = apvts.getRawParameterValue (id);
    jassert (value != nullptr);
    return *value;
}

void zeroIfFlaggedClear (juce::AudioBuffer<float>& buffer) noexcept
{
    if (buffer.hasBeenCleared())
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            juce::FloatVectorOperations::clear (buffer.getWritePointer (channel), buffer.getNumSamples());
}

bool isOn (const std::atomic<float>& switchValue) noexcept
{
    return switchValue.load (std::memory_order_relaxed) != 0.0f;
}

using StateBlob::idProperty;
using StateBlob::pathProperty;
using StateBlob::valueProperty;

// A restored value that is not a finite number would reach the audio as NaN or infinity:
// such a value counts as missing, so its parameter takes the default.
void dropNonFiniteValues (juce::ValueTree& state)
{
    for (auto child : state)
        if (child.hasProperty (valueProperty) &&
            !std::isfinite (static_cast<double> (child.getProperty (valueProperty))))
            child.removeProperty (valueProperty, nullptr);
}

// The container binds a child to the parameter whose identifier equals the child's "id" as text.
// getChildWithProperty compares loosely instead (false equals any text that reads as 0), so it
// would find children that the container binds to nothing.
bool mentions (const juce::ValueTree& state, const char* parameterID)
{
    for (const auto& child : state)
        if (child[idProperty].toString() == parameterID)
            return true;

    return false;
}

// The container gives a parameter that has no child in a restored tree a new, empty child,
// which resets it to its default. A state that does not mention a parameter must leave it
// alone, so such a parameter gets a child holding its current value, appended at the end.
void keepUnmentionedParameters (juce::ValueTree& state, juce::AudioProcessorValueTreeState& apvts)
{
    for (const auto& spec : parameterSpecs)
    {
        if (mentions (state, spec.id))
            continue;

        juce::ValueTree child (StateBlob::parameterType);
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

PluginAudioProcessor::PluginAudioProcessor (velmora::PresetFolders folders, EditorFactory factory)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , velmora::MenuAudioProcessor (defaultPresetNameText, productCodeText)
    , presetFolders (std::move (folders))
    , editorFactory (factory)
    , apvts (*this, nullptr, StateBlob::stateType, parameterLayout())
    , filters (apvts)
    , preamps (apvts)
    , tubeSolo (parameterValue (apvts, ParamIDs::tubeSolo))
    , solidSolo (parameterValue (apvts, ParamIDs::solidSolo))
    , power (parameterValue (apvts, ParamIDs::power))
    , outputTube (parameterValue (apvts, ParamIDs::outputTube))
    , outputSolid (parameterValue (apvts, ParamIDs::outputSolid))
    , mix (parameterValue (apvts, ParamIDs::mix))
    , master (parameterValue (apvts, ParamIDs::master))
    , quality (parameterValue (apvts, ParamIDs::quality))
{
    allowAvx2Chain (true);
    oversampled.prepare (44100.0);
    highQualityLatency.store (oversampled.getLatencySamples(), std::memory_order_relaxed);
    apvts.addParameterListener (ParamIDs::quality, &latencyReporter);

    if (juce::MessageManager::existsAndIsCurrentThread())
        messageThread.store (juce::Thread::getCurrentThreadId(), std::memory_order_relaxed);

    latencyReporter.startTimer (latencyPollMilliseconds);

    // One wait for the message thread, not one per step, when the host makes instances on a
    // thread of its own.
    const velmora::PresetLibraryAccess access;
    menu = std::make_unique<velmora::Menu> (*this);

    // Both comparison slots start with the settings from before the default preset: one state,
    // written once.
    menu->slotA.reset();
    getStateInformation (menu->slotA);
    menu->slotB = menu->slotA;
    menu->powerParameterId = ParamIDs::power;
    menu->loadDefaultPreset();
}

PluginAudioProcessor::~PluginAudioProcessor()
{
    latencyReporter.stopTimer();
    apvts.removeParameterListener (ParamIDs::quality, &latencyReporter);
}

bool PluginAudioProcessor::highQualityChosen() const noexcept
{
    return quality.load (std::memory_order_relaxed) >= 0.5f;
}

void PluginAudioProcessor::reportLatency()
{
    latencyPending.store (false);
    setLatencySamples (highQualityChosen() ? getHighQualityLatency() : 0);
}

void PluginAudioProcessor::reportPendingLatency()
{
    if (latencyPending.load())
        reportLatency();
}

void PluginAudioProcessor::qualityChanged() noexcept
{
    latencyPending.store (true);

    if (juce::Thread::getCurrentThreadId() == messageThread.load (std::memory_order_relaxed))
        reportPendingLatency();
}

void PluginAudioProcessor::LatencyReporter::timerCallback()
{
    processor.messageThread.store (juce::Thread::getCurrentThreadId(), std::memory_order_relaxed);
    processor.reportPendingLatency();
}

juce::AudioProcessorValueTreeState::ParameterLayout PluginAudioProcessor::parameterLayout()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters;

    for (const auto& spec : parameterSpecs)
    {
        const juce::ParameterID id{ spec.id, parameterVersionHint };

        if (spec.isChoice())
        {
            juce::StringArray choices;

            for (int index = 0; index <= static_cast<int> (spec.end); ++index)
                choices.add (spec.choiceNames[index]);

            parameters.push_back (std::make_unique<juce::AudioParameterChoice> (
                id, spec.name, choices, static_cast<int> (spec.defaultValue),
                juce::AudioParameterChoiceAttributes().withAutomatable (false)));
        }
        else if (spec.isSwitch)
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

    // Both qualities are ready from here on, so switching between them allocates nothing.
    oversampled.prepare (sampleRate);
    highQualityLatency.store (oversampled.getLatencySamples(), std::memory_order_relaxed);
    oversampledChainRan = false;
    lastOutputDelayed = true;
    // The host reads the latency once it has prepared the processor, from the thread that
    // prepares it, which is never the one processing.
    reportLatency();

    for (auto& level : levels)
        level.store (0.0f, std::memory_order_relaxed);
}

void PluginAudioProcessor::delayDryInput (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numChannels = buffer.getNumChannels();

    if (numChannels > 0)
        oversampled.delayDry (buffer.getWritePointer (0), buffer.getWritePointer (juce::jmin (1, numChannels - 1)),
                              buffer.getNumSamples());
}

void PluginAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    for (auto channel = getTotalNumInputChannels();
         channel < juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels()); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());

    oversampledChainRan = false;
    lastOutputDelayed = highQualityChosen();

    if (lastOutputDelayed)
    {
        zeroIfFlaggedClear (buffer);
        delayDryInput (buffer);
    }
    else
        oversampled.forgetInput();
}

void PluginAudioProcessor::releaseResources() {}

bool PluginAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

namespace
{
using namespace fusedChain;

// The solid-state curve of a channel pair's four samples, with the SSE2 exponential.
namespace baseline
{
QUENDREL_ALWAYS_INLINE void solidCurves (Float4 negatedK, Float4 left, Float4 right, Float4& outLeft,
                                         Float4& outRight) noexcept
{
    outLeft = Preamps::solidCurve (negatedK, left);
    outRight = Preamps::solidCurve (negatedK, right);
}

#include "ChainLoop.inc"
} // namespace baseline

#if QUENDREL_AVX2_CHAIN
// The same loop compiled for AVX2, where the exponential of all eight samples runs at once
// (exp8) instead of as four vectors of two doubles.
namespace avx2
{
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

QUENDREL_ALWAYS_INLINE void solidCurves (Float4 negatedK, Float4 left, Float4 right, Float4& outLeft,
                                         Float4& outRight) noexcept
{
    const auto e = exp8 (_mm256_set_m128 ((negatedK * right).v, (negatedK * left).v));
    const auto one = _mm256_set1_ps (1.0f);
    const auto q = _mm256_div_ps (one, _mm256_add_ps (e, one));
    const auto y = _mm256_sub_ps (_mm256_add_ps (q, q), one);
    outLeft = { _mm256_castps256_ps128 (y) };
    outRight = { _mm256_extractf128_ps (y, 1) };
}

#include "ChainLoop.inc"

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
} // namespace avx2
#endif

bool processorHasAvx2() noexcept
{
#if QUENDREL_AVX2_CHAIN
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2");
#else
    return false;
#endif
}
} // namespace

void PluginAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();

    for (auto channel = getTotalNumInputChannels(); channel < juce::jmin (getTotalNumOutputChannels(), numChannels);
         ++channel)
        buffer.clear (channel, 0, numSamples);

    const auto tubeSoloOn = isOn (tubeSolo);
    const auto solidSoloOn = isOn (solidSolo);
    const auto powerOn = isOn (power);
    const auto high = highQualityChosen();

    // A buffer flagged clear holds silence; its memory is made to say so before the dry delay
    // or the chain reads it.
    if (high || powerOn)
        zeroIfFlaggedClear (buffer);

    // High quality delays the signal; the dry input is delayed as much, so that POWER and the
    // host's bypass never move the audio in time. The oversampled chain records the input
    // itself; a block that records none leaves a gap.
    if (!high)
        oversampled.forgetInput();

    const auto outputWasDelayed = std::exchange (lastOutputDelayed, high);

    if (!powerOn)
    {
        if (high)
            delayDryInput (buffer);

        oversampledChainRan = false;
        return;
    }

    // The oversampled chain also runs for the fade back to the standard one.
    auto runOversampledCurves = high;

    if (high && !oversampledChainRan)
        oversampled.reset (outputWasDelayed);
    else if (high)
        oversampled.fadeBackIn();
    else if (oversampledChainRan && !oversampled.hasFadedOut())
    {
        oversampled.beginFadeOut();
        runOversampledCurves = true;
    }

    oversampledChainRan = runOversampledCurves;

    const auto route = tubeSoloOn == solidSoloOn ? Route::blend : tubeSoloOn ? Route::tubeAlone : Route::solidAlone;
    const auto tubeRuns = route != Route::solidAlone;
    const auto solidRuns = route != Route::tubeAlone;

    if (tubeRuns)
        filters.renewTubeCoefficients();
    if (solidRuns)
        filters.renewSolidCoefficients();

    const auto m = mix.load (std::memory_order_relaxed);
    const auto tubeGain = outputTube.load (std::memory_order_relaxed);
    const auto solidGain = outputSolid.load (std::memory_order_relaxed);
    const BlockGains gains{ BufferGain (Float4::lanes (tubeGain, tubeGain, solidGain, solidGain)),
                            Float4::lanes (1.0f - m, 1.0f - m, m, m), Float4::broadcast (fixedGain),
                            BufferGain (Float4::broadcast (master.load (std::memory_order_relaxed))) };

    Peaks peaks;
    const auto filteredChannels = juce::jmin (filters.getFilteredChannels(), numChannels);
    const auto mask = [] (bool on) { return on ? 1.0f : 0.0f; };

    // Channels that have a filter state come first, as one pair or one single channel; any
    // channels after them (only a misbehaving host sends those) pass their filters by.
    for (int first = 0; first < numChannels;)
    {
        const auto filtered = first < filteredChannels;
        const auto single = (filtered ? filteredChannels : numChannels) - first == 1;
        const ChannelPair pair{ buffer.getWritePointer (first), buffer.getWritePointer (single ? first : first + 1),
                                single };

        // The recursions of a path that does not run this block, and a single channel's
        // shadow lanes, keep their state.
        const auto writtenLanes = Float4::notEqual (
            Float4::lanes (mask (tubeRuns), mask (tubeRuns && !single), mask (solidRuns), mask (solidRuns && !single)),
            Float4::broadcast (0.0f));
        auto& lanes = filters.getLanes();

        const auto runStandard = [&] (auto routeConstant)
        {
            constexpr auto chosen = decltype (routeConstant)::value;
#if QUENDREL_AVX2_CHAIN
            if (avx2Chain)
            {
                avx2::runChain<chosen> (pair, filtered, numSamples, gains, preamps, lanes, writtenLanes, peaks);
                return;
            }
#endif
            baseline::runChain<chosen> (pair, filtered, numSamples, gains, preamps, lanes, writtenLanes, peaks);
        };

        // The oversampled curves fill a pass of frames, which the rest of the chain takes
        // in place of its own curves. Only the channels with filter states have them.
        const auto runOversampled = [&] (auto routeConstant)
        {
            constexpr auto chosen = decltype (routeConstant)::value;
            alignas (16) Float4 saturated[OversampledPreamps::passLength];

            for (int start = 0; start < numSamples; start += OversampledPreamps::passLength)
            {
                const auto count = juce::jmin (OversampledPreamps::passLength, numSamples - start);
                const ChannelPair part{ pair.left + start, pair.right + start, pair.single };
                oversampled.process (part.left, part.right, count, preamps, saturated);
                baseline::runOversampledChain<chosen> (part, count, gains, lanes, writtenLanes, peaks, saturated);
            }
        };

        const auto run = [&] (auto routeConstant)
        {
            if (runOversampledCurves && filtered)
                runOversampled (routeConstant);
            else
                runStandard (routeConstant);
        };

        switch (route)
        {
        case Route::blend:
            run (std::integral_constant<Route, Route::blend>());
            break;
        case Route::tubeAlone:
            run (std::integral_constant<Route, Route::tubeAlone>());
            break;
        case Route::solidAlone:
            run (std::integral_constant<Route, Route::solidAlone>());
            break;
        }

        first += single ? 1 : 2;
    }

    setLevel (LevelIndex::inTube, tubeRuns ? Peaks::tube (peaks.in) : 0.0f);
    setLevel (LevelIndex::inSolid, solidRuns ? Peaks::solid (peaks.in) : 0.0f);
    setLevel (LevelIndex::outTube, tubeRuns ? Peaks::tube (peaks.out) : 0.0f);
    setLevel (LevelIndex::outSolid, solidRuns ? Peaks::solid (peaks.out) : 0.0f);
    setLevel (LevelIndex::outMaster, Peaks::largest (peaks.master));
}

void PluginAudioProcessor::allowAvx2Chain (bool allowed) noexcept
{
    avx2Chain = allowed && processorHasAvx2();
    oversampled.allowEightLanes (allowed);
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
