/*
 * Implements the preset library fixture. Accessors name the category folders and the index inside
 * a temporary folder. Helpers write preset files before start() builds the processor, and
 * ageLibrary backdates the whole tree. Free functions turn trees and folders into text or maps
 * that tests can compare. Tests write files first, optionally age them, then call start(), and
 * read the result through menu() and nodeFor.
 */
#include "PresetLibraryFixture.h"

#include "Parameters.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>

namespace preset_testing
{
juce::File PresetLibraryTest::factoryFolder() const
{
    return folders.factory();
}

juce::File PresetLibraryTest::artistsFolder() const
{
    return folders.artists();
}

juce::File PresetLibraryTest::userFolder() const
{
    return folders.userPresets;
}

juce::File PresetLibraryTest::indexFile() const
{
    return folders.index();
}

juce::File PresetLibraryTest::addFile (const juce::File& folder, const juce::String& relativePath,
                                       const juce::MemoryBlock& content)
{
    // Missing parent folders are created first, so a path such as "Keys/Warm.preset" works in one
    // call.
    const auto file = folder.getChildFile (relativePath);
    file.getParentDirectory().createDirectory();

    // replaceWithData deletes the file when given no bytes.
    if (content.isEmpty())
        file.create();
    else
        file.replaceWithData (content.getData(), content.getSize());

    return file;
}

juce::File PresetLibraryTest::addPreset (const juce::File& folder, const juce::String& relativePath, float trimValue)
{
    return addFile (folder, relativePath, presetBlob (trimValue));
}

namespace
{
// nftw callback that sets both the access and modification times of each entry to one whole second
// count, an hour before now. AT_SYMLINK_NOFOLLOW changes a link itself rather than its target.
// Returning 0 lets the walk go on.
int ageEntry (const char* path, const struct stat*, int, struct FTW*)
{
    timespec now{};
    ::clock_gettime (CLOCK_REALTIME, &now);
    const timespec times[2]{ { now.tv_sec - 3600, 0 }, { now.tv_sec - 3600, 0 } };
    ::utimensat (AT_FDCWD, path, times, AT_SYMLINK_NOFOLLOW);
    return 0;
}
} // namespace

// FTW_PHYS walks links without following them, and 16 is the most directory handles nftw keeps
// open at once.
void PresetLibraryTest::ageLibrary()
{
    ::nftw (temporary.get().getFullPathName().toRawUTF8(), ageEntry, 16, FTW_PHYS);
}

PluginAudioProcessor& PresetLibraryTest::start()
{
    // The new processor is built before the assignment destroys any earlier one, so a test can
    // start the library again over the same folders.
    processor = std::make_unique<PluginAudioProcessor> (folders);
    return *processor;
}

juce::ValueTree PresetLibraryTest::nodeFor (const juce::String& categoryAndPath) const
{
    // Splits at the first slash: "Factory/Keys/Warm.preset" gives category "Factory" and the path
    // "Keys/Warm.preset". Any category other than Factory or Artists falls to the User folder. The
    // node is then found by its absolute path, and an invalid tree comes back when no node has
    // that path.
    const auto category = categoryAndPath.upToFirstOccurrenceOf ("/", false, false);
    const auto inside = categoryAndPath.fromFirstOccurrenceOf ("/", false, false);
    const auto folder = category == "Factory"   ? factoryFolder()
                        : category == "Artists" ? artistsFolder()
                                                : userFolder();
    return menu().findChildWithPath (menu().presetTree, folder.getChildFile (inside).getFullPathName());
}

juce::MemoryBlock presetBlob (float trimValue)
{
    // A fresh processor with only TRIM changed, so two blobs differ only where that value is
    // stored.
    testing_support::TestProcessor source;
    testing_support::setParameter (*source, ParamIDs::trim, trimValue);
    return testing_support::stateOf (*source);
}

std::string outline (const juce::ValueTree& folderNode)
{
    auto text = folderNode["name"].toString();

    // Preset leaves give just their name; folder nodes recurse. A Factory folder holding Keys,
    // which holds Warm.preset, gives "Factory{Keys{Warm.preset}}".
    if (!folderNode.hasType ("presets"))
        return text.toStdString();

    juce::StringArray children;

    for (const auto& child : folderNode)
        children.add (outline (child));

    return (text + "{" + children.joinIntoString ("|") + "}").toStdString();
}

juce::StringArray presetFilesBelow (const juce::File& folder)
{
    juce::StringArray paths;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*.preset", juce::File::findFiles))
        paths.add (entry.getFile().getRelativePathFrom (folder));

    // Sorted with case counting, so the result does not depend on the order the directory listing
    // returns.
    paths.sort (false);
    return paths;
}

std::map<juce::String, juce::MemoryBlock> filesBelow (const juce::File& folder)
{
    std::map<juce::String, juce::MemoryBlock> files;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
        entry.getFile().loadFileAsData (files[entry.getFile().getRelativePathFrom (folder)]);

    return files;
}
} // namespace preset_testing
