// Measures the preset library on a large library: 10,000 preset files in 200 folders spread
// over the three categories. Prints the time to scan the folders and write the index (the work
// of every plug-in start and of every delete), each part on its own, and the heap that the
// preset tree holds. Everything lives in a temporary folder.
//
// Usage: quendrel_preset_benchmark [runs]

#include "PluginProcessor.h"
#include "ScratchProcessor.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace
{
constexpr int topFolders = 20;
constexpr int subfoldersEach = 9; // 20 + 20 × 9 = 200 folders
constexpr int presetsPerFolder = 50;

void writeFolder (const juce::File& folder, const juce::MemoryBlock& blob, int& written)
{
    folder.createDirectory();

    for (int i = 0; i < presetsPerFolder; ++i, ++written)
        folder.getChildFile ("Preset " + juce::String (i + 1) + " of " + folder.getFileName() + ".preset")
            .replaceWithData (blob.getData(), blob.getSize());
}

int populate (const velmora::PresetFolders& folders, const juce::MemoryBlock& blob)
{
    const juce::File categories[]{ folders.factory(), folders.artists(), folders.userPresets };
    int written = 0;

    for (int top = 0; top < topFolders; ++top)
    {
        const auto folder = categories[top % 3].getChildFile ("Folder " + juce::String (top + 1));
        writeFolder (folder, blob, written);

        for (int sub = 0; sub < subfoldersEach; ++sub)
            writeFolder (folder.getChildFile ("Sub " + juce::String (sub + 1)), blob, written);
    }

    return written;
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
} // namespace

int main (int argc, char** argv)
{
    const auto runs = argc > 1 ? juce::jmax (1, std::atoi (argv[1])) : 10;

    juce::ScopedJuceInitialiser_GUI juce;

    const scratch::ScratchFolder scratch;
    const auto folders = scratch.presetFolders();

    {
        PluginAudioProcessor processor (folders);
        auto& menu = *processor.menu;

        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        const auto files = populate (folders, blob);

        std::cout << "Preset library: " << files << " preset files in " << topFolders * (1 + subfoldersEach)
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
        report ("index write (savePresets)", millisecondsOf (runs, [&] { menu.savePresets(); }));
        report ("plug-in construction", millisecondsOf (runs, [&] { PluginAudioProcessor another (folders); }));

        menu.presetTree = {};
        const auto heapBefore = heapInUse();
        menu.loadPresets();
        const auto heapAfter = heapInUse();

        const auto index = folders.index();
        std::cout << "  tree: " << countNodes (menu.presetTree) << " nodes";

        if (heapBefore >= 0)
            std::cout << ", " << (heapAfter - heapBefore) / 1024 << " KiB of heap (" << (heapAfter - heapBefore) / files
                      << " bytes per preset)";

        std::cout << std::endl << "  index: " << index.getSize() / 1024 << " KiB" << std::endl;
    }

    return 0;
}
