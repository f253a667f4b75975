/*
 * Tests the processor's saved-state handling end to end: what getStateInformation writes, what
 * setStateInformation takes, and what a refused or partly foreign blob leaves behind. The State
 * fixture moves parameters away from their defaults, records the saved bytes in before and clears
 * the stateRestored flag. That lets a test confirm a refused blob changed nothing by comparing
 * bytes and the flag. Parameterised suites feed hostile blobs, blobs whose names must not stay in
 * JUCE's global identifier pool, and flawed preset paths. The remaining tests cover non-finite
 * values, foreign trees, loosely equal ids, trailing bytes, random damage and saving during
 * concurrent restores.
 */
#include "BlobWriter.h"
#include "Parameters.h"
#include "StateBlob.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <thread>

using namespace testing_support;

namespace
{
// A PARAM child with an id and no "value" property.
juce::ValueTree paramChild (const char* id)
{
    return juce::ValueTree ("PARAM", { { "id", id } });
}

juce::ValueTree paramChild (const char* id, const juce::var& value)
{
    return juce::ValueTree ("PARAM", { { "id", id }, { "value", value } });
}

// Reads the atomic flag the processor's menu sets when it takes a state.
bool stateRestoredFlag (PluginAudioProcessor& processor)
{
    return processor.menu->stateRestored.load();
}

// A state of the plug-in's shape, whose TRIM value is the given bytes as a string.
juce::MemoryBlock stateWithTrimString (std::string_view trim)
{
    BlobWriter w;
    w.string ("Parameters").count (0).count (2);
    // TRIM's value is the given bytes written as a string value. MASTER is a plain double of 1.5.
    w.string ("PARAM").count (2).string ("id").stringValue ("TRIM").string ("value").stringValue (trim).count (0);
    w.string ("PARAM").count (2).string ("id").stringValue ("MASTER").string ("value").doubleValue (1.5).count (0);
    return w.block();
}

// `numNames` distinct property names of `nameLength` characters, each with a void value, in trees
// of `namesPerTree` under one root.
juce::MemoryBlock treesWithDistinctNames (int numNames, int namesPerTree, int nameLength)
{
    // Ceiling division: 160000 names in trees of 64 gives 2500 trees.
    const auto numTrees = (numNames + namesPerTree - 1) / namesPerTree;
    BlobWriter w;
    // One counter runs across all trees, so every name in the blob is distinct.
    int name = 0;

    auto writeNames = [&] (int numInTree)
    {
        w.count (numInTree);

        for (int i = 0; i < numInTree; ++i, ++name)
        {
            std::string text;
            // Writes the counter in base 26, least significant letter first and padded with 'a'.
            // For example, name 27 at length 4 gives "bbaa". Names stay distinct while numNames is
            // at most 26 to the power nameLength, which is 456976 at length 4.
            for (int digit = 0, rest = name; digit < nameLength; ++digit, rest /= 26)
                text += static_cast<char> ('a' + rest % 26);
            w.string (text).voidValue();
        }
    };

    // With one tree, the names go straight on the root, which then gets no children.
    if (numTrees == 1)
    {
        w.string ("Parameters");
        writeNames (numNames);
        return w.count (0).block();
    }

    w.string ("Parameters").count (0).count (numTrees);
    for (int t = 0; t < numTrees; ++t)
    {
        w.string ("T");
        writeNames (std::min (namesPerTree, numNames - name));
        w.count (0);
    }
    return w.block();
}

// A processor whose settings all differ from the defaults, so "unchanged" is meaningful.
void setNonDefaults (PluginAudioProcessor& processor)
{
    // Each value differs from its parameter's default. expectNothingChanged checks TRIM's -3.5
    // directly.
    setParameter (processor, ParamIDs::trim, -3.5f);
    setParameter (processor, ParamIDs::freqTube, 845.0f);
    setParameter (processor, ParamIDs::qSolid, 1.23f);
    setParameter (processor, ParamIDs::mix, 0.81f);
    setParameter (processor, ParamIDs::master, 2.2f);
    setParameter (processor, ParamIDs::solidSolo, 1.0f);
}
} // namespace

class State : public ::testing::Test
{
protected:
    // The flag is cleared last, so it reflects only restores the test itself makes.
    void SetUp() override
    {
        setNonDefaults (*processor);
        before = stateOf (*processor);
        processor->menu->stateRestored = false;
    }

    void restoreBytes (const juce::MemoryBlock& bytes)
    {
        // setStateInformation takes an int size, hence the cast.
        processor->setStateInformation (bytes.getData(), static_cast<int> (bytes.getSize()));
    }

