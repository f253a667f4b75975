/*
 * Checks StateBlob::read against JUCE's own ValueTree reader and against the processor's restore
 * path. Blobs come from three sources: BlobWriter calls in JUCE's stream layout, trees turned to
 * bytes by treeBytes, and states saved by a TestProcessor. Each is passed to readBlob. Wherever
 * the result is valid, differenceFromJuceReader must return an empty string. The parameterised
 * suites cover blobs JUCE accepts, each limit at its bound and one step past it, strict UTF-8 in
 * every place text can stand, and round trips through two processors. A last test replays every
 * file of a fuzzing corpus through both checks.
 */
#include "BlobWriter.h"
#include "Parameters.h"
#include "StateBlob.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

using namespace testing_support;
using namespace std::string_view_literals;

namespace
{
// A named blob factory. name becomes the gtest parameter name through nameOf, so it must be a
// valid gtest name. make runs once per test, when the test calls GetParam().make().
struct BlobCase
{
    const char* name;
    std::function<juce::MemoryBlock()> make;
};

// Name generator for every suite instantiated in this file, so each case is reported under its own
// name field.
template <typename Case> std::string nameOf (const ::testing::TestParamInfo<Case>& testInfo)
{
    return testInfo.param.name;
}

// Refusal shows as an invalid ValueTree, and every test here treats it that way.
juce::ValueTree readBlob (const juce::MemoryBlock& blob)
{
    return StateBlob::read (blob.getData(), blob.getSize());
}

// The bytes a newly made TestProcessor saves, before any test code touches its parameters.
juce::MemoryBlock freshState()
{
    TestProcessor processor;
    return stateOf (*processor);
}

// The blob is taken by value, so the caller's block is left as it was.
juce::MemoryBlock withTrailingBytes (juce::MemoryBlock blob, size_t numBytes)
{
    juce::MemoryBlock tail (numBytes);
    // The padding cycles through seven byte values from 0x84 upward: for example i = 8 gives 0x84
    // + 8 % 7 = 0x85.
    for (size_t i = 0; i < numBytes; ++i)
        tail[i] = static_cast<char> (0x84 + i % 7); // bytes that would claim huge counts
    blob.append (tail.getData(), tail.getSize());
    return blob;
}

// Every kind of value under the names the reader keeps, one "PARAM" child per kind, beside a
// property and a child whose names it leaves out.
juce::ValueTree treeWithEveryValueType()
{
    // inner nests an int, non-ASCII text and a void inside outer. outer adds an empty array, a
    // double and binary data that holds a zero byte, so arrays within arrays are covered too.
    juce::Array<juce::var> inner{ juce::var (1), juce::var (juce::String::fromUTF8 ("in \xe2\x82\xac")), juce::var() };
    juce::Array<juce::var> outer{ juce::var (inner), juce::var (juce::Array<juce::var>()), juce::var (2.5),
                                  juce::var (juce::MemoryBlock ("\0\x01\xff", 3)) };
    // Edge values of each kind: the most negative int64, negative zero, the smallest denormal,
    // negative infinity, empty text and empty binary.
    const std::pair<const char*, juce::var> values[]{
        { "int", -123456 },
        { "int64", std::numeric_limits<juce::int64>::min() },
        { "double", -0.0 },
        { "tiny", std::numeric_limits<double>::denorm_min() },
        { "infinite", -std::numeric_limits<double>::infinity() },
        { "yes", true },
        { "no", false },
        { "text", juce::String::fromUTF8 ("Gitarre \xe2\x80\x93 W\xc3\xa4rme \xf0\x9d\x84\x9e") },
        { "empty", "" },
        { "binary", juce::var (juce::MemoryBlock ("\x00\xfe\x80", 3)) },
        { "noBytes", juce::var (juce::MemoryBlock()) },
        { "void", juce::var() },
        { "array", juce::var (outer) },
    };
    // The root's "path" holds an array rather than text, and "comment" is a property the reader
    // leaves out.
    juce::ValueTree tree ("Parameters", { { "path", juce::var (outer) }, { "comment", "left out" } });

    for (const auto& [id, value] : values)
        tree.appendChild (juce::ValueTree ("PARAM", { { "id", id }, { "value", value } }), nullptr);

    // A TRIM child beside the value kinds, so a real parameter id is present too.
    tree.appendChild (juce::ValueTree ("PARAM", { { "id", "TRIM" }, { "value", 1.25 } }), nullptr);
    // A child of another type and a PARAM child with no properties at all, both of which the
    // reader must handle like JUCE.
    tree.appendChild (juce::ValueTree ("Empty"), nullptr);
    tree.appendChild (juce::ValueTree ("PARAM"), nullptr);
    return tree;
}

// Writes a chain of depth trees: each has no properties and one child, and the last has none. For
// example, depth 3 writes two header-and-one-child trees and then a leaf. The root is one of the
// depth trees.
juce::MemoryBlock treesNested (int depth)
{
    BlobWriter w;
    for (int i = 1; i < depth; ++i)
        w.string ("PARAM").count (0).count (1);
    return w.string ("PARAM").count (0).count (0).block();
}

// A root whose one value is `depth` arrays, each the only element of the one before.
juce::MemoryBlock arraysNested (int depth)
{
    BlobWriter w;
    // The root has one property, "value", and no size is real: each array's size is written as 1,
    // which only works because arrays' sizes are ignored, as ArraysIgnoreTheirSize checks.
    w.string ("Parameters").count (1).string ("value");
    for (int i = 1; i < depth; ++i)
        w.count (1).byte (7).count (1);
    // The innermost array is empty. The last count(0) closes the root's child list.
    return w.count (1).byte (7).count (0).count (0).block();
}

// `numProperties` properties, in trees of `perTree` under the root (the last tree takes the rest).
juce::MemoryBlock propertiesInTrees (int numProperties, int perTree)
{
    // Ceiling division: 10 properties in trees of 4 gives 3 trees.
    const auto numTrees = (numProperties + perTree - 1) / perTree;
    BlobWriter w;
    w.string ("Parameters").count (0).count (numTrees);
    for (int tree = 0; tree < numTrees; ++tree)
    {
        // The last tree takes what is left. In the example above, tree 2 holds min(4, 10 - 8) = 2
        // properties.
        const auto inTree = std::min (perTree, numProperties - tree * perTree);
        w.string ("T").count (inTree);
        for (int p = 0; p < inTree; ++p)
            w.string ("p" + std::to_string (p)).count (1).byte (2);
        w.count (0);
    }
    return w.block();
}

// One array property holding numElements void values. The array's size is again 1 and not its real
// length.
juce::MemoryBlock arrayOfVoids (int numElements)
{
    BlobWriter w;
    w.string ("Parameters").count (1).string ("value").count (1).byte (7).count (numElements);
    for (int i = 0; i < numElements; ++i)
        w.voidValue();
    return w.count (0).block();
}
} // namespace

