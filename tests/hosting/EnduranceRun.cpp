// `make endurance`: an hour of 48 kHz stereo audio through the built VST3, loaded through
// JUCE's hosting classes, at random block lengths with random automation, while the message
// thread restores saved states and loads the factory and artist presets. It checks that the
// output stays finite and bounded, that the plug-in neither allocates nor does I/O on the
// audio thread after the first block, and that memory stays flat; it prints the audio hours,
// the wall time, the peak memory and the growth, and exits non-zero on any failure.
//
// Runs under tools/isolated-run.sh: the plug-in's preset library sees only temporary folders.
#include "AudioThreadWatch.h"
#include "Parameters.h"
#include "PluginLoader.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iostream>
#include <random>
#include <thread>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int maximumBlockSize = 1024;
constexpr double defaultAudioHours = 1.0;
// Every gain of the chain at its largest (curves below 1, a +10 dB bell ringing, the fixed
// make-up gain, a master of 3.16) stays well below this.
constexpr float outputBound = 64.0f;
// Growth of the resident memory from the end of the first minute of audio (the first tenth of
// a shorter run) to the end.
constexpr double allowedGrowthMegabytes = 4.0;

double residentMegabytes (const char* field)
{
    std::ifstream status ("/proc/self/status");
    std::string line;

    while (std::getline (status, line))
        if (line.rfind (field, 0) == 0)
            return std::stod (line.substr (std::strlen (field))) / 1024.0;

    return 0.0;
}

// A preset file's bytes as a VST3 host stores them: the component state inside the host's
// own state document.
juce::MemoryBlock hostStateFromPresetFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (bytes.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (state, hostState);
    return hostState;
}

struct SignalSource
{
    explicit SignalSource (unsigned seed)
        : random (seed)
    {
    }

    void fill (juce::AudioBuffer<float>& buffer)
    {
        if (remaining <= 0)
        {
            kind = std::uniform_int_distribution<int> (0, 4) (random);
            remaining = std::uniform_int_distribution<int> (4800, 480000) (random);
        }

        remaining -= buffer.getNumSamples();
        std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            phase += 0.0573;
            const auto white = uniform (random);
            pink = 0.97f * pink + 0.2f * white;
            const float choices[] = { 1.3f * pink, white, 0.9f * static_cast<float> (std::sin (phase)), 0.0f,
                                      1.0e-6f * white };

            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.setSample (c, i, juce::jlimit (-1.0f, 1.0f, choices[kind] * (c == 0 ? 1.0f : -0.9f)));
        }
    }

    std::mt19937 random;
    int kind = 0, remaining = 0;
    float pink = 0.0f;
    double phase = 0.0;
};

