/*
 * Checks the full processor chain against a sample-by-sample reference with both bell filters at 0
 * dB, where they pass the signal unchanged. Each case sets parameters, prepares the processor,
 * processes blocks through processBlock, and reads the five level meters through getLevel by name.
 * The tests cover routing by solo and mix, power bypass, filter placement and state, and blocks of
 * any length, including zero. They also cover more channels than were prepared, and prepareToPlay
 * resetting levels and filter state.
 */
#include "HostBlock.h"
#include "Parameters.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Converts decibels to linear gain in single precision, as the processor's own reference
// arithmetic does.
float gainOf (float decibels)
{
    return juce::Decibels::decibelsToGain (decibels);
}

// The chain computed sample by sample in its plainest form: trim and drive into each curve, the
// path's output level, blend or solo, the fixed make-up gain and the master; both bell filters
// sit at 0 dB, where they pass the signal unchanged.
struct ReferenceChain
{
    explicit ReferenceChain (PluginAudioProcessor& p)
        : processor (p)
    {
    }

    // Reads a parameter's current plain value on every call, so the reference always follows what
    // was last set.
    float value (const char* id) const { return getParameter (processor, id); }

    // Fills output with the expected samples and sets the five levels as peak absolute values over
    // every channel and sample. Levels are reset first, so each run measures only its own input.
    void run (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output)
    {
        const auto trim = gainOf (value (ParamIDs::trim));
        const auto tubeDrive = gainOf (value (ParamIDs::inputTube));
        // The solid drive is built as input gain times trim plus 1, the same form the solid stage
        // is checked against.
        const auto solidK = gainOf (value (ParamIDs::inputSolid)) * trim + 1.0f;
        const bool tubeSolo = value (ParamIDs::tubeSolo) != 0.0f;
        const bool solidSolo = value (ParamIDs::solidSolo) != 0.0f;
        // Both solos on behave like no solo: the paths are blended by MIX.
        const bool blend = tubeSolo == solidSolo;
        const auto m = value (ParamIDs::mix);

        output.setSize (input.getNumChannels(), input.getNumSamples());
        inTube = inSolid = outTube = outSolid = outMaster = 0.0f;

        for (int c = 0; c < input.getNumChannels(); ++c)
            for (int i = 0; i < input.getNumSamples(); ++i)
            {
                const auto s = input.getSample (c, i);
                const auto tubeIn = Preamps::tubeCurve ((tubeDrive * s) * trim);
                const auto solidIn = Preamps::solidCurve (solidK, s);
                const auto tube = tubeIn * value (ParamIDs::outputTube);
                const auto solid = solidIn * value (ParamIDs::outputSolid);

                // A path's levels are taken only while that path can be heard, whatever MIX is; a
                // soloed-out path keeps zero levels.
                if (blend || tubeSolo)
                {
                    inTube = juce::jmax (inTube, std::abs (tubeIn));
                    outTube = juce::jmax (outTube, std::abs (tube));
                }
                if (blend || solidSolo)
                {
                    inSolid = juce::jmax (inSolid, std::abs (solidIn));
                    outSolid = juce::jmax (outSolid, std::abs (solid));
                }

                // In a blend, MIX 0 gives the tube alone and MIX 1 the solid alone; under a solo
                // MIX is ignored.
                const auto mixed = blend ? tube * (1.0f - m) + solid * m : (tubeSolo ? tube : solid);
                const auto out = mixed * PluginAudioProcessor::fixedGain * value (ParamIDs::master);
                output.setSample (c, i, out);
                // The master level is measured after the fixed make-up gain and the master gain.
                outMaster = juce::jmax (outMaster, std::abs (out));
            }
    }

    PluginAudioProcessor& processor;
    float inTube = 0, inSolid = 0, outTube = 0, outSolid = 0, outMaster = 0;
};

// The five meter readings taken at once, in the order levelsOf reads them.
struct Levels
{
    float inTube, inSolid, outTube, outSolid, outMaster;
};

Levels levelsOf (const PluginAudioProcessor& processor)
{
    return { processor.getLevel (LevelNames::inTube), processor.getLevel (LevelNames::inSolid),
             processor.getLevel (LevelNames::outTube), processor.getLevel (LevelNames::outSolid),
             processor.getLevel (LevelNames::outMaster) };
}