// The reader builds the tree that JUCE's own reader builds, wherever it accepts the bytes.
class ReaderAgreesWithJuce : public ::testing::TestWithParam<BlobCase>
{
};

// Every case must be accepted. ASSERT stops the test before an invalid tree is compared with
// JUCE's result.
TEST_P (ReaderAgreesWithJuce, OnValidBlobs)
{
    const auto blob = GetParam().make();
    const auto ours = readBlob (blob);

    ASSERT_TRUE (ours.isValid());
    EXPECT_EQ (differenceFromJuceReader (ours, blob.getData(), blob.getSize()), "");
}

INSTANTIATE_TEST_SUITE_P (
    StateReader, ReaderAgreesWithJuce,
    ::testing::Values (
        BlobCase{ "FreshState", freshState },
        BlobCase{ "StateWithAPathInSeveralScripts",
                  []
                  {
                      // A changed parameter plus a non-ASCII root "path", so the saved blob
                      // carries a root property as well as non-default values.
                      TestProcessor processor;
                      setParameter (*processor, ParamIDs::trim, -2.5f);
                      processor->apvts.state.setProperty (
                          "path",
                          juce::String::fromUTF8 (
                              "/home/zo\xc3\xab/Gitarre \xe2\x98\x83 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9d\x84\x9e.preset"),
                          nullptr);
                      return stateOf (*processor);
                  } },
        BlobCase{ "EveryValueType", [] { return treeBytes (treeWithEveryValueType()); } },
        BlobCase{ "RepeatedNameKeepsItsFirstPlaceAndTakesTheLastValue",
                  []
                  {
                      // "value" appears twice, first as a double and later as text, with "id"
                      // between. The case's name states the rule: the name keeps its first
                      // position and takes the last value, as JUCE's property setting does.
                      return BlobWriter()
                          .string ("Parameters")
                          .count (3)
                          .string ("value")
                          .doubleValue (1.0)
                          .string ("id")
                          .stringValue ("x")
                          .string ("value")
                          .stringValue ("later")
                          .count (0)
                          .block();
                  } },
        // var calls two doubles equal when they differ by less than epsilon, and then JUCE keeps
        // the first. Two empty binary values under one name make JUCE compare them with memcmp
        // on null pointers.
        BlobCase{ "RepeatedNameWithANearlyEqualOrEmptyValue",
                  []
                  {
                      // "value" gets 0.5 and then the next double above it. "id" gets two values
                      // of size 1 holding only marker 8, so each is an empty binary value.
                      return BlobWriter()
                          .string ("Parameters")
                          .count (4)
                          .string ("value")
                          .doubleValue (0.5)
                          .string ("value")
                          .doubleValue (std::nextafter (0.5, 1.0))
                          .string ("id")
                          .count (1)
                          .byte (8)
                          .string ("id")
                          .count (1)
                          .byte (8)
                          .count (0)
                          .block();
                  } },
        // Setting a name again compares the earlier text with a NaN, and JUCE turns the NaN into
        // text through a cast to int.
        BlobCase{ "RepeatedNameComparesTextWithNaN",
                  []
                  {
                      // Each "value" is a one-element array: the first holds text, the second a
                      // NaN, so replacing one with the other compares text with NaN inside arrays.
                      return BlobWriter()
                          .string ("Parameters")
                          .count (2)
                          .string ("value")
                          .count (1)
                          .byte (7)
                          .count (1)
                          .stringValue ("x")
                          .string ("value")
                          .count (1)
                          .byte (7)
                          .count (1)
                          .doubleValue (std::numeric_limits<double>::quiet_NaN())
                          .count (0)
                          .block();
                  } },
        BlobCase{ "EmptyNameIsFollowedByNoValue",
                  []
                  {
                      // Each empty name is followed directly by the next name, with no value
                      // bytes, so four entries carry only one value between them. The child's
                      // single property is also an empty name.
                      return BlobWriter()
                          .string ("Parameters")
                          .count (4)
                          .string ("")
                          .string ("value")
                          .stringValue ("after an empty name")
                          .string ("")
                          .string ("")
                          .count (1)
                          .string ("PARAM")
                          .count (1)
                          .string ("")
                          .count (0)
                          .block();
                  } },
        BlobCase{ "EmptyTypeNameEndsItsParentsChildren",
                  []
                  {
                      // The declared counts are only upper bounds here. A declares three children
                      // and the root four, yet each list stops at its empty type name. The root
                      // therefore reads A (holding G), the "Left out" child and B, and C's bytes
                      // end up as trailing data.
                      return BlobWriter()
                          .string ("Parameters")
                          .count (0)
                          .count (4)
                          .string ("PARAM")
                          .count (1)
                          .string ("id")
                          .stringValue ("A")
                          .count (3)
                          .string ("PARAM")
                          .count (1)
                          .string ("id")
                          .stringValue ("G")
                          .count (0)
                          .string ("")         // A's list ends; the root reads on
                          .string ("Left out") // a child left out does not end the list
                          .count (0)
                          .count (0)
                          .string ("PARAM")
                          .count (1)
                          .string ("id")
                          .stringValue ("B")
                          .count (0)
                          .string ("") // the root's list ends
                          .string ("PARAM")
                          .count (1)
                          .string ("id")
                          .stringValue ("C")
                          .count (0)
                          .block();
                  } },
        BlobCase{ "TrailingBytesAreIgnored", [] { return withTrailingBytes (freshState(), 40); } },
        BlobCase{ "TrailingBytesUpToTheSizeLimit",
                  []
                  {
                      const auto blob = freshState();
                      // Padding brings the blob to exactly StateBlob::maximumBlobBytes.
                      return withTrailingBytes (blob, StateBlob::maximumBlobBytes - blob.getSize());
                  } },
        BlobCase{ "UnknownMarkersSkipTheirSizeAndReadAsVoid",
                  []
                  {
                      // Each size counts the marker plus the bytes to skip after it. "value" has
                      // size 1, the marker alone. "id" has size 5, marker 42 and four raw bytes.
                      // "path" has size 3. "high" has size 2, so the byte 7 after marker 200 is
                      // skipped instead of starting an array.
                      return BlobWriter()
                          .string ("Parameters")
                          .count (4)
                          .string ("value")
                          .count (1)
                          .byte (9)
                          .string ("id")
                          .count (5)
                          .byte (42)
                          .raw ("\x05\x07\xff\x00"sv)
                          .string ("path")
                          .count (3)
                          .byte (0)
                          .raw ("\xff\xff"sv)
                          .string ("high")
                          .count (2)
                          .byte (200)
                          .byte (7)
                          .count (0)
                          .block();
                  } },
        BlobCase{ "FixedWidthValuesIgnoreTheirSize",
                  []
                  {
                      // Every size here disagrees with the bytes that follow. For example, "value"
                      // claims 100 bytes but is followed by its marker and eight bytes, and "id"
                      // claims 1 but has four after its marker. Reading must still land exactly on
                      // the next name.
                      return BlobWriter()
                          .string ("Parameters")
                          .count (4)
                          .string ("id")
                          .count (1)
                          .byte (1)
                          .raw ("\x01\x02\x03\x84"sv)
                          .string ("value")
                          .count (100)
                          .byte (4)
                          .raw ("\x00\x00\x00\x00\x00\x00\xf0\x3f"sv)
                          .string ("true")
                          .count (50)
                          .byte (2)
                          .string ("path")
                          .count (2)
                          .byte (6)
                          .raw ("\xff\xff\xff\xff\xff\xff\xff\x7f"sv)
                          .count (0)
                          .block();
                  } },
        BlobCase{ "StringsEndAtTheirFirstZero",
                  []
                  {
                      // A string's text runs to its first zero within its size. "id" reads as "ab"
                      // although its seven bytes hold more, "value" has no zero at all in its four
                      // bytes, and "empty" has a size that covers only the marker.
                      return BlobWriter()
                          .string ("Parameters")
                          .count (4)
                          .string ("id")
                          .count (7)
                          .byte (5)
                          .raw ("ab\0cd\0"sv)
                          .string ("value")
                          .count (4)
                          .byte (5)
                          .raw ("xyz"sv)
                          .string ("empty")
                          .count (1)
                          .byte (5)
                          .string ("path") // bytes after the zero are never part of the text
                          .count (4)
                          .byte (5)
                          .raw ("\0\xff\xfe"sv)
                          .count (0)
                          .block();
                  } },
        BlobCase{ "ArraysIgnoreTheirSize",
                  []
                  {
                      // The three array sizes (1, 1 and 77) are all wrong, and the elements follow
                      // at once. The binary element inside still holds the two bytes its size of 3
                      // allows after the marker.
                      return BlobWriter()
                          .string ("Parameters")
                          .count (2)
                          .string ("value")
                          .count (1)
                          .byte (7)
                          .count (3)
                          .stringValue ("one")
                          .count (1)
                          .byte (7)
                          .count (0)
                          .count (3)
                          .byte (8)
                          .raw ("\x00\xff"sv)
                          .string ("id")
                          .count (77)
                          .byte (7)
                          .count (0)
                          .count (0)
                          .block();
                  } },
        BlobCase{ "CompressedIntegersLongerThanNeeded",
                  []
                  {
                      // Property counts, value sizes and the child count are all written with more
                      // bytes than their values need, which the reader must decode as JUCE does.
                      return BlobWriter()
                          .string ("Parameters")
                          .rawCount ({ 0x04, 1, 0, 0, 0 })
                          .string ("value")
                          .rawCount ({ 0x80 })
                          .rawCount ({ 0x02, 1, 0 })
                          .string ("PARAM")
                          .rawCount ({ 0x03, 0, 0, 0 })
                          .rawCount ({ 0x81, 0 })
                          .block();
                  } }),
    nameOf<BlobCase>);

