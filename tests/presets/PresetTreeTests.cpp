/*
 * Tests how the preset library scans its three category folders into the menu's tree, writes the
 * index file, and answers lookups. The tests cover entry order, hidden and odd names, symbolic
 * links and loops, names that are not UTF-8, nesting and count limits, the default factory preset,
 * broken or unwritable indexes, and rebuilds. Each test lays out files through the
 * PresetLibraryTest fixture, calls start(), and compares the menu's trees through outline,
 * treeWithPaths or node lookups. It often also checks the index on disk against the tree. Local
 * helpers parse the index back and build bare preset and folder nodes for comparisons.
 */
#include "Parameters.h"
#include "PresetFiles.h"
#include "PresetLibraryFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace preset_testing;
using Category = velmora::Menu::Category;

namespace
{
// Raw bytes, so line endings and the XML header are compared exactly.
juce::String fileText (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes.toString();
}

// An index that is missing or is not XML gives an invalid tree, which then fails every
// isEquivalentTo check against a valid tree.
juce::ValueTree indexTree (const juce::File& index)
{
    if (const auto xml = juce::XmlDocument::parse (index))
        return juce::ValueTree::fromXml (*xml);

    return {};
}

// The tree as the index holds it: the unnamed preset, made when there is no preset to start
// with, joins the User folder after the index was written.
juce::ValueTree asIndexed (const juce::ValueTree& tree)
{
    // A deep copy, so the menu's own tree is untouched.
    auto copy = tree.createCopy();
    // Child 0 of the User category is its presets node, the one that lists the user presets, as
    // the index text in the first test shows.
    auto user = copy.getChildWithName ("User").getChild (0);
    // When there is no unnamed preset, the lookup yields an invalid tree and nothing is removed.
    user.removeChild (user.getChildWithProperty ("name", "Unnamed.preset"), nullptr);
    return copy;
}

// Bare nodes carry only a name. That is enough for the comparator tests, which order by name and
// by node type.
juce::ValueTree presetNode (const juce::String& name)
{
    return juce::ValueTree ("preset", { { "name", name } });
}

juce::ValueTree folderNode (const juce::String& name)
{
    return juce::ValueTree ("presets", { { "name", name } });
}
} // namespace

class PresetTree : public PresetLibraryTest
{
};

TEST_F (PresetTree, FirstStartCreatesEveryFolderAndAnIndexOfThreeEmptyCategories)
{
    start();

    EXPECT_TRUE (folders.applicationData.isDirectory());
    EXPECT_TRUE (factoryFolder().isDirectory());
    EXPECT_TRUE (artistsFolder().isDirectory());
    EXPECT_TRUE (userFolder().isDirectory());

    // Pins the exact format: a header, CRLF line ends, two-space indent, and each category
    // wrapping one presets node named after it.
    EXPECT_EQ (fileText (indexFile()), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                       "\r\n"
                                       "<Files>\r\n"
                                       "  <Factory>\r\n"
                                       "    <presets name=\"Factory\"/>\r\n"
                                       "  </Factory>\r\n"
                                       "  <Artists>\r\n"
                                       "    <presets name=\"Artists\"/>\r\n"
                                       "  </Artists>\r\n"
                                       "  <User>\r\n"
                                       "    <presets name=\"User\"/>\r\n"
                                       "  </User>\r\n"
                                       "</Files>\r\n");

    // The root keeps Factory, Artists and User in that fixed order, not sorted.
    const auto& tree = menu().presetTree;
    ASSERT_EQ (tree.getNumChildren(), 3);
    EXPECT_EQ (tree.getChild (0).getType().toString(), "Factory");
    EXPECT_EQ (tree.getChild (1).getType().toString(), "Artists");
    EXPECT_EQ (tree.getChild (2).getType().toString(), "User");
    // An empty category outlines as its name with empty braces.
    EXPECT_EQ (outline (menu().getCategoryTree (Category::factory)), "Factory{}");
    EXPECT_EQ (outline (menu().getCategoryTree (Category::artists)), "Artists{}");
}

// A folder's entries as written to disk: a path ending in "/" is an empty folder, a path ending
// in ".preset" a preset file, anything else a file of another kind.
struct ScanCase
{
    const char* name;
    Category category;
    std::vector<const char*> entries;
    // In outline's notation, such as "Factory{Keys{Warm.preset}}".
    const char* expectedOutline;
};

class FolderScan : public PresetLibraryTest, public ::testing::WithParamInterface<ScanCase>
{
};

TEST_P (FolderScan, ListsPresetsAndFoldersInNaturalOrder)
{
    const auto& c = GetParam();
    const auto folder = c.category == Category::factory   ? factoryFolder()
                        : c.category == Category::artists ? artistsFolder()
                                                          : userFolder();

    // Each entry becomes a folder, a preset with the default trim, or another file that still
    // holds a valid preset blob. Only the name then decides whether that file is listed.
    for (const juce::String entry : c.entries)
    {
        if (entry.endsWith ("/"))
            folder.getChildFile (entry).createDirectory();
        else if (entry.endsWith (".preset"))
            addPreset (folder, entry);
        else
            addFile (folder, entry, presetBlob (0.0f));
    }

    // Started after the files exist, so the scan at start sees them.
    start();

    EXPECT_EQ (outline (menu().getCategoryTree (c.category)), c.expectedOutline);
}