struct AudioResults
{
    std::atomic<long long> frames{ 0 };
    long long blocks = 0, automationEvents = 0, nonFinite = 0, outOfBounds = 0;
    float loudest = 0.0f;
    double growthMarkMegabytes = 0.0;
};
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto audioHours =
        argc > 2 && juce::String (argv[1]) == "--hours" ? juce::String (argv[2]).getDoubleValue() : defaultAudioHours;

    if (!hosting::isIsolated())
    {
        std::cerr << "run this program through tools/isolated-run.sh: the plug-in must not see real preset folders\n";
        return 1;
    }

    hosting::PluginLoader loader (hosting::Format::vst3, hosting::builtBundle (hosting::Format::vst3));
    auto instance = loader.load (sampleRate, maximumBlockSize);

    if (instance == nullptr)
    {
        std::cerr << "cannot load the VST3: " << loader.lastError << "\n";
        return 1;
    }

    instance->setPlayConfigDetails (2, 2, sampleRate, maximumBlockSize);
    instance->prepareToPlay (sampleRate, maximumBlockSize);

    std::vector<juce::MemoryBlock> presets;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File (QUENDREL_GENERATED_PRESETS), true, "*.preset"))
        presets.push_back (hostStateFromPresetFile (entry.getFile()));

    std::vector<juce::AudioProcessorParameter*> parameters;
    for (const auto& spec : parameterSpecs)
        if (auto* parameter = hosting::parameterNamed (*instance, spec.name))
            parameters.push_back (parameter);

    const auto totalFrames = static_cast<long long> (audioHours * 3600.0 * sampleRate);
    // Growth is measured from the first minute of audio, or from the first tenth of a shorter run.
    const auto growthMarkFrames = std::min (static_cast<long long> (60.0 * sampleRate), totalFrames / 10);
    AudioResults results;
    std::atomic<bool> audioDone{ false };
    const auto started = juce::Time::getMillisecondCounterHiRes();

    audio_thread_watch::countOnlyFrom ("Quendrel.so");
    audio_thread_watch::reset();

    std::thread audio (
        [&]
        {
            std::mt19937 random (20261213);
            SignalSource signal (7);
            juce::AudioBuffer<float> buffer (2, maximumBlockSize);
            juce::MidiBuffer midi;
            std::uniform_int_distribution<int> blockLength (1, maximumBlockSize);
            std::uniform_real_distribution<float> unit (0.0f, 1.0f);
            std::uniform_int_distribution<size_t> anyParameter (0, parameters.size() - 1);
            auto first = true;

            while (results.frames < totalFrames)
            {
                // Automation arrives between blocks, a few parameters at a time. The first block
                // has some too: what the wrapper sets up once per thread on its first parameter
                // change (thread-local storage) belongs to the first block.
                if (first || unit (random) < 0.2f)
                    for (int change = 0, changes = 1 + static_cast<int> (3.0f * unit (random)); change < changes;
                         ++change)
                    {
                        parameters[anyParameter (random)]->setValueNotifyingHost (unit (random));
                        ++results.automationEvents;
                    }

                const auto length = first ? maximumBlockSize : blockLength (random);
                juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, length);
                signal.fill (view);

                if (first)
                {
                    instance->processBlock (view, midi);
                    first = false;
                }
                else
                {
                    const audio_thread_watch::Watching watching;
                    instance->processBlock (view, midi);
                }

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < length; ++i)
                    {
                        const auto sample = view.getSample (c, i);

                        if (!std::isfinite (sample))
                            ++results.nonFinite;
                        else if (std::abs (sample) > outputBound)
                            ++results.outOfBounds;
                        else
                            results.loudest = juce::jmax (results.loudest, std::abs (sample));
                    }

                const auto before = results.frames.load();
                results.frames += length;
                ++results.blocks;

                if (before < growthMarkFrames && results.frames >= growthMarkFrames)
                    results.growthMarkMegabytes = residentMegabytes ("VmRSS:");
            }

            audioDone = true;
        });

    // The message thread meanwhile: saves, restores and preset loads, as a host and the
    // plug-in's preset bar do while audio runs.
    struct MessageThreadWork : juce::Timer
    {
        void timerCallback() override
        {
            if (done)
            {
                stopTimer();
                juce::MessageManager::getInstance()->stopDispatchLoop();
                return;
            }

            const auto action = std::uniform_int_distribution<int> (0, 2) (random);

            if (action == 0 || saved.empty())
            {
                juce::MemoryBlock state;
                plugin.getStateInformation (state);

                if (saved.size() < 32)
                    saved.push_back (state);
                else
                    saved[std::uniform_int_distribution<size_t> (0, saved.size() - 1) (random)] = state;

                ++saves;
            }
            else if (action == 1)
            {
                const auto& state = saved[std::uniform_int_distribution<size_t> (0, saved.size() - 1) (random)];
                plugin.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
                ++restores;
            }
            else if (!presetStates.empty())
            {
                const auto& preset =
                    presetStates[std::uniform_int_distribution<size_t> (0, presetStates.size() - 1) (random)];
                plugin.setStateInformation (preset.getData(), static_cast<int> (preset.getSize()));
                ++presetLoads;
            }
        }

        MessageThreadWork (juce::AudioProcessor& p, const std::vector<juce::MemoryBlock>& s, const std::atomic<bool>& d)
            : plugin (p)
            , presetStates (s)
            , done (d)
        {
        }

        juce::AudioProcessor& plugin;
        const std::vector<juce::MemoryBlock>& presetStates;
        const std::atomic<bool>& done;
        std::mt19937 random{ 99 };
        std::vector<juce::MemoryBlock> saved;
        long long restores = 0, presetLoads = 0, saves = 0;
    };

    MessageThreadWork work (*instance, presets, audioDone);
    work.startTimer (2);
    juce::MessageManager::getInstance()->runDispatchLoop();
    const auto saves = work.saves, restores = work.restores, presetLoads = work.presetLoads;

    audio.join();
    const auto wallSeconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    const auto counts = audio_thread_watch::counts();
    const auto growth = residentMegabytes ("VmRSS:") - results.growthMarkMegabytes;
    instance->releaseResources();

    std::cout << "audio: " << static_cast<double> (results.frames) / sampleRate / 3600.0
              << " hours of 48 kHz stereo in " << results.blocks << " blocks of 1 to " << maximumBlockSize
              << " samples\n"
              << "wall time: " << wallSeconds << " s ("
              << static_cast<double> (results.frames) / sampleRate / wallSeconds << "x real time)\n"
              << "message thread: " << saves << " saves, " << restores << " state restores, " << presetLoads
              << " preset loads (" << presets.size() << " presets); " << results.automationEvents
              << " automation events\n"
              << "output: loudest " << results.loudest << ", " << results.nonFinite << " not finite, "
              << results.outOfBounds << " beyond " << outputBound << "\n"
              << "audio thread, in the plug-in after the first block: " << counts.allocations << " allocations, "
              << counts.locks << " locks, " << counts.inputOutput << " reads or writes\n"
              << "memory: peak " << residentMegabytes ("VmHWM:") << " MB, growth " << growth << " MB after the first "
              << static_cast<double> (growthMarkFrames) / sampleRate << " s of audio" << std::endl;

    const auto failed = results.nonFinite > 0 || results.outOfBounds > 0 || counts.allocations > 0 ||
                        counts.inputOutput > 0 || growth > allowedGrowthMegabytes;
    std::cout << (failed ? "FAILED" : "passed") << std::endl;
    return failed ? 1 : 0;
}
