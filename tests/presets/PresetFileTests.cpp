/*
 * Tests the preset library's file handling: how menu nodes map to files, which kinds of file a
 * load accepts, what save-as writes and where, the rules for preset names, which failures leave
 * everything as it was, and what delete removes. Each test first writes preset files through the
 * fixture's addPreset, then calls start() so the plugin and its menu scan the folders. Tests then
 * look nodes up by "Category/path" with nodeFor and compare trees through outline, which renders a
 * tree as text. Several checks read the trim parameter, because presets written with savedTrim
 * differ from defaultTrim.
 */
#include "Parameters.h"
#include "PresetLibraryFixture.h"
#include "PresetNames.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace preset_testing;
using namespace testing_support;
using Category = velmora::Menu::Category;

namespace
{
// Written into presets and compared against defaultTrim: reading this value back shows that a
// preset file was applied or written.
constexpr float savedTrim = -7.5f;

// Parses the file's bytes as a binary value tree, finds the child whose "id" is the trim parameter
// and returns its "value". An unreadable file or a missing child gives an empty var, which
// converts to 0, so a comparison with savedTrim fails rather than crashing.
float trimIn (const juce::File& presetFile)
{
    juce::MemoryBlock bytes;
    presetFile.loadFileAsData (bytes);
    const auto tree = juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
    return static_cast<float> (tree.getChildWithProperty ("id", ParamIDs::trim)["value"]);
}

// Lists every file below the folder, recursively, whose name starts with a dot. A save must leave
// none of these behind.
juce::StringArray hiddenFilesIn (const juce::File& folder)
{
    juce::StringArray names;

    // The wildcard ".*" matches names beginning with a dot; only files are listed, not folders.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, ".*", juce::File::findFiles))
        names.add (entry.getFile().getFileName());

    return names;
}
} // namespace

// Fixture shared by most tests here; it adds one check that the User tree and the user folder
// agree.
class PresetFiles : public PresetLibraryTest
{
protected:
    // Every preset node of the User tree stands for a file on disk, and every user preset file
    // is stood for by exactly one node.
    void expectUserTreeMatchesTheDisk()
    {
        juce::StringArray mapped;
        // Held in a std::function so that the lambda can call itself for nested folder nodes.
        std::function<void (const juce::ValueTree&)> collect = [&] (const juce::ValueTree& node)
        {
            for (const auto& child : node)
            {
                // Only "preset" nodes map to files; any other node is treated as a folder and
                // searched further.
                if (child.hasType ("preset"))
                    mapped.add (menu().getPresetFile (child).getRelativePathFrom (userFolder()));
                else
                    collect (child);
            }
        };
        collect (menu().getCategoryTree (Category::user));
        // Sorted case-sensitively so that the result does not depend on the order of nodes in the
        // tree.
        mapped.sort (false);

        // Equality also catches a node without a file, a file without a node, and two nodes that
        // map to the same file.
        EXPECT_EQ (mapped, presetFilesBelow (userFolder()));
    }
};

// getPresetFile builds the path from the category folder, the parent folder names and the node's
// "name", and ignores any "path" property. The node named "Bright" that carries
// "/elsewhere/else.preset" maps to User/Keys/Bright.preset, and "Notes.txt" under Artists maps to
// Notes.preset.
TEST_F (PresetFiles, PresetFileFollowsTheNodesNamesAndPlaceNotItsPath)
{
    addPreset (factoryFolder(), "Top.preset");
    addPreset (factoryFolder(), "Keys/Deeper/Soft.preset");
    addPreset (artistsFolder(), "Someone/Lead.preset");
    addPreset (userFolder(), "Mine.preset");
    addPreset (userFolder(), "Keys/Warm.preset");
    start();

    // The parent of the Warm node is the Keys folder node, so the appended node sits under
    // User/Keys.
    auto userKeys = nodeFor ("User/Keys/Warm.preset").getParent();
    juce::ValueTree renamed ("preset", { { "name", "Bright" }, { "path", "/elsewhere/else.preset" } });
    userKeys.appendChild (renamed, nullptr);
    juce::ValueTree otherExtension ("preset", { { "name", "Notes.txt" } });
    menu().getCategoryTree (Category::artists).appendChild (otherExtension, nullptr);

    const std::pair<juce::ValueTree, juce::File> cases[]{
        { nodeFor ("Factory/Top.preset"), factoryFolder().getChildFile ("Top.preset") },
        { nodeFor ("Factory/Keys/Deeper/Soft.preset"), factoryFolder().getChildFile ("Keys/Deeper/Soft.preset") },
        { nodeFor ("Artists/Someone/Lead.preset"), artistsFolder().getChildFile ("Someone/Lead.preset") },
        { nodeFor ("User/Mine.preset"), userFolder().getChildFile ("Mine.preset") },
        { nodeFor ("User/Keys/Warm.preset"), userFolder().getChildFile ("Keys/Warm.preset") },
        { renamed, userFolder().getChildFile ("Keys/Bright.preset") },
        { otherExtension, artistsFolder().getChildFile ("Notes.preset") },
    };

    for (const auto& [node, expected] : cases)
    {
        // nodeFor gives an invalid tree for a path it cannot find; stopping here keeps the next
        // line from testing a node that does not exist.
        ASSERT_TRUE (node.isValid());
        EXPECT_EQ (menu().getPresetFile (node).getFullPathName(), expected.getFullPathName())
            << node["name"].toString();
    }
}

