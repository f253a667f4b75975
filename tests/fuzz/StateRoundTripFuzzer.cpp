#include "TestSupport.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// libFuzzer's entry points.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace
{
// Two processors on temporary preset folders, built once: building one scans its folders and
// loads the default preset, which would cost more than the input itself.
struct Processors
{
    Processors()
    {
        testing_support::setAwayFromDefaults (*first);
        baseline = testing_support::stateOf (*first);
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    testing_support::TestProcessor first, second;
    juce::MemoryBlock baseline;
};

// Built on first use, after the statics of JUCE that it needs, so it is destroyed before them.
Processors& processors()
{
    static Processors instance;
    return instance;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    processors();
    return 0;
}

// Round trip: a state that the processor accepts, saved and restored into a second processor,
// gives that one the same value for every parameter. Both start each input from the same
// settings, so every finding replays on its own.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > INT_MAX)
        return 0;

    auto& p = processors();
    testing_support::restoreState (*p.first, p.baseline);
    testing_support::restoreState (*p.second, p.baseline);

    const auto difference = testing_support::roundTripDifference (*p.first, *p.second, data, size);

    if (!difference.empty())
    {
        std::fprintf (stderr, "%s\n", difference.c_str());
        std::abort();
    }

    return 0;
}
