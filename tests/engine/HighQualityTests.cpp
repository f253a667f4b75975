#include "AliasMeasurement.h"
#include "HostBlock.h"
#include "Parameters.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

using namespace testing_support;

namespace
{
constexpr auto standardQuality = static_cast<float> (Quality::standard);
constexpr auto highQuality = static_cast<float> (Quality::high);

// Each block in channel buffers of exactly its length, as a host hands them over.
void play (PluginAudioProcessor& processor, juce::AudioBuffer<float>& buffer, int blockSize)
{
    juce::MidiBuffer midi;

    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        HostBlock block (buffer, start, juce::jmin (blockSize, buffer.getNumSamples() - start));
        processor.processBlock (block.buffer(), midi);
        block.copyTo (buffer, start);
    }
}

int peakIndex (const juce::AudioBuffer<float>& buffer, int channel)
{
    int index = 0;

    for (int i = 1; i < buffer.getNumSamples(); ++i)
        if (std::abs (buffer.getSample (channel, i)) > std::abs (buffer.getSample (channel, index)))
            index = i;

    return index;
}

// Amplitude of a steady sine at `frequency` in a channel, by correlation over whole periods of
// the last samples.
double amplitudeAt (const juce::AudioBuffer<float>& buffer, double frequency, double sampleRate, int from)
{
    double sine = 0.0, cosine = 0.0;
    const auto step = juce::MathConstants<double>::twoPi * frequency / sampleRate;

    for (int i = from; i < buffer.getNumSamples(); ++i)
    {
        sine += buffer.getSample (0, i) * std::sin (step * i);
        cosine += buffer.getSample (0, i) * std::cos (step * i);
    }

    return 2.0 * std::hypot (sine, cosine) / (buffer.getNumSamples() - from);
}
} // namespace

// Folded images in High quality, measured as an analyser does (window, about 1 Hz bins,
// harmonics below Nyquist excluded), against the limits for each drive and sine frequency.
struct AliasCase
{
    analysis::Setting setting;
    double frequency;
    double limitDbc;
};

// Both forms of the curves: eight lanes with fused multiply-adds where the processor has them,
// and four lanes.
class HighQualityAliases : public ::testing::TestWithParam<std::tuple<bool, double, AliasCase>>
{
};

TEST_P (HighQualityAliases, StayBelowTheirLimit)
{
    const auto [eightLanes, rate, c] = GetParam();
    TestProcessor processor;
    processor->allowAvx2Chain (eightLanes);
    const auto measured = analysis::measureSine (*processor, rate, c.frequency, c.setting, Quality::high);
    EXPECT_LE (measured.spectrum.aliasesDbc, c.limitDbc)
        << analysis::nameOf (c.setting) << ", " << measured.frequency << " Hz at " << rate << " Hz, "
        << (processor->getOversampledPreamps().usesEightLanes() ? "eight" : "four") << " lanes";
}

INSTANTIATE_TEST_SUITE_P (
    Rates, HighQualityAliases,
    ::testing::Combine (::testing::Bool(), ::testing::Values (44100.0, 48000.0, 96000.0),
                        ::testing::Values (AliasCase{ analysis::Setting::fullTube, 6100.0, -55.0 },
                                           AliasCase{ analysis::Setting::fullTube, 7000.0, -55.0 },
                                           AliasCase{ analysis::Setting::fullTube, 7500.0, -55.0 },
                                           AliasCase{ analysis::Setting::fullTube, 7900.0, -55.0 },
                                           AliasCase{ analysis::Setting::fullTube, 2100.0, -70.0 },
                                           AliasCase{ analysis::Setting::fullTube, 2900.0, -70.0 },
                                           AliasCase{ analysis::Setting::fullSolid, 6100.0, -80.0 },
                                           AliasCase{ analysis::Setting::fullSolid, 7900.0, -80.0 },
                                           AliasCase{ analysis::Setting::defaults, 7000.0, -80.0 },
                                           AliasCase{ analysis::Setting::defaults, 2500.0, -80.0 })));