// What sits at the preset's path when a load is attempted; each kind is set up in its own branch
// of the switch below.
enum class FileKind
{
    validPreset,
    linkToValidPreset,
    empty,
    garbage,
    missing,
    folder,
    pipe,
    linkToEndlessDevice,
    danglingLink,
    largerThanAnyPreset
};

// applied is the expected return of loadPresetFile, and it also decides whether the trim and the
// stored "path" change.
struct LoadCase
{
    const char* description;
    FileKind kind;
    bool applied;
};

// Used by GoogleTest to print the parameter, so a failing case shows its description instead of
// raw bytes.
static void PrintTo (const LoadCase& c, std::ostream* out)
{
    *out << c.description;
}

class LoadPresetFile : public PresetFiles, public ::testing::WithParamInterface<LoadCase>
{
};

// Runs on the test's own thread: a pipe or an endless device that were read would block it or
// fill the memory, and the test would never end.
TEST_P (LoadPresetFile, AppliesOnlyAWholeValidBlobFromARegularFileAndRecordsItsPath)
{
    // The subject file is made after start(), so the scan never sees it and the load has only the
    // file to go by.
    const auto file = userFolder().getChildFile ("Subject.preset");
    const auto path = file.getFullPathName();
    auto& plugin = start();

    switch (GetParam().kind)
    {
    case FileKind::validPreset:
        addPreset (userFolder(), "Subject.preset", savedTrim);
        break;
    case FileKind::linkToValidPreset:
        // The link's target lies in the temporary folder, outside every preset folder; the link
        // itself sits in the user folder.
        ASSERT_TRUE (addPreset (temporary.get(), "Elsewhere.preset", savedTrim).createSymbolicLink (file, false));
        break;
    case FileKind::empty:
        addFile (userFolder(), "Subject.preset", {});
        break;
    case FileKind::garbage:
        // Ten bytes that cannot be read as a value tree.
        addFile (userFolder(), "Subject.preset", juce::MemoryBlock ("\x07garbage\xff\x01", 10));
        break;
    // Nothing is created, so the path names no file at all.
    case FileKind::missing:
        break;
    case FileKind::folder:
        file.createDirectory();
        break;
    case FileKind::pipe:
        // A FIFO that only its owner can read and write. With no writer, opening it to read would
        // block.
        ASSERT_EQ (mkfifo (path.toRawUTF8(), 0600), 0);
        break;
    case FileKind::linkToEndlessDevice:
        // Reading /dev/zero never reaches an end.
        ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (file, false));
        break;
    case FileKind::danglingLink:
        // The link's target is never created.
        ASSERT_TRUE (temporary.get().getChildFile ("Nowhere.preset").createSymbolicLink (file, false));
        break;
    case FileKind::largerThanAnyPreset:
    {
        // Claims 4 GB without taking the space.
        ASSERT_TRUE (file.create());
        // 1 << 32 is 4,294,967,296 bytes. Shifting an off_t keeps the value from overflowing a
        // 32-bit int.
        ASSERT_EQ (truncate (path.toRawUTF8(), off_t{ 1 } << 32), 0);
        break;
    }
    }

    // A known earlier path and a cleared flag let the checks show that a rejected file leaves both
    // as they were.
    plugin.apvts.state.setProperty ("path", "/before.preset", nullptr);
    menu().stateRestored = false;

    EXPECT_EQ (menu().loadPresetFile (file), GetParam().applied);

    EXPECT_NEAR (getParameter (plugin, ParamIDs::trim), GetParam().applied ? savedTrim : defaultTrim, 1.0e-4f);
    EXPECT_EQ (menu().stateRestored.load(), GetParam().applied);
    // The recorded path is the path that was loaded. For the link case it is the link's own path
    // in the user folder, not its target's.
    EXPECT_EQ (plugin.apvts.state["path"].toString(), GetParam().applied ? path : "/before.preset");
    EXPECT_EQ (menu().getStatePath(), plugin.apvts.state["path"].toString());

    // A host that saves and restores the project gets the same "path" back.
    TestProcessor restored;
    // Saves the state as a host would and restores it into a fresh processor, to show that "path"
    // survives the round trip.
    restoreState (*restored, stateOf (plugin));
    EXPECT_EQ (restored->apvts.state["path"].toString(), plugin.apvts.state["path"].toString());
}

