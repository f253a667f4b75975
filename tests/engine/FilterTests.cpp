/*
 * Tests the tube and solid bell filters that Filters applies from the processor's parameter state.
 * Each test sets parameters on a TestProcessor, builds a Filters on its apvts, prepares it with a
 * ProcessSpec and runs buffers through processTubeFilter or processSolidFilter. The results are
 * checked against expected bell gains, bit-for-bit passthrough, JUCE's own IIR filters run in
 * Filters::runLength pieces, bounds on output at extreme settings, separate per-channel state, and
 * the four-samples-at-once recursion of Filters::Lanes against four single steps.
 */
#include "Filters.h"
#include "Parameters.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

using namespace testing_support;

namespace
{
constexpr double sampleRate = 48000.0;

// One-channel-count spec with a 512-sample maximum block unless given otherwise.
juce::dsp::ProcessSpec specFor (double rate, int channels, int blockSize = 512)
{
    return { rate, static_cast<juce::uint32> (blockSize), static_cast<juce::uint32> (channels) };
}

enum class Path
{
    tube,
    solid
};

// Lets a parameterised case pick the path without repeating the test body.
void processFilter (Filters& filters, Path path, juce::AudioBuffer<float>& buffer)
{
    if (path == Path::tube)
        filters.processTubeFilter (buffer);
    else
        filters.processSolidFilter (buffer);
}

// The settled amplitude of a sine after the filter, relative to the sine's amplitude.
float settledGain (Filters& filters, Path path, double frequency, double rate = sampleRate)
{
    // 40 blocks of 512 samples; only the last 10 (5120 samples, about 0.1 s at 48 kHz) are
    // measured, after the bell's transient has died out.
    const int blockSize = 512;
    float peak = 0.0f;

    for (int block = 0; block < 40; ++block)
    {
        juce::AudioBuffer<float> buffer (1, blockSize);
        fillSine (buffer, frequency, rate, 0.1f, block * blockSize);
        processFilter (filters, path, buffer);

        if (block >= 30)
            peak = juce::jmax (peak, buffer.getMagnitude (0, blockSize));
    }

    // Divided by the sine's 0.1 amplitude, so a 10 dB boost reads about 3.1623.
    return peak / 0.1f;
}
} // namespace

struct BellCase
{
    const char* name;
    Path path;
    float gainDb;
    float centre;
    float q;
    double probe;
    // Linear gain at the probe frequency: 10 dB is 3.1623, -10 dB is 0.31623, 6 dB is 1.9953.
    float expectedGain;
    float tolerance;
};

class BellResponse : public ::testing::TestWithParam<BellCase>
{
};