// The measurement sees the folding of the standard chain, at the figures the chain is known for:
// a measurement that found nothing anywhere would pass every limit above.
TEST (HighQuality, TheMeasurementFindsTheStandardChainsImages)
{
    TestProcessor processor;
    const auto measured =
        analysis::measureSine (*processor, 48000.0, 7000.0, analysis::Setting::fullTube, Quality::standard);
    EXPECT_NEAR (measured.spectrum.aliasesDbc, -14.0, 2.0);
    EXPECT_NEAR (measured.spectrum.harmonicsDbc, -11.0, 2.0);
}

class HighQualityAtRate : public ::testing::TestWithParam<double>
{
};

// An impulse comes out as many samples later as the processor reports to the host, and the
// dry signal of POWER off and of the host's bypass is delayed exactly that much.
TEST_P (HighQualityAtRate, LatencyIsTheDelayOfTheChainAndOfTheDryPaths)
{
    const auto rate = GetParam();
    TestProcessor processor;
    setParameter (*processor, ParamIDs::quality, highQuality);
    processor->prepareToPlay (rate, 512);
    const auto latency = processor->getLatencySamples();
    EXPECT_EQ (latency, processor->getHighQualityLatency());
    EXPECT_GT (latency, 0);

    // After the fade-in from the host-rate curves that follows every start.
    for (const auto channel : { 0, 1 })
    {
        processor->prepareToPlay (rate, 512);
        juce::AudioBuffer<float> buffer (2, 8192);
        buffer.clear();
        buffer.setSample (channel, 4000, 0.01f);
        play (*processor, buffer, 512);
        EXPECT_NEAR (peakIndex (buffer, channel), 4000 + latency, 1) << "channel " << channel;
    }

    juce::AudioBuffer<float> input (2, 3000);
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample (c, i, noise (random));

    for (const auto bypassed : { false, true })
    {
        processor->prepareToPlay (rate, 512);
        setParameter (*processor, ParamIDs::power, bypassed ? 1.0f : 0.0f);
        auto output = input;
        juce::MidiBuffer midi;

        for (int start = 0; start < output.getNumSamples(); start += 300)
        {
            juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), 2, start, 300);
            if (bypassed)
                processor->processBlockBypassed (view, midi);
            else
                processor->processBlock (view, midi);
        }

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < output.getNumSamples(); ++i)
                ASSERT_EQ (output.getSample (c, i), i < latency ? 0.0f : input.getSample (c, i - latency))
                    << (bypassed ? "bypassed" : "power off") << ", sample " << i;
    }
}

// The latency reported is the impulse's delay at every host rate the plug-in supports, the
// common ones and every 250 Hz in between: the estimate must not slip by a turn of phase at
// some rate.
TEST (HighQuality, ReportedLatencyIsTheImpulsesDelayAtEveryRate)
{
    std::vector<double> rates{ 8000.0,  11025.0, 16000.0, 22050.0,  32000.0, 44100.0,
                               48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
    for (auto rate = 8000.0; rate <= 192000.0; rate += 250.0)
        rates.push_back (rate);

    TestProcessor processor;
    setParameter (*processor, ParamIDs::quality, highQuality);

    for (const auto rate : rates)
    {
        processor->prepareToPlay (rate, 512);
        const auto latency = processor->getLatencySamples();
        ASSERT_EQ (latency, processor->getHighQualityLatency()) << rate << " Hz";
        ASSERT_GT (latency, 0) << rate << " Hz";

        // After the fade-in from the host-rate curves that follows every start.
        const auto impulseAt = juce::roundToInt (0.02 * rate);
        juce::AudioBuffer<float> buffer (2, impulseAt + 256);
        buffer.clear();
        buffer.setSample (0, impulseAt, 0.01f);
        play (*processor, buffer, 512);
        ASSERT_NEAR (peakIndex (buffer, 0), impulseAt + latency, 1) << rate << " Hz";
    }
}

namespace
{
// Every latency the processor announces to its host, and whether any announcement came off the
// message thread, where a host may not be told (announcing locks and allocates).
struct LatencyAnnouncements : juce::AudioProcessorListener
{
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.latencyChanged && !juce::MessageManager::existsAndIsCurrentThread())
            offMessageThread = true;
    }
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    std::atomic<bool> offMessageThread{ false };
};