    void expectNothingChanged()
    {
        // A byte comparison of saved states catches any change, including to the root path.
        EXPECT_EQ (stateOf (*processor), before);
        EXPECT_FALSE (stateRestoredFlag (*processor));
        EXPECT_FLOAT_EQ (getParameter (*processor, ParamIDs::trim), -3.5f);
    }

    // A separate processor for each test.
    TestProcessor processor;
    // The saved bytes of the non-default state, taken in SetUp.
    juce::MemoryBlock before;
};

TEST_F (State, FreshBlobIsAParametersTreeWithAChildPerParameterInIdentifierOrder)
{
    TestProcessor fresh;
    const auto blob = stateOf (*fresh);
    // The fresh blob is read with JUCE's reader, not StateBlob, so the layout is checked as JUCE
    // sees it.
    const auto tree = juce::ValueTree::readFromData (blob.getData(), blob.getSize());

    EXPECT_EQ (tree.getType().toString(), "Parameters");
    EXPECT_FALSE (tree.hasProperty ("path"));
    EXPECT_EQ (tree.getNumProperties(), 0);

    // The order is byte order, which is why QUALITY comes before Q_SOLID: 'U' sorts before '_'.
    const char* expectedOrder[] = { "FREQ_SOLID", "FREQ_TUBE", "GAIN_SOLID", "GAIN_TUBE",    "INPUT_SOLID",
                                    "INPUT_TUBE", "MASTER",    "MIX",        "OUTPUT_SOLID", "OUTPUT_TUBE",
                                    "POWER",      "QUALITY",   "Q_SOLID",    "Q_TUBE",       "SOLID_SOLO",
                                    "TRIM",       "TUBE_SOLO" };
    ASSERT_EQ (tree.getNumChildren(), static_cast<int> (std::size (expectedOrder)));
    for (int i = 0; i < tree.getNumChildren(); ++i)
    {
        const auto child = tree.getChild (i);
        EXPECT_EQ (child.getType().toString(), "PARAM");
        EXPECT_EQ (child["id"].toString(), expectedOrder[i]);
        EXPECT_EQ (child.getNumProperties(), 2);
        EXPECT_TRUE (child["value"].isDouble());
    }
    // The stored double comes from a float, so TRIM's 0.3 is compared within a tolerance.
    EXPECT_NEAR (static_cast<double> (tree.getChildWithProperty ("id", "TRIM")["value"]), 0.3, 1.0e-5);
}

TEST_F (State, RoundTripRestoresEveryValueAndThePathAndSavesTheSameBytes)
{
    // A root path is set, so the round trip must carry it as well as the values.
    processor->apvts.state.setProperty ("path", "/presets/Factory/Warm Keys.preset", nullptr);
    const auto saved = stateOf (*processor);

    TestProcessor other;
    restoreState (*other, saved);

    for (const auto& spec : parameterSpecs)
        EXPECT_EQ (getParameter (*other, spec.id), getParameter (*processor, spec.id)) << spec.id;
    EXPECT_EQ (other->apvts.state["path"].toString(), "/presets/Factory/Warm Keys.preset");
    EXPECT_TRUE (stateRestoredFlag (*other));
    // Saving the restored state must give back the very bytes it came from.
    EXPECT_EQ (stateOf (*other), saved);
}

TEST_F (State, SavingOverwritesTheBlockInsteadOfAppending)
{
    // The 27 leftover bytes must vanish, so the saved block equals before exactly, with nothing
    // appended.
    juce::MemoryBlock block ("leftover bytes that must go", 27);
    processor->getStateInformation (block);
    EXPECT_EQ (block, before);
}

TEST_F (State, ValueChangedJustNowIsInTheSavedBlob)
{
    // The value is set just before saving, and the blob must already hold it.
    setParameter (*processor, ParamIDs::gainTube, 4.5f);
    const auto blob = stateOf (*processor);
    const auto tree = juce::ValueTree::readFromData (blob.getData(), blob.getSize());
    EXPECT_FLOAT_EQ (static_cast<float> (tree.getChildWithProperty ("id", "GAIN_TUBE")["value"]), 4.5f);
}

TEST_F (State, EmptyBlobAndEmptyTypeNameChangeNothing)
{
    restoreBytes ({});
    expectNothingChanged();

    // A null pointer with size 0, and a negative size, must both be refused.
    processor->setStateInformation (nullptr, 0);
    processor->setStateInformation (before.getData(), -5);
    expectNothingChanged();

    // A root whose type name is empty.
    restoreBytes (BlobWriter().string ("").count (0).count (0).block());
    expectNothingChanged();
}