// Two kinds are expected to load and the other eight to be refused.
INSTANTIATE_TEST_SUITE_P (Files, LoadPresetFile,
                          ::testing::Values (LoadCase{ "a valid preset", FileKind::validPreset, true },
                                             LoadCase{ "a link to a valid preset", FileKind::linkToValidPreset, true },
                                             LoadCase{ "a file of 0 bytes", FileKind::empty, false },
                                             LoadCase{ "bytes that are no value tree", FileKind::garbage, false },
                                             LoadCase{ "a file that vanished", FileKind::missing, false },
                                             LoadCase{ "a folder of that name", FileKind::folder, false },
                                             LoadCase{ "a named pipe", FileKind::pipe, false },
                                             LoadCase{ "a link to /dev/zero", FileKind::linkToEndlessDevice, false },
                                             LoadCase{ "a link that leads nowhere", FileKind::danglingLink, false },
                                             LoadCase{ "a file of 4 GB", FileKind::largerThanAnyPreset, false }));

// The node exists because the file was there at start(). Once the file is deleted, loading the
// node only makes it current: the trim stays at its default and the state gains no "path".
TEST_F (PresetFiles, LoadingANodeWhoseFileVanishedMakesItCurrentAndChangesNoSetting)
{
    const auto file = addPreset (userFolder(), "Gone.preset", savedTrim);
    auto& plugin = start();
    const auto node = nodeFor ("User/Gone.preset");
    file.deleteFile();

    menu().loadPreset (node);

    EXPECT_EQ (menu().currentPreset, node);
    EXPECT_NEAR (getParameter (plugin, ParamIDs::trim), defaultTrim, 1.0e-4f);
    EXPECT_FALSE (plugin.apvts.state.hasProperty ("path"));
}

// With no preset anywhere, the current node is a file-less "Unnamed.preset" under User. Loading
// the default preset then still leaves exactly one such node.
TEST_F (PresetFiles, WithNoPresetAtAllTheUnnamedPresetIsCurrentAndNothingIsLoaded)
{
    auto& plugin = start();

    const auto current = menu().currentPreset;
    EXPECT_EQ (current["name"].toString(), "Unnamed.preset");
    EXPECT_FALSE (current.hasProperty ("path"));
    EXPECT_EQ (current.getParent(), menu().getCategoryTree (Category::user));
    EXPECT_NEAR (getParameter (plugin, ParamIDs::trim), defaultTrim, 1.0e-4f);
    EXPECT_TRUE (presetFilesBelow (userFolder()).isEmpty());

    menu().loadDefaultPreset();
    EXPECT_EQ (outline (menu().getCategoryTree (Category::user)), "User{Unnamed.preset}");
}

// "alpha" comes first although 'a' (0x61) sorts after 'B' (0x42) by byte value, so the menu orders
// names without regard to case.
TEST_F (PresetFiles, WithUserPresetsOnlyTheFirstIsCurrentWithoutBeingLoaded)
{
    addPreset (userFolder(), "Beta.preset", savedTrim);
    addPreset (userFolder(), "alpha.preset", savedTrim);
    auto& plugin = start();

    EXPECT_EQ (menu().currentPreset, nodeFor ("User/alpha.preset"));
    EXPECT_NEAR (getParameter (plugin, ParamIDs::trim), defaultTrim, 1.0e-4f);
    EXPECT_FALSE (plugin.apvts.state.hasProperty ("path"));
}

// changeName builds a pending node that has no parent, lies in the current preset's folder and has
// a lower-cased file name. "Warm Pad" gives Keys/warm pad.preset. The tree and the disk stay
// unchanged.
TEST_F (PresetFiles, ChangeNamePreparesANodeInTheCurrentFolderAndTouchesNothingElse)
{
    addPreset (factoryFolder(), "Keys/Soft.preset");
    start();
    menu().loadPreset (nodeFor ("Factory/Keys/Soft.preset"));
    const auto before = menu().presetTree.createCopy();

    menu().changeName ("Warm Pad");

    EXPECT_EQ (menu().pendingPreset["name"].toString(), "Warm Pad");
    EXPECT_EQ (menu().pendingPreset["path"].toString(),
               factoryFolder().getChildFile ("Keys/warm pad.preset").getFullPathName());
    EXPECT_FALSE (menu().pendingPreset.getParent().isValid());
    EXPECT_TRUE (menu().presetTree.isEquivalentTo (before));
    EXPECT_EQ (presetFilesBelow (factoryFolder()), juce::StringArray ("Keys/Soft.preset"));
}