// Runs the message loop until the processor reports `expected`, for at most two seconds.
bool reportsLatency (juce::AudioProcessor& processor, int expected)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 2000;

    while (processor.getLatencySamples() != expected && juce::Time::getMillisecondCounter() < deadline)
    {
        dispatchPendingMessages();
        juce::Thread::sleep (5);
    }

    return processor.getLatencySamples() == expected;
}

enum class ChangeArrives
{
    onTheMessageThread,
    onAnotherHostThread,
    withABlockOnTheAudioThread
};

std::string nameOfThread (const ::testing::TestParamInfo<ChangeArrives>& info)
{
    switch (info.param)
    {
    case ChangeArrives::onTheMessageThread:
        return "MessageThread";
    case ChangeArrives::onAnotherHostThread:
        return "AnotherHostThread";
    case ChangeArrives::withABlockOnTheAudioThread:
        return "AudioThread";
    }

    return {};
}
} // namespace

class HighQualityLatencyReport : public ::testing::TestWithParam<ChangeArrives>
{
};

// Wherever a change of quality arrives, the host hears the new latency, with no editor open, and
// hears it on the message thread.
TEST_P (HighQualityLatencyReport, ReachesTheHostOnTheMessageThread)
{
    TestProcessor processor;
    processor->prepareToPlay (48000.0, 512);
    LatencyAnnouncements announcements;
    processor->addListener (&announcements);

    const auto change = [&] (float quality)
    {
        const auto set = [&] { setParameter (*processor, ParamIDs::quality, quality); };
        juce::AudioBuffer<float> block (2, 512);
        block.clear();
        juce::MidiBuffer midi;

        switch (GetParam())
        {
        case ChangeArrives::onTheMessageThread:
            set();
            break;
        case ChangeArrives::onAnotherHostThread:
            std::thread (set).join();
            break;
        case ChangeArrives::withABlockOnTheAudioThread:
            std::thread (
                [&]
                {
                    processor->processBlock (block, midi);
                    set();
                    processor->processBlock (block, midi);
                })
                .join();
            break;
        }
    };

    change (highQuality);
    EXPECT_TRUE (reportsLatency (*processor, processor->getHighQualityLatency()));
    change (standardQuality);
    EXPECT_TRUE (reportsLatency (*processor, 0));
    EXPECT_FALSE (announcements.offMessageThread);
    processor->removeListener (&announcements);
}

INSTANTIATE_TEST_SUITE_P (Threads, HighQualityLatencyReport,
                          ::testing::Values (ChangeArrives::onTheMessageThread, ChangeArrives::onAnotherHostThread,
                                             ChangeArrives::withABlockOnTheAudioThread),
                          nameOfThread);

namespace
{
enum class BlockMode
{
    powerOn,
    powerOff,
    bypassed
};

void playBlock (PluginAudioProcessor& processor, juce::AudioBuffer<float>& block, BlockMode mode)
{
    juce::MidiBuffer midi;
    setParameter (processor, ParamIDs::power, mode == BlockMode::powerOff ? 0.0f : 1.0f);

    if (mode == BlockMode::bypassed)
        processor.processBlockBypassed (block, midi);
    else
        processor.processBlock (block, midi);
}

// A host's block flagged clear whose memory still holds an old signal.
struct StaleClearedBlock
{
    explicit StaleClearedBlock (int numSamples)
        : left (static_cast<size_t> (numSamples))
        , right (static_cast<size_t> (numSamples))
        , buffer (channels, 2, numSamples)
    {
        buffer.clear();
        std::fill (left.begin(), left.end(), 0.75f);
        std::fill (right.begin(), right.end(), -0.5f);
    }