// Each limit: a blob at the limit reads as JUCE reads it, one a step past it is refused.
struct LimitCase
{
    // The label gtest shows for the case.
    const char* name;
    // The largest argument make may be given and still be accepted.
    int limit;
    // Builds a blob that reaches the given value of the limit under test.
    std::function<juce::MemoryBlock (int)> make;
};

class ReaderLimits : public ::testing::TestWithParam<LimitCase>
{
};

TEST_P (ReaderLimits, AcceptUpToTheLimitAndRefuseOnePast)
{
    const auto& param = GetParam();
    // At the limit, the tree must be accepted and match JUCE's.
    const auto atLimit = param.make (param.limit);
    const auto ours = readBlob (atLimit);

    ASSERT_TRUE (ours.isValid());
    EXPECT_EQ (differenceFromJuceReader (ours, atLimit.getData(), atLimit.getSize()), "");

    // One step past, the blob is refused outright: a valid but truncated tree would fail this
    // check.
    EXPECT_FALSE (readBlob (param.make (param.limit + 1)).isValid());
}

INSTANTIATE_TEST_SUITE_P (
    StateReader, ReaderLimits,
    ::testing::Values (LimitCase{ "BlobBytes", static_cast<int> (StateBlob::maximumBlobBytes),
                                  [] (int size)
                                  {
                                      const auto blob = freshState();
                                      // size is the whole blob length, so the padding is that
                                      // length minus the fresh state's own size.
                                      return withTrailingBytes (blob, static_cast<size_t> (size) - blob.getSize());
                                  } },
                       LimitCase{ "TreesNested", StateBlob::maximumNestingDepth + 1, treesNested },
                       LimitCase{ "ArraysNested", StateBlob::maximumNestingDepth, arraysNested },
                       LimitCase{ "Trees", StateBlob::maximumTrees,
                                  [] (int numTrees)
                                  {
                                      BlobWriter w;
                                      // The root plus numTrees - 1 empty PARAM children makes
                                      // numTrees trees in all.
                                      w.string ("Parameters").count (0).count (numTrees - 1);
                                      for (int i = 1; i < numTrees; ++i)
                                          w.string ("PARAM").count (0).count (0);
                                      return w.block();
                                  } },
                       LimitCase{ "PropertiesInATree", StateBlob::maximumPropertiesPerTree,
                                  [] (int numProperties) { return propertiesInTrees (numProperties, numProperties); } },
                       LimitCase{ "PropertiesInAll", StateBlob::maximumProperties,
                                  [] (int numProperties)
                                  { return propertiesInTrees (numProperties, StateBlob::maximumPropertiesPerTree); } },
                       LimitCase{ "ArrayElements", StateBlob::maximumArrayElements, arrayOfVoids }),
    nameOf<LimitCase>);

