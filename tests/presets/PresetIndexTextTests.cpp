/*
 * Checks that velmora::PresetIndexText::of produces, byte for byte, the same text that JUCE's own
 * XML writer makes for a ValueTree. The first test runs hand-built trees covering the shapes and
 * awkward names an index meets. The second runs 300 random trees. juceText gives the reference
 * text, and node and preset build trees in one expression. randomName and randomTree feed the
 * second test from one seeded generator, so every run checks the same trees.
 */
#include "PresetIndexText.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string juceText (const juce::ValueTree& tree)
{
    // Writes the tree's XML in JUCE's default format into memory and returns those bytes
    // unchanged, so the test compares raw bytes rather than parsed strings.
    juce::MemoryOutputStream text;
    tree.createXml()->writeTo (text);
    return { static_cast<const char*> (text.getData()), text.getDataSize() };
}

// Properties are stored in the order listed and children are appended in order; property order
// matters because it becomes attribute order in the written text.
juce::ValueTree node (const char* type, std::initializer_list<juce::NamedValueSet::NamedValue> properties = {},
                      std::initializer_list<juce::ValueTree> children = {})
{
    juce::ValueTree tree (type, properties);

    for (const auto& child : children)
        tree.appendChild (child, nullptr);

    return tree;
}

// A preset leaf with name first and path second, the property order that scanned library nodes
// also have.
juce::ValueTree preset (const juce::String& name, const juce::String& path)
{
    return node ("preset", { { "name", name }, { "path", path } });
}

struct IndexCase
{
    const char* description;
    juce::ValueTree tree;
};

// The name of an index's file is the tree's: every shape the library makes, and names a user
// may give files.
TEST (PresetIndexText, IsTheTextJuceWritesForTheTree)
{
    // "Very long preset name " is 22 characters, so four repeats give 88 plus the 7 of ".preset".
    // That is long enough for JUCE's writer to wrap the attributes that follow it.
    const juce::String longName = juce::String::repeatedString ("Very long preset name ", 4) + ".preset";
    const IndexCase cases[]{
        { "a root alone", node ("Files") },
        { "empty categories",
          node ("Files", {},
                { node ("Factory", {}, { node ("presets", { { "name", "Factory" } }) }), node ("User") }) },
        { "presets and a folder that lists only some",
          node ("Files", {},
                { node ("User", {},
                        { node ("presets", { { "name", "User" }, { "unlisted", 1234 } },
                                { preset ("Lead.preset", "/home/u/User/Lead.preset"),
                                  node ("presets", { { "name", "Keys" } },
                                        { preset ("Warm.preset", "/home/u/User/Keys/Warm.preset") }) }) }) }) },
        { "markup, quotes and every kind of space",
          node ("Files", {},
                { preset ("A&B \"quoted\" <x> 'y'.preset", "/p/A&B.preset"),
                  preset ("tab\there line\nend\rback\\slash.preset", "/p/t.preset") }) },
        { "letters beyond ASCII, four-byte ones too",
          node ("Files", {},
                { preset (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80.preset"),
                          juce::CharPointer_UTF8 ("/p/\xc3\xa9.preset")) }) },
        { "attributes wrapped after a long one",
          node ("Files", {},
                { node ("presets", { { "name", longName }, { "unlisted", 3 } },
                        { preset (longName, "/p/" + longName),
                          node ("preset", { { "name", "a" }, { "path", "/" + longName }, { "x", "y" } }) }) }) },
        { "values that are not text",
          node ("Files", { { "count", 7 },
                           { "big", juce::int64 (1) << 40 },
                           { "on", true },
                           { "ratio", 0.25 },
                           { "empty", "" },
                           { "blob", juce::var (juce::MemoryBlock ("\x01\x02\xff", 3)) } }) },
    };

    // EXPECT rather than ASSERT lets every case run, and each failure names its case by
    // description.
    for (const auto& c : cases)
        EXPECT_EQ (velmora::PresetIndexText::of (c.tree), juceText (c.tree)) << c.description;
}

juce::String randomName (juce::Random& random)
{
    // Picked for about one position in eight; the rest are ASCII.
    static const juce::juce_wchar beyondAscii[]{ 0xe9, 0x3b1, 0x65e5, 0x1f600, 0xfeff, 0x80, 0x7ff, 0x800 };
    juce::String name;
    // Gives 0 to 89 characters, so an empty name is among the cases.
    const auto length = random.nextInt (90);

    for (int i = 0; i < length; ++i)
        name += random.nextInt (8) == 0 ? beyondAscii[random.nextInt (juce::numElementsInArray (beyondAscii))]
                                        : static_cast<juce::juce_wchar> (1 + random.nextInt (127));

    return name;
}

juce::ValueTree randomTree (juce::Random& random, int depth)
{
    static const char* const types[]{ "Files", "Factory", "User", "presets", "preset" };
    static const char* const names[]{ "name", "path", "unlisted", "x" };
    // Types are the names an index uses, but any type may nest in any other.
    juce::ValueTree tree (types[random.nextInt (juce::numElementsInArray (types))]);

    // Zero to three property sets, with names drawn with repeats. A repeated name replaces the
    // earlier value, so a node may end with fewer properties. Each value is either random text or
    // a random int.
    for (int i = random.nextInt (4); --i >= 0;)
        tree.setProperty (names[random.nextInt (juce::numElementsInArray (names))],
                          random.nextBool() ? juce::var (randomName (random)) : juce::var (random.nextInt()), nullptr);

    // Recursion stops six levels below the root. The root takes 0 to 5 children and deeper nodes 0
    // to 3, which keeps the trees bounded.
    if (depth < 6)
        for (int i = random.nextInt (depth == 0 ? 6 : 4); --i >= 0;)
            tree.appendChild (randomTree (random, depth + 1), nullptr);

    return tree;
}

TEST (PresetIndexText, IsTheTextJuceWritesForRandomTrees)
{
    // A fixed seed makes the 300 trees the same on every run, so the tree index in a failure
    // message reproduces it.
    juce::Random random (20261214);

    for (int i = 0; i < 300; ++i)
    {
        const auto tree = randomTree (random, 0);
        // ASSERT stops at the first tree whose text differs, and the message gives its index.
        ASSERT_EQ (velmora::PresetIndexText::of (tree), juceText (tree)) << "tree " << i;
    }
}
} // namespace