    std::vector<float> left, right;
    float* channels[2]{ left.data(), right.data() };
    juce::AudioBuffer<float> buffer;
};

struct ClearedBlockCase
{
    BlockMode stale, next;
};
} // namespace

class HighQualityClearedBlock : public ::testing::TestWithParam<ClearedBlockCase>
{
};

// A block flagged clear is silence whatever its memory holds: neither it nor the block after it
// (where the dry delay gives back its last samples) lets the old signal through.
TEST_P (HighQualityClearedBlock, IsSilenceInTheDryDelay)
{
    const auto c = GetParam();
    TestProcessor processor;
    setParameter (*processor, ParamIDs::quality, highQuality);
    processor->prepareToPlay (48000.0, 512);

    StaleClearedBlock stale (512);
    playBlock (*processor, stale.buffer, c.stale);
    juce::AudioBuffer<float> next (2, 512);
    next.clear();
    playBlock (*processor, next, c.next);

    for (const auto* block : { &stale.buffer, &next })
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (block->getReadPointer (channel), 512);
            EXPECT_EQ (juce::jmax (-range.getStart(), range.getEnd()), 0.0f)
                << (block == &next ? "next block" : "stale block") << ", channel " << channel;
        }
}

INSTANTIATE_TEST_SUITE_P (Modes, HighQualityClearedBlock,
                          ::testing::Values (ClearedBlockCase{ BlockMode::powerOff, BlockMode::powerOff },
                                             ClearedBlockCase{ BlockMode::bypassed, BlockMode::bypassed },
                                             ClearedBlockCase{ BlockMode::powerOn, BlockMode::powerOff },
                                             ClearedBlockCase{ BlockMode::powerOn, BlockMode::bypassed }));

class HighQualityResume : public ::testing::TestWithParam<BlockMode>
{
};

// When POWER comes back on in High quality, or the host's bypass ends, the audio carries on from
// the delayed dry signal: the fade into the chain keeps the signal where it was in time, so the
// output stays close to that of a processor that never stopped, rather than jumping back by the
// latency and combing while the fade lasts.
TEST_P (HighQualityResume, KeepsTheSignalInTime)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512, resumeAt = 20 * blockSize, length = resumeAt + 8 * blockSize;
    juce::AudioBuffer<float> outputs[2];

    for (const auto stops : { false, true })
    {
        TestProcessor processor;
        setParameter (*processor, ParamIDs::quality, highQuality);
        processor->prepareToPlay (rate, blockSize);
        auto& output = outputs[stops];
        output.setSize (2, length);
        fillSine (output, 1000.0, rate, 0.25f);

        for (int start = 0; start < length; start += blockSize)
        {
            juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), 2, start, blockSize);
            playBlock (*processor, view, stops && start < resumeAt ? GetParam() : BlockMode::powerOn);
        }
    }

    float largestDifference = 0.0f;
    for (int i = resumeAt; i < length; ++i)
        largestDifference =
            juce::jmax (largestDifference, std::abs (outputs[1].getSample (0, i) - outputs[0].getSample (0, i)));

    const auto steadyPeak = outputs[0].getMagnitude (0, resumeAt, length - resumeAt);
    EXPECT_LT (largestDifference, 0.1f * steadyPeak) << "steady peak " << steadyPeak;
}

INSTANTIATE_TEST_SUITE_P (Modes, HighQualityResume, ::testing::Values (BlockMode::powerOff, BlockMode::bypassed));