// One save-as scenario: the presets on disk, the preset made current, the name typed, and the
// expected tree, file and current name.
struct SaveCase
{
    const char* description;
    std::vector<const char*> factoryPresets;
    std::vector<const char*> userPresets;
    const char* current; // "Category/path", or empty for the preset chosen at start
    const char* typedName;
    const char* expectedUserOutline;
    const char* expectedFile; // relative to the user folder
    const char* expectedCurrentName;
};

static void PrintTo (const SaveCase& c, std::ostream* out)
{
    *out << c.description;
}

class SaveAs : public PresetFiles, public ::testing::WithParamInterface<SaveCase>
{
};

TEST_P (SaveAs, WritesTheStateAndPlacesOneNodePerFile)
{
    const auto& c = GetParam();

    for (auto path : c.factoryPresets)
        addPreset (factoryFolder(), path);

    for (auto path : c.userPresets)
        addPreset (userFolder(), path);

    auto& plugin = start();

    // An empty current keeps the preset that start() chose.
    if (juce::String (c.current).isNotEmpty())
        menu().loadPreset (nodeFor (c.current));

    // Only the expected file may change. Removing it from both snapshots lets the comparison cover
    // every other file.
    const auto factoryBefore = filesBelow (factoryFolder());
    auto otherUserFiles = filesBelow (userFolder());
    otherUserFiles.erase (c.expectedFile);
    setParameter (plugin, ParamIDs::trim, savedTrim);
    // The chosen file lies in a folder of the temporary directory, yet the save lands in the user
    // folder; only the chosen file's name is used.
    EXPECT_TRUE (menu().saveCurrentPresetAs (
        temporary.get().getChildFile ("Chosen Elsewhere").getChildFile (juce::String (c.typedName) + ".preset")));

    // The one file written is the saved preset's; no other preset is touched.
    EXPECT_EQ (filesBelow (factoryFolder()), factoryBefore);
    auto userFilesAfter = filesBelow (userFolder());
    userFilesAfter.erase (c.expectedFile);
    EXPECT_EQ (userFilesAfter, otherUserFiles);

    EXPECT_EQ (outline (menu().getCategoryTree (Category::user)), c.expectedUserOutline);
    EXPECT_EQ (menu().currentPreset["name"].toString(), c.expectedCurrentName);
    EXPECT_EQ (menu().getPresetFile (menu().currentPreset), userFolder().getChildFile (c.expectedFile));
    EXPECT_FLOAT_EQ (trimIn (userFolder().getChildFile (c.expectedFile)), savedTrim);
    // The folder of the chosen file is never created.
    EXPECT_FALSE (temporary.get().getChildFile ("Chosen Elsewhere").exists());
    EXPECT_TRUE (hiddenFilesIn (userFolder()).isEmpty());
    expectUserTreeMatchesTheDisk();
}

