// What each instance of the built VST3 costs as a host opens a project of many: instance after
// instance is created through JUCE's hosting classes, prepared and run for one block, all kept
// alive. Prints the first instance's time, and for every further one the time, the host
// thread's CPU time and the growth of the process's resident memory, with no presets, with
// 2,000 in 40 folders and with 10,000 in 200 folders installed in the standard preset folders.
//
// A host opening a project makes its instances from the descriptions its list of plug-ins
// keeps: this program finds the description once, in the parent process, and hands it to the
// process that measures, so its first instance pays for loading the module as a host's does.
// The figures of the build before the preset library was shared by the instances of a process
// were taken with a search of the bundle before each instance (which makes and ends an instance
// of its own); the same is measured again beside them ("look-up ms").
//
// Each library size runs in a process of its own, so that memory freed by one is not reused by
// the next. Run it through tools/isolated-run.sh (make bench does): the preset folders it fills
// are the isolated HOME's and the private /opt's.
//
// Then the same for an open editor, in this process: instance after instance on scratch folders
// opens its editor and paints it whole, all kept open; the first pays for decoding the shared
// pictures, each further one for its own paintings of them at its size.
//
// Usage: quendrel_instance_benchmark [further instances] [--presets N [--description file] | --editors]
//        [--vst3 bundle]
#include "PluginEditor.h"
#include "PluginLoader.h"
#include "PluginProcessor.h"
#include "PresetLibraryFill.h"
#include "ScratchProcessor.h"
#include "ThreadTime.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
struct LibrarySize
{
    int presets;
    int topFolders;
    // Measured with the build in which every instance scanned the folders and wrote the index
    // itself (median time, resident memory per further instance).
    double millisecondsBefore;
    double megabytesBefore;
};

constexpr LibrarySize librarySizes[]{
    { 0, 0, 4.70, 0.126 },
    { 2000, 4, 35.3, 1.14 },
    { 10000, 20, 155.2, 5.18 },
};

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr const char* figuresTag = "figures:";

