// The chain's speed as hosts see it: processBlock called directly and the built VST3 and LV2
// loaded through JUCE's hosting classes, fed music-like signals that change every block
// (pink noise at -12 dBFS RMS, white noise at full scale, a sine), at the default settings and
// with every drive at maximum. Figures are the audio thread's CPU time per frame, the median
// of several runs spread over the whole benchmark, and the real-time factor (seconds of audio per second of work).
//
// Run it through tools/isolated-run.sh (make bench does). The plug-ins default to this build's
// bundles; --vst3 and --lv2 name others, so one binary can time another build's plug-ins.
#include "NamedSettings.h"
#include "Parameters.h"
#include "PluginLoader.h"
#include "PluginProcessor.h"
#include "ScratchProcessor.h"
#include "TestSignals.h"
#include "ThreadTime.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <random>

namespace
{
// Defaults of every run. Each field can be changed by one command-line flag in parse.
struct Options
{
    juce::File vst3{ QUENDREL_VST3_BUNDLE };
    juce::File lv2{ QUENDREL_LV2_BUNDLE };
    juce::String lv2Uri{ QUENDREL_LV2_URI };
    int repetitions = 9;
    // Seconds of audio timed per run, not wall time. parse keeps it at 0.1 or more.
    double secondsPerRun = 20.0;
    // When set, every block feeds the same first block of the signal instead of stepping through
    // it.
    bool repeatOneBlock = false;
    bool variants = true;
    bool allowAvx2 = true;
    // Empty means all targets; otherwise only the target whose name() equals it is run and
    // reported.
    juce::String only;
};

enum class SignalKind
{
    pink,
    white,
    sine
};

const char* nameOf (SignalKind kind)
{
    switch (kind)
    {
    case SignalKind::pink:
        return "pink -12 dBFS RMS";
    case SignalKind::white:
        return "white full scale";
    case SignalKind::sine:
        return "sine 1 kHz -3 dBFS";
    }
    // Reached only for a value outside the enumerators; it gives an empty label.
    return "";
}

// Ten seconds per channel, so that every block of a run is new to the processor.
juce::AudioBuffer<float> makeSignal (SignalKind kind, double sampleRate, int channels)
{
    // Ten seconds of samples, e.g. 480000 at 48 kHz.
    const auto length = static_cast<int> (sampleRate * 10.0);
    juce::AudioBuffer<float> signal (channels, length);

    if (kind == SignalKind::sine)
    {
        // An amplitude of 0.708 is about -3 dBFS, since 20·log10(0.708) ≈ -3.0.
        testSignals::fillSine (signal, 1000.0, sampleRate, 0.708f, 0, 0.3);
        return signal;
    }

    // A fixed seed gives the same noise on every run and in every build. The one generator
    // continues across channels, so stereo white noise differs between left and right.
    std::mt19937 random (1234);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);

    for (int c = 0; c < channels; ++c)
    {
        auto* samples = signal.getWritePointer (c);

        if (kind == SignalKind::white)
        {
            for (int i = 0; i < length; ++i)
                samples[i] = uniform (random);
            continue;
        }

        // A separate seed per channel (1234, 1235) makes the two stereo channels different pink
        // noise.
        const auto pink = testSignals::pinkNoise (length, 1234u + static_cast<unsigned> (c), -12.0);
        std::copy (pink.begin(), pink.end(), samples);
    }

    return signal;
}

enum class Setting
{
    defaults,
    drivesAtMaximum,
    highDefaults,
    highDrivesAtMaximum
};

const char* nameOf (Setting setting)
{
    switch (setting)
    {
    case Setting::defaults:
        return "defaults";
    case Setting::drivesAtMaximum:
        return "drives at maximum";
    case Setting::highDefaults:
        return "High, defaults";
    case Setting::highDrivesAtMaximum:
        return "High, drives max";
    }

    return "";
}

struct Case
{
    SignalKind signal;
    Setting setting;
    double sampleRate;
    int blockSize;
    int channels;
};

class Target
{
public:
    virtual ~Target() = default;
    virtual juce::String name() const = 0;
    // Returns false when this target cannot run the case (a layout the format refuses).
    virtual bool prepare (const Case& c) = 0;
    virtual juce::AudioProcessor& processor() = 0;