// Outlines list User entries without regard to case, folders among files. Saving under the name of
// an existing user preset replaces that node, so "Warm" over Warm.preset still leaves one node.
// "v1.2" keeps its own dot and becomes v1.2.preset beside v1.preset. A factory preset saved as
// "Warm" replaces the user's Warm.preset.
INSTANTIATE_TEST_SUITE_P (
    Cases, SaveAs,
    ::testing::Values (
        SaveCase{ "a new name while a factory preset is current",
                  { "QUENDREL AC GTR.preset", "Acoustic.preset" },
                  { "Mine.preset" },
                  "Factory/Acoustic.preset",
                  "Warm",
                  "User{Mine.preset|Warm.preset}",
                  "Warm.preset",
                  "Warm.preset" },
        SaveCase{ "the name of the current all-lower-case user preset overwrites it",
                  {},
                  { "warm.preset", "Other.preset" },
                  "User/warm.preset",
                  "warm",
                  "User{Other.preset|warm.preset}",
                  "warm.preset",
                  "warm.preset" },
        SaveCase{ "into the user subfolder of the current preset",
                  {},
                  { "Keys/Soft.preset", "Mine.preset" },
                  "User/Keys/Soft.preset",
                  "Bright",
                  "User{Keys{Bright.preset|Soft.preset}|Mine.preset}",
                  "Keys/Bright.preset",
                  "Bright.preset" },
        SaveCase{
            "replacing the unnamed preset", {}, {}, "", "First", "User{First.preset}", "First.preset", "First.preset" },
        SaveCase{ "replacing a node that has the pending path",
                  {},
                  { "Other.preset", "warm.preset" },
                  "User/Other.preset",
                  "warm",
                  "User{Other.preset|warm.preset}",
                  "warm.preset",
                  "warm.preset" },
        SaveCase{ "the current user preset's own name in mixed case",
                  {},
                  { "Warm.preset", "Other.preset" },
                  "User/Warm.preset",
                  "Warm",
                  "User{Other.preset|Warm.preset}",
                  "Warm.preset",
                  "Warm.preset" },
        SaveCase{ "a factory preset whose file name has no letters, under its own name",
                  { "Drums/808.preset" },
                  {},
                  "Factory/Drums/808.preset",
                  "808",
                  "User{808.preset}",
                  "808.preset",
                  "808.preset" },
        SaveCase{ "an all-lower-case factory preset under its own name",
                  { "Keys/warm.preset" },
                  { "Mine.preset" },
                  "Factory/Keys/warm.preset",
                  "warm",
                  "User{Mine.preset|warm.preset}",
                  "warm.preset",
                  "warm.preset" },
        SaveCase{ "a name with a dot of its own beside the preset it would shorten to",
                  {},
                  { "v1.preset" },
                  "User/v1.preset",
                  "v1.2",
                  "User{v1.2.preset|v1.preset}",
                  "v1.2.preset",
                  "v1.2.preset" },
        SaveCase{ "a factory preset saved under the name of an existing user preset",
                  { "Acoustic.preset" },
                  { "Warm.preset" },
                  "Factory/Acoustic.preset",
                  "Warm",
                  "User{Warm.preset}",
                  "Warm.preset",
                  "Warm.preset" }));

// The saved node is the file's, as a scan would make it, and the state names the file written,
// so whatever brings these settings back names the new preset.
TEST_F (PresetFiles, SavingFromAFactoryPresetKeepsTheIndexNamesTheFileInTheStateAndFillsTheActiveSlot)
{
    addPreset (factoryFolder(), "Keys/Soft.preset");
    auto& plugin = start();
    menu().loadPreset (nodeFor ("Factory/Keys/Soft.preset"));
    // The index file's text is recorded so the test can show that a save does not rewrite it.
    const auto indexBefore = indexFile().loadFileAsString();
    const auto slotABefore = menu().slotA;
    // With slot 1 active, the save must fill slotB with the written bytes and leave slotA alone.
    menu().activeSlot = 1;
    setParameter (plugin, ParamIDs::trim, savedTrim);

    EXPECT_TRUE (menu().saveCurrentPresetAs (temporary.get().getChildFile ("Warm.preset")));

    const auto written = userFolder().getChildFile ("Warm.preset");
    EXPECT_EQ (menu().currentPreset["name"].toString(), "Warm.preset");
    EXPECT_EQ (menu().currentPreset["path"].toString(), written.getFullPathName());
    // A finished save leaves no pending node.
    EXPECT_FALSE (menu().pendingPreset.isValid());
    EXPECT_EQ (indexFile().loadFileAsString(), indexBefore);
    EXPECT_EQ (plugin.apvts.state["path"].toString(), written.getFullPathName());
    EXPECT_NEAR (getParameter (plugin, ParamIDs::trim), savedTrim, 1.0e-4f);
    EXPECT_EQ (menu().slotA, slotABefore);

    juce::MemoryBlock bytes;
    written.loadFileAsData (bytes);
    EXPECT_EQ (menu().slotB, bytes);
    EXPECT_FLOAT_EQ (trimIn (written), savedTrim);

    // A rescan leaves the saved node outside the new tree; it still stands for its own file.
    menu().loadPresets();
    EXPECT_EQ (menu().getPresetFile (menu().currentPreset), written);
}

struct NameRuleRow
{
    const char* name;
    bool accepted;
};

