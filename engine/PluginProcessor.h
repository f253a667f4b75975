#pragma once

#include "Filters.h"
#include "OversampledPreamps.h"
#include "Parameters.h"
#include "Preamps.h"
#include "PresetFolders.h"
#include "velmora_menu.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

// Threads: "message" is the host's message thread (a test's or tool's main thread), "audio" the
// thread the host processes on, "any" whichever thread the host or the editor calls from.
class PluginAudioProcessor : public velmora::MenuAudioProcessor, public velmora::Menu::Listener
{
public:
    static constexpr const char* pluginName = "Quendrel";
    static constexpr const char* defaultPresetNameText = "QUENDREL AC GTR";
    static constexpr const char* productCodeText = "quendrel";
    // The fixed make-up gain after the blend, about +2.1 dB.
    static constexpr float fixedGain = 1.2735f;

    // The window is made outside the engine: the plug-in target passes the editor's factory, so
    // the engine never depends on the editor. A processor made without one has no editor.
    using EditorFactory = juce::AudioProcessorEditor* (*)(PluginAudioProcessor&);

    // Message thread. It also loads the default preset.
    explicit PluginAudioProcessor (velmora::PresetFolders folders = standardPresetFolders(),
                                   EditorFactory editorFactory = nullptr);
    // Message thread, once the audio thread no longer calls in and the editor is gone.
    ~PluginAudioProcessor() override;

    // Any thread: neither touches a processor.
    static juce::AudioProcessorValueTreeState::ParameterLayout parameterLayout();
    static velmora::PresetFolders standardPresetFolders();

    // Any thread: the container guards its own tree.
    juce::AudioProcessorValueTreeState& getProcessorState() override { return apvts; }
    // Any thread: the folders are fixed when the processor is made.
    juce::File getApplicationDirectory() override { return presetFolders.applicationData; }
    juce::File getUserPresetDirectory() override { return presetFolders.userPresets; }
    // Where the window keeps the user's own settings; empty for none. Any thread.
    juce::File getUserSettingsFile() const { return presetFolders.userSettings; }

    // Message thread (or the host's set-up thread), never while processBlock runs.
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    // Any thread: it reads only its argument.
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    // Audio thread only: no allocation, lock or I/O after the first block.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    // While High quality runs, the host's bypass delays the input as much as the chain does.
    // Audio thread only, as processBlock.
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;

    // Message thread.
    juce::AudioProcessorEditor* createEditor() override;
    // Any thread, as are the constant answers below.
    bool hasEditor() const override { return editorFactory != nullptr; }

    const juce::String getName() const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    // Any thread the host chooses, beside processBlock too; both allocate and take the
    // container's lock.
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    // A host's restore is this without a preset path. Any thread, as setStateInformation; the
    // preset library calls it on the message thread.
    bool restorePresetState (const void* data, int sizeInBytes, const juce::String& presetPath) override;

    // The chain runs its AVX2 variant where the processor has AVX2 and the SSE2 one elsewhere;
    // both give the same output bit for bit. High quality's curves likewise run on eight lanes
    // with fused multiply-adds where the processor has AVX2 and FMA (their output differs from
    // the four-lane form's in the last bits). Tests and benchmarks can forbid both.
    // Message thread, never while processBlock runs: the choice is a plain flag.
    void allowAvx2Chain (bool allowed) noexcept;
    // Any thread.
    bool usesAvx2Chain() const noexcept { return avx2Chain; }

    // The linear peak of the last processed block at a measuring point: "IN_TUBE", "IN_SOLID",
    // "OUT_TUBE" or "OUT_SOLID"; any other name reads "OUT_MASTER". Any thread: the levels are
    // atomic, and the name is only compared.
    float getLevel (const juce::String& levelName) const;
    // Any thread, the audio thread too: one relaxed atomic load.
    float getLevel (LevelIndex index) const noexcept
    {
        return levels[static_cast<size_t> (index)].load (std::memory_order_relaxed);
    }

    // The delay of High quality at the prepared rate, in samples (the latency reported while it
    // is chosen), and its resampling's response, for tests and figures. The delay: any thread;
    // the response: message thread, never while prepareToPlay runs.
    int getHighQualityLatency() const noexcept { return highQualityLatency.load (std::memory_order_relaxed); }
    const OversampledPreamps& getOversampledPreamps() const noexcept { return oversampled; }

private:
    void setLevel (LevelIndex index, float value) noexcept
    {
        levels[static_cast<size_t> (index)].store (value, std::memory_order_relaxed);
    }

    // Reports the latency of the chosen quality to the host, on the message thread only:
    // reporting may lock and allocate, and a host may change "QUALITY" on any thread, its
    // audio thread among them. A change seen on another thread is left to the timer.
    struct LatencyReporter : juce::AudioProcessorValueTreeState::Listener, juce::Timer
    {
        explicit LatencyReporter (PluginAudioProcessor& p)
            : processor (p)
        {
        }
        void parameterChanged (const juce::String&, float) override { processor.qualityChanged(); }
        void timerCallback() override;
        PluginAudioProcessor& processor;
    };

    void qualityChanged() noexcept;
    void reportLatency();
    void reportPendingLatency();
    bool highQualityChosen() const noexcept;
    // The first two channels become their input as many samples ago as High quality delays
    // the signal.
    void delayDryInput (juce::AudioBuffer<float>& buffer) noexcept;

    velmora::PresetFolders presetFolders;
    EditorFactory editorFactory;

public:
    // Any thread: parameter values are atomic and the container guards its tree.
    juce::AudioProcessorValueTreeState apvts;

private:
    Filters filters;
    Preamps preamps;
    OversampledPreamps oversampled;
    std::array<std::atomic<float>, levelSpecs.size()> levels{};
    bool avx2Chain = false;

    std::atomic<int> highQualityLatency{ 0 };
    std::atomic<bool> latencyPending{ false };
    // Compared without asking JUCE, whose check takes a lock.
    std::atomic<juce::Thread::ThreadID> messageThread{ nullptr };
    LatencyReporter latencyReporter{ *this };
    // Audio-thread state of the switch between qualities: whether the last block ran the
    // oversampled chain (otherwise its filters hold an old signal and start again from
    // silence), and whether its output was delayed as High quality delays it.
    bool oversampledChainRan = false;
    bool lastOutputDelayed = true;

    // Looked up once: the audio thread never searches parameters by name.
    std::atomic<float>& tubeSolo;
    std::atomic<float>& solidSolo;
    std::atomic<float>& power;
    std::atomic<float>& outputTube;
    std::atomic<float>& outputSolid;
    std::atomic<float>& mix;
    std::atomic<float>& master;
    std::atomic<float>& quality;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginAudioProcessor)
};
