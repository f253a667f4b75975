// Restores a long run of large states, each new to the process, the way a host restores one
// project after another: every state is within the reader's limits (just under 1 MiB, some 8,000
// names of its own, the sixteen parameters), and each restore is timed on its own. Prints the
// time of chosen restores and the process's memory after them, then the same for one refused
// state of the same size. A restore that gets slower as restores go on, or memory that keeps
// growing, shows that something of each state stays behind.
//
// Usage: quendrel_state_restore_benchmark [restores]   (1000 when not given)

#include "BlobWriter.h"
#include "Parameters.h"
#include "ScratchProcessor.h"
#include "StateBlob.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <set>
#include <string>

namespace
{
constexpr int namedTrees = StateBlob::maximumTrees - 32;
constexpr int padding = 190; // bytes of text per tree: the state comes to just under 1 MiB

// State number `serial`: the plug-in's sixteen parameters, then trees and properties whose
// names no earlier state used.
juce::MemoryBlock stateNumber (int serial)
{
    const auto tag = std::to_string (serial) + "_";
    const std::string text (padding, 'x');
    BlobWriter w;
    w.string ("Parameters").count (0).count (static_cast<int> (std::size (parameterSpecs)) + namedTrees);

    for (const auto& spec : parameterSpecs)
        w.string ("PARAM")
            .count (2)
            .string ("id")
            .stringValue (spec.id)
            .string ("value")
            .doubleValue (spec.start)
            .count (0);

    for (int i = 0; i < namedTrees; ++i)
    {
        const auto name = std::to_string (i);
        w.string ("tree" + tag + name).count (1).string ("note" + tag + name).stringValue (text).count (0);
    }

    return w.block();
}

// Resident memory and its high-water mark, in MiB.
std::pair<double, double> memory()
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    double resident = -1.0, highWater = -1.0;

    while (std::getline (status, line))
    {
        if (line.rfind ("VmRSS:", 0) == 0)
            resident = std::stod (line.substr (6)) / 1024.0;
        else if (line.rfind ("VmHWM:", 0) == 0)
            highWater = std::stod (line.substr (6)) / 1024.0;
    }

    return { resident, highWater };
}

double millisecondsToRestore (PluginAudioProcessor& processor, const juce::MemoryBlock& state)
{
    const auto start = std::chrono::steady_clock::now();
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}
} // namespace

int main (int argc, char** argv)
{
    const auto restores = argc > 1 ? juce::jmax (1, std::atoi (argv[1])) : 1000;
    juce::ScopedJuceInitialiser_GUI juce;
    scratch::ScratchProcessor processor;

    const auto sample = stateNumber (0);
    std::cout << "State restores: " << restores << " states of " << sample.getSize() / 1024 << " KiB, each with "
              << 2 * namedTrees << " names of its own" << std::endl;

    const auto [residentAtStart, highWaterAtStart] = memory();
    std::cout << "  at start: resident " << residentAtStart << " MiB" << std::endl;

    const std::set<int> shown{ 1, 2, 10, 50, 90, 100, 200, 500, 1000, restores };
    double total = 0.0;

    for (int restore = 1; restore <= restores; ++restore)
    {
        const auto state = stateNumber (restore);
        processor->menu->stateRestored = false;
        const auto milliseconds = millisecondsToRestore (*processor, state);
        total += milliseconds;

        if (!processor->menu->stateRestored.load())
        {
            std::cout << "  restore " << restore << " was refused" << std::endl;
            return 1;
        }

        if (shown.count (restore) != 0)
        {
            const auto [resident, highWater] = memory();
            std::cout << "  restore " << restore << ": " << milliseconds << " ms (mean so far " << total / restore
                      << " ms), resident " << resident << " MiB, high-water " << highWater << " MiB" << std::endl;
        }
    }

    // The same bytes cut short by one: refused, after the whole state was read.
    auto refused = stateNumber (restores + 1);
    refused.setSize (refused.getSize() - 1);
    std::cout << "  a refused state: " << millisecondsToRestore (*processor, refused) << " ms" << std::endl;
    return 0;
}