// One rule for every name that becomes a file.
TEST (PresetNameRule, AcceptsPrintableNamesThatMakeAPlainVisibleFile)
{
    // Accepted names may begin with a space and may hold non-ASCII letters. Rejected are the empty
    // name, names starting with a dot, path separators, control and invisible characters, and a
    // trailing space or dot.
    const NameRuleRow rows[]{
        { "Warm", true },
        { "Song.v2", true },
        { "My Preset 2", true },
        { " Leading space", true },
        { "Caf\xc3\xa9 \xe2\x99\xab \xe6\x9a\x96", true },
        { "a-b_c (d) [e] #1", true },
        { "", false },
        { ".hidden", false },
        { "..", false },
        { "a/b", false },
        { "a\\b", false },
        { "tab\there", false },
        { "line\nbreak", false },
        { "bell\x07", false },
        { "del\x7f", false },
        { "c1\xc2\x85"
          "control",
          false },
        { "rtl\xe2\x80\x8fmark", false },
        { "override\xe2\x80\xae"
          "abc",
          false },
        { "isolate\xe2\x81\xa6x", false },
        { "zero\xe2\x80\x8bwidth", false },
        { "bom\xef\xbb\xbf", false },
        { "soft\xc2\xadhyphen", false },
        { "tag\xf3\xa0\x80\x81", false },
        { "nonchar\xef\xbf\xbe", false },
        { "trailing ", false },
        { "trailing.", false },
    };

    for (const auto& row : rows)
    {
        // The rows are UTF-8 byte strings, so they are decoded before the rule sees them.
        const auto name = juce::String::fromUTF8 (row.name);
        // problemWith returns an empty string for an accepted name and a non-empty text otherwise.
        EXPECT_EQ (velmora::PresetNames::problemWith (name).isEmpty(), row.accepted) << row.name;
    }

    // A name of exactly longestNameInBytes ASCII bytes is accepted; one byte more is refused.
    const auto longest = juce::String::repeatedString ("a", velmora::PresetNames::longestNameInBytes);
    EXPECT_TRUE (velmora::PresetNames::problemWith (longest).isEmpty());
    EXPECT_FALSE (velmora::PresetNames::problemWith (longest + "a").isEmpty());
    // Counted in bytes: each of these letters takes two.
    EXPECT_FALSE (
        velmora::PresetNames::problemWith (juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 125))
            .isEmpty());
}

// Only a final ".preset" is removed, in any case: "Loud.PRESET" gives "Loud", "a.preset.preset"
// gives "a.preset", and ".preset" gives an empty name, which the name rule refuses.
TEST (PresetNameRule, AChosenFileNameLosesOnlyAFinalPresetExtension)
{
    const std::pair<const char*, const char*> rows[]{
        { "Warm.preset", "Warm" }, { "Warm", "Warm" },
        { "Song.v2", "Song.v2" },  { "Song.v2.preset", "Song.v2" },
        { "Loud.PRESET", "Loud" }, { "a.preset.preset", "a.preset" },
        { ".preset", "" },
    };

    for (const auto& [fileName, name] : rows)
        EXPECT_EQ (velmora::PresetNames::fromFileName (fileName), name) << fileName;
}

TEST_F (PresetFiles, ASaveWithNoChosenFileDoesNothing)
{
    addPreset (userFolder(), "Mine.preset");
    start();
    const auto before = menu().presetTree.createCopy();
    const auto current = menu().currentPreset;

    // A default-constructed juce::File has an empty path, as when no file was chosen.
    menu().saveCurrentPresetAs (juce::File());

    EXPECT_TRUE (menu().presetTree.isEquivalentTo (before));
    EXPECT_EQ (menu().currentPreset, current);
    EXPECT_EQ (presetFilesBelow (userFolder()), juce::StringArray ("Mine.preset"));
}

namespace
{
// Files larger than the limit cannot be written: a write that crosses it stops short, as on a
// nearly full disk. The signal the system sends for it would end the program.
class ScopedFileSizeLimit
{
public:
    // Records the old limit and the old SIGXFSZ handler, ignores the signal, and lowers only the
    // soft limit, so a write past it fails with an error and the hard limit stays as it was.
    explicit ScopedFileSizeLimit (rlim_t limit)
    {
        getrlimit (RLIMIT_FSIZE, &previous);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit lowered = previous;
        lowered.rlim_cur = limit;
        setrlimit (RLIMIT_FSIZE, &lowered);
    }

    // The limit is lifted before the handler returns, so no write can exceed it while the signal
    // is no longer ignored.
    ~ScopedFileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

private:
    // The limits found at construction, restored in the destructor.
    rlimit previous{};
    // The handler SIGXFSZ had before it was ignored.
    void (*previousHandler) (int) = nullptr;
};

// What stands in the way of a save; only the folder and the disk-full cases need setting up in the
// test.
enum class Obstacle
{
    folderOfThatName,
    nameTooLongForTheDisk,
    diskFullAfterAFewBytes
};

struct SaveFailureCase
{
    const char* description;
    Obstacle obstacle;
    const char* typedName;
};

void PrintTo (const SaveFailureCase& c, std::ostream* out)
{
    *out << c.description;
}
} // namespace

class SaveFailure : public PresetFiles, public ::testing::WithParamInterface<SaveFailureCase>
{
};