double residentMegabytes()
{
    long pages = 0, resident = 0;

    if (auto* statm = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;

        std::fclose (statm);
    }

    return static_cast<double> (resident) * static_cast<double> (::sysconf (_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The preset folders the plug-in uses, emptied and filled with the library.
void installLibrary (const LibrarySize& size)
{
    const auto folders = PluginAudioProcessor::standardPresetFolders();

    for (const auto& folder : { folders.applicationData, folders.userPresets })
        scratch::removeFolder (folder);

    if (size.presets == 0)
        return;

    juce::MemoryBlock blob;
    {
        const scratch::ScratchProcessor source;
        source->getStateInformation (blob);
    }

    const auto written = preset_fill::populate (folders, blob, size.topFolders);
    jassert (written == size.presets);
    juce::ignoreUnused (written);
}

struct InstanceFigures
{
    double firstMilliseconds = 0.0;
    std::vector<double> furtherMilliseconds;
    std::vector<double> furtherCpuMilliseconds;
    std::vector<double> furtherWithLookupMilliseconds;
    double furtherMegabytesEach = 0.0;
};

double millisecondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

// The description a host's list holds: from the file the parent process wrote, or found here
// (and then the module is loaded before the first instance is timed).
std::unique_ptr<juce::PluginDescription> descriptionFrom (hosting::PluginLoader& loader, const juce::File& stored)
{
    if (const auto xml = juce::parseXML (stored))
    {
        auto description = std::make_unique<juce::PluginDescription>();

        if (description->loadFromXml (*xml))
            return description;
    }

    std::cout << "  (description found in this process: the first instance does not load the module)" << std::endl;
    return loader.describe();
}

InstanceFigures measure (const juce::File& bundle, const juce::File& storedDescription, int furtherInstances)
{
    hosting::PluginLoader loader (hosting::Format::vst3, bundle);
    const auto description = descriptionFrom (loader, storedDescription);
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    InstanceFigures figures;
    double residentAfterFirst = 0.0;

    const auto makeOne = [&] (bool lookUpFirst)
    {
        auto instance = lookUpFirst              ? loader.load (sampleRate, blockSize)
                        : description != nullptr ? loader.load (*description, sampleRate, blockSize)
                                                 : nullptr;

        if (instance == nullptr)
        {
            std::cerr << "cannot load " << bundle.getFullPathName() << ": " << loader.lastError << std::endl;
            std::exit (1);
        }

        instance->prepareToPlay (sampleRate, blockSize);
        buffer.clear();
        instance->processBlock (buffer, midi);
        instances.push_back (std::move (instance));
    };

    for (int i = 0; i <= furtherInstances; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        const auto cpuStart = threadCpuSeconds();
        makeOne (false);
        const auto cpuMilliseconds = 1000.0 * (threadCpuSeconds() - cpuStart);
        const auto milliseconds = millisecondsSince (start);

        if (i == 0)
        {
            figures.firstMilliseconds = milliseconds;
            residentAfterFirst = residentMegabytes();
        }
        else
        {
            figures.furtherMilliseconds.push_back (milliseconds);
            figures.furtherCpuMilliseconds.push_back (cpuMilliseconds);
        }
    }

    figures.furtherMegabytesEach = (residentMegabytes() - residentAfterFirst) / juce::jmax (1, furtherInstances);

    for (int i = 0; i < furtherInstances; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        makeOne (true);
        figures.furtherWithLookupMilliseconds.push_back (millisecondsSince (start));
    }

    for (auto& instance : instances)
        instance->releaseResources();

    return figures;
}

int measureEditors (int furtherEditors)
{
    const scratch::ScratchFolder folder;
    std::vector<std::unique_ptr<PluginAudioProcessor>> processors;
    std::vector<std::unique_ptr<juce::AudioProcessorEditor>> editors;
    std::vector<double> times;
    double residentAfterFirst = 0.0, firstMilliseconds = 0.0;

    for (int i = 0; i <= furtherEditors; ++i)
    {
        processors.push_back (std::make_unique<PluginAudioProcessor> (folder.presetFolders(), makePluginEditor));
        const auto start = std::chrono::steady_clock::now();
        editors.emplace_back (processors.back()->createEditor());
        const auto painted = editors.back()->createComponentSnapshot (editors.back()->getLocalBounds());
        const auto milliseconds =
            std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        juce::ignoreUnused (painted);

        if (i == 0)
        {
            firstMilliseconds = milliseconds;
            residentAfterFirst = residentMegabytes();
        }
        else
        {
            times.push_back (milliseconds);
        }
    }

    const auto megabytesEach = (residentMegabytes() - residentAfterFirst) / juce::jmax (1, furtherEditors);
    std::sort (times.begin(), times.end());
    std::cout << "Open editors (made and painted whole, in this process), " << furtherEditors
              << " after the first:" << std::endl;
    std::printf ("  first %.1f ms; each further %.2f ms (median; min %.2f, max %.2f) and %.2f MB of resident memory\n",
                 firstMilliseconds, times[times.size() / 2], times.front(), times.back(), megabytesEach);
    editors.clear();
    return 0;
}

int runOne (const LibrarySize& size, const juce::File& bundle, const juce::File& storedDescription,
            int furtherInstances)
{
    installLibrary (size);
    // Folders changed a moment before a scan are scanned again by the next instance, as a
    // change in the same tick of the clock would not show in their times: a library is
    // installed well before a host opens a project.
    std::this_thread::sleep_for (std::chrono::milliseconds (2500));

    const auto figures = measure (bundle, storedDescription, furtherInstances);
    auto times = figures.furtherMilliseconds;
    std::sort (times.begin(), times.end());

    std::cout << figuresTag << " " << size.presets << " " << figures.firstMilliseconds << " " << times[times.size() / 2]
              << " " << times.front() << " " << times.back() << " " << figures.furtherMegabytesEach << " "
              << median (figures.furtherCpuMilliseconds) << " " << median (figures.furtherWithLookupMilliseconds)
              << std::endl;
    return 0;
}

void printRow (const LibrarySize& size, const juce::String& figuresLine)
{
    const auto numbers =
        juce::StringArray::fromTokens (figuresLine.fromFirstOccurrenceOf (figuresTag, false, false).trim(), " ", {});

    if (numbers.size() < 8)
    {
        std::cout << "  " << size.presets << " presets: no figures" << std::endl;
        return;
    }

    char line[256];
    std::snprintf (line, sizeof (line), "%8d %8d %10.1f %10.2f %8.2f %8.2f %8.2f %10.3f %11.2f %10.1f %10.2f",
                   size.presets, preset_fill::foldersFor (size.topFolders), numbers[1].getDoubleValue(),
                   numbers[2].getDoubleValue(), numbers[3].getDoubleValue(), numbers[4].getDoubleValue(),
                   numbers[6].getDoubleValue(), numbers[5].getDoubleValue(), numbers[7].getDoubleValue(),
                   size.millisecondsBefore, size.megabytesBefore);
    std::cout << line << std::endl;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto furtherInstances = 24;
    auto presets = -1;
    auto bundle = hosting::builtBundle (hosting::Format::vst3);
    juce::File storedDescription;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument (argv[i]);

        if (argument == "--editors")
            presets = -2;
        else if (argument == "--presets" && i + 1 < argc)
            presets = juce::String (argv[++i]).getIntValue();
        else if (argument == "--description" && i + 1 < argc)
            storedDescription = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        else if (argument == "--vst3" && i + 1 < argc)
            bundle = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        else if (argument.containsOnly ("0123456789") && argument.isNotEmpty())
            furtherInstances = juce::jmax (1, argument.getIntValue());
    }

    if (!hosting::isIsolated())
    {
        std::cerr << "run this program through tools/isolated-run.sh: it fills the standard preset folders"
                  << std::endl;
        return 1;
    }

    if (presets == -2)
        return measureEditors (furtherInstances);

    if (presets >= 0)
    {
        for (const auto& size : librarySizes)
            if (size.presets == presets)
                return runOne (size, bundle, storedDescription, furtherInstances);

        std::cerr << "library sizes: 0, 2000, 10000" << std::endl;
        return 1;
    }

    std::cout << "Instances of the VST3 (" << bundle.getFileName()
              << "), one after another: create, prepare, one block of " << blockSize << "; " << furtherInstances
              << " further instances after the first" << std::endl;
    std::cout << " presets  folders   first ms further ms   min ms   max ms   cpu ms    MB each look-up ms  before ms"
                 "  before MB"
              << std::endl;

    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    const juce::TemporaryFile descriptionFile (".xml");
    {
        hosting::PluginLoader loader (hosting::Format::vst3, bundle);

        if (const auto description = loader.describe(); description != nullptr)
            description->createXml()->writeTo (descriptionFile.getFile());
    }

    for (const auto& size : librarySizes)
    {
        juce::ChildProcess child;
        juce::String figuresLine;

        if (child.start (juce::StringArray{ self, juce::String (furtherInstances), "--presets",
                                            juce::String (size.presets), "--vst3", bundle.getFullPathName(),
                                            "--description", descriptionFile.getFile().getFullPathName() }))
        {
            const auto output = child.readAllProcessOutput();

            for (const auto& line : juce::StringArray::fromLines (output))
                if (line.startsWith (figuresTag))
                    figuresLine = line;
                else if (line.isNotEmpty())
                    std::cout << "  " << line << std::endl;
        }

        printRow (size, figuresLine);
    }

    juce::ChildProcess editors;

    if (editors.start (juce::StringArray{ self, juce::String (furtherInstances), "--editors" }))
        std::cout << editors.readAllProcessOutput();

    return 0;
}