    // Every parameter is first set to its default, then the drives and the quality are laid over
    // it, so each setting is built from the same base on every target.
    void applySetting (Setting setting)
    {
        for (const auto& spec : parameterSpecs)
            hosting::setHostedParameter (processor(), spec.id, spec.defaultValue);

        if (setting == Setting::drivesAtMaximum || setting == Setting::highDrivesAtMaximum)
            for (const auto& [id, value] : namedSettings::drivesAtMaximum)
                hosting::setHostedParameter (processor(), id, value);

        if (setting == Setting::highDefaults || setting == Setting::highDrivesAtMaximum)
            hosting::setHostedParameter (processor(), ParamIDs::quality, static_cast<float> (Quality::high));
    }
};

juce::AudioChannelSet layoutFor (int channels)
{
    // Any count other than 1 gets a stereo layout.
    return channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
}

class DirectTarget : public Target
{
public:
    explicit DirectTarget (bool allowAvx2Chain)
        : allowAvx2 (allowAvx2Chain)
    {
    }

    juce::String name() const override { return "direct"; }

    bool prepare (const Case& c) override
    {
        // A new processor for every prepare, so each run starts from a fresh instance. Reassigning
        // the pointer destroys the previous one.
        instance = std::make_unique<PluginAudioProcessor> (folder.presetFolders());
        const auto layout = layoutFor (c.channels);

        // A refused layout returns false; measureOnce then returns 0 and the case is reported as
        // not run.
        if (!instance->setBusesLayout ({ { layout }, { layout } }))
            return false;

        // Chosen before prepareToPlay, so the preparation is done for the chain that will run.
        instance->allowAvx2Chain (allowAvx2);
        instance->prepareToPlay (c.sampleRate, c.blockSize);
        return true;
    }

    juce::AudioProcessor& processor() override { return *instance; }

private:
    bool allowAvx2;
    scratch::ScratchFolder folder;
    std::unique_ptr<PluginAudioProcessor> instance;
};

class HostedTarget : public Target
{
public:
    HostedTarget (hosting::Format f, const juce::File& bundle, const juce::String& uri)
        : format (f)
        , loader (f, bundle, uri)
    {
    }

    juce::String name() const override { return hosting::nameOf (format); }

    bool prepare (const Case& c) override
    {
        // Loaded anew for every run. A null result reports the loader's error and the run is
        // skipped.
        instance = loader.load (c.sampleRate, c.blockSize);

        if (instance == nullptr)
        {
            std::cerr << name() << ": " << loader.lastError << "\n";
            return false;
        }

        const auto layout = layoutFor (c.channels);

        if (!instance->setBusesLayout ({ { layout }, { layout } }))
            return false;

        // The channel counts, rate and block size are given to the hosted instance before it is
        // prepared.
        instance->setPlayConfigDetails (c.channels, c.channels, c.sampleRate, c.blockSize);
        instance->prepareToPlay (c.sampleRate, c.blockSize);
        return true;
    }