TEST_P (SaveFailure, ReportsItAndLeavesFilesTreeCurrentPresetSlotsAndSettingsAsTheyWere)
{
    const auto& c = GetParam();
    addPreset (userFolder(), "Mine.preset", savedTrim);
    addPreset (userFolder(), "Other.preset");
    auto& plugin = start();
    menu().loadPreset (nodeFor ("User/Mine.preset"));
    // -2 differs from the savedTrim stored in Mine.preset, so that file still reading savedTrim
    // shows it was not overwritten.
    setParameter (plugin, ParamIDs::trim, -2.0f);

    if (c.obstacle == Obstacle::folderOfThatName)
        userFolder().getChildFile (juce::String (c.typedName) + ".preset").createDirectory();

    const auto tree = menu().presetTree.createCopy();
    const auto current = menu().currentPreset;
    const auto slotA = menu().slotA;
    const auto slotB = menu().slotB;
    const auto files = filesBelow (userFolder());
    const auto settings = stateOf (plugin);

    auto saved = true;
    {
        // The 64-byte limit applies only in the disk-full case. The scope ends before the checks,
        // so reading the files back is not limited.
        const ScopedFileSizeLimit limit (c.obstacle == Obstacle::diskFullAfterAFewBytes ? 64 : RLIM_INFINITY);
        // "Mine" names the current preset's own file, so in the disk-full case the failed write
        // targets a file that already exists.
        saved = menu().saveCurrentPresetAs (temporary.get().getChildFile (juce::String (c.typedName) + ".preset"));
    }

    EXPECT_FALSE (saved);
    EXPECT_TRUE (menu().presetTree.isEquivalentTo (tree));
    EXPECT_EQ (menu().currentPreset, current);
    EXPECT_EQ (menu().slotA, slotA);
    EXPECT_EQ (menu().slotB, slotB);
    EXPECT_EQ (filesBelow (userFolder()), files);
    EXPECT_EQ (stateOf (plugin), settings);
    EXPECT_FLOAT_EQ (trimIn (userFolder().getChildFile ("Mine.preset")), savedTrim);
}

INSTANTIATE_TEST_SUITE_P (
    Obstacles, SaveFailure,
    ::testing::Values (
        SaveFailureCase{ "a folder where the file would go", Obstacle::folderOfThatName, "Warm" },
        SaveFailureCase{ "a name longer than the disk allows", Obstacle::nameTooLongForTheDisk,
                         "Long name that goes on and on and on and on and on and on and on and on and on and on and on "
                         "and on and on and on and on and on and on and on and on and on and on and on and on and on "
                         "and on and on and on and on and on and on and on and on and on and on and on and on" },
        SaveFailureCase{ "replacing the current preset when the disk fills up", Obstacle::diskFullAfterAFewBytes,
                         "Mine" }));