// Text in a blob must be strict UTF-8 wherever it stands. Valid text comes back byte for byte,
// so a saved state reads back as what was restored.
struct TextCase
{
    // The label gtest shows for the case.
    const char* name;
    // The bytes placed between "a" and "z".
    std::string_view bytes;
    // Whether the wrapped text is strict UTF-8 and must be accepted.
    bool valid;
};

class ReaderText : public ::testing::TestWithParam<TextCase>
{
};

TEST_P (ReaderText, IsTakenOnlyWhenStrictUtf8InEveryPlace)
{
    // The bytes are wrapped in ASCII so each sequence sits inside text and not at an edge. For
    // example, CutSequence is followed by 'z', which is not a continuation byte.
    const auto text = "a" + std::string (GetParam().bytes) + "z";

    // Names are checked although only five are kept, so a name's text is not read back.
    struct Place
    {
        // Shown by SCOPED_TRACE when a check fails.
        const char* name;
        // A complete blob with the text in one place only.
        juce::MemoryBlock blob;
        // Left null where the text is not read back: type names, property names and a property
        // left out.
        std::function<juce::String (const juce::ValueTree&)> textOf;
    };

    // The root is "P" throughout, so the only text that varies is the wrapped sequence.
    const Place places[] = {
        { "type name", BlobWriter().string (text).count (0).count (0).block(), nullptr },
        { "property name", BlobWriter().string ("P").count (1).string (text).voidValue().count (0).block(), nullptr },
        { "type name of a child",
          BlobWriter().string ("P").count (0).count (1).string (text).count (0).count (0).block(), nullptr },
        { "string value", BlobWriter().string ("P").count (1).string ("value").stringValue (text).count (0).block(),
          [] (const juce::ValueTree& tree) { return tree["value"].toString(); } },
        { "string value of a name left out",
          BlobWriter().string ("P").count (1).string ("comment").stringValue (text).count (0).block(), nullptr },
        { "path of a child",
          BlobWriter()
              .string ("P")
              .count (0)
              .count (1)
              .string ("PARAM")
              .count (1)
              .string ("path")
              .stringValue (text)
              .count (0)
              .block(),
          [] (const juce::ValueTree& tree) { return tree.getChild (0)["path"].toString(); } },
        { "string in an array",
          BlobWriter()
              .string ("P")
              .count (1)
              .string ("value")
              .count (1)
              .byte (7)
              .count (2)
              .voidValue()
              .stringValue (text)
              .count (0)
              .block(),
          [] (const juce::ValueTree& tree) { return tree["value"][1].toString(); } },
    };

    for (const auto& place : places)
    {
        SCOPED_TRACE (place.name);
        const auto ours = readBlob (place.blob);
        // Validity must match the case in every place, including a name left out and a child's
        // type name.
        ASSERT_EQ (ours.isValid(), GetParam().valid);

        if (!ours.isValid())
            continue;

        EXPECT_EQ (differenceFromJuceReader (ours, place.blob.getData(), place.blob.getSize()), "");

        if (place.textOf == nullptr)
            continue;

        // Valid text must come back byte for byte, and again after the tree is written with
        // treeBytes and read back.
        EXPECT_EQ (place.textOf (ours).toStdString(), text);
        const auto saved = treeBytes (ours);
        EXPECT_EQ (place.textOf (readBlob (saved)).toStdString(), text);
    }
}

