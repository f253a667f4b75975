/*
 * Helpers shared by the tests: they reach a processor's parameters by ID in plain units, save and
 * restore its state as bytes, run JUCE's message queue, and compare state trees. Every parameter
 * lookup goes through parameterOf, which scans the processor's parameter list and throws on an
 * unknown ID. Every write goes through the normalised value, as a host would send it.
 * differenceFromJuceReader checks a tree built by StateBlob::read against JUCE's own reader on the
 * same bytes, pruned to the names StateBlob knows. roundTripDifference reads the menu's
 * stateRestored flag to learn whether a restore was accepted, and clears it before each restore.
 */
#include "TestSupport.h"

#include "Parameters.h"
#include "StateBlob.h"

#include <cmath>
#include <cstring>

namespace juce
{
// JUCE's own step of the message loop.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace testing_support
{
// Linear search over every parameter. Only RangedAudioParameter ones carry an ID and a range, so
// the others are skipped, and a duplicate ID resolves to the first match.
static juce::RangedAudioParameter& parameterOf (juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->getParameterID() == id)
                return *ranged;

    // An unknown ID throws instead of returning a dangling reference, so a misspelt ID fails the
    // test loudly.
    throw std::runtime_error ("no parameter " + id.toStdString());
}

void setParameter (juce::AudioProcessor& processor, const juce::String& id, float plainValue)
{
    auto& parameter = parameterOf (processor, id);
    // convertTo0to1 maps the plain value into the range's normalised value; for a linear range of
    // -10 to +5, -2.5 becomes 7.5 / 15 = 0.5.
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (plainValue));
}

float getParameter (juce::AudioProcessor& processor, const juce::String& id)
{
    auto& parameter = parameterOf (processor, id);
    // Read back through the normalised value, so the result is the stored value as the range gives
    // it, which can differ from the value last set.
    return parameter.convertFrom0to1 (parameter.getValue());
}

juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void restoreState (juce::AudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

void setAwayFromDefaults (juce::AudioProcessor& processor)
{
    // start + 0.25 × span: for a range of 60 to 3000 that is 60 + 735 = 795.
    for (const auto& spec : parameterSpecs)
        setParameter (processor, spec.id, spec.start + 0.25f * (spec.end - spec.start));
}

juce::MemoryBlock treeBytes (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

static bool containsNonFinite (const juce::var& value)
{
    // Only doubles can be infinite or NaN; ints, strings and bools count as finite, and arrays are
    // searched element by element, recursively.
    if (value.isDouble())
        return !std::isfinite (static_cast<double> (value));

    if (const auto* elements = value.getArray())
        for (const auto& element : *elements)
            if (containsNonFinite (element))
                return true;

    return false;
}

static bool containsNonFinite (const juce::ValueTree& tree)
{
    // Every property first, then every child subtree depth first, stopping at the first non-finite
    // value found.
    for (int i = 0; i < tree.getNumProperties(); ++i)
        if (containsNonFinite (tree[tree.getPropertyName (i)]))
            return true;

    for (const auto& child : tree)
        if (containsNonFinite (child))
            return true;

    return false;
}

static bool isStateName (const juce::Identifier& name)
{
    for (const auto* known : { &StateBlob::stateType, &StateBlob::parameterType, &StateBlob::idProperty,
                               &StateBlob::valueProperty, &StateBlob::pathProperty })
        if (name == *known)
            return true;

    return false;
}

// JUCE's tree without what the state reader leaves out: names other than a state's, and a root
// "path" that was not text.
static juce::ValueTree withStateNamesOnly (const juce::ValueTree& tree, bool isRoot, bool pathLeftOut)
{
    // An invalid tree, or a child whose type is not a state name, is dropped with its whole
    // subtree. The root is kept even with a foreign type and takes StateBlob::stateType below.
    if (!tree.isValid() || (!isRoot && !isStateName (tree.getType())))
        return {};

    juce::ValueTree kept (isStateName (tree.getType()) ? tree.getType() : StateBlob::stateType);

    for (int i = 0; i < tree.getNumProperties(); ++i)
        if (const auto name = tree.getPropertyName (i); isStateName (name))
            if (!(isRoot && pathLeftOut && name == StateBlob::pathProperty))
                kept.setProperty (name, tree[name], nullptr);

    for (const auto& child : tree)
        if (const auto keptChild = withStateNamesOnly (child, false, false); keptChild.isValid())
            kept.appendChild (keptChild, nullptr);

    return kept;
}

std::string differenceFromJuceReader (const juce::ValueTree& ours, const void* data, size_t numBytes)
{
    StateBlob::LeftOut leftOut;
    // Run only to learn what the reader left out; the tree it builds is discarded, since the
    // caller passes it in as `ours`.
    StateBlob::read (data, numBytes, &leftOut);
    const auto theirs = withStateNamesOnly (juce::ValueTree::readFromData (data, numBytes), true, leftOut.path);

    // Written bytes tell an int from a double or a string that var's loose comparison calls
    // equal, and they compare infinities and NaNs, which isEquivalentTo never calls equivalent.
    if (treeBytes (ours) != treeBytes (theirs))
        return "the trees differ:\nours:   " + ours.toXmlString().toStdString() +
               "\nJUCE's: " + theirs.toXmlString().toStdString();

    // Skipped for trees holding non-finite values, which the byte comparison above already
    // settled. Otherwise it catches trees that write alike but differ as vars.
    if (!containsNonFinite (ours) && !ours.isEquivalentTo (theirs))
        return "the trees write the same bytes but are not equivalent";

    return {};
}

std::string roundTripDifference (PluginAudioProcessor& first, PluginAudioProcessor& second, const void* data,
                                 size_t numBytes)
{
    // Cleared before each restore so that afterwards it tells whether this call accepted the
    // bytes.
    first.menu->stateRestored = false;
    first.setStateInformation (data, static_cast<int> (numBytes));

    // Bytes the first processor refuses are not a failure here, so the result is empty.
    if (!first.menu->stateRestored.load())
        return {};

    const auto saved = stateOf (first);
    second.menu->stateRestored = false;
    // The second processor restores what the first saved, not the input bytes, so this step tests
    // the saved format.
    restoreState (second, saved);

    if (!second.menu->stateRestored.load())
        return "a second processor refuses the saved state";

    std::string difference;

    for (const auto& spec : parameterSpecs)
    {
        const auto a = first.getProcessorState().getRawParameterValue (spec.id)->load();
        const auto b = second.getProcessorState().getRawParameterValue (spec.id)->load();

        // Compared as raw bits rather than with ==, so two NaNs with the same bits match while 0.0
        // and -0.0 differ.
        if (std::memcmp (&a, &b, sizeof (a)) != 0)
            difference += std::string (spec.id) + " is " + std::to_string (a) + " in the first processor and " +
                          std::to_string (b) + " in the second\n";

        // Written as a negated range test so that NaN, which fails both comparisons, is reported
        // as out of range.
        if (!(a >= spec.start && a <= spec.end))
            difference += std::string (spec.id) + " is " + std::to_string (a) + ", outside its range\n";
    }

    // Only checked when the parameters agree. The saved bytes must match exactly, so anything that
    // varies between saves shows here.
    if (difference.empty() && stateOf (second) != saved)
        difference = "the second processor saves other bytes than it restored";

    return difference;
}

void dispatchPendingMessages (int most)
{
    // Stops after `most` messages, or as soon as the call reports that nothing was pending;
    // passing true makes it return instead of waiting.
    for (int i = 0; i < most && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}
} // namespace testing_support