TEST_F (State, EveryTruncationOfAValidBlobChangesNothing)
{
    TestProcessor other;
    setParameter (*other, ParamIDs::trim, 4.0f);
    other->apvts.state.setProperty ("path", "/somewhere/x.preset", nullptr);
    const auto valid = stateOf (*other);

    // Every prefix is tried, from empty up to one byte short of the whole. ASSERT stops at the
    // first length that changes something.
    for (size_t length = 0; length < valid.getSize(); ++length)
    {
        processor->setStateInformation (valid.getData(), static_cast<int> (length));
        ASSERT_EQ (stateOf (*processor), before) << "truncated to " << length << " bytes";
        ASSERT_FALSE (stateRestoredFlag (*processor));
    }
}

struct HostileBlob
{
    // The label gtest shows for the case.
    const char* name;
    // Builds the hostile blob.
    std::function<juce::MemoryBlock()> make;
};

class HostileBlobs : public ::testing::TestWithParam<HostileBlob>
{
};

TEST_P (HostileBlobs, AreRejectedWithoutEffect)
{
    TestProcessor processor;
    setNonDefaults (*processor);
    const auto before = stateOf (*processor);
    processor->menu->stateRestored = false;

    const auto blob = GetParam().make();
    // The reader alone must refuse the blob, and setStateInformation must leave both the state and
    // the flag untouched.
    EXPECT_FALSE (StateBlob::read (blob.getData(), blob.getSize()).isValid());
    processor->setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));

    EXPECT_EQ (stateOf (*processor), before);
    EXPECT_FALSE (stateRestoredFlag (*processor));
}