// The valid cases sit at the edges of the accepted ranges: around the surrogates and at the last
// code point. The invalid ones are overlong forms, a surrogate, values above the last code point,
// bad lead bytes, and missing or lone continuation bytes.
INSTANTIATE_TEST_SUITE_P (
    StateReader, ReaderText,
    ::testing::Values (
        TextCase{ "Ascii", "bc", true }, TextCase{ "TwoBytes", "\xc3\xa9", true },
        TextCase{ "ThreeBytes", "\xe2\x82\xac", true }, TextCase{ "FourBytes", "\xf0\x9d\x84\x9e", true },
        TextCase{ "LastBeforeSurrogates", "\xed\x9f\xbf", true },
        TextCase{ "FirstAfterSurrogates", "\xee\x80\x80", true }, TextCase{ "LastCodePoint", "\xf4\x8f\xbf\xbf", true },
        TextCase{ "OverlongTwoBytes", "\xc0\xaf", false }, TextCase{ "OverlongTwoBytesC1", "\xc1\xbf", false },
        TextCase{ "OverlongThreeBytes", "\xe0\x80\xaf", false },
        TextCase{ "OverlongFourBytes", "\xf0\x80\x80\xaf", false }, TextCase{ "Surrogate", "\xed\xa0\x80", false },
        TextCase{ "AboveLastCodePoint", "\xf4\x90\x80\x80", false },
        TextCase{ "LeadByteF5", "\xf5\x80\x80\x80", false }, TextCase{ "LeadByteFF", "\xff", false },
        TextCase{ "LoneContinuation", "\x80", false }, TextCase{ "CutSequence", "\xe2\x82", false },
        TextCase{ "ContinuationMissingInside", "\xf0\x9d\x41\x9e", false }),
    nameOf<TextCase>);

