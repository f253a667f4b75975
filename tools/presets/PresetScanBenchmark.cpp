// Measures the preset library on a large library: 10,000 preset files in 200 folders spread
// over the three categories. Prints the time to scan the folders and write the index (the work
// of the first instance in a process), each part on its own, a further instance, the message
// thread's time for a click on previous or next, a save, a delete and an opening of the menu,
// and the heap that the preset tree holds. Then two libraries that users make: 10,000 bank folders of one preset each,
// as real folders and as links to folders on another disk (the scan must take them alike), and
// 300,000 preset files in one folder (the start must stay short and small). Everything lives in
// a temporary folder.
//
// Usage: quendrel_preset_benchmark [runs] [files in the one folder] [--banks-only | --one-folder-only]
// The last two measure one part alone; the one folder then in a process whose peak memory
// nothing else has raised.

#include "PluginProcessor.h"
#include "PresetBarLayout.h"
#include "PresetLibraryFill.h"
#include "ScratchProcessor.h"
#include "ThreadTime.h"
#include "velmora_menuComponent.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace
{
constexpr int topFolders = 20; // 200 folders

int populate (const velmora::PresetFolders& folders, const juce::MemoryBlock& blob)
{
    return preset_fill::populate (folders, blob, topFolders);
}

template <typename Work> std::vector<double> millisecondsOf (int runs, Work&& work)
{
    std::vector<double> times;

    for (int run = 0; run < runs; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
    }

    std::sort (times.begin(), times.end());
    return times;
}

void report (const char* what, const std::vector<double>& times)
{
    std::cout << "  " << what << ": median " << times[times.size() / 2] << " ms, min " << times.front() << " ms, max "
              << times.back() << " ms" << std::endl;
}

int countNodes (const juce::ValueTree& tree)
{
    int count = 1;

    for (const auto& child : tree)
        count += countNodes (child);

    return count;
}

long long heapInUse()
{
#if defined(__GLIBC__)
    return static_cast<long long> (mallinfo2().uordblks);
#else
    return -1;
#endif
}

// The process's peak resident memory in KiB since the last reset, which Linux allows through
// clear_refs.
void resetPeakMemory()
{
    std::ofstream ("/proc/self/clear_refs") << "5";
}

long long peakMemoryKiB()
{
    std::ifstream status ("/proc/self/status");
    std::string line;

    while (std::getline (status, line))
        if (line.rfind ("VmHWM:", 0) == 0)
            return std::stoll (line.substr (6));

    return -1;
}

// Bank folders of one preset each in the User folder: real ones, or links to folders elsewhere.
void writeBanks (const velmora::PresetFolders& folders, const juce::File& elsewhere, int banks, bool linked,
                 const juce::MemoryBlock& blob)
{
    for (int bank = 1; bank <= banks; ++bank)
    {
        const auto name = "Bank " + juce::String (bank);
        const auto folder = linked ? elsewhere.getChildFile (name) : folders.userPresets.getChildFile (name);
        folder.createDirectory();
        folder.getChildFile (velmora::PresetNames::toFileName ("Sound"))
            .replaceWithData (blob.getData(), blob.getSize());

        if (linked)
            folder.createSymbolicLink (folders.userPresets.getChildFile (name), false);
    }
}

// The message thread's time for each of a number of clicks, and the CPU time it used: a save
// and a delete wait for the disk to sync, which costs the thread time but no CPU.
struct ClickTimes
{
    std::vector<double> milliseconds, cpuMilliseconds;

    template <typename Work> void measure (Work&& work)
    {
        const auto start = std::chrono::steady_clock::now();
        const auto cpuStart = threadCpuSeconds();
        work();
        cpuMilliseconds.push_back (1000.0 * (threadCpuSeconds() - cpuStart));
        milliseconds.push_back (
            std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
    }

    void report (const char* what)
    {
        std::sort (milliseconds.begin(), milliseconds.end());
        std::sort (cpuMilliseconds.begin(), cpuMilliseconds.end());
        std::cout << "  " << what << ": median " << milliseconds[milliseconds.size() / 2] << " ms, min "
                  << milliseconds.front() << " ms, max " << milliseconds.back() << " ms; CPU median "
                  << cpuMilliseconds[cpuMilliseconds.size() / 2] << " ms" << std::endl;
    }
};

// What the message thread spends on a click of the preset bar with the large library, two
// instances with their bars open: a save and a delete (each with what the bars then show), a
// step to the next or previous preset, and an opening of the menu (the check of the folders
// and the menu built).
void reportClicks (PluginAudioProcessor& processor, const velmora::PresetFolders& folders, int runs)
{
    auto& menu = *processor.menu;
    velmora::MenuComponent bar (menu, velmora::BarEnvironment::standard());
    PluginAudioProcessor other (folders);
    velmora::MenuComponent otherBar (*other.menu, velmora::BarEnvironment::standard());
    menu.loadDefaultPreset();
    ClickTimes steps, saves, deletes, openings;

    for (int run = 0; run < runs; ++run)
        steps.measure (
            [&]
            {
                bar.buttonClicked (
                    bar.buttons[(run / 3) % 2 == 0 ? PresetBarLayout::nextButton : PresetBarLayout::previousButton]);
            });

    steps.report ("previous or next click");

    for (int run = 0; run < runs; ++run)
    {
        const auto target = menu.getSaveTarget (folders.userPresets.getChildFile ("Bench " + juce::String (run)));
        saves.measure (
            [&]
            {
                menu.saveCurrentPreset (target);
                bar.loadMenu (true);
            });
        deletes.measure (
            [&]
            {
                menu.deleteCurrentPreset();
                bar.loadMenu (true);
            });
    }

    saves.report ("save (a new file, synced)");
    deletes.report ("delete");

    for (int run = 0; run < runs; ++run)
        openings.measure ([&] { bar.buttonClicked (bar.buttons[PresetBarLayout::menuButton]); });

    openings.report ("menu opening");
}

void reportConstruction (const velmora::PresetFolders& folders, int runs)
{
    report ("plug-in construction", millisecondsOf (runs, [&] { PluginAudioProcessor another (folders); }));
}

void compareLinkedAndRealBanks (const juce::MemoryBlock& blob, int runs)
{
    constexpr int banks = 10000;

    for (const auto linked : { false, true })
    {
        const scratch::ScratchFolder scratch;
        const auto folders = scratch.presetFolders();
        folders.userPresets.createDirectory();
        writeBanks (folders, scratch.get().getChildFile ("Other disk"), banks, linked, blob);

        std::cout << banks << (linked ? " linked" : " real") << " bank folders of one preset each" << std::endl;
        PluginAudioProcessor processor (folders);
        const auto user = processor.menu->getDirectory (velmora::Menu::DirectoryType::user);
        report ("scan of the User folder",
                millisecondsOf (runs, [&] { processor.menu->getFileTreeFromDirectory (user); }));
        reportConstruction (folders, runs);
    }
}

// Hard links to one preset file: the disk holds one file however many names it has.
void presetsInOneFolder (const juce::MemoryBlock& blob, int files, int runs)
{
    const scratch::ScratchFolder scratch;
    const auto folders = scratch.presetFolders();
    const auto folder = folders.userPresets.getChildFile ("Everything");
    folder.createDirectory();
    const auto source = scratch.get().getChildFile (velmora::PresetNames::toFileName ("Source"));
    source.replaceWithData (blob.getData(), blob.getSize());

    for (int i = 1; i <= files; ++i)
        ::link (source.getFullPathName().toRawUTF8(),
                folder.getChildFile (velmora::PresetNames::toFileName ("Preset " + juce::String (i)))
                    .getFullPathName()
                    .toRawUTF8());

    std::cout << files << " preset files in one folder" << std::endl;

    const auto heapBefore = heapInUse();
    resetPeakMemory();
    const auto peakBefore = peakMemoryKiB();
    const auto start = std::chrono::steady_clock::now();
    auto processor = std::make_unique<PluginAudioProcessor> (folders);
    const auto milliseconds =
        std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
    const auto peakAfter = peakMemoryKiB();
    const auto heapAfter = heapInUse();

    std::cout << "  first plug-in construction: " << milliseconds << " ms, heap kept "
              << (heapAfter - heapBefore) / 1024 << " KiB, peak resident memory " << peakAfter / 1024
              << " MiB (before it " << peakBefore / 1024 << " MiB)" << std::endl;
    reportConstruction (folders, runs);
    std::cout << "  index: " << folders.index().getSize() / 1024 << " KiB" << std::endl;
}
} // namespace

int main (int argc, char** argv)
{
    const auto runs = argc > 1 ? juce::jmax (1, std::atoi (argv[1])) : 10;
    const auto filesInOneFolder = argc > 2 ? juce::jmax (1, std::atoi (argv[2])) : 300000;
    const auto part = argc > 3 ? juce::String (argv[3]) : juce::String();

    juce::ScopedJuceInitialiser_GUI juce;

    if (part == "--banks-only")
    {
        const scratch::ScratchProcessor source;
        juce::MemoryBlock blob;
        source->getStateInformation (blob);
        compareLinkedAndRealBanks (blob, runs);
        return 0;
    }

    if (part == "--one-folder-only")
    {
        const scratch::ScratchProcessor source;
        juce::MemoryBlock blob;
        source->getStateInformation (blob);
        presetsInOneFolder (blob, filesInOneFolder, runs);
        return 0;
    }

    const scratch::ScratchFolder scratch;
    const auto folders = scratch.presetFolders();

    {
        PluginAudioProcessor processor (folders);
        auto& menu = *processor.menu;

        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        const auto files = populate (folders, blob);

        std::cout << "Preset library: " << files << " preset files in " << preset_fill::foldersFor (topFolders)
                  << " folders, " << runs << " runs each (warm file-system cache)" << std::endl;

        report ("scan + index (loadPresets)", millisecondsOf (runs, [&] { menu.loadPresets(); }));
        report ("scan of the three folders",
                millisecondsOf (runs,
                                [&]
                                {
                                    for (auto type :
                                         { velmora::Menu::DirectoryType::factory, velmora::Menu::DirectoryType::artists,
                                           velmora::Menu::DirectoryType::user })
                                        menu.getFileTreeFromDirectory (menu.getDirectory (type));
                                }));
        report ("index (savePresets: compared, written only when changed)",
                millisecondsOf (runs, [&] { menu.savePresets(); }));
        report ("further plug-in construction (the library shared)",
                millisecondsOf (runs, [&] { PluginAudioProcessor another (folders); }));
        reportClicks (processor, folders, runs);

        menu.presetTree.removeAllChildren (nullptr);
        const auto heapBefore = heapInUse();
        menu.loadPresets();
        const auto heapAfter = heapInUse();

        const auto index = folders.index();
        std::cout << "  tree: " << countNodes (menu.presetTree) << " nodes";

        if (heapBefore >= 0)
            std::cout << ", " << (heapAfter - heapBefore) / 1024 << " KiB of heap (" << (heapAfter - heapBefore) / files
                      << " bytes per preset)";

        std::cout << std::endl << "  index: " << index.getSize() / 1024 << " KiB" << std::endl;

        compareLinkedAndRealBanks (blob, std::min (runs, 3));
        presetsInOneFolder (blob, filesInOneFolder, std::min (runs, 3));
    }

    return 0;
}
