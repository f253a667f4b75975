#include "PluginProcessor.h"

#include "Parameters.h"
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

const juce::Identifier idProperty ("id");
const juce::Identifier valueProperty ("value");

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

PresetFolders PresetFolders::standard()
{
    return { juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory)
                 .getChildFile ("Application Support")
                 .getChildFile ("Velmora")
                 .getChildFile ("Quendrel"),
             juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                 .getChildFile ("Audio")
                 .getChildFile ("Presets")
                 .getChildFile ("Velmora")
                 .getChildFile ("Quendrel")
                 .getChildFile ("User") };
}

PluginAudioProcessor::PluginAudioProcessor()
    : PluginAudioProcessor (PresetFolders::standard())
{
}

PluginAudioProcessor::PluginAudioProcessor (PresetFolders folders)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , velmora::MenuAudioProcessor (defaultPresetNameText, productCodeText)
    , presetFolders (std::move (folders))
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

namespace
{
enum class Route
{
    blend,
    tubeAlone,
    solidAlone
};

// A gain applied the way AudioBuffer::applyGain applies it: 1 leaves the samples as they are
// (x * 1 is x), 0 clears them to +0, anything else multiplies. Lanes may hold different gains.
struct BufferGain
{
    explicit BufferGain (Float4 gains) noexcept
        : factor (gains)
        , keep (Float4::notEqual (gains, Float4::broadcast (0.0f)))
    {
    }

    Float4 operator() (Float4 x) const noexcept { return Float4::bitAnd (x * factor, keep); }

    Float4 factor, keep;
};

// Per-block gains. The path gain and the blend shares are laid out like a filter vector: tube
// left and right, then solid-state left and right.
struct BlockGains
{
    BufferGain pathOutput;
    Float4 shares;
    Float4 fixed;
    BufferGain master;
};

// Running peaks, lane by lane: the path peaks in filter-vector lanes, the master peak in lanes
// of interleaved left and right samples.
struct Peaks
{
    Float4 in = Float4::broadcast (0.0f), out = in, master = in;

    static void raise (Float4& peak, Float4 x) noexcept { peak = Float4::max (Float4::abs (x), peak); }