// What a restored state saves must restore to the same values in a fresh processor, also for
// blobs that JUCE's writer would never make.
class RoundTrip : public ::testing::TestWithParam<BlobCase>
{
};

TEST_P (RoundTrip, ThroughASecondProcessorKeepsEveryValue)
{
    TestProcessor first, second;
    setParameter (*first, ParamIDs::gainSolid, 3.0f); // a value that a reset to defaults would lose
    const auto blob = GetParam().make();

    // An empty string from roundTripDifference means every value survived the trip through both
    // processors.
    EXPECT_EQ (roundTripDifference (*first, *second, blob.getData(), blob.getSize()), "");
    // Also requires that first took the blob and set its stateRestored flag.
    EXPECT_TRUE (first->menu->stateRestored.load());
}

namespace
{
// The plug-in's shape, with the TRIM child's "value" written as given.
juce::MemoryBlock stateWithTrim (const std::function<void (BlobWriter&)>& writeValue,
                                 const char* rootType = "Parameters")
{
    // The root has two PARAM children, TRIM and MASTER. writeValue writes TRIM's whole value,
    // including its size.
    BlobWriter w;
    w.string (rootType).count (0).count (2);
    w.string ("PARAM").count (2).string ("id").stringValue ("TRIM").string ("value");
    writeValue (w);
    w.count (0);
    w.string ("PARAM").count (2).string ("id").stringValue ("MASTER").string ("value").doubleValue (1.5).count (0);
    return w.block();
}
} // namespace