// At a low level, where the curves are linear, High quality keeps the standard chain's response
// up to 20 kHz (or the same fraction of a lower rate), with the bell filters at work.
TEST_P (HighQualityAtRate, QuietSinesKeepTheStandardLevelUpTo20kHz)
{
    const auto rate = GetParam();

    for (const auto frequency : { 40.0, 1000.0, 5000.0, 7000.0, 10000.0, 15000.0, 18000.0, 19500.0, 20000.0 })
    {
        if (frequency > rate * 20000.0 / 44100.0)
            continue;

        double amplitudes[2];

        for (const auto quality : { standardQuality, highQuality })
        {
            TestProcessor processor;
            setParameter (*processor, ParamIDs::quality, quality);
            setParameter (*processor, ParamIDs::gainSolid, 6.0f);
            setParameter (*processor, ParamIDs::gainTube, -4.0f);
            processor->prepareToPlay (rate, 512);
            juce::AudioBuffer<float> buffer (2, 16384);
            fillSine (buffer, frequency, rate, 0.001f);
            play (*processor, buffer, 512);
            amplitudes[quality == highQuality] = amplitudeAt (buffer, frequency, rate, 8192);
        }

        EXPECT_NEAR (juce::Decibels::gainToDecibels (amplitudes[1] / amplitudes[0]), 0.0, 0.1)
            << frequency << " Hz at " << rate << " Hz";
    }
}

// A held input at full drive in each part of both curves: neighbouring samples are equal, where
// the tube curve's antiderivative has nothing to divide by, and High quality must settle on the
// same output as the standard chain.
TEST (HighQuality, HeldInputsSettleOnTheStandardOutputAtFullDrive)
{
    for (const auto mix : { 0.0f, 1.0f })
        for (const auto level : { -0.9f, -0.004f, 0.01f, 0.03f, 0.5f })
        {
            float settled[2];

            for (const auto quality : { standardQuality, highQuality })
            {
                TestProcessor processor;
                setParameter (*processor, ParamIDs::quality, quality);
                setParameter (*processor, ParamIDs::trim, 5.0f);
                setParameter (*processor, ParamIDs::inputTube, 20.0f);
                setParameter (*processor, ParamIDs::inputSolid, 20.0f);
                setParameter (*processor, ParamIDs::mix, mix);
                processor->prepareToPlay (48000.0, 512);
                juce::AudioBuffer<float> buffer (2, 4096);
                for (int c = 0; c < 2; ++c)
                    juce::FloatVectorOperations::fill (buffer.getWritePointer (c), level, buffer.getNumSamples());
                play (*processor, buffer, 512);
                settled[quality == highQuality] = buffer.getSample (0, buffer.getNumSamples() - 1);
            }

            ASSERT_TRUE (std::isfinite (settled[1])) << "level " << level << ", mix " << mix;
            EXPECT_NEAR (settled[1], settled[0], 2.0e-3f * std::abs (settled[0]))
                << "level " << level << ", mix " << mix;
        }
}

// The curves on four lanes and on eight give the same output but for rounding, and either takes
// over from the other between two blocks, carrying each channel's last samples: a lane mixed
// up in the hand-over would show at once at full drive.
TEST (HighQuality, FourAndEightLaneCurvesAgreeAndHandOverBetweenBlocks)
{
    enum class Form
    {
        four,
        eight,
        alternating
    };

    juce::AudioBuffer<float> input (2, 8192);
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-0.3f, 0.3f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample (c, i,
                             0.5f * std::sin (0.9f * static_cast<float> (i) + static_cast<float> (c)) + noise (random));

    std::vector<juce::AudioBuffer<float>> outputs;

    for (const auto form : { Form::four, Form::eight, Form::alternating })
    {
        TestProcessor processor;
        processor->allowAvx2Chain (form != Form::four);
        if (form != Form::four && !processor->getOversampledPreamps().usesEightLanes())
            GTEST_SKIP() << "this processor has no AVX2 and FMA";

        setParameter (*processor, ParamIDs::quality, highQuality);
        applySetting (*processor, namedSettings::drivesAtMaximum);
        setParameter (*processor, ParamIDs::mix, 0.5f);
        processor->prepareToPlay (48000.0, 512);

        auto buffer = input;
        juce::MidiBuffer midi;

        for (int start = 0, block = 0; start < buffer.getNumSamples(); start += 37, ++block)
        {
            if (form == Form::alternating)
                processor->allowAvx2Chain (block % 2 == 0);

            HostBlock part (buffer, start, juce::jmin (37, buffer.getNumSamples() - start));
            processor->processBlock (part.buffer(), midi);
            part.copyTo (buffer, start);
        }

        outputs.push_back (buffer);
    }

    for (size_t other = 1; other < outputs.size(); ++other)
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_NEAR (outputs[other].getSample (c, i), outputs[0].getSample (c, i), 1.0e-4f)
                    << "form " << other << ", channel " << c << ", sample " << i;
}