    juce::AudioProcessor& processor() override { return *instance; }

private:
    hosting::Format format;
    hosting::PluginLoader loader;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

// One run's CPU time per frame, in nanoseconds, after a warm-up; 0 if the target cannot run
// the case.
double measureOnce (Target& target, const Case& c, const juce::AudioBuffer<float>& signal, const Options& options)
{
    if (!target.prepare (c))
        return 0.0;

    target.applySetting (c.setting);

    juce::AudioBuffer<float> buffer (c.channels, c.blockSize);
    juce::MidiBuffer midi;
    // Blocks to time: for example, 20 s × 48000 / 512 = 1875.
    const auto blocksPerRun = static_cast<int> (options.secondsPerRun * c.sampleRate / c.blockSize);
    // The whole blocks in the signal, e.g. 480000 / 512 = 937. Past that, the modulo below wraps
    // back to the start, so a 20 s run plays the ten-second signal about twice.
    const auto blocksInSignal = signal.getNumSamples() / c.blockSize;
    int nextBlock = 0;

    const auto runBlocks = [&] (int count)
    {
        for (int block = 0; block < count; ++block)
        {
            // nextBlock is not reset after the warm-up, so the timed run continues where the
            // warm-up stopped.
            const auto start = options.repeatOneBlock ? 0 : (nextBlock++ % blocksInSignal) * c.blockSize;

            for (int channel = 0; channel < c.channels; ++channel)
                buffer.copyFrom (channel, 0, signal, channel, start, c.blockSize);

            target.processor().processBlock (buffer, midi);
        }
    };

    // Warm-up: the first block may allocate, and caches and predictors settle.
    runBlocks (juce::jmax (1, blocksPerRun / 10));

    // Only the timed blocks lie between the two readings; the warm-up and releaseResources stay
    // outside.
    const auto start = threadCpuSeconds();
    runBlocks (blocksPerRun);
    const auto seconds = threadCpuSeconds() - start;

    target.processor().releaseResources();
    // Nanoseconds per frame: for example, 0.96 s over 1875 × 512 = 960000 frames gives 1000 ns.
    return 1.0e9 * seconds / (static_cast<double> (blocksPerRun) * c.blockSize);
}

double median (std::vector<double> figures)
{
    if (figures.empty())
        return 0.0;

    std::sort (figures.begin(), figures.end());
    // For an even count this takes the upper of the two middle values; an empty list gives 0,
    // which report prints as not run.
    return figures[figures.size() / 2];
}

void report (const juce::String& target, const Case& c, double nanoseconds)
{
    juce::String line;
    line << target.paddedRight (' ', 7) << juce::String (nameOf (c.signal)).paddedRight (' ', 20)
         << juce::String (nameOf (c.setting)).paddedRight (' ', 19)
         << (juce::String (c.sampleRate / 1000.0, 1) + " kHz").paddedRight (' ', 10)
         << ("block " + juce::String (c.blockSize)).paddedRight (' ', 11) << (c.channels == 1 ? "mono   " : "stereo ");

    // A figure of 0 or less means no successful run.
    if (nanoseconds <= 0.0)
        line << "  (not run)";
    else
        line << juce::String (nanoseconds, 2).paddedLeft (' ', 7) << " ns/frame "
             << juce::String (juce::roundToInt (1.0e9 / (nanoseconds * c.sampleRate))).paddedLeft (' ', 6)
             << "x real time";

    std::cout << line << std::endl;
}

Options parse (int argc, char** argv)
{
    Options options;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument (argv[i]);
        // Consumes the next argument and advances i past it. A flag at the end gets an empty
        // string: --repetitions then reads 0, which is clamped to 1.
        const auto value = [&] { return i + 1 < argc ? juce::String (argv[++i]) : juce::String(); };

        if (argument == "--vst3")
            options.vst3 = juce::File (value());
        else if (argument == "--lv2")
            options.lv2 = juce::File (value());
        else if (argument == "--lv2-uri")
            options.lv2Uri = value();
        else if (argument == "--repetitions")
            options.repetitions = juce::jmax (1, value().getIntValue());
        else if (argument == "--seconds")
            options.secondsPerRun = juce::jmax (0.1, value().getDoubleValue());
        else if (argument == "--repeat-one-block")
            options.repeatOneBlock = true;
        else if (argument == "--no-variants")
            options.variants = false;
        else if (argument == "--no-avx2")
            options.allowAvx2 = false;
        else if (argument == "--only")
            options.only = value();
        else
        {
            // Any unknown argument prints the usage and ends the program with status 2.
            std::cerr << "usage: " << argv[0]
                      << " [--vst3 bundle] [--lv2 bundle] [--lv2-uri uri] [--repetitions n] [--seconds s]"
                         " [--repeat-one-block] [--no-variants] [--no-avx2] [--only direct|VST3|LV2]\n";
            std::exit (2);
        }
    }

    return options;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto options = parse (argc, argv);

    // Refuses to run outside the isolated environment, before any instance is made.
    if (!hosting::isIsolated())
    {
        std::cerr << "run this program through tools/isolated-run.sh: the plug-ins must not see real preset folders\n";
        return 1;
    }