INSTANTIATE_TEST_SUITE_P (
    StateReader, RoundTrip,
    ::testing::Values (
        BlobCase{ "FreshState", freshState },
        BlobCase{ "EveryValueType", [] { return treeBytes (treeWithEveryValueType()); } },
        BlobCase{ "TrimAsText", [] { return stateWithTrim ([] (BlobWriter& w) { w.stringValue ("-1.5 dB"); }); } },
        BlobCase{
            "TrimAsTextWithBytesAfterItsZero", []
            { return stateWithTrim ([] (BlobWriter& w) { w.count (9).byte (5).raw ("2.5\0\xff\xfe\x31\x32"sv); }); } },
        BlobCase{ "TrimAsNonAsciiText",
                  []
                  {
                      return stateWithTrim (
                          [] (BlobWriter& w)
                          {
                              w.stringValue ("1\xc2\xa0\xe2\x80\x89"
                                             "5");
                          });
                  } },
        BlobCase{ "TrimAsInt",
                  [] { return stateWithTrim ([] (BlobWriter& w) { w.count (5).byte (1).raw ("\x02\0\0\0"sv); }); } },
        BlobCase{
            "TrimAsArray",
            [] { return stateWithTrim ([] (BlobWriter& w) { w.count (1).byte (7).count (1).doubleValue (4.0); }); } },
        BlobCase{ "TrimAsUnknownMarker",
                  [] { return stateWithTrim ([] (BlobWriter& w) { w.count (3).byte (77).raw ("\x04\x40"sv); }); } },
        BlobCase{ "NonAsciiRootType",
                  [] {
                      // TRIM is a plain double here. Only the root's type name is non-ASCII.
                      return stateWithTrim ([] (BlobWriter& w) { w.doubleValue (-4.0); },
                                            "Param\xc3\xa8tres \xe2\x98\x83");
                  } },
        BlobCase{ "EmptyNameBeforeTheValue",
                  []
                  {
                      BlobWriter w;
                      w.string ("Parameters").count (0).count (1);
                      // Three entries, one of them an empty name that takes no value, so "value"
                      // is still read as TRIM's value.
                      w.string ("PARAM").count (3).string ("id").stringValue ("TRIM").string ("");
                      w.string ("value").doubleValue (2.0).count (0);
                      return w.block();
                  } },
        BlobCase{ "IdIsNaN",
                  []
                  {
                      // A NaN id must not bind to any parameter.
                      juce::ValueTree tree ("Parameters");
                      tree.appendChild (juce::ValueTree ("PARAM", { { "id", std::numeric_limits<double>::quiet_NaN() },
                                                                    { "value", 1.0 } }),
                                        nullptr);
                      return treeBytes (tree);
                  } },
        // var calls false equal to every text that reads as the number 0, and 0.0 equal to every
        // text: such an "id" names no parameter for the container, and must not for the plug-in.
        BlobCase{ "IdIsFalseOrZero",
                  []
                  {
                      juce::ValueTree tree ("Parameters");
                      tree.appendChild (juce::ValueTree ("PARAM", { { "id", false }, { "value", 1.0 } }), nullptr);
                      tree.appendChild (juce::ValueTree ("PARAM", { { "id", 0.0 }, { "value", 1.0 } }), nullptr);
                      tree.appendChild (juce::ValueTree ("PARAM", { { "id", "MASTER" }, { "value", 1.5 } }), nullptr);
                      return treeBytes (tree);
                  } },
        BlobCase{ "TwoChildrenForTrim",
                  []
                  {
                      // Two children name TRIM, with different values.
                      juce::ValueTree tree ("Parameters");
                      tree.appendChild (juce::ValueTree ("PARAM", { { "id", "TRIM" }, { "value", 1.0 } }), nullptr);
                      tree.appendChild (juce::ValueTree ("PARAM", { { "id", "TRIM" }, { "value", 2.0 } }), nullptr);
                      return treeBytes (tree);
                  } }),
    nameOf<BlobCase>);