INSTANTIATE_TEST_SUITE_P (
    State, HostileBlobs,
    ::testing::Values (
        HostileBlob{ "NestedTreesThreeHundredThousandDeep",
                     []
                     {
                         BlobWriter w;
                         // 300001 trees in one chain.
                         for (int i = 0; i < 300000; ++i)
                             w.string ("a").count (0).count (1);
                         return w.string ("a").count (0).count (0).block();
                     } },
        HostileBlob{ "NestedArraysThreeHundredThousandDeep",
                     []
                     {
                         BlobWriter w;
                         w.string ("Parameters").count (1).string ("x");
                         // Every array claims a size of 10 and holds one element, nested 300000
                         // deep.
                         for (int i = 0; i < 300000; ++i)
                             w.count (10).byte (7).count (1);
                         return w.count (1).byte (3).count (0).block();
                     } },
        HostileBlob{ "ABillionChildren",
                     []
                     {
                         // Claims a billion children, but only one follows.
                         return BlobWriter()
                             .string ("Parameters")
                             .count (0)
                             .count (1000000000)
                             .string ("PARAM")
                             .count (0)
                             .count (0)
                             .block();
                     } },
        HostileBlob{
            "ABillionProperties",
            [] {
                // Claims a billion properties, but only one follows.
                return BlobWriter().string ("Parameters").count (1000000000).string ("id").count (1).byte (2).block();
            } },
        HostileBlob{ "ArrayOfAHundredMillion",
                     []
                     {
                         // An array claiming a hundred million elements, with none written.
                         return BlobWriter()
                             .string ("Parameters")
                             .count (1)
                             .string ("x")
                             .count (5)
                             .byte (7)
                             .count (100000000)
                             .count (0)
                             .block();
                     } },
        HostileBlob{ "BinaryClaimingTwoGigabytes",
                     []
                     {
                         return BlobWriter()
                             .string ("Parameters")
                             .count (1)
                             .string ("x")
                             .count (0x7fffffff)
                             .byte (8)
                             .byte (1)
                             .count (0)
                             .block();
                     } },
        HostileBlob{ "StringClaimingTwoGigabytes",
                     []
                     {
                         return BlobWriter()
                             .string ("Parameters")
                             .count (1)
                             .string ("x")
                             .count (0x7fffffff)
                             .byte (5)
                             .byte ('a')
                             .count (0)
                             .block();
                     } },
        HostileBlob{ "UnknownMarkerClaimingTwoGigabytes",
                     [] {
                         return BlobWriter()
                             .string ("Parameters")
                             .count (1)
                             .string ("x")
                             .count (0x7fffffff)
                             .byte (42)
                             .count (0)
                             .block();
                     } },
        HostileBlob{
            "CountOfMostNegativeInt",
            [] {
                // Uses the compressed-count encoding that the case's name refers to, written byte
                // by byte.
                return BlobWriter().string ("Parameters").count (0).rawCount ({ 0x84, 0x00, 0x00, 0x00, 0x80 }).block();
            } },
        HostileBlob{ "CountWithMoreThanFourBytes",
                     [] {
                         // A count whose length byte asks for more bytes than a count may have.
                         return BlobWriter().string ("Parameters").count (0).rawCount ({ 0x05, 1, 1, 1, 1, 1 }).block();
                     } },
        HostileBlob{ "NegativePropertyCount",
                     [] { return BlobWriter().string ("Parameters").count (-3).count (0).block(); } },
        HostileBlob{ "TypeNameWithoutTerminator",
                     [] { return BlobWriter().byte ('P').byte ('a').byte ('r').block(); } },
        // JUCE reads no value after an empty property name. Each of the next two blobs also
        // parses when a value is read there: the value's bytes are what JUCE reads as the rest.
        HostileBlob{ "EmptyNameHidesTwoHundredThousandNestedTrees",
                     []
                     {
                         BlobWriter nested;
                         for (int i = 0; i < 200000; ++i)
                             nested.string ("a").count (0).count (1);
                         const auto chain = nested.string ("a").count (0).count (0).block();

                         // Read as a value, the chain's first byte is an unknown marker and its
                         // size covers the chain; JUCE reads that size as the number of children.
                         BlobWriter w;
                         w.string ("Parameters").count (1).string ("").count (static_cast<int> (chain.getSize()));
                         w.out.write (chain.getData(), chain.getSize());
                         return w.count (0).block();
                     } },
        HostileBlob{ "EmptyNameHidesAnArrayOfTwoBillion",
                     []
                     {
                         return BlobWriter()
                             .string ("Parameters")
                             .count (2)
                             .string ("")
                             .count (10) // a value of ten bytes: an unknown marker and nine more,
                             .byte ('x') // which JUCE reads as the end of the next name
                             .byte (0)
                             .count (1) // and a value that is an array of two billion
                             .byte (7)
                             .count (2000000000)
                             .string ("y")
                             .voidValue()
                             .count (0)
                             .block();
                     } },
        HostileBlob{ "OneTreeWithOneHundredSixtyThousandNames",
                     [] { return treesWithDistinctNames (160000, 160000, 7); } },
        HostileBlob{ "OneTreeWithOneHundredSixtyThousandShortNames",
                     [] { return treesWithDistinctNames (160000, 160000, 4); } },
        HostileBlob{ "OneHundredSixtyThousandNamesInTreesOfSixtyFour",
                     [] { return treesWithDistinctNames (160000, 64, 4); } },
        HostileBlob{ "TrimValueThatIsNotUtf8", [] { return stateWithTrimString ("1\xc0\xb1"); } },
        HostileBlob{ "RootTypeThatIsNotUtf8",
                     [] { return BlobWriter().string ("Param\xe8tres").count (0).count (0).block(); } },
        HostileBlob{ "PropertyNameThatIsNotUtf8",
                     []
                     {
                         return BlobWriter()
                             .string ("Parameters")
                             .count (1)
                             .string ("pa\xedth")
                             .stringValue ("/x.preset")
                             .count (0)
                             .block();
                     } },
        HostileBlob{ "DoubleCutShort",
                     [] {
                         // Size 9 and a marker, but only two bytes remain before the blob ends.
                         return BlobWriter()
                             .string ("Parameters")
                             .count (1)
                             .string ("x")
                             .count (9)
                             .byte (4)
                             .byte (0)
                             .byte (0)
                             .block();
                     } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST_F (State, NonFiniteValuesTakeTheDefault)
{
    juce::ValueTree tree ("Parameters");
    // NaN, infinity and the texts "nan" and "-inf" must each give their parameter's default.
    // Q_SOLID's 4.0 is applied, so restoring still goes ahead.
    tree.appendChild (paramChild ("TRIM", std::numeric_limits<double>::quiet_NaN()), nullptr);
    tree.appendChild (paramChild ("MASTER", std::numeric_limits<double>::infinity()), nullptr);
    tree.appendChild (paramChild ("MIX", "nan"), nullptr);
    tree.appendChild (paramChild ("FREQ_TUBE", "-inf"), nullptr);
    tree.appendChild (paramChild ("Q_SOLID", 4.0), nullptr);
    restoreBytes (treeBytes (tree));

    EXPECT_NEAR (getParameter (*processor, ParamIDs::trim), 0.3f, 1.0e-5f);
    EXPECT_FLOAT_EQ (getParameter (*processor, ParamIDs::master), 1.0f);
    EXPECT_FLOAT_EQ (getParameter (*processor, ParamIDs::mix), 0.5f);
    EXPECT_FLOAT_EQ (getParameter (*processor, ParamIDs::freqTube), 1530.0f);
    EXPECT_FLOAT_EQ (getParameter (*processor, ParamIDs::qSolid), 4.0f);
    // No parameter, named in the blob or not, may hold a non-finite value afterwards.
    for (const auto& spec : parameterSpecs)
        EXPECT_TRUE (std::isfinite (processor->apvts.getRawParameterValue (spec.id)->load())) << spec.id;
    EXPECT_TRUE (stateRestoredFlag (*processor));
}

// What carries a name that a state does not use is left out; the rest is taken.
TEST_F (State, ForeignTreesAreTakenAsFarAsTheyMatch)
{
    juce::ValueTree tree ("SomethingElse", { { "version", 3 } });
    tree.appendChild (paramChild ("TRIM", 2.0), nullptr);            // applied
    tree.appendChild (paramChild ("MASTER"), nullptr);               // no value: default
    tree.appendChild (paramChild ("Q_TUBE", 0.1), nullptr);          // out of range: clamped
    tree.appendChild (paramChild ("NOT_A_PARAMETER", 7.0), nullptr); // kept, binds to nothing
    tree.appendChild (juce::ValueTree ("Setting", { { "id", "MIX" }, { "value", 0.1 } }), nullptr); // left out
    tree.getChild (0).setProperty ("unit", "dB", nullptr);
    restoreBytes (treeBytes (tree));

    EXPECT_FLOAT_EQ (getParameter (*processor, ParamIDs::trim), 2.0f);
    EXPECT_FLOAT_EQ (getParameter (*processor, ParamIDs::master), 1.0f);
    EXPECT_FLOAT_EQ (getParameter (*processor, ParamIDs::qTube), 0.3f);
    EXPECT_FLOAT_EQ (getParameter (*processor, ParamIDs::freqTube), 845.0f); // missing: kept
    EXPECT_FLOAT_EQ (getParameter (*processor, ParamIDs::mix), 0.81f);
    const auto& state = processor->apvts.state;
    // The root's foreign type becomes "Parameters", and its "version" is dropped.
    EXPECT_EQ (state.getType().toString(), "Parameters");
    EXPECT_EQ (state.getNumProperties(), 0);
    EXPECT_FALSE (state.getChildWithName ("Setting").isValid());
    // The "unit" added to TRIM's child is dropped, leaving "id" and "value".
    EXPECT_EQ (state.getChildWithProperty ("id", "TRIM").getNumProperties(), 2);
    EXPECT_TRUE (state.getChildWithProperty ("id", "NOT_A_PARAMETER").isValid());
    EXPECT_TRUE (state.getChildWithProperty ("id", "FREQ_TUBE").isValid());
    EXPECT_TRUE (stateRestoredFlag (*processor));
}

namespace
{
// True when JUCE's global pool of identifiers holds the name. Asking puts the name there, so a
// test asks about each name once. A name that is not there yet is pooled as the very string
// asked with; one that is comes back as the pool's own.
bool identifierPoolHolds (const std::string& name)
{
    const juce::String asked (name.c_str());
    // A name already in the pool comes back under a different address from the string that was
    // asked about.
    return juce::StringPool::getGlobalPool().getPooledString (asked).getCharPointer().getAddress() !=
           asked.getCharPointer().getAddress();
}

// A blob of the plug-in's shape whose other names all start with `prefix`: a root of another
// type with two properties, a "PARAM" child for TRIM with a third, a child of another type for
// MASTER, and a last "PARAM" child that `end` writes.
juce::MemoryBlock blobNaming (const std::string& prefix, const std::function<void (BlobWriter&)>& end)
{
    BlobWriter w;
    w.string (prefix + "Root").count (2).string (prefix + "First").doubleValue (1.0);
    w.string (prefix + "Second").stringValue ("text").count (3);
    w.string ("PARAM").count (3).string ("id").stringValue ("TRIM").string ("value").doubleValue (2.0);
    w.string (prefix + "Unit").stringValue ("dB").count (0);
    w.string (prefix + "Child").count (2).string ("id").stringValue ("MASTER").string ("value").doubleValue (0.5);
    // count(0) ends MASTER's child list. The root's third child, the last PARAM, starts here, and
    // end writes its properties and children.
    w.count (0).string ("PARAM");
    end (w);
    return w.block();
}

struct PoolCase
{
    // The label gtest shows for the case, also used in the name prefix.
    const char* name;
    // Whether the blob must be taken.
    bool accepted;
    // Writes the last PARAM child's properties onward. last is the name it must use.
    std::function<void (BlobWriter&, const std::string& last)> end;
};

class IdentifierPool : public ::testing::TestWithParam<PoolCase>
{
};
} // namespace

// JUCE collects unused identifiers at most every 30 s: a reader that made one per name let each
// blob, taken or refused, leave thousands behind and slow every later restore.
TEST_P (IdentifierPool, KeepsNoNameOfARestoredBlobOtherThanTheStateNames)
{
    const auto& param = GetParam();
    // The case name is part of the prefix, so no two cases probe the same names. Each name is
    // asked about only once.
    const auto prefix = std::string ("poolProbe") + param.name;
    const auto blob = blobNaming (prefix, [&] (BlobWriter& w) { param.end (w, prefix + "Last"); });
    TestProcessor processor;
    setNonDefaults (*processor);
    processor->menu->stateRestored = false;

    // Starts JUCE's 30 s until the next collection, which would hide what the restore left.
    juce::StringPool::getGlobalPool().garbageCollect();
    processor->setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));

    // MASTER stays at 2.2 in every case because it sits in a child of another type, which is left
    // out.
    ASSERT_EQ (stateRestoredFlag (*processor), param.accepted);
    EXPECT_FLOAT_EQ (getParameter (*processor, ParamIDs::trim), param.accepted ? 2.0f : -3.5f);
    EXPECT_FLOAT_EQ (getParameter (*processor, ParamIDs::master), 2.2f);

    for (const auto* name : { "Root", "First", "Second", "Unit", "Child", "Last" })
        EXPECT_FALSE (identifierPoolHolds (prefix + name)) << name;
}

INSTANTIATE_TEST_SUITE_P (
    State, IdentifierPool,
    ::testing::Values (
        PoolCase{ "Accepted", true,
                  [] (BlobWriter& w, const std::string& last) { w.count (1).string (last).voidValue().count (0); } },
        PoolCase{ "RefusedWhereItIsCut", false,
                  [] (BlobWriter& w, const std::string& last) { w.count (1).string (last); } },
        PoolCase{ "RefusedForTextThatIsNotUtf8", false,
                  [] (BlobWriter& w, const std::string& last)
                  { w.count (2).string (last).voidValue().string ("id").stringValue ("TR\xc0\xafIM").count (0); } },
        PoolCase{ "RefusedOverALimit", false,
                  [] (BlobWriter& w, const std::string& last)
                  {
                      // The last PARAM holds a PARAM child that claims one property more than one
                      // tree may have.
                      w.count (1).string (last).voidValue().count (1).string ("PARAM");
                      w.count (StateBlob::maximumPropertiesPerTree + 1);
                  } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

namespace
{
// The plug-in's shape with TRIM at 2.0; `rootProperties` and `childProperties` write the
// properties of the root and of the TRIM child after their counts, which they give.
juce::MemoryBlock stateWithProperties (const std::function<void (BlobWriter&)>& rootProperties,
                                       const std::function<void (BlobWriter&)>& childProperties = nullptr)
{
    // The root always has exactly one child, a PARAM. rootProperties must write its own count.
    BlobWriter w;
    w.string ("Parameters");
    rootProperties (w);
    w.count (1).string ("PARAM");

    // Without childProperties, the child is TRIM at 2.0, which the accepting cases check.
    if (childProperties != nullptr)
        childProperties (w);
    else
        w.count (2).string ("id").stringValue ("TRIM").string ("value").doubleValue (2.0);

    return w.count (0).block();
}

// A path whose bytes are not valid UTF-8.
constexpr std::string_view notUtf8Path = "/home/zo\xeb/Presets/Warm.preset";

struct PathFlawCase
{
    // The label gtest shows for the case.
    const char* name;
    // Builds the flawed blob.
    std::function<juce::MemoryBlock()> make;
    // Whether the parameters must be taken despite the flaw.
    bool restores;
};

class PathFlaw : public ::testing::TestWithParam<PathFlawCase>
{
};
} // namespace

// The root's "path" only names the preset for the display: when it is not UTF-8 the parameters
// are taken and the state names no preset. Any other flaw refuses the whole state.
TEST_P (PathFlaw, IsForgivenOnlyInTheRootsPath)
{
    TestProcessor processor;
    setNonDefaults (*processor);
    // A path is set first, so its removal after a forgiven restore can be seen.
    processor->apvts.state.setProperty ("path", "/before.preset", nullptr);
    const auto before = stateOf (*processor);
    processor->menu->stateRestored = false;

    const auto blob = GetParam().make();
    processor->setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));

    if (!GetParam().restores)
    {
        EXPECT_EQ (stateOf (*processor), before);
        EXPECT_FALSE (stateRestoredFlag (*processor));
        return;
    }

    EXPECT_TRUE (stateRestoredFlag (*processor));
    EXPECT_FLOAT_EQ (getParameter (*processor, ParamIDs::trim), 2.0f);
    EXPECT_FLOAT_EQ (getParameter (*processor, ParamIDs::master), 2.2f);
    // The forgiven path is dropped from the state, and the menu shows no preset.
    EXPECT_FALSE (processor->apvts.state.hasProperty ("path"));
    EXPECT_EQ (processor->menu->getStatePath(), "");

    TestProcessor second;
    // Even with the dropped path, the restored state must survive a second round trip.
    EXPECT_EQ (roundTripDifference (*processor, *second, blob.getData(), blob.getSize()), "");
}

INSTANTIATE_TEST_SUITE_P (
    State, PathFlaw,
    ::testing::Values (
        PathFlawCase{ "OnlyThePathIsNotUtf8",
                      [] {
                          return stateWithProperties ([] (BlobWriter& w)
                                                      { w.count (1).string ("path").stringValue (notUtf8Path); });
                      },
                      true },
        PathFlawCase{
            "AfterAPathThatIsText",
            []
            {
                return stateWithProperties (
                    [] (BlobWriter& w) {
                        // Two "path" entries, the text one first. The flawed one still ends with
                        // no path kept.
                        w.count (2).string ("path").stringValue ("/x.preset").string ("path").stringValue (notUtf8Path);
                    });
            },
            true },
        PathFlawCase{
            "BeforeAPathThatIsText",
            []
            {
                return stateWithProperties (
                    [] (BlobWriter& w) {
                        // The flawed path comes first. Even then, no path is kept.
                        w.count (2).string ("path").stringValue (notUtf8Path).string ("path").stringValue ("/x.preset");
                    });
            },
            true },
        PathFlawCase{ "PathOfAChild",
                      []
                      {
                          return stateWithProperties (
                              [] (BlobWriter& w) { w.count (0); },
                              [] (BlobWriter& w)
                              {
                                  // A "path" in the TRIM child is not the root's, so it refuses
                                  // the whole state.
                                  w.count (3).string ("id").stringValue ("TRIM").string ("value").doubleValue (2.0);
                                  w.string ("path").stringValue (notUtf8Path);
                              });
                      },
                      false },
        PathFlawCase{ "PathIsAnArrayHoldingIt",
                      []
                      {
                          // The root's path holds the text inside an array, which is not forgiven.
                          return stateWithProperties (
                              [] (BlobWriter& w)
                              { w.count (1).string ("path").count (1).byte (7).count (1).stringValue (notUtf8Path); });
                      },
                      false },
        PathFlawCase{ "PathAndAlsoTheId",
                      []
                      {
                          return stateWithProperties (
                              [] (BlobWriter& w) { w.count (1).string ("path").stringValue (notUtf8Path); },
                              [] (BlobWriter& w) {
                                  // The id is not UTF-8 as well, so the state is refused.
                                  w.count (2).string ("id").stringValue ("TR\xedIM").string ("value").doubleValue (2.0);
                              });
                      },
                      false },
        PathFlawCase{ "PathAndAPropertyName",
                      []
                      {
                          return stateWithProperties (
                              [] (BlobWriter& w) {
                                  // A property name that is not UTF-8 refuses the state, even
                                  // beside a forgivable path.
                                  w.count (2).string ("path").stringValue (notUtf8Path).string ("pa\xedth").voidValue();
                              });
                      },
                      false },
        PathFlawCase{ "TextOfAPropertyLeftOut",
                      [] {
                          // Text of a property the reader leaves out must still be UTF-8.
                          return stateWithProperties ([] (BlobWriter& w)
                                                      { w.count (1).string ("comment").stringValue (notUtf8Path); });
                      },
                      false },
        PathFlawCase{ "PathAndTheBlobIsCut",
                      []
                      {
                          auto blob = stateWithProperties ([] (BlobWriter& w)
                                                           { w.count (1).string ("path").stringValue (notUtf8Path); });
                          // Dropping the last byte cuts the final child-count byte, so the blob is
                          // incomplete.
                          blob.setSize (blob.getSize() - 1);
                          return blob;
                      },
                      false }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// The container binds a child to the parameter whose identifier is the child's "id" as text.
// var calls false equal to any text that reads as 0, and 0.0 equal to any text, but such a child
// names no parameter, so every parameter it seems to name keeps its value.
TEST_F (State, AnIdEqualToEveryNameOnlyLooselyMentionsNoParameter)
{
    juce::ValueTree tree ("Parameters");
    tree.appendChild (juce::ValueTree ("PARAM", { { "id", false }, { "value", 1.0 } }), nullptr);
    tree.appendChild (juce::ValueTree ("PARAM", { { "id", 0.0 }, { "value", 1.0 } }), nullptr);
    tree.appendChild (paramChild ("MASTER", 1.5), nullptr);
    restoreBytes (treeBytes (tree));

    // Only MASTER's child names a parameter. Every other value stays where SetUp put it.
    EXPECT_FLOAT_EQ (getParameter (*processor, ParamIDs::master), 1.5f);
    EXPECT_FLOAT_EQ (getParameter (*processor, ParamIDs::trim), -3.5f);
    EXPECT_FLOAT_EQ (getParameter (*processor, ParamIDs::freqTube), 845.0f);
    EXPECT_FLOAT_EQ (getParameter (*processor, ParamIDs::qSolid), 1.23f);
    EXPECT_FLOAT_EQ (getParameter (*processor, ParamIDs::mix), 0.81f);
    EXPECT_TRUE (stateRestoredFlag (*processor));
}

TEST_F (State, TrailingBytesAfterTheTreeAreIgnored)
{
    TestProcessor other;
    setParameter (*other, ParamIDs::trim, 1.5f);
    auto blob = stateOf (*other);
    // Nine bytes after a complete tree, with TRIM then checked at its restored 1.5.
    blob.append ("\x01\x02garbage", 9);
    restoreBytes (blob);
    EXPECT_FLOAT_EQ (getParameter (*processor, ParamIDs::trim), 1.5f);
}

// Random damage to a real blob: whatever is accepted leaves every parameter finite and in range.
TEST_F (State, RandomlyDamagedBlobsNeverCrashOrLeaveBadValues)
{
    // A fixed seed makes every round the same on every run.
    std::mt19937 random (2024);
    const auto valid = before;

    for (int round = 0; round < 3000; ++round)
    {
        juce::MemoryBlock damaged (valid);
        auto* bytes = static_cast<juce::uint8*> (damaged.getData());
        // Between one and four bytes are overwritten, at random positions and with random values.
        const auto flips = 1 + static_cast<int> (random() % 4);

        for (int f = 0; f < flips; ++f)
            bytes[random() % damaged.getSize()] = static_cast<juce::uint8> (random());

        restoreBytes (damaged);

        for (const auto& spec : parameterSpecs)
        {
            const auto value = processor->apvts.getRawParameterValue (spec.id)->load();
            ASSERT_TRUE (std::isfinite (value)) << spec.id << " round " << round;
            // Values must lie within each parameter's spec range, not only be finite.
            ASSERT_GE (value, spec.start) << spec.id;
            ASSERT_LE (value, spec.end) << spec.id;
        }
    }
}

// Saving while another thread restores and changes parameters: every blob must be complete.
TEST_F (State, SavingWhileAnotherThreadRestoresWritesWholeBlobs)
{
    std::atomic<bool> stop{ false };
    std::thread writer (
        [&]
        {
            std::mt19937 random (5);
            while (!stop)
            {
                // The value ranges from -10.0 to 9.99 in steps of 0.01.
                setParameter (*processor, ParamIDs::gainSolid, static_cast<float> (random() % 2000) / 100.0f - 10.0f);
                // Each restore puts back the whole saved state while the main thread keeps saving.
                restoreBytes (before);
            }
        });

    // EXPECT and break rather than ASSERT: returning here would leave the writer running.
    for (int i = 0; i < 2000; ++i)
    {
        const auto blob = stateOf (*processor);
        // Each saved blob must read back with one child for each parameter spec.
        const auto tree = StateBlob::read (blob.getData(), blob.getSize());
        EXPECT_EQ (tree.getNumChildren(), static_cast<int> (parameterSpecs.size()));

        if (tree.getNumChildren() != static_cast<int> (parameterSpecs.size()))
            break;
    }

    // The writer is stopped and joined on every path out of the loop.
    stop = true;
    writer.join();
}