    // The targets are kept in this order: direct, VST3, LV2. The figures are indexed by it.
    std::vector<std::unique_ptr<Target>> targets;
    targets.push_back (std::make_unique<DirectTarget> (options.allowAvx2));
    targets.push_back (std::make_unique<HostedTarget> (hosting::Format::vst3, options.vst3, options.lv2Uri));
    targets.push_back (std::make_unique<HostedTarget> (hosting::Format::lv2, options.lv2, options.lv2Uri));

    std::vector<Case> cases;

    // Six base cases: three signals times two settings, all stereo at 48 kHz with 512-sample
    // blocks.
    for (const auto setting : { Setting::defaults, Setting::drivesAtMaximum })
        for (const auto signal : { SignalKind::pink, SignalKind::white, SignalKind::sine })
            cases.push_back ({ signal, setting, 48000.0, 512, 2 });

    // High quality beside Standard: pink noise, both settings, and its cost at other rates.
    for (const auto setting : { Setting::highDefaults, Setting::highDrivesAtMaximum })
        cases.push_back ({ SignalKind::pink, setting, 48000.0, 512, 2 });

    if (options.variants)
        for (const auto rate : { 44100.0, 96000.0 })
            cases.push_back ({ SignalKind::pink, Setting::highDrivesAtMaximum, rate, 512, 2 });

    // The variants change one thing each from the drives-at-maximum pink case: mono, 32 or
    // 4096-sample blocks, or 44.1 or 96 kHz.
    if (options.variants)
        for (const auto& variant : { Case{ SignalKind::pink, Setting::drivesAtMaximum, 48000.0, 512, 1 },
                                     Case{ SignalKind::pink, Setting::drivesAtMaximum, 48000.0, 32, 2 },
                                     Case{ SignalKind::pink, Setting::drivesAtMaximum, 48000.0, 4096, 2 },
                                     Case{ SignalKind::pink, Setting::drivesAtMaximum, 44100.0, 512, 2 },
                                     Case{ SignalKind::pink, Setting::drivesAtMaximum, 96000.0, 512, 2 } })
            cases.push_back (variant);

    std::cout << "CPU time of the processing thread per frame, median of " << options.repetitions << " runs of "
              << options.secondsPerRun << " s of audio" << (options.repeatOneBlock ? ", one block repeated" : "")
              << (options.allowAvx2 ? "" : ", direct calls on the SSE2 chain") << "\n";

    // Rounds over every case and target, one run each, rather than all runs of a case in a
    // row: a burst of load from elsewhere on the machine then spoils one run of several cases,
    // which the median drops, instead of every run of one case.
    std::vector<juce::AudioBuffer<float>> signals;

    // Every case's signal is made before timing starts, so generating ten seconds of noise never
    // lands inside a run. signals[i] belongs to cases[i].
    for (const auto& c : cases)
        signals.push_back (makeSignal (c.signal, c.sampleRate, c.channels));

    // figures[case][target] holds one entry for each run that succeeded.
    std::vector<std::vector<std::vector<double>>> figures (cases.size(),
                                                           std::vector<std::vector<double>> (targets.size()));

    for (int round = 0; round < options.repetitions; ++round)
        for (size_t i = 0; i < cases.size(); ++i)
            for (size_t t = 0; t < targets.size(); ++t)
            {
                const auto selected = options.only.isEmpty() || options.only == targets[t]->name();
                // After the first round, an empty list means that round could not run the case on
                // that target, so it is skipped instead of being retried every round.
                const auto couldNotRun = round > 0 && figures[i][t].empty();

                if (!selected || couldNotRun)
                    continue;

                if (const auto nanoseconds = measureOnce (*targets[t], cases[i], signals[i], options);
                    nanoseconds > 0.0)
                    figures[i][t].push_back (nanoseconds);
            }

    // Each selected target is reported for every case. Pairs that never ran get a median of 0 and
    // print as not run.
    for (size_t i = 0; i < cases.size(); ++i)
        for (size_t t = 0; t < targets.size(); ++t)
            if (options.only.isEmpty() || options.only == targets[t]->name())
                report (targets[t]->name(), cases[i], median (figures[i][t]));

    return 0;
}
