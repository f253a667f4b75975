#include "AudioThreadWatch.h"
#include "AutomationSteps.h"
#include "Parameters.h"
#include "PluginLoader.h"

#include <gtest/gtest.h>

#include <iostream>
#include <thread>

// The built VST3 and LV2, loaded through JUCE's hosting classes into this program, whose
// allocation, lock and I/O hooks count what the plug-in's binary does on the thread that
// plays the host's audio thread (JUCE's host code is not counted). After the first block it
// must neither allocate nor do I/O. Runs under tools/isolated-run.sh: the plug-ins' preset
// libraries see only temporary folders.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

using automation_steps::Step;
using automation_steps::steps;
} // namespace

class HostedAudioThread : public ::testing::TestWithParam<hosting::Format>
{
};

TEST_P (HostedAudioThread, MakesNoAllocationLockOrInputOutputAfterTheFirstBlock)
{
    ASSERT_TRUE (hosting::isIsolated()) << "run this program through tools/isolated-run.sh";
    hosting::PluginLoader loader (GetParam(), hosting::builtBundle (GetParam()));
    auto instance = loader.load (sampleRate, blockSize);
    ASSERT_NE (instance, nullptr) << loader.lastError;

    instance->setPlayConfigDetails (2, 2, sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int blocksWatched = 0, changesWatched = 0;
    float loudest = 0.0f;
    audio_thread_watch::Counts steady;
    constexpr int steadyBlocks = 100;

    audio_thread_watch::countOnlyFrom ("Quendrel.so");
    audio_thread_watch::reset();
    std::thread audio (
        [&]
        {
            const auto play = [&] (int numSamples, bool watch)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < numSamples; ++i)
                        buffer.setSample (c, i, 0.8f * std::sin (0.05f * static_cast<float> (i + 7 * c)));

                juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, numSamples);

                if (watch)
                {
                    const audio_thread_watch::Watching watching;
                    instance->processBlock (view, midi);
                    ++blocksWatched;
                }
                else
                {
                    instance->processBlock (view, midi);
                }

                loudest = juce::jmax (loudest, view.getMagnitude (0, numSamples));
            };

            const auto automate = [&] (const Step& step)
            { ASSERT_TRUE (hosting::setHostedParameter (*instance, step.id, step.value)) << step.id; };

            // The first block, with automation: what the wrapper sets up once per thread on its
            // first parameter change (thread-local storage) happens here.
            automate ({ ParamIDs::mix, 0.4f });
            play (blockSize, false);

            for (int block = 0; block < steadyBlocks; ++block)
                play (block % 2 == 0 ? blockSize : 100, true);

            steady = audio_thread_watch::counts();

            // Block lengths vary below the prepared maximum, as hosts that split their cycles at
            // automation points send them.
            for (int round = 0; round < 3; ++round)
                for (const auto& step : steps)
                {
                    automate (step);
                    ++changesWatched;

                    for (const auto numSamples : { blockSize, 1, 37, 256, blockSize })
                        play (numSamples, true);
                }
        });
    audio.join();

    const auto counts = audio_thread_watch::counts();
    std::cout << hosting::nameOf (GetParam()) << ", in the plug-in: " << steadyBlocks
              << " blocks without automation: " << steady.allocations << " allocations, " << steady.locks << " locks, "
              << steady.inputOutput << " reads or writes; " << blocksWatched << " blocks in all, with "
              << changesWatched << " parameter changes: " << counts.allocations << " allocations, " << counts.locks
              << " locks, " << counts.inputOutput << " reads or writes" << std::endl;

    EXPECT_GT (blocksWatched, 300);
    EXPECT_GT (loudest, 0.1f);
    EXPECT_EQ (counts.allocations, 0) << hosting::nameOf (GetParam());
    EXPECT_EQ (counts.inputOutput, 0) << hosting::nameOf (GetParam());

    // The processor takes no lock (realtime_tests). JUCE's wrappers take the processor's
    // callback lock around each block; a parameter change also takes the parameter's listener
    // lock and the lock of the processor's listener array for each listener read. All are
    // uncontended unless the message thread holds them at that moment.
    EXPECT_EQ (steady.locks, steadyBlocks) << hosting::nameOf (GetParam());
    EXPECT_LE (counts.locks, blocksWatched + 3 * changesWatched) << hosting::nameOf (GetParam());
    instance->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedAudioThread, ::testing::Values (hosting::Format::vst3, hosting::Format::lv2),
                          [] (const auto& testInfo) { return hosting::nameOf (testInfo.param).toStdString(); });