    static float largest (Float4 peak) noexcept
    {
        return juce::jmax (peak.lane (0), peak.lane (1), peak.lane (2), peak.lane (3));
    }
    static float tube (Float4 peak) noexcept { return juce::jmax (peak.lane (0), peak.lane (1)); }
    static float solid (Float4 peak) noexcept { return juce::jmax (peak.lane (2), peak.lane (3)); }
};

// One or two channels of the host's buffer, processed in place. A single channel runs as a
// pair of itself: both lanes compute the same samples and only the first is kept.
struct ChannelPair
{
    float* left;
    float* right;
    bool single;
};

// Four consecutive samples of a channel pair after both preamps, one vector per sample with
// the four recursions' inputs (tube left, tube right, solid left, solid right).
struct SaturatedSamples
{
    Float4 frames[4];
    int count;
};

// The whole chain of one channel pair, four samples at a time: both preamps on each channel,
// then (one vector per sample after a 4x4 transpose) the input peaks, the four filter
// recursions side by side, the output gains and peaks, blend or solo, the fixed gain, the
// master gain and the master peak. Every sample goes through the same operations in the same
// order as in the stage-by-stage chain, so the output is the same bit for bit; only
// independent work is interleaved. The filter finishes a run every 16 samples from the
// block's start, as the stage-by-stage filter did.
//
// The recursions are one long chain of dependent operations, while the preamps are much
// work with no dependence between samples. The preamps of the next four samples are computed
// before the recursions of the current four so the processor has that independent work at
// hand while it waits on the chain.
template <Route route, bool filtered>
void runChain (ChannelPair pair, int numSamples, const BlockGains& blockGains, Preamps& preamps, Filters::Lanes& lanes,
               Float4 writtenLanes, Peaks& blockPeaks) noexcept
{
    constexpr bool tubeRuns = route != Route::solidAlone;
    constexpr bool solidRuns = route != Route::tubeAlone;
    const auto zero = Float4::broadcast (0.0f);

    // Local copies: stores of output samples could otherwise alias them and force reloads.
    const auto gains = blockGains;
    auto peaks = blockPeaks;
    auto filter = lanes;

    if (pair.single)
    {
        // The second lane of each path shadows the first.
        filter.state1 = Float4::lanes (filter.state1.lane (0), filter.state1.lane (0), filter.state1.lane (2),
                                       filter.state1.lane (2));
        filter.state2 = Float4::lanes (filter.state2.lane (0), filter.state2.lane (0), filter.state2.lane (2),
                                       filter.state2.lane (2));
    }

    const auto saturate = [&] (int start) noexcept QUENDREL_ALWAYS_INLINE
    {
        SaturatedSamples samples;
        samples.count = juce::jmin (4, numSamples - start);
        Float4 left, right;

        if (samples.count == 4)
        {
            left = Float4::load (pair.left + start);
            right = Float4::load (pair.right + start);
        }
        else
        {
            float paddedLeft[4] = {}, paddedRight[4] = {};
            std::copy (pair.left + start, pair.left + start + samples.count, paddedLeft);
            std::copy (pair.right + start, pair.right + start + samples.count, paddedRight);
            left = Float4::load (paddedLeft);
            right = Float4::load (paddedRight);
        }

        Preamps::Drives drives;
        preamps.readDrives (samples.count, drives);

        // Padding lanes hold 0, which both curves map to 0: they never raise a peak and every
        // later gain keeps them 0.
        auto& [first, second, third, fourth] = samples.frames;
        first = second = third = fourth = zero;

        if constexpr (tubeRuns)
        {
            first = Preamps::tubeCurve ((drives.tubeInput * left) * drives.trim);
            second = Preamps::tubeCurve ((drives.tubeInput * right) * drives.trim);
        }

        if constexpr (solidRuns)
        {
            third = Preamps::solidCurve (drives.negatedSolidK, left);
            fourth = Preamps::solidCurve (drives.negatedSolidK, right);
        }

        // Rows of four samples per channel and path become one vector per sample.
        Float4::transpose (first, second, third, fourth);

        for (const auto& frame : samples.frames)
            Peaks::raise (peaks.in, frame);

        return samples;
    };

    const auto finish = [&] (SaturatedSamples samples, int start) noexcept QUENDREL_ALWAYS_INLINE
    {
        auto& frames = samples.frames;

        if constexpr (filtered)
        {
            if (samples.count == 4)
            {
                frames[0] = filter.step (frames[0]);
                frames[1] = filter.step (frames[1]);
                frames[2] = filter.step (frames[2]);
                frames[3] = filter.step (frames[3]);
            }
            else
            {
                for (int j = 0; j < samples.count; ++j)
                    frames[j] = filter.step (frames[j]);
            }
        }

        for (auto& frame : frames)
        {
            frame = gains.pathOutput (frame);
            Peaks::raise (peaks.out, frame);
        }

        // Interleaved output: {left, right} of two samples per vector.
        Float4 firstPair, secondPair;

        if constexpr (route == Route::blend)
        {
            for (auto& frame : frames)
                frame = frame * gains.shares;

            firstPair = Float4::lowHalves (frames[0], frames[1]) + Float4::highHalves (frames[0], frames[1]);
            secondPair = Float4::lowHalves (frames[2], frames[3]) + Float4::highHalves (frames[2], frames[3]);
        }
        else if constexpr (route == Route::tubeAlone)
        {
            firstPair = Float4::lowHalves (frames[0], frames[1]);
            secondPair = Float4::lowHalves (frames[2], frames[3]);
        }
        else
        {
            firstPair = Float4::highHalves (frames[0], frames[1]);
            secondPair = Float4::highHalves (frames[2], frames[3]);
        }

        firstPair = gains.master (firstPair * gains.fixed);
        secondPair = gains.master (secondPair * gains.fixed);
        Peaks::raise (peaks.master, firstPair);
        Peaks::raise (peaks.master, secondPair);

        const auto outLeft = Float4::evenLanes (firstPair, secondPair);
        const auto outRight = Float4::oddLanes (firstPair, secondPair);

        if (samples.count == 4)
        {
            outLeft.store (pair.left + start);
            if (!pair.single)
                outRight.store (pair.right + start);
        }
        else
        {
            float padded[4];
            outLeft.store (padded);
            std::copy (padded, padded + samples.count, pair.left + start);

            if (!pair.single)
            {
                outRight.store (padded);
                std::copy (padded, padded + samples.count, pair.right + start);
            }
        }

        if constexpr (filtered)
            if ((start + 4) % Filters::runLength == 0 || start + 4 >= numSamples)
                filter.snapToZero();
    };

    if (numSamples > 0)
    {
        auto current = saturate (0);

        for (int start = 0; start < numSamples; start += 4)
        {
            const auto nextStart = start + 4;

            if (nextStart < numSamples)
            {
                const auto next = saturate (nextStart);
                finish (current, start);
                current = next;
            }
            else
            {
                finish (current, start);
            }
        }
    }

    blockPeaks = peaks;

    if constexpr (filtered)
    {
        lanes.state1 = Float4::select (writtenLanes, filter.state1, lanes.state1);
        lanes.state2 = Float4::select (writtenLanes, filter.state2, lanes.state2);
    }
}

template <Route route>
void runChain (ChannelPair pair, bool filtered, int numSamples, const BlockGains& gains, Preamps& preamps,
               Filters::Lanes& lanes, Float4 writtenLanes, Peaks& peaks) noexcept
{
    if (filtered)
        runChain<route, true> (pair, numSamples, gains, preamps, lanes, writtenLanes, peaks);
    else
        runChain<route, false> (pair, numSamples, gains, preamps, lanes, writtenLanes, peaks);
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

    if (!isOn (power))
        return;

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

    // A buffer flagged clear holds silence; its memory is made to say so before it is read.
    if (buffer.hasBeenCleared())
        for (int channel = 0; channel < numChannels; ++channel)
            juce::FloatVectorOperations::clear (buffer.getWritePointer (channel), numSamples);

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

        switch (route)
        {
        case Route::blend:
            runChain<Route::blend> (pair, filtered, numSamples, gains, preamps, lanes, writtenLanes, peaks);
            break;
        case Route::tubeAlone:
            runChain<Route::tubeAlone> (pair, filtered, numSamples, gains, preamps, lanes, writtenLanes, peaks);
            break;
        case Route::solidAlone:
            runChain<Route::solidAlone> (pair, filtered, numSamples, gains, preamps, lanes, writtenLanes, peaks);
            break;
        }

        first += single ? 1 : 2;
    }