// Runs one block with an empty MIDI buffer.
void process (PluginAudioProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

// Shapes must match exactly; samples may differ by at most 2e-6, which leaves room for the
// processor's own arithmetic.
void expectBuffersNear (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected)
{
    ASSERT_EQ (actual.getNumChannels(), expected.getNumChannels());
    ASSERT_EQ (actual.getNumSamples(), expected.getNumSamples());

    // ASSERT stops at the first bad sample and names its channel and index, instead of flooding
    // the output.
    for (int c = 0; c < actual.getNumChannels(); ++c)
        for (int i = 0; i < actual.getNumSamples(); ++i)
            ASSERT_NEAR (actual.getSample (c, i), expected.getSample (c, i), 2.0e-6f)
                << "channel " << c << ", sample " << i;
}
} // namespace

// One route: the named parameter settings to apply, and whether the tube and solid input levels
// must show signal.
struct RouteCase
{
    const char* name;
    namedSettings::Setting settings;
    bool tubeHeard;
    bool solidHeard;
};

class Routes : public ::testing::TestWithParam<RouteCase>
{
};

// Settings are applied before prepareToPlay, so the processor starts from them rather than moving
// towards them. The right channel is scaled by -0.5 so the two channels differ and a crossed
// channel would show.
TEST_P (Routes, OutputAndLevelsFollowTheChain)
{
    const auto& route = GetParam();
    TestProcessor processor;
    applySetting (*processor, route.settings);
    processor->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    fillSine (buffer, 220.0, sampleRate, 0.7f);
    buffer.applyGain (1, 0, blockSize, -0.5f);
    juce::AudioBuffer<float> expected;
    ReferenceChain reference (*processor);
    reference.run (buffer, expected);

    process (*processor, buffer);

    expectBuffersNear (buffer, expected);
    const auto levels = levelsOf (*processor);
    EXPECT_NEAR (levels.inTube, reference.inTube, 1.0e-6f);
    EXPECT_NEAR (levels.inSolid, reference.inSolid, 1.0e-6f);
    EXPECT_NEAR (levels.outTube, reference.outTube, 1.0e-6f);
    EXPECT_NEAR (levels.outSolid, reference.outSolid, 1.0e-6f);
    EXPECT_NEAR (levels.outMaster, reference.outMaster, 1.0e-6f);
    EXPECT_EQ (levels.inTube > 0.0f, route.tubeHeard);
    EXPECT_EQ (levels.inSolid > 0.0f, route.solidHeard);
}