// The fuzzers' corpus, found faults included, replayed on every test run: each blob that the
// reader accepts reads as JUCE reads it and survives a round trip through two processors.
TEST (StateReaderCorpus, EveryAcceptedBlobAgreesWithJuceAndSurvivesARoundTrip)
{
    // The macro names a directory, and only its direct files are replayed.
    const juce::File corpus (QUENDREL_STATE_CORPUS);
    const auto files = corpus.findChildFiles (juce::File::findFiles, false);
    // An empty corpus fails instead of passing with nothing checked.
    ASSERT_FALSE (files.isEmpty());

    TestProcessor first, second;
    // The baseline holds non-default values, so a refused blob can be told apart from a reset.
    setAwayFromDefaults (*first);
    const auto baseline = stateOf (*first);

    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName());
        juce::MemoryBlock blob;
        ASSERT_TRUE (file.loadFileAsData (blob));

        // Refused blobs get no comparison with JUCE, but they still go through the round trip
        // below.
        const auto ours = readBlob (blob);
        if (ours.isValid())
        {
            EXPECT_EQ (differenceFromJuceReader (ours, blob.getData(), blob.getSize()), "");
        }

        // Both processors go back to the baseline before each file, so no file's effects carry
        // over to the next.
        restoreState (*first, baseline);
        restoreState (*second, baseline);
        EXPECT_EQ (roundTripDifference (*first, *second, blob.getData(), blob.getSize()), "");
    }
}