    setLevel (inTubeLevel, tubeRuns ? Peaks::tube (peaks.in) : 0.0f);
    setLevel (inSolidLevel, solidRuns ? Peaks::solid (peaks.in) : 0.0f);
    setLevel (outTubeLevel, tubeRuns ? Peaks::tube (peaks.out) : 0.0f);
    setLevel (outSolidLevel, solidRuns ? Peaks::solid (peaks.out) : 0.0f);
    setLevel (outMasterLevel, Peaks::largest (peaks.master));
}

float PluginAudioProcessor::getLevel (const juce::String& levelName) const
{
    const auto index = levelName == LevelNames::inTube     ? inTubeLevel
                       : levelName == LevelNames::inSolid  ? inSolidLevel
                       : levelName == LevelNames::outTube  ? outTubeLevel
                       : levelName == LevelNames::outSolid ? outSolidLevel
                                                           : outMasterLevel;
    return levels[index].load (std::memory_order_relaxed);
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
    if (sizeInBytes <= 0)
        return;

    auto state = StateBlob::read (data, static_cast<size_t> (sizeInBytes));

    if (!state.isValid())
        return;

    dropNonFiniteValues (state);
    keepUnmentionedParameters (state, apvts);
    apvts.replaceState (state);
    menu->stateRestored.exchange (true);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginAudioProcessor();
}