// Blocks of any length, mono and stereo, at full drive with loud noise: the output stays finite
// and bounded by the chain's gains.
TEST_P (HighQualityAtRate, AnyBlockLengthAndLayoutStaysFiniteAndBounded)
{
    const auto rate = GetParam();

    for (const auto& layout : { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono() })
        for (const auto blockSize : { 1, 5, 64, 700 })
        {
            TestProcessor processor;
            ASSERT_TRUE (processor->setBusesLayout ({ { layout }, { layout } }));
            setParameter (*processor, ParamIDs::quality, highQuality);
            applySetting (*processor, namedSettings::drivesAtMaximum);
            setParameter (*processor, ParamIDs::gainSolid, 10.0f);
            setParameter (*processor, ParamIDs::freqSolid, 12000.0f);
            processor->prepareToPlay (rate, 256);

            juce::AudioBuffer<float> buffer (layout.size(), 6000);
            std::mt19937 random (3);
            std::uniform_real_distribution<float> noise (-4.0f, 4.0f);
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (c, i, noise (random));

            play (*processor, buffer, blockSize);

            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    ASSERT_TRUE (std::abs (buffer.getSample (c, i)) < 20.0f)
                        << layout.getDescription() << ", blocks of " << blockSize << ", sample " << i << ": "
                        << buffer.getSample (c, i);
        }
}

// A few absurd samples in a sine (far beyond full scale, infinite, not a number), on the four
// and on the eight lanes: the output stays finite and bounded, and once they have passed
// through the filters it is the output of the sine alone again.
TEST (HighQuality, HugeInfiniteAndNanSamplesPassWithoutHarm)
{
    constexpr double rate = 48000.0;
    constexpr int length = 9600, disturbed = 1000;
    const float absurd[] = { 1.0e30f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN(), -2.0e4f };

    for (const auto eightLanes : { false, true })
    {
        juce::AudioBuffer<float> outputs[2];

        for (int run = 0; run < 2; ++run)
        {
            TestProcessor processor;
            processor->allowAvx2Chain (eightLanes);
            setParameter (*processor, ParamIDs::quality, highQuality);
            applySetting (*processor, namedSettings::drivesAtMaximum);
            processor->prepareToPlay (rate, 512);

            auto& buffer = outputs[run];
            buffer.setSize (2, length);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < length; ++i)
                    buffer.setSample (c, i,
                                      0.25f * std::sin (juce::MathConstants<float>::twoPi * 1000.0f * i / 48000.0f));

            if (run == 1)
                for (int c = 0; c < 2; ++c)
                    for (size_t k = 0; k < std::size (absurd); ++k)
                        buffer.setSample (c, disturbed + static_cast<int> (k), absurd[k]);

            play (*processor, buffer, 512);
        }

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
            {
                const auto sample = outputs[1].getSample (c, i);
                ASSERT_TRUE (std::isfinite (sample) && std::abs (sample) < 20.0f)
                    << "eight lanes " << eightLanes << ", channel " << c << ", sample " << i << ": " << sample;

                if (i >= length / 2)
                    ASSERT_NEAR (sample, outputs[0].getSample (c, i), 1.0e-4f)
                        << "eight lanes " << eightLanes << ", channel " << c << ", sample " << i;
            }
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, HighQualityAtRate,
                          ::testing::Values (8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0));

