#include "StateBlob.h"
#include "TestSupport.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// libFuzzer's entry points.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace
{
bool isStateName (const juce::Identifier& name)
{
    return name == StateBlob::stateType || name == StateBlob::parameterType || name == StateBlob::idProperty ||
           name == StateBlob::valueProperty || name == StateBlob::pathProperty;
}

// The reader makes no identifier of its own, so an accepted tree holds a state's names only.
bool holdsStateNamesOnly (const juce::ValueTree& tree)
{
    if (!isStateName (tree.getType()))
        return false;

    for (int i = 0; i < tree.getNumProperties(); ++i)
        if (!isStateName (tree.getPropertyName (i)))
            return false;

    for (const auto& child : tree)
        if (!holdsStateNamesOnly (child))
            return false;

    return true;
}
} // namespace

// Differential: whatever StateBlob::read accepts, JUCE's own reader must read to the same tree,
// once the names the reader leaves out are taken from JUCE's tree too. JUCE's reader runs only
// on accepted bytes, since it trusts every count in them.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto ours = StateBlob::read (data, size);

    if (!ours.isValid())
        return 0;

    if (!holdsStateNamesOnly (ours))
    {
        std::fprintf (stderr, "an accepted tree holds a name that is not a state's:\n%s\n",
                      ours.toXmlString().toRawUTF8());
        std::abort();
    }

    const auto difference = testing_support::differenceFromJuceReader (ours, data, size);

    if (!difference.empty())
    {
        std::fprintf (stderr, "%s\n", difference.c_str());
        std::abort();
    }

    return 0;
}