namespace
{
// A processor whose state cannot be rendered: a save has nothing to write.
class StatelessProcessor : public PluginAudioProcessor
{
public:
    // Naming juce::AudioProcessor in the initialiser list is only legal if it is a virtual base,
    // which must be initialised by the most-derived class. The buses are stereo in and out.
    explicit StatelessProcessor (velmora::PresetFolders folders)
        : juce::AudioProcessor (BusesProperties()
                                    .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                    .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
        , PluginAudioProcessor (std::move (folders))
    {
    }

    void getStateInformation (juce::MemoryBlock& block) override { block.reset(); }
};
} // namespace

TEST_F (PresetFiles, ASaveWithNothingToWriteKeepsThePreviousVersionOfTheFile)
{
    const auto file = addPreset (userFolder(), "Mine.preset", savedTrim);
    juce::MemoryBlock before;
    file.loadFileAsData (before);
    StatelessProcessor plugin (folders);
    auto& library = *plugin.menu;
    // The node is found by the file's full path in the whole preset tree.
    library.loadPreset (library.findChildWithPath (library.presetTree, file.getFullPathName()));

    // Both saves, one onto the current file's own name and one to a new name, must write nothing
    // while the state is empty.
    library.saveCurrentPresetAs (temporary.get().getChildFile ("Mine.preset"));
    library.saveCurrentPresetAs (temporary.get().getChildFile ("New.preset"));

    juce::MemoryBlock after;
    file.loadFileAsData (after);
    EXPECT_EQ (after, before);
    EXPECT_EQ (presetFilesBelow (userFolder()), juce::StringArray ("Mine.preset"));
    EXPECT_EQ (library.getPresetFile (library.currentPreset), file);
    // No node was added for New.preset, and Mine.preset's node remains.
    EXPECT_EQ (library.getCategoryTree (Category::user).getNumChildren(), 1);
}

// The parameter is a "Category/path" outside User.
class DeleteOutsideUser : public PresetFiles, public ::testing::WithParamInterface<const char*>
{
};

TEST_P (DeleteOutsideUser, DoesNothing)
{
    addPreset (factoryFolder(), "Keys/Soft.preset");
    addPreset (artistsFolder(), "Someone/Lead.preset");
    addPreset (userFolder(), "Mine.preset");
    start();
    const auto node = nodeFor (GetParam());
    menu().loadPreset (node);
    const auto before = menu().presetTree.createCopy();

    // Deleting a factory or artist preset leaves the current node, the tree and the file
    // unchanged.
    menu().deleteCurrentPreset();

    EXPECT_EQ (menu().currentPreset, node);
    EXPECT_TRUE (menu().presetTree.isEquivalentTo (before));
    EXPECT_TRUE (menu().getPresetFile (node).existsAsFile());
}

INSTANTIATE_TEST_SUITE_P (Categories, DeleteOutsideUser,
                          ::testing::Values ("Factory/Keys/Soft.preset", "Artists/Someone/Lead.preset"));

// A delete changes the tree for its one file and reads no folder again; what another program
// did meanwhile shows at the next check of the folders (the menu's opening, a new instance).
TEST_F (PresetFiles, DeletingAUserPresetRemovesItsFileAndNodeAndLoadsTheDefault)
{
    // This factory preset serves as the default here; its own trim shows that the default was
    // loaded after the delete.
    constexpr auto defaultPresetTrim = -6.5f;
    addPreset (factoryFolder(), "QUENDREL AC GTR.preset", defaultPresetTrim);
    const auto doomed = addPreset (userFolder(), "Keys/Soft.preset", savedTrim);
    addPreset (userFolder(), "Mine.preset");
    auto& plugin = start();
    menu().loadPreset (nodeFor ("User/Keys/Soft.preset"));
    // Written after start(), so the tree does not hold it until refreshPresets reads the folders
    // again.
    addPreset (userFolder(), "Added Meanwhile.preset");

    menu().deleteCurrentPreset();

    EXPECT_FALSE (doomed.exists());
    // The Keys folder node stays, now empty.
    EXPECT_EQ (outline (menu().getCategoryTree (Category::user)), "User{Keys{}|Mine.preset}");
    EXPECT_EQ (menu().currentPreset, menu().getDefaultTree());
    EXPECT_NEAR (getParameter (plugin, ParamIDs::trim), defaultPresetTrim, 1.0e-4f);

    menu().refreshPresets();
    EXPECT_EQ (outline (menu().getCategoryTree (Category::user)), "User{Added Meanwhile.preset|Keys{}|Mine.preset}");
    EXPECT_EQ (menu().currentPreset, menu().getDefaultTree());

    // The index written to disk parses as XML into the same tree the menu holds.
    const auto index = juce::XmlDocument::parse (indexFile());
    ASSERT_NE (index, nullptr);
    EXPECT_TRUE (juce::ValueTree::fromXml (*index).isEquivalentTo (menu().presetTree));
}

TEST_F (PresetFiles, DeletingTheLastPresetLeavesTheUnnamedPresetCurrent)
{
    addPreset (userFolder(), "Only.preset");
    start();
    ASSERT_EQ (menu().currentPreset, nodeFor ("User/Only.preset"));

    // With its one file gone, the User tree falls back to a single "Unnamed.preset" node.
    menu().deleteCurrentPreset();

    EXPECT_TRUE (presetFilesBelow (userFolder()).isEmpty());
    EXPECT_EQ (outline (menu().getCategoryTree (Category::user)), "User{Unnamed.preset}");
    EXPECT_EQ (menu().currentPreset["name"].toString(), "Unnamed.preset");
}

TEST_F (PresetFiles, DeletingWhileAFolderIsCurrentTakesNoPresetOfTheSameNameWithIt)
{
    addPreset (userFolder(), "Keys/Soft.preset");
    addPreset (userFolder(), "Keys.preset");
    start();
    // Child 0 is the Keys folder node, of type "presets"; its name matches the stem of
    // Keys.preset.
    menu().currentPreset = menu().getCategoryTree (Category::user).getChild (0);
    ASSERT_TRUE (menu().currentPreset.hasType ("presets"));

    EXPECT_FALSE (menu().canDeleteCurrentPreset());
    // A folder cannot be deleted, so both files and both nodes remain.
    EXPECT_FALSE (menu().deleteCurrentPreset());

    EXPECT_EQ (presetFilesBelow (userFolder()), juce::StringArray ("Keys.preset", "Keys/Soft.preset"));
    EXPECT_EQ (outline (menu().getCategoryTree (Category::user)), "User{Keys{Soft.preset}|Keys.preset}");
}