// The "heard" flags check the routing rule: a path stays measured at MIX 0 or 1, and only a solo
// takes it out. Master 0 silences the output while every path level still reads signal.
INSTANTIATE_TEST_SUITE_P (
    Processor, Routes,
    ::testing::Values (
        RouteCase{ "Defaults", {}, true, true },
        RouteCase{ "BothSolosBlendLikeNone",
                   { { ParamIDs::tubeSolo, 1.0f }, { ParamIDs::solidSolo, 1.0f }, { ParamIDs::mix, 0.3f } },
                   true,
                   true },
        RouteCase{ "TubeSoloIgnoresMix", { { ParamIDs::tubeSolo, 1.0f }, { ParamIDs::mix, 1.0f } }, true, false },
        RouteCase{ "SolidSoloIgnoresMix", { { ParamIDs::solidSolo, 1.0f }, { ParamIDs::mix, 0.0f } }, false, true },
        RouteCase{ "MixZeroStillMeasuresSolid", { { ParamIDs::mix, 0.0f } }, true, true },
        RouteCase{ "MixOne", { { ParamIDs::mix, 1.0f } }, true, true },
        RouteCase{ "MasterZeroSilencesOnlyTheOutput", { { ParamIDs::master, 0.0f } }, true, true },
        RouteCase{
            "FixedGainWhenEveryOtherGainIsOne", { { ParamIDs::trim, 0.0f }, { ParamIDs::mix, 0.0f } }, true, true },
        RouteCase{ "DrivesAtMaximum",
                   namedSettings::settingOf (namedSettings::drivesAtMaximum, { { ParamIDs::master, 3.16f } }), true,
                   true },
        RouteCase{ "OutputLevelsScaleThePaths",
                   { { ParamIDs::outputTube, 0.25f }, { ParamIDs::outputSolid, 0.5f }, { ParamIDs::mix, 0.8f } },
                   true,
                   true },
        RouteCase{ "DrivesAtMinimum", namedSettings::settingOf (namedSettings::drivesAtMinimum), true, true }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// A 0.01 sine keeps both stages in their near-linear region. The input levels show the
// small-signal gains of about 1.0351 and 1.0176 at the default trim. The ratio of output to input
// is checked only where the input is above 1e-3, so near-zero samples don't blow up the quotient.
TEST (Processor, WorkedExampleAtDefaults)
{
    TestProcessor processor;
    processor->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    fillSine (buffer, 1000.0, sampleRate, 0.01f);
    const juce::AudioBuffer<float> input (buffer);
    process (*processor, buffer);

    EXPECT_NEAR (processor->getLevel (LevelNames::inTube) / 0.01f, 1.0351f, 2.0e-4f);
    EXPECT_NEAR (processor->getLevel (LevelNames::inSolid) / 0.01f, 1.0176f, 2.0e-4f);
    for (int i = 1; i < blockSize; i += 7)
    {
        if (std::abs (input.getSample (0, i)) > 1.0e-3f)
        {
            ASSERT_NEAR (buffer.getSample (0, i) / input.getSample (0, i), 1.307f, 1.0e-3f) << i;
        }
    }
}

// After a first block has set the levels, power is switched off. A louder sine must then pass
// through bit for bit, and the meters must keep their earlier readings, not measure the new block.
TEST (Processor, PowerOffPassesAudioUntouchedAndFreezesLevels)
{
    TestProcessor processor;
    processor->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    fillSine (buffer, 440.0, sampleRate, 0.5f);
    process (*processor, buffer);
    const auto before = levelsOf (*processor);
    ASSERT_GT (before.outMaster, 0.0f);

    setParameter (*processor, ParamIDs::power, 0.0f);
    fillSine (buffer, 440.0, sampleRate, 0.9f);
    const juce::AudioBuffer<float> input (buffer);
    process (*processor, buffer);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (buffer.getSample (c, i), input.getSample (c, i));
    const auto after = levelsOf (*processor);
    EXPECT_EQ (after.inTube, before.inTube);
    EXPECT_EQ (after.outSolid, before.outSolid);
    EXPECT_EQ (after.outMaster, before.outMaster);
}

// Power is turned off right after prepare, so the bypassed block must leave the master level at
// the zero that prepare set.
TEST (Processor, PowerOffAfterPrepareKeepsLevelsAtZeroAndFiltersStill)
{
    TestProcessor processor;
    setParameter (*processor, ParamIDs::gainTube, 10.0f);
    setParameter (*processor, ParamIDs::tubeSolo, 1.0f);
    processor->prepareToPlay (sampleRate, blockSize);
    setParameter (*processor, ParamIDs::power, 0.0f);

    juce::AudioBuffer<float> buffer (2, blockSize);
    fillSine (buffer, 1530.0, sampleRate, 0.3f);
    process (*processor, buffer);
    EXPECT_EQ (processor->getLevel (LevelNames::outMaster), 0.0f);

    // A filter that advanced while bypassed would ring into this block of silence.
    setParameter (*processor, ParamIDs::power, 1.0f);
    buffer.clear();
    process (*processor, buffer);
    // Only a filter that stayed still while bypassed keeps a cleared block at exactly zero.
    EXPECT_EQ (buffer.getMagnitude (0, blockSize), 0.0f);
}

TEST (Processor, ClearInputAfterPrepareGivesSilenceAndZeroLevels)
{
    TestProcessor processor;
    processor->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();
    process (*processor, buffer);

    EXPECT_EQ (buffer.getMagnitude (0, blockSize), 0.0f);
    const auto levels = levelsOf (*processor);
    for (auto level : { levels.inTube, levels.inSolid, levels.outTube, levels.outSolid, levels.outMaster })
        EXPECT_EQ (level, 0.0f);
}

TEST (Processor, SoloedOutPathsFilterResumesFromItsOldState)
{
    // Only the tube path is heard (MIX 0) and its filter rings. The solid solo in the middle
    // keeps the tube filter from running, so afterwards it continues from block 0's state:
    // exactly as if the middle block had never happened.
    const auto makeProcessor = []
    {
        // Both processors are built the same way: a 10 dB tube bell that rings, and MIX 0 so only
        // the tube path is heard.
        auto processor = std::make_unique<TestProcessor>();
        setParameter (**processor, ParamIDs::gainTube, 10.0f);
        setParameter (**processor, ParamIDs::mix, 0.0f);
        (*processor)->prepareToPlay (sampleRate, 256);
        return processor;
    };
    // The start argument sets where the sine begins, so consecutive blocks join into one
    // continuous sine.
    const auto processSine = [] (PluginAudioProcessor& p, juce::AudioBuffer<float>& buffer, int start)
    {
        fillSine (buffer, 1530.0, sampleRate, 0.01f, start);
        process (p, buffer);
    };

    juce::AudioBuffer<float> soloed (1, 256), direct (1, 256);
    auto withSolo = makeProcessor();
    processSine (**withSolo, soloed, 0);
    setParameter (**withSolo, ParamIDs::solidSolo, 1.0f);
    // The middle block starts at a far-off sample index; if the tube filter ran during the solo,
    // that different signal would show up in the third block.
    processSine (**withSolo, soloed, 9999);
    setParameter (**withSolo, ParamIDs::solidSolo, 0.0f);
    processSine (**withSolo, soloed, 256);

    auto withoutSolo = makeProcessor();
    processSine (**withoutSolo, direct, 0);
    processSine (**withoutSolo, direct, 256);

    // Each buffer holds only its last block, so the comparison is between the third block with the
    // solo and the second block without it.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (soloed.getSample (0, i), direct.getSample (0, i)) << i;
}

// Twenty blocks of a 7000 sine, at FREQ_SOLID's default, let the 10 dB bell settle. The solid
// input level must then show only the preamp's small-signal gain of 1.0176. The output level must
// show the bell's 3.1623 times OUTPUT_SOLID's 0.5, so the filter sits after the input meter and
// before the output gain. The master level is that output times the fixed gain, with master at its
// default of 1.
TEST (Processor, FilterSitsBetweenPreampAndOutputGain)
{
    TestProcessor processor;
    setParameter (*processor, ParamIDs::solidSolo, 1.0f);
    setParameter (*processor, ParamIDs::gainSolid, 10.0f);
    setParameter (*processor, ParamIDs::outputSolid, 0.5f);
    processor->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int block = 0; block < 20; ++block)
    {
        fillSine (buffer, 7000.0, sampleRate, 0.01f, block * blockSize);
        process (*processor, buffer);
    }

    const auto in = processor->getLevel (LevelNames::inSolid);
    const auto out = processor->getLevel (LevelNames::outSolid);
    EXPECT_NEAR (in / 0.01f, 1.0176f, 2.0e-3f);
    EXPECT_NEAR (out / in, 3.1623f * 0.5f, 0.03f);
    EXPECT_NEAR (processor->getLevel (LevelNames::outMaster), out * PluginAudioProcessor::fixedGain, 1.0e-6f);
}

// MASTER 2 lifts the master level above the tube output level, so a name read from the wrong meter
// can't pass by chance. Empty, wrongly cased, padded and unknown names must all read the master
// level.
TEST (Processor, LevelNamesOtherThanTheFourPathNamesReadTheMasterLevel)
{
    TestProcessor processor;
    setParameter (*processor, ParamIDs::master, 2.0f);
    processor->prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    fillSine (buffer, 440.0, sampleRate, 0.2f);
    process (*processor, buffer);

    const auto master = processor->getLevel (LevelNames::outMaster);
    ASSERT_GT (master, processor->getLevel (LevelNames::outTube));
    for (const auto* name : { "", "out_master", "IN_TUBE ", "anything" })
        EXPECT_EQ (processor->getLevel (name), master) << name;
}

// One block shape: its number of samples and its number of channels.
struct BlockCase
{
    int numSamples;
    int numChannels;
};

class BlockSizes : public ::testing::TestWithParam<BlockCase>
{
};

// The bus layout is set to match the channel count before prepare, and the input drive is raised
// to 12 dB so the tube curve saturates. The block is compared with the reference, including blocks
// longer than the prepared 512 and a block of zero samples.
TEST_P (BlockSizes, AnyBlockSizeIsProcessedLikeTheReference)
{
    const auto [numSamples, numChannels] = GetParam();
    TestProcessor processor;
    const auto layout = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    ASSERT_TRUE (processor->setBusesLayout ({ { layout }, { layout } }));
    setParameter (*processor, ParamIDs::inputTube, 12.0f);
    processor->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> signal (numChannels, numSamples);
    fillSine (signal, 330.0, sampleRate, 0.6f);
    juce::AudioBuffer<float> expected;
    ReferenceChain reference (*processor);
    reference.run (signal, expected);

    HostBlock block (signal, 0, numSamples);
    process (*processor, block.buffer());
    expectBuffersNear (block.buffer(), expected);
    EXPECT_NEAR (processor->getLevel (LevelNames::outMaster), reference.outMaster, 1.0e-6f);
}

// The name lambda makes names such as 37Mono and 4096Stereo, so a failing case names its own
// shape.
INSTANTIATE_TEST_SUITE_P (Processor, BlockSizes,
                          ::testing::Values (BlockCase{ 0, 2 }, BlockCase{ 1, 2 }, BlockCase{ 2, 2 },
                                             BlockCase{ 37, 2 }, BlockCase{ 511, 2 }, BlockCase{ 512, 2 },
                                             BlockCase{ 513, 2 }, BlockCase{ 4096, 2 }, BlockCase{ 1, 1 },
                                             BlockCase{ 37, 1 }, BlockCase{ 512, 1 }, BlockCase{ 4096, 1 }),
                          [] (const auto& testInfo) {
                              return std::to_string (testInfo.param.numSamples) +
                                     (testInfo.param.numChannels == 1 ? "Mono" : "Stereo");
                          });

// The processor is prepared for the stereo default, but six-channel blocks are sent, both blended
// and with the tube soloed. Every sample must stay finite, and the sixth channel must still carry
// signal rather than being left silent.
TEST (Processor, MoreChannelsThanPreparedNeverReachAMissingFilter)
{
    TestProcessor processor;
    setParameter (*processor, ParamIDs::gainTube, 6.0f);
    setParameter (*processor, ParamIDs::gainSolid, -6.0f);
    processor->prepareToPlay (sampleRate, blockSize);

    for (const auto soloed : { false, true })
    {
        setParameter (*processor, ParamIDs::tubeSolo, soloed ? 1.0f : 0.0f);
        juce::AudioBuffer<float> buffer (6, blockSize);
        fillSine (buffer, 1000.0, sampleRate, 0.5f);
        process (*processor, buffer);

        for (int c = 0; c < 6; ++c)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));
        EXPECT_GT (buffer.getMagnitude (5, 0, blockSize), 0.0f);
    }
}

// A second prepareToPlay, at a new rate and block size, must zero the meters at once. The silent
// block after it must stay exactly silent, so no filter rings on from the earlier sine.
TEST (Processor, PrepareResetsLevelsAndFilterState)
{
    TestProcessor processor;
    setParameter (*processor, ParamIDs::gainTube, 10.0f);
    processor->prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    fillSine (buffer, 1530.0, sampleRate, 0.5f);
    process (*processor, buffer);
    ASSERT_GT (processor->getLevel (LevelNames::outMaster), 0.0f);

    processor->prepareToPlay (44100.0, 256);
    EXPECT_EQ (processor->getLevel (LevelNames::outMaster), 0.0f);
    EXPECT_EQ (processor->getLevel (LevelNames::inTube), 0.0f);

    juce::AudioBuffer<float> silence (2, 256);
    silence.clear();
    process (*processor, silence);
    EXPECT_EQ (silence.getMagnitude (0, 256), 0.0f);
}