INSTANTIATE_TEST_SUITE_P (
    Scans, FolderScan,
    ::testing::Values (
        ScanCase{ "HiddenOnesIncludedOtherFilesLeftOut",
                  Category::factory,
                  { "Acoustic.preset", "Keys/Warm.preset", "Keys/Deeper/Soft.preset", ".Hidden/Secret.preset",
                    ".dotted.preset", "notes.txt", "Keys/cover.png", "preset", "Empty/", "Folder.preset/" },
                  "Factory{.dotted.preset|.Hidden{Secret.preset}|Acoustic.preset|Empty{}|Folder.preset{}"
                  "|Keys{Deeper{Soft.preset}|Warm.preset}}" },
        ScanCase{ "FoldersAndPresetsInterleavedByNumberAwareName",
                  Category::user,
                  { "Preset 10.preset", "Bass.preset", "Preset 2.preset", "beta.preset", "Alpha.preset",
                    "Bass/Sub.preset", "Preset 3/Inner.preset" },
                  "User{Alpha.preset|Bass{Sub.preset}|Bass.preset|beta.preset|Preset 2.preset|Preset 3{Inner.preset}"
                  "|Preset 10.preset}" },
        ScanCase{ "ArtistsInTheirOwnFolders",
                  Category::artists,
                  { "Someone/Lead.preset" },
                  "Artists{Someone{Lead.preset}}" }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST_F (PresetTree, PresetNodeHoldsItsNameThenItsAbsolutePathAndTheIndexCopiesTheTree)
{
    addPreset (factoryFolder(), "Keys/Warm.preset");
    start();

    const auto node = nodeFor ("Factory/Keys/Warm.preset");
    ASSERT_TRUE (node.isValid());
    // Exactly two properties in this order, because the index writes them as attributes in the
    // same order.
    EXPECT_EQ (node.getNumProperties(), 2);
    EXPECT_EQ (node.getPropertyName (0).toString(), "name");
    EXPECT_EQ (node.getPropertyName (1).toString(), "path");
    EXPECT_EQ (node["path"].toString(), factoryFolder().getChildFile ("Keys/Warm.preset").getFullPathName());
    // The whole index must equal the tree once asIndexed drops the unnamed preset.
    EXPECT_TRUE (indexTree (indexFile()).isEquivalentTo (asIndexed (menu().presetTree)));
}

struct SortCase
{
    const char* description;
    juce::ValueTree first;
    juce::ValueTree second;
    // -1, 0 or 1. Both directions are checked, so each case also shows that swapping the arguments
    // flips the sign.
    int expectedSign;
};

TEST (PresetSorting, ComparatorOrdersByNameIgnoringSpacesAndCaseWithNumbersByValue)
{
    // For "A B" against "AA", the space is dropped to give "AB", which sorts after "AA" and yields
    // 1. Comparing with the space kept would put "A B" first.
    const SortCase cases[]{
        { "a folder before a file of the same stem", folderNode ("Bass"), presetNode ("Bass.preset"), -1 },
        { "numbers by their value", presetNode ("Preset 2.preset"), presetNode ("Preset 10.preset"), -1 },
        { "letter case ignored", presetNode ("alpha.preset"), presetNode ("Beta.preset"), -1 },
        { "spaces ignored", presetNode ("My Preset.preset"), presetNode ("MyPreset.preset"), 0 },
        { "spaces ignored before the comparison", presetNode ("A B.preset"), presetNode ("AA.preset"), 1 },
        { "spaces ignored beside letters beyond ASCII",
          presetNode (juce::CharPointer_UTF8 ("\xc3\x89 \xe6\x97\xa5 .preset")),
          presetNode (juce::CharPointer_UTF8 ("\xc3\x89\xe6\x97\xa5.preset")), 0 },
        { "the same name", presetNode ("Keys.preset"), presetNode ("Keys.preset"), 0 },
    };

    const velmora::comparator comparator;

    for (const auto& c : cases)
    {
        // Reduces any result to its sign, since only the sign is checked.
        const auto sign = [] (int value) { return (value > 0) - (value < 0); };
        EXPECT_EQ (sign (comparator.compareElements (c.first, c.second)), c.expectedSign) << c.description;
        EXPECT_EQ (sign (comparator.compareElements (c.second, c.first)), -c.expectedSign) << c.description;
    }
}

// Names that the comparator holds equal (letter case, spaces, digit runs of the same value), more
// of them than std::sort orders by insertion, so where each lands depends on the sort itself:
// the scan leaves them exactly where sorting the folder's nodes with the comparator does, after
// the entries were first put in order by their whole names, folders before presets.
TEST_F (PresetTree, NamesTheComparatorHoldsEqualKeepTheOrderOfSortingTheNodes)
{
    juce::StringArray folderNames, presetNames;

    // Twelve numbers and four spellings give 48 presets that the comparator holds equal in groups
    // of four, such as "Lead 5", "lead5", "LEAD 05" and "Le ad5". Each i divisible by 3 (0, 3, 6,
    // 9) adds two folders, eight in all.
    for (int i = 0; i < 12; ++i)
    {
        for (const auto& stem : { "Lead " + juce::String (i), "lead" + juce::String (i), "LEAD 0" + juce::String (i),
                                  "Le ad" + juce::String (i) })
            presetNames.add (stem + ".preset");

        if (i % 3 == 0)
            for (const auto& stem : { "Lead " + juce::String (i), "lead 0" + juce::String (i) })
                folderNames.add (stem);
    }

    for (const auto& name : presetNames)
        addPreset (userFolder(), name);

    for (const auto& name : folderNames)
        addPreset (userFolder(), name + "/Inside.preset");

    start();

    // compareNatural on whole names gives the starting order, with folders appended before
    // presets. The comparator's sort then runs on that order.
    const auto byName = [] (juce::StringArray names)
    {
        std::sort (names.begin(), names.end(),
                   [] (const juce::String& a, const juce::String& b) { return a.compareNatural (b) < 0; });
        return names;
    };
    auto expected = folderNode ("User");

    for (const auto& name : byName (folderNames))
        expected.appendChild (folderNode (name), nullptr);

    for (const auto& name : byName (presetNames))
        expected.appendChild (presetNode (name), nullptr);

    velmora::comparator comparator;
    // false asks for a sort that need not keep equal items in their order, so where ties land
    // depends on the starting order built above.
    expected.sort (comparator, nullptr, false);

    const auto scanned = menu().getCategoryTree (Category::user);
    // The counts must match before comparing names one index at a time.
    ASSERT_EQ (scanned.getNumChildren(), expected.getNumChildren());

    for (int i = 0; i < expected.getNumChildren(); ++i)
        EXPECT_EQ (scanned.getChild (i)["name"].toString(), expected.getChild (i)["name"].toString()) << "child " << i;
}

// Previous and next go from a preset's own place in the tree: through folders with and without
// presets of their own, empty ones, deep ones and an empty category, they meet every preset
// in the order of the menu's list and stop at its ends.
TEST_F (PresetTree, NeighboursInMenuOrderWalkTheWholeListBothWays)
{
    // Factory holds presets in folders at several depths, the empty folders A/Empty and A/D/E, a
    // loose preset and the default preset. User adds three more and an empty Z, while Artists
    // stays empty.
    for (const auto* path : { "A/B/C/One.preset", "A/B/Two.preset", "A/Three.preset", "A/Empty/", "A/D/E/",
                              "Four.preset", "F/G/Five.preset", "QUENDREL AC GTR.preset" })
        juce::String (path).endsWith ("/") ? (void)factoryFolder().getChildFile (path).createDirectory()
                                           : (void)addPreset (factoryFolder(), path);

    for (const auto* path : { "X/Y/Six.preset", "X/Seven.preset", "Eight.preset", "Z/" })
        juce::String (path).endsWith ("/") ? (void)userFolder().getChildFile (path).createDirectory()
                                           : (void)addPreset (userFolder(), path);

    start();

    const auto list = menu().getPresetsInMenuOrder();
    // Six Factory presets and three User presets. The default preset is present, so no unnamed
    // preset joins the list.
    ASSERT_EQ (list.size(), 9u);

    for (size_t i = 0; i < list.size(); ++i)
    {
        const auto name = list[i]["name"].toString();
        // The last preset's next and the first preset's previous are invalid trees; the walk does
        // not wrap around.
        EXPECT_EQ (menu().getNeighbourInMenuOrder (list[i], 1), i + 1 < list.size() ? list[i + 1] : juce::ValueTree())
            << "after " << name;
        EXPECT_EQ (menu().getNeighbourInMenuOrder (list[i], -1), i > 0 ? list[i - 1] : juce::ValueTree())
            << "before " << name;
    }

    // Same type and a listed name, but not part of the tree, so it has no neighbour. Lookup goes
    // by the node in the tree, not by its name.
    const juce::ValueTree outside ("preset", { { "name", "Four.preset" } });
    EXPECT_FALSE (menu().getNeighbourInMenuOrder (outside, 1).isValid());
    // A category node is not in the preset list and has no neighbour either.
    EXPECT_FALSE (menu().getNeighbourInMenuOrder (menu().getCategoryTree (Category::factory), 1).isValid());
}

struct DefaultPresetCase
{
    const char* description;
    std::vector<const char*> factoryPresets;
    bool found;
    const char* expectedOutline;
};

// Lets gtest print a case by its description instead of raw bytes.
static void PrintTo (const DefaultPresetCase& c, std::ostream* out)
{
    *out << c.description;
}

class DefaultPreset : public PresetLibraryTest, public ::testing::WithParamInterface<DefaultPresetCase>
{
};

TEST_P (DefaultPreset, StandsFirstInTheFactoryFolderWhenItIsThereAndIsLoaded)
{
    // A trim that no other preset in these cases uses, so the parameter value shows which file was
    // loaded.
    constexpr auto defaultPresetTrim = -6.5f;

    for (auto path : GetParam().factoryPresets)
        addPreset (factoryFolder(), path, juce::String (path).contains ("QUENDREL") ? defaultPresetTrim : -2.0f);

    auto& plugin = start();

    const auto defaultNode = menu().getDefaultTree();
    EXPECT_EQ (defaultNode.isValid(), GetParam().found);
    EXPECT_EQ (outline (menu().getCategoryTree (Category::factory)), GetParam().expectedOutline);

    if (GetParam().found)
    {
        EXPECT_EQ (menu().currentPreset, defaultNode);
        EXPECT_NEAR (testing_support::getParameter (plugin, ParamIDs::trim), defaultPresetTrim, 1.0e-4f);
        // The loaded file's absolute path is kept in the processor state.
        EXPECT_EQ (plugin.apvts.state["path"].toString(),
                   factoryFolder().getChildFile ("QUENDREL AC GTR.preset").getFullPathName());
        // The Factory category, then its presets node, then that node's first entry: the default
        // stands first in the index as well.
        EXPECT_TRUE (indexTree (indexFile()).getChild (0).getChild (0).getChild (0).isEquivalentTo (defaultNode));
    }
    else
    {
        // As without any factory preset: the unnamed preset is current, and nothing is loaded.
        EXPECT_EQ (menu().currentPreset["name"].toString(), "Unnamed.preset");
        EXPECT_TRUE (menu().currentPreset.isAChildOf (menu().getCategoryTree (Category::user)));
        // defaultTrim is the value a processor starts with, so an equal value shows that no preset
        // was loaded.
        EXPECT_NEAR (testing_support::getParameter (plugin, ParamIDs::trim), defaultTrim, 1.0e-4f);
        EXPECT_FALSE (plugin.apvts.state.hasProperty ("path"));
    }
}

// In the first case the default stands first although Acoustic sorts before it. In the second, a
// file of the same name inside Guitars stays in place and is not taken as the default.
INSTANTIATE_TEST_SUITE_P (
    Cases, DefaultPreset,
    ::testing::Values (DefaultPresetCase{ "first although another sorts before it",
                                          { "Acoustic.preset", "QUENDREL AC GTR.preset", "Zither.preset" },
                                          true,
                                          "Factory{QUENDREL AC GTR.preset|Acoustic.preset|Zither.preset}" },
                       DefaultPresetCase{ "not looked for in a subfolder",
                                          { "Acoustic.preset", "Guitars/QUENDREL AC GTR.preset" },
                                          false,
                                          "Factory{Acoustic.preset|Guitars{QUENDREL AC GTR.preset}}" },
                       DefaultPresetCase{ "missing entirely",
                                          { "Acoustic.preset", "Bass.preset" },
                                          false,
                                          "Factory{Acoustic.preset|Bass.preset}" }));

TEST_F (PresetTree, CategoryOfANodeIsDecidedByItsAncestorsOnly)
{
    addPreset (factoryFolder(), "Keys/Warm.preset");
    addPreset (factoryFolder(), "Top.preset");
    addPreset (artistsFolder(), "Someone/Deep/Lead.preset");
    addPreset (userFolder(), "Mine.preset");
    start();

    // The category nodes themselves, and a node outside the tree, report user. Only an ancestor
    // category decides the answer, never the node's own type.
    const std::pair<juce::ValueTree, Category> cases[]{
        { nodeFor ("Factory/Top.preset"), Category::factory },
        { nodeFor ("Factory/Keys/Warm.preset"), Category::factory },
        { nodeFor ("Artists/Someone/Deep/Lead.preset"), Category::artists },
        { nodeFor ("User/Mine.preset"), Category::user },
        { menu().getCategoryTree (Category::factory), Category::user },
        { menu().getCategoryTree (Category::artists), Category::user },
        { presetNode ("Loose.preset"), Category::user },
    };

    for (const auto& [node, expected] : cases)
    {
        // ASSERT first, because an invalid node from nodeFor would make the category check
        // meaningless.
        ASSERT_TRUE (node.isValid());
        EXPECT_EQ (menu().getCategoryOfValueTree (node), expected) << node["name"].toString();
    }
}

TEST_F (PresetTree, FindChildWithPathMatchesTheExactPathDepthFirst)
{
    const auto deep = addPreset (artistsFolder(), "Someone/Deep/Lead.preset");
    const auto top = addPreset (userFolder(), "Mine.preset");
    start();

    const auto found = menu().findChildWithPath (menu().presetTree, deep.getFullPathName());
    EXPECT_EQ (found["name"].toString(), "Lead.preset");
    EXPECT_EQ (menu().findChildWithPath (menu().presetTree, top.getFullPathName())["name"].toString(), "Mine.preset");

    // An empty path, a path in other letter case and a folder's path all find nothing. Matching is
    // exact text of a preset's path.
    EXPECT_FALSE (menu().findChildWithPath (menu().presetTree, {}).isValid());
    EXPECT_FALSE (menu().findChildWithPath (menu().presetTree, deep.getFullPathName().toUpperCase()).isValid());
    EXPECT_FALSE (menu().findChildWithPath (menu().presetTree, deep.getParentDirectory().getFullPathName()).isValid());
}

TEST_F (PresetTree, LinksBackToAParentFolderDoNotMakeTheScanEndless)
{
    addPreset (factoryFolder(), "Keys/Warm.preset");
    addPreset (factoryFolder(), "Top.preset");
    factoryFolder().getChildFile ("Aaa").createDirectory();
    const auto outside = temporary.get().getChildFile ("Shared");
    addPreset (outside, "Borrowed.preset");

    // Two links point back to Factory, and three point to Keys, one of them from inside Keys
    // itself. "A Keys Alias" sorts before the real Keys, which shows the real folder keeps its
    // place. Shared points outside the library.
    const std::pair<const char*, juce::File> links[]{ { "Loop", factoryFolder() },
                                                      { "Keys/Back", factoryFolder() },
                                                      { "Keys/Self", factoryFolder().getChildFile ("Keys") },
                                                      { "A Keys Alias", factoryFolder().getChildFile ("Keys") },
                                                      { "Aaa/Keys Link", factoryFolder().getChildFile ("Keys") },
                                                      { "Shared", outside } };

    for (const auto& [link, target] : links)
        ASSERT_TRUE (target.createSymbolicLink (factoryFolder().getChildFile (link), false)) << link;

    start();

    // A link to a folder that is listed already is left out, wherever it stands; the real
    // folder keeps its place, and a link to a folder outside is followed.
    EXPECT_EQ (outline (menu().getCategoryTree (Category::factory)),
               "Factory{Aaa{}|Keys{Warm.preset}|Shared{Borrowed.preset}|Top.preset}");
    // The index still matches the tree, so it has no entries for the links that were left out.
    EXPECT_TRUE (indexTree (indexFile()).isEquivalentTo (asIndexed (menu().presetTree)));
}

// A folder shape on disk: "Keys/Warm.preset" a preset file, "Empty/" an empty folder,
// "Alias -> Keys" a link to a folder. A target is a path in the scanned folder "Top" ("" is Top
// itself) or, after "~", one in a folder beside it. The expected tree lists folders as
// "Name{...}" and presets as "name=path", with paths relative to Top.
struct LinkShape
{
    const char* name;
    // In the notation described above the struct.
    std::vector<std::string> entries;
    std::string expectedTree;
};

namespace
{
// Like outline, but each preset shows its stored path relative to Top. A preset reached through a
// link therefore shows the link's path, such as Beta/Inner/D.preset, not its target's.
std::string treeWithPaths (const juce::ValueTree& folder, const juce::File& top)
{
    juce::StringArray children;

    for (const auto& child : folder)
        children.add (child.hasType ("presets") ? juce::String (treeWithPaths (child, top))
                                                : child["name"].toString() + "=" +
                                                      juce::File (child["path"].toString()).getRelativePathFrom (top));

    return (folder["name"].toString() + "{" + children.joinIntoString ("|") + "}").toStdString();
}

// Sixty banks beside each other, every second one a link to a bank elsewhere: one parent with
// many links and more real entries, so the order comes from sorting them all together.
LinkShape sixtyBanks()
{
    // Odd banks are real folders inside Top. Even banks are links named "Bank N" to a real folder
    // of the same name beside Top.
    LinkShape shape{ "SixtyBanksHalfOfThemLinked", {}, "Top{" };

    for (int bank = 1; bank <= 60; ++bank)
    {
        const auto name = "Bank " + std::to_string (bank);
        const auto linked = bank % 2 == 0;
        shape.entries.push_back (linked ? "~" + name + "/Sound.preset" : name + "/Sound.preset");

        if (linked)
            shape.entries.push_back (name + " -> ~" + name);

        // The expected order is by number, "Bank 2" after "Bank 1" and before "Bank 3", even
        // though the links are scanned after the real folders.
        shape.expectedTree += (bank > 1 ? "|" : "") + name + "{Sound.preset=" + name + "/Sound.preset}";

        // Every seventh bank also gets a loose "Bank N.preset", listed right after its folder of
        // the same stem.
        if (bank % 7 == 0)
        {
            shape.entries.push_back (name + ".preset");
            shape.expectedTree += "|" + name + ".preset=" + name + ".preset";
        }
    }

    shape.expectedTree += "}";
    return shape;
}
} // namespace

// Linked folders are scanned after every real one, each folder entered once; links to a folder
// already listed, loops and links to an ancestor are left out.
TEST_F (PresetTree, LinkedFoldersScanToTheSameTreeInEveryShape)
{
    // In LinkToAnAncestor an empty target is Top itself, so "Up" and "Top" link to Top. Those two
    // and the link back to Bank are dropped, leaving Deeper empty. In LinkLoop, Ring leads to
    // Ring1 and its Next to Ring2. Ring2's Next points back to Ring1, already entered, so it is
    // dropped, as are A's and B's links to each other.
    const LinkShape shapes[]{
        { "RealFoldersOnly",
          { "Keys/Warm.preset", "Bass/Sub.preset", "Top.preset", "Empty/" },
          "Top{Bass{Sub.preset=Bass/Sub.preset}|Empty{}|Keys{Warm.preset=Keys/Warm.preset}|Top.preset=Top.preset}" },
        { "LinkedFoldersOnly",
          { "~Lib/Keys/Warm.preset", "~Lib/Bass/Sub.preset", "Keys -> ~Lib/Keys", "Bass -> ~Lib/Bass" },
          "Top{Bass{Sub.preset=Bass/Sub.preset}|Keys{Warm.preset=Keys/Warm.preset}}" },
        { "RealAndLinkedInterleavedAndNested",
          { "Alpha/A.preset", "~Lib/Beta/B.preset", "Beta -> ~Lib/Beta", "~Lib/Deep/D.preset",
            "~Lib/Beta/Inner -> ~Lib/Deep", "Gamma/C.preset", "Gamma/Delta -> ~Lib/Delta", "~Lib/Delta/E.preset",
            "Beta.preset" },
          "Top{Alpha{A.preset=Alpha/A.preset}|Beta{B.preset=Beta/B.preset|Inner{D.preset=Beta/Inner/D.preset}}"
          "|Beta.preset=Beta.preset|Gamma{C.preset=Gamma/C.preset|Delta{E.preset=Gamma/Delta/E.preset}}}" },
        { "LinkLoop",
          { "A/a.preset", "B/b.preset", "A/To B -> B", "B/To A -> A", "~Ring1/r1.preset", "~Ring2/r2.preset",
            "Ring -> ~Ring1", "~Ring1/Next -> ~Ring2", "~Ring2/Next -> ~Ring1" },
          "Top{A{a.preset=A/a.preset}|B{b.preset=B/b.preset}|Ring{Next{r2.preset=Ring/Next/r2.preset}"
          "|r1.preset=Ring/r1.preset}}" },
        { "LinkToAnAncestor",
          { "Bank/p.preset", "Bank/Up -> ", "Bank/Deeper/Top -> ", "Bank/Deeper/Parent -> Bank" },
          "Top{Bank{Deeper{}|p.preset=Bank/p.preset}}" },
        // The link inside Keys is queued before Top's own links, since real folders are
        // scanned first: it is the one that is listed.
        { "LinksToTheSameTarget",
          { "~Lib/X/x.preset", "One -> ~Lib/X", "Two -> ~Lib/X", "Keys/Three -> ~Lib/X", "Real/r.preset",
            "Alias -> Real" },
          "Top{Keys{Three{x.preset=Keys/Three/x.preset}}|Real{r.preset=Real/r.preset}}" },
        sixtyBanks(),
    };

    // One blob serves every file. The menu is built once, and each shape's Top, outside the
    // library folders, is scanned by calling getFileTreeFromDirectory on it directly.
    const auto blob = presetBlob (-4.0f);
    start();

    for (const auto& shape : shapes)
    {
        SCOPED_TRACE (shape.name);
        const auto top = temporary.get().getChildFile (shape.name).getChildFile ("Top");
        // "~Lib/X" becomes Lib/X beside Top, and any other path is one inside Top. An empty path
        // is Top itself, as in "Bank/Up -> ".
        const auto place = [&] (const juce::String& path)
        { return path.startsWith ("~") ? top.getSiblingFile (path.substring (1)) : top.getChildFile (path); };

        ASSERT_TRUE (top.createDirectory());

        for (const juce::String entry : shape.entries)
        {
            if (entry.contains (" -> "))
            {
                const auto link = place (entry.upToFirstOccurrenceOf (" -> ", false, false));
                const auto target = place (entry.fromFirstOccurrenceOf (" -> ", false, false));
                // The target folder is made first, so no link dangles even when its files come
                // later in the list.
                ASSERT_TRUE (target.createDirectory());
                ASSERT_TRUE (link.getParentDirectory().createDirectory());
                ASSERT_TRUE (target.createSymbolicLink (link, false)) << entry;
            }
            else if (entry.endsWith ("/"))
            {
                ASSERT_TRUE (place (entry).createDirectory());
            }
            else
            {
                // Split into folder and name so addFile creates the parent folders.
                addFile (place (entry).getParentDirectory(), place (entry).getFileName(), blob);
            }
        }

        EXPECT_EQ (treeWithPaths (menu().getFileTreeFromDirectory (top), top), shape.expectedTree);
    }
}

namespace
{
// Writes a file under a name given as raw bytes, which need not be text.
void writeRawFile (const std::string& path, const juce::MemoryBlock& content)
{
    // POSIX open and write pass the name's bytes to the file system as given. An ASSERT in this
    // void helper returns from the helper only, not from the test.
    const auto descriptor = ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE (descriptor, 0) << path;
    ASSERT_EQ (::write (descriptor, content.getData(), content.getSize()), static_cast<ssize_t> (content.getSize()));
    ::close (descriptor);
}

bool entryExists (const std::string& path)
{
    // lstat, so a link counts as present even when its target is missing.
    struct stat info;
    return ::lstat (path.c_str(), &info) == 0;
}
} // namespace

// Names that are not UTF-8 made JUCE's directory iterator write past its buffer, and the byte
// 0xAF decoded to nothing, so a stray file showed as a second "Good.preset" that loaded and
// deleted the real one. Pipes and endless devices block or fill the memory when read.
TEST_F (PresetTree, EntriesThatAreNotTextOrNotRegularFilesAreLeftOutAndTouchNoOtherPreset)
{
    constexpr auto goodTrim = -1.0f;
    constexpr auto strayTrim = -9.0f;
    // The only listed preset. Every stray file holds strayTrim instead, so the loaded value tells
    // them apart.
    addPreset (userFolder(), "Good.preset", goodTrim);
    const auto user = userFolder().getFullPathName().toStdString() + "/";

    const std::string strayNames[]{
        "Good\xaf.preset",     // a lone continuation byte
        "Lead\xf0\x9f.preset", // a four-byte sequence cut short
        "\xc0\xaf.preset",     // an overlong "/"
        "\xc0\x80 an overlong NUL: JUCE copies the whole name into room for none of it.preset",
        "\xed\xa0\x80.preset",     // a surrogate
        "\xf4\x90\x80\x80.preset", // past U+10FFFF
        "Latin1 \xe9t\xe9.preset",
        "Ends in a cut sequence \xe2\x82",
        "Ends in a lead byte \xf4",
    };

    for (const auto& name : strayNames)
        writeRawFile (user + name, presetBlob (strayTrim));

    // Beyond the bad file names: a folder whose name is not UTF-8, a FIFO that blocks a reader, a
    // link to an endless device, a dangling link and a link to itself.
    ASSERT_EQ (::mkdir ((user + "Folder \xff").c_str(), 0755), 0);
    writeRawFile (user + "Folder \xff/Inside.preset", presetBlob (strayTrim));
    ASSERT_EQ (::mkfifo ((user + "Pipe.preset").c_str(), 0644), 0);
    ASSERT_EQ (::symlink ("/dev/zero", (user + "Zero.preset").c_str()), 0);
    ASSERT_EQ (::symlink ((user + "Nowhere").c_str(), (user + "Dangling.preset").c_str()), 0);
    ASSERT_EQ (::symlink ("Loop.preset", (user + "Loop.preset").c_str()), 0);

    auto& plugin = start();

    // Only the good preset is listed; every stray entry is left out.
    EXPECT_EQ (outline (menu().getCategoryTree (Category::user)), "User{Good.preset}");

    const auto good = nodeFor ("User/Good.preset");
    menu().loadPreset (good);
    // The loaded trim proves that the good file, not a stray one, was read.
    EXPECT_NEAR (testing_support::getParameter (plugin, ParamIDs::trim), goodTrim, 1.0e-4f);

    // After a copy is saved outside the library, deleting the current preset removes the User
    // folder's Good.preset.
    EXPECT_TRUE (menu().saveCurrentPresetAs (temporary.get().getChildFile ("Good.preset")));
    EXPECT_TRUE (menu().deleteCurrentPreset());
    EXPECT_FALSE (userFolder().getChildFile ("Good.preset").exists());

    for (const auto& name : strayNames)
    {
        juce::MemoryBlock content;
        ASSERT_TRUE (juce::File (juce::String::fromUTF8 (user.c_str())).exists());
        // Each stray file is reread through open(), since its name may not be text that juce::File
        // can hold.
        const auto descriptor = ::open ((user + name).c_str(), O_RDONLY);
        ASSERT_GE (descriptor, 0) << name;
        content.setSize (4096);
        // Reads at most 4096 bytes, then shrinks the block to the count read. Any change in size
        // or content then fails the comparison.
        content.setSize (static_cast<size_t> (::read (descriptor, content.getData(), content.getSize())));
        ::close (descriptor);
        EXPECT_EQ (content, presetBlob (strayTrim)) << name;
    }

    // The other odd entries must also survive the deletion.
    for (const auto* name : { "Folder \xff/Inside.preset", "Pipe.preset", "Zero.preset", "Dangling.preset" })
        EXPECT_TRUE (entryExists (user + name)) << name;
}

// Names that are text but that a path parser takes apart ("~root" is root's home folder to
// juce::File): each is listed under its own name, and loading and deleting its node reach
// exactly its file.
TEST_F (PresetTree, EveryNodeLoadsAndDeletesExactlyTheFileItWasScannedFrom)
{
    const std::string names[]{
        "Back\\slash.preset",         "~tilde.preset",           "~root/Inside.preset", " spaced out .preset",
        "Ünïcödé ☃ 🎸.preset",         "dots...preset",           "Upper.PRESET",        ".hidden.preset",
        "Ends in dot./Inside.preset", "..two dots/Inside.preset"
    };
    ASSERT_TRUE (userFolder().createDirectory());
    const auto user = userFolder().getFullPathName().toStdString() + "/";
    std::vector<std::string> paths;

    for (size_t i = 0; i < std::size (names); ++i)
    {
        // A name with a slash needs its first folder made first. Files are written with raw calls,
        // so juce::File's path parsing never touches these names on creation.
        if (const auto slash = names[i].find ('/'); slash != std::string::npos)
            ::mkdir ((user + names[i].substr (0, slash)).c_str(), 0755);

        paths.push_back (user + names[i]);
        // Each file gets its own trim, -1 minus its index, so loading shows which file was
        // reached.
        writeRawFile (paths.back(), presetBlob (-1.0f - static_cast<float> (i)));
    }

    auto& plugin = start();

    for (size_t i = 0; i < paths.size(); ++i)
    {
        const auto path = juce::String::fromUTF8 (paths[i].c_str());
        const auto node = menu().findChildWithPath (menu().presetTree, path);
        ASSERT_TRUE (node.isValid()) << paths[i];
        // The node's name is the last path part, such as "Inside.preset" for
        // "~root/Inside.preset".
        EXPECT_EQ (node["name"].toString(), path.fromLastOccurrenceOf ("/", false, false));
        EXPECT_EQ (menu().getPresetFile (node).getFullPathName(), path);

        menu().loadPreset (node);
        EXPECT_NEAR (testing_support::getParameter (plugin, ParamIDs::trim), -1.0f - static_cast<float> (i), 1.0e-4f)
            << paths[i];

        // Deleting the i-th file must leave exactly the files after it, which proves no deletion
        // reached another file.
        EXPECT_TRUE (menu().deleteCurrentPreset()) << paths[i];

        for (size_t k = 0; k < paths.size(); ++k)
            EXPECT_EQ (entryExists (paths[k]), k > i) << paths[k];
    }
}

// Every walk of the tree recurses once per level, on whatever stack the host gives the plug-in.
TEST_F (PresetTree, FoldersNestedDeeperThanTheLimitAreLeftOut)
{
    // Eight folder levels past the limit, named L1/L2/... in one chain.
    constexpr auto levels = velmora::PresetFiles::deepestFolderLevel + 8;
    juce::String deepest;

    for (int level = 1; level <= levels; ++level)
        deepest += "L" + juce::String (level) + "/";

    addPreset (userFolder(), deepest + "Bottom.preset");
    // A shallow preset in the same chain must still be listed.
    addPreset (userFolder(), "L1/Top.preset");
    start();

    int depth = 0;

    // Follows the first presets child down. With a single chain of folders, this counts how many
    // folder levels were kept below the category.
    for (auto node = menu().getCategoryTree (Category::user); node.getChildWithName ("presets").isValid(); ++depth)
        node = node.getChildWithName ("presets");

    // Exactly the limit: the deeper folders and Bottom.preset are gone.
    EXPECT_EQ (depth, velmora::PresetFiles::deepestFolderLevel);
    EXPECT_TRUE (nodeFor ("User/L1/Top.preset").isValid());
    EXPECT_FALSE (nodeFor ("User/" + deepest + "Bottom.preset").isValid());
}

// A folder's presets as hard links to one preset file, named "Preset 1.preset" and up, so
// their order is their number.
struct FolderFill
{
    const char* folder; // in the User folder; "" is the folder itself
    int presets;
    // How many of them the menu should list.
    int expectedListed;
};

struct PresetBoundCase
{
    const char* name;
    std::vector<FolderFill> folders;
};

class PresetBound : public PresetLibraryTest, public ::testing::WithParamInterface<PresetBoundCase>
{
};

TEST_P (PresetBound, ListsTheFirstPresetsByNameAndSaysHowManyAreNotListed)
{
    // One source file is hard-linked under every preset name, so each folder fill costs the data
    // of one file.
    const auto source = addPreset (temporary.get(), "Source.preset");

    for (const auto& fill : GetParam().folders)
    {
        const auto folder = userFolder().getChildFile (fill.folder);
        ASSERT_TRUE (folder.createDirectory());

        // Names run "Preset 1" to "Preset n" and sort by number, so listing the first k means
        // Preset 1 through Preset k.
        for (int i = 1; i <= fill.presets; ++i)
            ASSERT_EQ (
                ::link (source.getFullPathName().toRawUTF8(),
                        folder.getChildFile ("Preset " + juce::String (i) + ".preset").getFullPathName().toRawUTF8()),
                0);
    }

    start();

    for (const auto& fill : GetParam().folders)
    {
        SCOPED_TRACE (fill.folder);
        auto node = menu().getCategoryTree (Category::user);

        // An empty folder name means the category's own presets node.
        if (juce::String (fill.folder).isNotEmpty())
            node = node.getChildWithProperty ("name", fill.folder);

        ASSERT_TRUE (node.isValid());
        int listed = 0;

        for (const auto& child : node)
            listed += child.hasType ("preset") ? 1 : 0;

        const auto unlisted = fill.presets - fill.expectedListed;
        EXPECT_EQ (listed, fill.expectedListed);
        // Empty when nothing is left out, singular for one, and plural with the count otherwise.
        // OnePastTheFolderBound expects "1 more preset not listed".
        EXPECT_EQ (velmora::Menu::getUnlistedText (node), unlisted == 0 ? juce::String()
                                                          : unlisted == 1
                                                              ? juce::String ("1 more preset not listed")
                                                              : juce::String (unlisted) + " more presets not listed");

        if (fill.expectedListed > 0)
        {
            // Preset k is present and Preset k+1 is absent, so the listed presets are the first by
            // number, not any k of them.
            EXPECT_TRUE (node.getChildWithProperty ("name", "Preset " + juce::String (fill.expectedListed) + ".preset")
                             .isValid());
        }

        EXPECT_FALSE (node.getChildWithProperty ("name", "Preset " + juce::String (fill.expectedListed + 1) + ".preset")
                          .isValid());
    }

    // Compared with the whole tree and no asIndexed: the index here matches the menu's tree as it
    // is.
    EXPECT_TRUE (indexTree (indexFile()).isEquivalentTo (menu().presetTree));
}

constexpr auto perFolder = velmora::PresetFiles::largestPresetCountPerFolder;
constexpr auto inAll = velmora::PresetFiles::largestPresetCount;
// Holds the last case's arithmetic. After the category's own 10 presets, A, B and C take perFolder
// each, and D gets the rest, which is fewer than perFolder. Nothing is left for E.
static_assert (inAll - 10 > 3 * perFolder && inAll - 10 < 4 * perFolder, "the case below fills four folders");

// FarPastTheFolderBound lists perFolder of Dump's presets and reports perFolder + 7 more. Other's
// three still show, because the folder bound applies per folder.
INSTANTIATE_TEST_SUITE_P (
    Bounds, PresetBound,
    ::testing::Values (PresetBoundCase{ "AtTheFolderBound", { { "", perFolder, perFolder } } },
                       PresetBoundCase{ "OnePastTheFolderBound", { { "", perFolder + 1, perFolder } } },
                       PresetBoundCase{ "FarPastTheFolderBound",
                                        { { "Dump", 2 * perFolder + 7, perFolder }, { "Other", 3, 3 } } },
                       // A folder's own presets count before its subfolders', which count in
                       // the order of their names.
                       PresetBoundCase{ "PastTheBoundInAll",
                                        { { "", 10, 10 },
                                          { "A", perFolder, perFolder },
                                          { "B", perFolder, perFolder },
                                          { "C", perFolder, perFolder },
                                          { "D", perFolder, inAll - 10 - 3 * perFolder },
                                          { "E", 2, 0 } } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

class BrokenIndex : public PresetLibraryTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P (BrokenIndex, NeverHidesAPresetAndIsReplacedByAFreshCopy)
{
    addPreset (factoryFolder(), "QUENDREL AC GTR.preset");
    addPreset (userFolder(), "Mine.preset");
    // The case's bytes go into files.xml in the application data folder before start. The empty
    // case becomes an empty file through addFile.
    addFile (folders.applicationData, "files.xml", juce::MemoryBlock (GetParam(), strlen (GetParam())));

    start();

    EXPECT_EQ (outline (menu().getCategoryTree (Category::factory)), "Factory{QUENDREL AC GTR.preset}");
    EXPECT_EQ (outline (menu().getCategoryTree (Category::user)), "User{Mine.preset}");
    EXPECT_TRUE (menu().getDefaultTree().isValid());
    EXPECT_TRUE (indexTree (indexFile()).isEquivalentTo (asIndexed (menu().presetTree)));
}

// Empty, not XML, XML with a stale entry, and XML with another root element.
INSTANTIATE_TEST_SUITE_P (Contents, BrokenIndex,
                          ::testing::Values ("", "garbage <<< not xml", "<Files><Stale name=\"x\"/></Files>",
                                             "<Other/>"));

TEST_F (PresetTree, AnIndexThatCannotBeWrittenStillShowsEveryPreset)
{
    addPreset (factoryFolder(), "QUENDREL AC GTR.preset");
    addPreset (artistsFolder(), "Someone/Lead.preset");
    addPreset (userFolder(), "Mine.preset");
    // A folder standing where the index file goes makes writing the index fail.
    indexFile().createDirectory();

    start();

    EXPECT_EQ (outline (menu().getCategoryTree (Category::factory)), "Factory{QUENDREL AC GTR.preset}");
    EXPECT_EQ (outline (menu().getCategoryTree (Category::artists)), "Artists{Someone{Lead.preset}}");
    EXPECT_EQ (outline (menu().getCategoryTree (Category::user)), "User{Mine.preset}");
    EXPECT_EQ (menu().currentPreset, menu().getDefaultTree());
    // The folder stays in place; it is not replaced by a file.
    EXPECT_TRUE (indexFile().isDirectory());
}

TEST_F (PresetTree, ACommonFolderThatCannotBeCreatedStillShowsTheUserPresets)
{
    // A file where a parent of the common folder should be: nobody, root included, can create
    // the folder or the index below it.
    addFile (temporary.get(), "common", juce::MemoryBlock ("x", 1));
    addPreset (userFolder(), "Mine.preset");
    addPreset (userFolder(), "Keys/Soft.preset");

    start();

    // The application data folder could not be made, yet the user presets are listed.
    EXPECT_FALSE (folders.applicationData.exists());
    EXPECT_EQ (outline (menu().getCategoryTree (Category::factory)), "Factory{}");
    EXPECT_EQ (outline (menu().getCategoryTree (Category::artists)), "Artists{}");
    EXPECT_EQ (outline (menu().getCategoryTree (Category::user)), "User{Keys{Soft.preset}|Mine.preset}");
    // The first user preset the menu lists: a folder is never current.
    EXPECT_EQ (menu().currentPreset, nodeFor ("User/Keys/Soft.preset"));
}

TEST_F (PresetTree, RebuildSeesFilesAddedAndRemovedSinceTheLastScan)
{
    const auto old = addPreset (userFolder(), "Old.preset");
    start();
    // The root is kept to check that the rebuild refills this same tree.
    const auto root = menu().presetTree;

    old.deleteFile();
    addPreset (userFolder(), "New/Fresh.preset");
    // The rebuild runs without a new processor, so only loadPresets can see the deleted and added
    // files.
    menu().loadPresets();

    // ValueTree equality compares the shared object, so this proves the root node itself was
    // reused.
    EXPECT_EQ (menu().presetTree, root);
    EXPECT_EQ (outline (menu().getCategoryTree (Category::user)), "User{New{Fresh.preset}}");
    EXPECT_TRUE (indexTree (indexFile()).isEquivalentTo (asIndexed (menu().presetTree)));
}
