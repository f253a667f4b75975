// Speed of the signal chain: processBlock, each stage alone, and a plain buffer copy as the
// floor. Every figure is per stereo frame at 48 kHz, with the real-time factor (seconds of
// audio processed per second of work).
#include "NamedSettings.h"
#include "Parameters.h"
#include "PluginProcessor.h"
#include "ScratchProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int numChannels = 2;

// Chooses the parameter settings for makeProcessor: defaults leaves each parameter as the
// processor built it, and maximum sets every pair listed in namedSettings::drivesAtMaximum.
enum class Drive
{
    defaults,
    maximum
};

// The preset library keeps its folders in a scratch folder for the whole run.
scratch::ScratchFolder& benchmarkFolder()
{
    // A function-local static, so it is made on the first call and then shared by every processor
    // the run makes until the program exits.
    static scratch::ScratchFolder folder;
    return folder;
}

std::unique_ptr<PluginAudioProcessor> makeProcessor (Drive drive, int blockSize, Quality quality = Quality::standard)
{
    auto processor = std::make_unique<PluginAudioProcessor> (benchmarkFolder().presetFolders());
    // The quality parameter takes 1.0 for high and 0.0 otherwise. It and the drives are set before
    // prepareToPlay, so preparation already sees the chosen settings.
    processor->apvts.getParameter (ParamIDs::quality)->setValueNotifyingHost (quality == Quality::high ? 1.0f : 0.0f);

    if (drive == Drive::maximum)
        for (const auto& [id, value] : namedSettings::drivesAtMaximum)
            processor->apvts.getParameter (id)->setValueNotifyingHost (normalisedValue (specOf (id), value));

    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

void fillNoise (juce::AudioBuffer<float>& buffer)
{
    // The fixed seed gives the same noise on every run. nextFloat in [0, 1) times 1.6 minus 0.8
    // keeps each sample in [-0.8, 0.8).
    juce::Random random (42);

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, random.nextFloat() * 1.6f - 0.8f);
}

void addFrameCounters (benchmark::State& state, int blockSize)
{
    using benchmark::Counter;
    // The iteration-invariant rate multiplies blockSize by the iteration count and divides by the
    // elapsed time, giving frames per second; kInvert turns that into seconds per frame. For
    // example, 512 frames in 1 ms per block gives 512,000 frames/s, or about 1.95 µs per frame.
    state.counters["time_per_frame"] = Counter (blockSize, Counter::kIsIterationInvariantRate | Counter::kInvert);
    // Each block is blockSize / 48000 seconds of audio, 10.67 ms for 512 frames. At 1 ms of work
    // per block this reads about 10.7 times real time.
    state.counters["realtime_x"] = Counter (blockSize / sampleRate, Counter::kIsIterationInvariantRate);
}

template <typename Work> void runBlocks (benchmark::State& state, int blockSize, Work&& work)
{
    // The noise is made once, outside the timed loop. The per-block copy from it is timed in every
    // benchmark, the plain copy included, so all figures share that cost.
    juce::AudioBuffer<float> source (numChannels, blockSize);
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    fillNoise (source);

    for (auto _ : state)
    {
        // The input is refreshed each block so the saturating stages never see their own output.
        for (int c = 0; c < numChannels; ++c)
            buffer.copyFrom (c, 0, source, c, 0, blockSize);

        work (buffer);
        // These keep the compiler from dropping the work as unused, since nothing else reads the
        // buffer.
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    addFrameCounters (state, blockSize);
}

void processBlock (benchmark::State& state, Drive drive, Quality quality)
{
    const auto blockSize = static_cast<int> (state.range (0));
    auto processor = makeProcessor (drive, blockSize, quality);
    juce::MidiBuffer midi;
    // The MIDI buffer stays empty; only audio is measured.
    runBlocks (state, blockSize, [&] (juce::AudioBuffer<float>& buffer) { processor->processBlock (buffer, midi); });
}

void tubePreamp (benchmark::State& state, Drive drive)
{
    const auto blockSize = static_cast<int> (state.range (0));
    auto processor = makeProcessor (drive, blockSize);
    // The stage reads the processor's parameter state, so it runs with the drive settings that
    // makeProcessor applied.
    Preamps preamps (processor->apvts);
    runBlocks (state, blockSize, [&] (juce::AudioBuffer<float>& buffer) { preamps.tubePreamp (buffer); });
}

void solidPreamp (benchmark::State& state, Drive drive)
{
    const auto blockSize = static_cast<int> (state.range (0));
    auto processor = makeProcessor (drive, blockSize);
    Preamps preamps (processor->apvts);
    runBlocks (state, blockSize, [&] (juce::AudioBuffer<float>& buffer) { preamps.solidPreamp (buffer); });
}

void bellFilters (benchmark::State& state, Drive drive)
{
    const auto blockSize = static_cast<int> (state.range (0));
    auto processor = makeProcessor (drive, blockSize);
    Filters filters (processor->apvts);
    // The filters are prepared here themselves at the benchmark's rate, block size and channel
    // count before any block reaches them.
    filters.prepare ({ sampleRate, static_cast<juce::uint32> (blockSize), numChannels });
    runBlocks (state, blockSize,
               [&] (juce::AudioBuffer<float>& buffer)
               {
                   // Both filters run in series on the same buffer, so the figure is their sum.
                   filters.processTubeFilter (buffer);
                   filters.processSolidFilter (buffer);
               });
}

void plainCopy (benchmark::State& state)
{
    const auto blockSize = static_cast<int> (state.range (0));
    juce::AudioBuffer<float> copy (numChannels, blockSize);
    // The copy buffer already has the block's size, and passing true avoids reallocating, so the
    // loop times only the copy.
    runBlocks (state, blockSize, [&] (juce::AudioBuffer<float>& buffer) { copy.makeCopyOf (buffer, true); });
}
} // namespace

// Each Arg becomes state.range(0), the block size in frames, so every case runs at 32, 512 and
// 4096.
BENCHMARK_CAPTURE (processBlock, defaults, Drive::defaults, Quality::standard)->Arg (32)->Arg (512)->Arg (4096);
BENCHMARK_CAPTURE (processBlock, drives_at_maximum, Drive::maximum, Quality::standard)->Arg (32)->Arg (512)->Arg (4096);
BENCHMARK_CAPTURE (processBlock, high_quality_defaults, Drive::defaults, Quality::high)
    ->Arg (32)
    ->Arg (512)
    ->Arg (4096);
BENCHMARK_CAPTURE (processBlock, high_quality_drives_at_maximum, Drive::maximum, Quality::high)
    ->Arg (32)
    ->Arg (512)
    ->Arg (4096);
BENCHMARK_CAPTURE (tubePreamp, defaults, Drive::defaults)->Arg (32)->Arg (512)->Arg (4096);
BENCHMARK_CAPTURE (tubePreamp, drives_at_maximum, Drive::maximum)->Arg (32)->Arg (512)->Arg (4096);
BENCHMARK_CAPTURE (solidPreamp, defaults, Drive::defaults)->Arg (32)->Arg (512)->Arg (4096);
BENCHMARK_CAPTURE (solidPreamp, drives_at_maximum, Drive::maximum)->Arg (32)->Arg (512)->Arg (4096);
BENCHMARK_CAPTURE (bellFilters, defaults, Drive::defaults)->Arg (32)->Arg (512)->Arg (4096);
BENCHMARK (plainCopy)->Arg (32)->Arg (512)->Arg (4096);

int main (int argc, char** argv)
{
    // JUCE is initialised before any processor is made and stays so until every benchmark has run.
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