// Switching quality while a sine plays, every few blocks of odd lengths: the bell filters keep
// their state, nothing is louder than the steady output, and once the input stops the output
// decays to exact silence rather than lingering in denormals.
TEST (HighQuality, SwitchingWhileAudioRunsMakesNoClickAndNoDenormals)
{
    TestProcessor processor;
    setParameter (*processor, ParamIDs::inputTube, 6.0f);
    setParameter (*processor, ParamIDs::gainTube, 8.0f);

    // The loudest the signal itself gets, steady in either quality (High, band-limited, peaks
    // a little higher).
    float steadyPeak = 0.0f;
    for (const auto quality : { standardQuality, highQuality })
    {
        setParameter (*processor, ParamIDs::quality, quality);
        processor->prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> steady (2, 24000);
        fillSine (steady, 1000.0, 48000.0, 0.5f);
        play (*processor, steady, 512);
        steadyPeak = juce::jmax (steadyPeak, steady.getMagnitude (0, 12000, 12000));
    }

    setParameter (*processor, ParamIDs::quality, standardQuality);
    processor->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 48000);
    fillSine (buffer, 1000.0, 48000.0, 0.5f);
    for (int c = 0; c < 2; ++c)
        buffer.clear (c, 36000, 12000);

    juce::MidiBuffer midi;
    int start = 0, block = 0;
    const int lengths[] = { 512, 1, 300, 77, 1024 };

    while (start < buffer.getNumSamples())
    {
        const auto count = juce::jmin (lengths[block % 5], buffer.getNumSamples() - start);
        setParameter (*processor, ParamIDs::quality, block % 3 == 0 ? highQuality : standardQuality);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, start, count);
        processor->processBlock (view, midi);
        start += count;
        ++block;
    }

    // Within 1 dB of the steady level: a switch that restarted the filters abruptly, or jumped
    // by the latency, rings the bell filter to about 1.5 dB above it.
    EXPECT_LE (buffer.getMagnitude (0, 36000), steadyPeak * 1.12f);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_NE (std::fpclassify (buffer.getSample (c, i)), FP_SUBNORMAL) << "sample " << i;

    EXPECT_EQ (buffer.getMagnitude (46000, 2000), 0.0f);
}

// A state or preset that does not mention the quality leaves it as it is; one that does sets it.
TEST (HighQuality, StatesSetTheQualityOnlyWhereTheyMentionIt)
{
    TestProcessor processor;
    setParameter (*processor, ParamIDs::quality, highQuality);
    processor->prepareToPlay (48000.0, 512);

    juce::ValueTree old ("Parameters");
    old.appendChild (juce::ValueTree ("PARAM", { { "id", ParamIDs::trim }, { "value", 1.0 } }), nullptr);
    const auto oldBytes = treeBytes (old);
    processor->setStateInformation (oldBytes.getData(), static_cast<int> (oldBytes.getSize()));
    EXPECT_EQ (getParameter (*processor, ParamIDs::quality), highQuality);
    EXPECT_EQ (processor->getLatencySamples(), processor->getHighQualityLatency());

    TestProcessor standard;
    restoreState (*processor, stateOf (*standard));
    EXPECT_EQ (getParameter (*processor, ParamIDs::quality), standardQuality);
    EXPECT_EQ (processor->getLatencySamples(), 0);

    TestProcessor high;
    setParameter (*high, ParamIDs::quality, highQuality);
    restoreState (*processor, stateOf (*high));
    EXPECT_EQ (getParameter (*processor, ParamIDs::quality), highQuality);
    EXPECT_EQ (processor->getLatencySamples(), processor->getHighQualityLatency());
}