TEST_P (BellResponse, SettledGainAtProbeFrequency)
{
    const auto& c = GetParam();
    TestProcessor processor;
    const bool tube = c.path == Path::tube;
    setParameter (*processor, tube ? ParamIDs::gainTube : ParamIDs::gainSolid, c.gainDb);
    setParameter (*processor, tube ? ParamIDs::freqTube : ParamIDs::freqSolid, c.centre);
    setParameter (*processor, tube ? ParamIDs::qTube : ParamIDs::qSolid, c.q);

    // Built after the parameters are set; the settled measurement takes 20480 samples in any case.
    Filters filters (processor->apvts);
    filters.prepare (specFor (sampleRate, 1));
    EXPECT_NEAR (settledGain (filters, c.path, c.probe), c.expectedGain, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P (
    Filters, BellResponse,
    ::testing::Values (BellCase{ "SolidBoostAtCentre", Path::solid, 10.0f, 7000.0f, 2.66f, 7000.0, 3.1623f, 0.02f },
                       BellCase{ "SolidBoostFarBelow", Path::solid, 10.0f, 7000.0f, 2.66f, 100.0, 1.0f, 0.01f },
                       BellCase{ "TubeCutAtCentre", Path::tube, -10.0f, 1530.0f, 2.66f, 1530.0, 0.31623f, 0.005f },
                       BellCase{ "TubeCutFarAbove", Path::tube, -10.0f, 1530.0f, 2.66f, 15000.0, 1.0f, 0.01f },
                       BellCase{ "WideTubeBoostAtCentre", Path::tube, 6.0f, 300.0f, 0.3f, 300.0, 1.9953f, 0.02f }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

struct PassCase
{
    const char* name;
    std::map<std::string, float> settings;
    Path path;
    // Channels at or after firstUntouchedChannel must come out bit for bit.
    int preparedChannels; // 0: never prepared
    int bufferChannels;
    int firstUntouchedChannel;
};

class UntouchedChannels : public ::testing::TestWithParam<PassCase>
{
};

// A filter at 0 dB, a channel without a prepared filter and a filter never prepared all pass
// their samples bit for bit; the channels before firstUntouchedChannel are filtered.
TEST_P (UntouchedChannels, PassTheSignalBitForBit)
{
    const auto& c = GetParam();
    TestProcessor processor;
    for (const auto& [id, value] : c.settings)
        setParameter (*processor, id, value);

    Filters filters (processor->apvts);
    // A case with 0 prepared channels runs the filter without calling prepare() at all.
    if (c.preparedChannels > 0)
        filters.prepare (specFor (sampleRate, c.preparedChannels));

    juce::AudioBuffer<float> buffer (c.bufferChannels, 1000);
    fillSine (buffer, 1530.0, sampleRate, 0.1f);
    // Unfiltered copy for the exact comparison below.
    const juce::AudioBuffer<float> input (buffer);
    processFilter (filters, c.path, buffer);

    // Filtered channels must rise above 0.15 from the 0.1 input, a boost of more than 1.5 times.
    for (int channel = 0; channel < c.firstUntouchedChannel; ++channel)
        EXPECT_GT (buffer.getMagnitude (channel, 0, 1000), 0.15f) << "channel " << channel;

    for (int channel = c.firstUntouchedChannel; channel < c.bufferChannels; ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_EQ (buffer.getSample (channel, i), input.getSample (channel, i)) << "channel " << channel;
}

INSTANTIATE_TEST_SUITE_P (
    Filters, UntouchedChannels,
    ::testing::Values (
        PassCase{
            "ZeroGainNarrowTube", { { ParamIDs::freqTube, 1530.0f }, { ParamIDs::qTube, 5.0f } }, Path::tube, 2, 2, 0 },
        PassCase{ "ZeroGainSolid", { { ParamIDs::qSolid, 0.3f } }, Path::solid, 2, 2, 0 },
        PassCase{ "ChannelsBeyondThePreparedOnes", { { ParamIDs::gainTube, 10.0f } }, Path::tube, 1, 3, 1 },
        PassCase{ "NeverPrepared", { { ParamIDs::gainSolid, 10.0f } }, Path::solid, 0, 2, 0 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// The per-block design assigns array coefficients into the existing object instead of making a
// new object, and the recursions run outside JUCE's filter class: the sound must be exactly
// that of JUCE's own filters with the allocating design, run 16 samples at a time.
TEST (Filters, AllocationFreeDesignIsBitIdenticalToTheAllocatingOne)
{
    TestProcessor processor;
    Filters filters (processor->apvts);
    filters.prepare (specFor (sampleRate, 2));

    // The allocating JUCE path: one IIR::Filter per channel, fed a newly made Coefficients object
    // each round.
    juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>> reference;
    reference.prepare (specFor (sampleRate, 2));

    std::mt19937 random (3);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    for (int round = 0; round < 50; ++round)
    {
        const auto gainDb = -10.0f + 20.0f * unit (random);
        // Whole-hertz centres from 2000 to 12000 Hz, all below Nyquist at 48 kHz, so
        // designFrequency leaves them unchanged and the plain makePeakFilter call below sees the
        // same frequency.
        const auto frequency = std::round (2000.0f + 10000.0f * unit (random));
        const auto q = 0.3f + 4.7f * unit (random);
        setParameter (*processor, ParamIDs::gainSolid, gainDb);
        setParameter (*processor, ParamIDs::freqSolid, frequency);
        setParameter (*processor, ParamIDs::qSolid, q);

        juce::AudioBuffer<float> buffer (2, 256);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (c, i, unit (random) - 0.5f);
        juce::AudioBuffer<float> expected (buffer);

        filters.processSolidFilter (buffer);

        // Reads the values back from the parameters, so any range limiting or snapping the
        // parameters apply reaches both designs alike.
        const auto designed = juce::dsp::IIR::Coefficients<float>::makePeakFilter (
            sampleRate, getParameter (*processor, ParamIDs::freqSolid), getParameter (*processor, ParamIDs::qSolid),
            juce::Decibels::decibelsToGain (getParameter (*processor, ParamIDs::gainSolid)));
        *reference.state = *designed;
        juce::dsp::AudioBlock<float> block (expected);
        // Same run length as Filters, so JUCE's filters round in the same sequence.
        for (size_t start = 0; start < block.getNumSamples(); start += Filters::runLength)
        {
            auto run =
                block.getSubBlock (start, juce::jmin (size_t (Filters::runLength), block.getNumSamples() - start));
            reference.process (juce::dsp::ProcessContextReplacing<float> (run));
        }

        // The coefficient arrays must match exactly before the samples are compared.
        ASSERT_EQ (filters.getSolidCoefficients().coefficients, designed->coefficients);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (buffer.getSample (c, i), expected.getSample (c, i)) << "round " << round;
    }
}

// Extreme settings at every common sample rate: a loud signal comes out finite and bounded.
TEST (Filters, StayStableForEverySettingAtEverySampleRate)
{
    // 11 rates, 3 frequencies, 2 Q values and 2 gains give 132 combinations, each with both bells
    // in series.
    TestProcessor processor;

    for (const auto rate :
         { 8000.0, 11025.0, 16000.0, 22050.0, 24000.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
        for (const auto frequency : { 2000.0f, 7000.0f, 12000.0f })
            for (const auto q : { 0.3f, 5.0f })
                for (const auto gainDb : { -10.0f, 10.0f })
                {
                    setParameter (*processor, ParamIDs::freqSolid, frequency);
                    setParameter (*processor, ParamIDs::qSolid, q);
                    setParameter (*processor, ParamIDs::gainSolid, gainDb);
                    // The tube bell sits two octaves below the solid one, from 500 to 3000 Hz.
                    setParameter (*processor, ParamIDs::freqTube, frequency / 4.0f);
                    setParameter (*processor, ParamIDs::qTube, q);
                    setParameter (*processor, ParamIDs::gainTube, gainDb);

                    // A new Filters per combination, so no delay state carries over from the
                    // previous one.
                    Filters filters (processor->apvts);
                    filters.prepare (specFor (rate, 1));
                    std::mt19937 random (11);
                    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
                    float peak = 0.0f;

                    // 200 blocks of 512 samples, long enough for a slowly growing instability to
                    // show.
                    for (int block = 0; block < 200; ++block)
                    {
                        juce::AudioBuffer<float> buffer (1, 512);
                        for (int i = 0; i < 512; ++i)
                            buffer.setSample (0, i, noise (random));
                        filters.processSolidFilter (buffer);
                        filters.processTubeFilter (buffer);

                        for (int i = 0; i < 512; ++i)
                            ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)))
                                << rate << " Hz, " << frequency << " Hz, q " << q << ", " << gainDb << " dB";

                        peak = juce::jmax (peak, buffer.getMagnitude (0, 512));
                    }

                    // Two bells of at most 10 dB each on noise of peak 1 should stay well under
                    // 50.
                    EXPECT_LT (peak, 50.0f)
                        << rate << " Hz, " << frequency << " Hz, q " << q << ", " << gainDb << " dB";
                }
}

TEST (Filters, DesignFrequencyIsLimitedBelowNyquistOnly)
{
    EXPECT_EQ (Filters::designFrequency (12000.0f, 48000.0), 12000.0f);
    EXPECT_EQ (Filters::designFrequency (12000.0f, 44100.0), 12000.0f);
    EXPECT_LT (Filters::designFrequency (12000.0f, 24000.0), 12000.0f);
    // At 8000 Hz the 7000 Hz centre must fall below the 4000 Hz Nyquist.
    EXPECT_LT (Filters::designFrequency (7000.0f, 8000.0), 4000.0f);
}

TEST (Filters, EachChannelKeepsItsOwnDelayState)
{
    TestProcessor processor;
    setParameter (*processor, ParamIDs::gainTube, 10.0f);
    Filters filters (processor->apvts);
    filters.prepare (specFor (sampleRate, 2));

    // Channel 1 silent while channel 0 rings: a shared state would leak into channel 1.
    juce::AudioBuffer<float> buffer (2, 2048);
    // Channel 1 is cleared again after the sine, so only channel 0 carries signal.
    buffer.clear();
    fillSine (buffer, 1530.0, sampleRate, 0.5f);
    buffer.clear (1, 0, 2048);
    filters.processTubeFilter (buffer);

    EXPECT_GT (buffer.getMagnitude (0, 0, 2048), 0.5f);
    // Exactly zero: any coupling between the channels would leave some energy in channel 1.
    EXPECT_EQ (buffer.getMagnitude (1, 0, 2048), 0.0f);
}

// High quality runs the bells four samples at a time with the recursion regrouped: the same
// outputs and states as four single steps, but for rounding, for bells from gentle to the
// sharpest and highest at any rate, each lane its own.
TEST (Filters, FourStepsAtOnceFollowFourSingleSteps)
{
    std::mt19937 random (11);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    for (const auto rate : { 8000.0, 44100.0, 48000.0, 192000.0 })
    {
        // Each of the four lanes is an independent bell; single runs them one step at a time,
        // grouped four steps at once.
        Filters::Lanes single{};
        float coefficients[5][4];

        for (int lane = 0; lane < 4; ++lane)
        {
            // Lane 3 is the hardest case, 18 dB and Q 10 at 20000 Hz, limited below Nyquist by
            // designFrequency; the other lanes are random from -18 to 18 dB and Q 0.3 to 5.
            const auto gainDb = lane == 3 ? 18.0f : -18.0f + 36.0f * unit (random);
            const auto q = lane == 3 ? 10.0f : 0.3f + 4.7f * unit (random);
            const auto frequency = lane == 3 ? Filters::designFrequency (20000.0f, rate)
                                             : Filters::designFrequency (40.0f + 15000.0f * unit (random), rate);
            const auto designed = juce::dsp::IIR::Coefficients<float>::makePeakFilter (
                rate, frequency, q, juce::Decibels::decibelsToGain (gainDb));

            // JUCE keeps a normalised second-order section's five values in the order b0, b1, b2,
            // a1, a2; each goes into its lane.
            for (int k = 0; k < 5; ++k)
                coefficients[k][lane] = designed->coefficients[static_cast<size_t> (k)];
        }

        single.b0 = Float4::load (coefficients[0]);
        single.b1 = Float4::load (coefficients[1]);
        single.b2 = Float4::load (coefficients[2]);
        single.a1 = Float4::load (coefficients[3]);
        single.a2 = Float4::load (coefficients[4]);
        single.state1 = single.state2 = Float4::broadcast (0.0f);
        // Starts from the same coefficients and zero states as single.
        auto grouped = single;

        for (int quad = 0; quad < 256; ++quad)
        {
            Float4 frames[4];

            // Each frame holds one sample for each of the four lanes.
            for (auto& frame : frames)
                frame = Float4::lanes (unit (random) - 0.5f, unit (random) - 0.5f, unit (random) - 0.5f,
                                       unit (random) - 0.5f);

            Float4 expected[4];

            for (int j = 0; j < 4; ++j)
                expected[j] = single.step (frames[j]);

            // Overwrites frames in place with the four outputs and advances the states by four
            // steps.
            grouped.stepFour (frames);

            // 1e-4 leaves room for the rounding that regrouping the recursion brings.
            for (int j = 0; j < 4; ++j)
                for (int lane = 0; lane < 4; ++lane)
                    ASSERT_NEAR (frames[j].lane (lane), expected[j].lane (lane), 1.0e-4f)
                        << rate << " Hz, lane " << lane << ", sample " << quad * 4 + j;

            // States are checked as well, so drift that would only show in later outputs fails
            // here at once.
            for (int lane = 0; lane < 4; ++lane)
            {
                ASSERT_NEAR (grouped.state1.lane (lane), single.state1.lane (lane), 1.0e-4f) << rate << " Hz";
                ASSERT_NEAR (grouped.state2.lane (lane), single.state2.lane (lane), 1.0e-4f) << rate << " Hz";
            }
        }
    }
}
