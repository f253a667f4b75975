#include "Parameters.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include "AudioThreadWatch.h"
#include "AutomationSteps.h"

#include <thread>

using namespace testing_support;

namespace
{
using audio_thread_watch::Watching;

// Runs the work on a thread of its own, like a host's audio thread; the work marks what is
// watched with Watching.
template <typename Work> audio_thread_watch::Counts onAudioThread (Work&& work)
{
    audio_thread_watch::reset();
    std::thread audio (std::forward<Work> (work));
    audio.join();
    return audio_thread_watch::counts();
}

using automation_steps::Step;
using automation_steps::steps;
} // namespace

TEST (Realtime, HooksSeeWhatTheyAreMeantToCatch)
{
    const auto counts = onAudioThread (
        []
        {
            const Watching watching;
            // Built by JUCE's compiled code: clang leaves out an unused std::vector's allocation.
            juce::MemoryBlock grown (1000);
            std::mutex mutex;
            std::lock_guard<std::mutex> lock (mutex);
        });
    EXPECT_GT (counts.allocations, 0);
    EXPECT_GT (counts.locks, 0);
}

TEST (Realtime, ProcessBlockAllocatesLocksAndDoesNoInputOutputAfterTheFirstBlock)
{
    for (const auto& layout : { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono() })
        for (const auto allowAvx2 : { true, false })
        {
            TestProcessor processor;
            processor->allowAvx2Chain (allowAvx2);
            ASSERT_TRUE (processor->setBusesLayout ({ { layout }, { layout } }));
            processor->prepareToPlay (48000.0, 512);
            const auto channels = layout.size();

            juce::AudioBuffer<float> buffer (channels, 2048);
            juce::MidiBuffer midi;
            fillSine (buffer, 440.0, 48000.0, 0.5f);
            juce::AudioBuffer<float> firstBlock (buffer.getArrayOfWritePointers(), channels, 512);
            processor->processBlock (firstBlock, midi);

            auto& parameters = processor->apvts;
            // Parameters change between blocks, as a host's automation does; only the blocks are
            // watched.
            const auto counts = onAudioThread (
                [&]
                {
                    for (int round = 0; round < 3; ++round)
                        for (const auto& step : steps)
                        {
                            auto* parameter = parameters.getParameter (step.id);
                            parameter->setValueNotifyingHost (parameter->convertTo0to1 (step.value));

                            // Blocks longer than the prepared 512 samples are processed too, as hosts
                            // do send them.
                            for (const auto numSamples : { 512, 1, 37, 0, 256, 2048, 1537 })
                            {
                                juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), channels, numSamples);
                                const Watching watching;
                                processor->processBlock (view, midi);
                            }

                            // The host's bypass, which delays the signal while High quality runs.
                            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), channels, 300);
                            const Watching watching;
                            processor->processBlockBypassed (view, midi);
                        }
                });

            EXPECT_EQ (counts.allocations, 0) << layout.getDescription() << (allowAvx2 ? ", AVX2 allowed" : ", SSE2");
            EXPECT_EQ (counts.locks, 0) << layout.getDescription() << (allowAvx2 ? ", AVX2 allowed" : ", SSE2");
            EXPECT_EQ (counts.inputOutput, 0) << layout.getDescription() << (allowAvx2 ? ", AVX2 allowed" : ", SSE2");
        }
}
