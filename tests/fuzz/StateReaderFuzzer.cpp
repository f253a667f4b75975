#include "StateBlob.h"
#include "TestSupport.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// libFuzzer's entry points.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

// Differential: whatever StateBlob::read accepts, JUCE's own reader must read to the same tree.
// JUCE's reader runs only on accepted bytes, since it trusts every count in them.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto ours = StateBlob::read (data, size);

    if (!ours.isValid())
        return 0;

    const auto difference = testing_support::differenceFromJuceReader (ours, data, size);

    if (!difference.empty())
    {
        std::fprintf (stderr, "%s\n", difference.c_str());
        std::abort();
    }

    return 0;
}
