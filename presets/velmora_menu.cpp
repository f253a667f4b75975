#include "velmora_menu.h"

#include "PresetFiles.h"
#include "PresetFolders.h"
#include "Utf8.h"

#include <algorithm>
#include <climits>
#include <deque>
#include <set>
#include <utility>
#include <vector>

namespace velmora
{
namespace
{
const juce::Identifier rootType ("Files");
const juce::Identifier factoryType ("Factory");
const juce::Identifier artistsType ("Artists");
const juce::Identifier userType ("User");
const juce::Identifier folderType ("presets");
const juce::Identifier presetType ("preset");
const juce::Identifier nameProperty ("name");
const juce::Identifier pathProperty ("path");

constexpr const char* presetExtension = "preset";
constexpr const char* unnamedPresetName = "Unnamed.preset";

juce::String pathOf (const juce::ValueTree& node)
{
    return node[pathProperty].toString();
}

juce::String childPath (const juce::String& folder, const juce::String& name)
{
    return (folder.endsWithChar ('/') ? folder : folder + "/") + name;
}

// Scans a folder and its subfolders into a folder node. Every folder is entered once: a link
// back to a parent would otherwise make the scan endless. Real subfolders are all scanned
// before any linked one, so a link never takes the place of the folder it points to; a link
// to a folder that is already listed is left out. Depth and the number of folders are bounded,
// so a link to the root of a disk cannot stall the plug-in's start.
class FolderScanner
{
public:
    juce::ValueTree scan (const juce::File& top)
    {
        auto tree = scanFolder (top.getFullPathName(), top.getFileName(), 0, true);

        while (!deferredLinks.empty())
        {
            auto link = deferredLinks.front();
            deferredLinks.pop_front();

            if (enter (link.identity))
            {
                link.parent.appendChild (scanFolder (link.path, link.name, link.level, false), nullptr);
                link.parent.sort (sorter, nullptr, false);
            }
        }

        return tree;
    }

private:
    using Entry = PresetFiles::FolderEntry;

    struct DeferredLink
    {
        juce::ValueTree parent;
        juce::String path;
        juce::String name;
        PresetFiles::FolderIdentity identity;
        int level;
    };

    juce::ValueTree scanFolder (const juce::String& path, const juce::String& name, int level, bool isTop)
    {
        juce::ValueTree node (folderType, { { nameProperty, name } });
        const auto listing = PresetFiles::listFolder (path);

        if (!listing.has_value() || (isTop && !enter (listing->identity)))
            return node;

        std::vector<Entry> folders, links, presets;

        for (const auto& entry : listing->entries)
            (entry.kind == Entry::Kind::folder         ? folders
             : entry.kind == Entry::Kind::linkedFolder ? links
                                                       : presets)
                .push_back (entry);

        // Names rather than whole paths: they share the folder's path, and comparing that
        // again and again was most of the cost of scanning a large library.
        for (auto* entries : { &folders, &links, &presets })
            std::sort (entries->begin(), entries->end(),
                       [] (const Entry& a, const Entry& b) { return a.name.compareNatural (b.name) < 0; });

        const auto deeperAllowed = level < PresetFiles::deepestFolderLevel;

        for (const auto& folder : folders)
            if (deeperAllowed && enter (folder.identity))
                node.appendChild (scanFolder (childPath (path, folder.name), folder.name, level + 1, false), nullptr);

        for (const auto& link : links)
            if (deeperAllowed)
                deferredLinks.push_back ({ node, childPath (path, link.name), link.name, link.identity, level + 1 });

        for (const auto& preset : presets)
            node.appendChild (juce::ValueTree (presetType, { { nameProperty, preset.name },
                                                             { pathProperty, childPath (path, preset.name) } }),
                              nullptr);

        node.sort (sorter, nullptr, false);
        return node;
    }

    bool enter (const PresetFiles::FolderIdentity& identity)
    {
        return static_cast<int> (visited.size()) < PresetFiles::largestFolderCount && visited.insert (identity).second;
    }

    comparator sorter;
    std::set<PresetFiles::FolderIdentity> visited;
    std::deque<DeferredLink> deferredLinks;
};

bool isUsablePresetName (const juce::String& name)
{
    return name.isNotEmpty() && !name.containsChar ('/') && isValidUtf8 (name);
}

// The file a save writes for a typed name: the name as typed plus the extension. A name with a
// dot of its own ("v1.2") keeps it, so it never lands on the file of another preset ("v1").
juce::String presetFileName (const juce::String& name)
{
    return name.endsWithIgnoreCase (juce::String (".") + presetExtension) ? name : name + "." + presetExtension;
}

std::vector<juce::ValueTree> childrenOf (const juce::ValueTree& tree)
{
    return { tree.begin(), tree.end() };
}
} // namespace

MenuAudioProcessor::MenuAudioProcessor (juce::String defaultPresetNameToUse, juce::String productCodeToUse)
    : defaultPresetName (std::move (defaultPresetNameToUse))
    , productCode (std::move (productCodeToUse))
{
}

MenuAudioProcessor::~MenuAudioProcessor() = default;

juce::File MenuAudioProcessor::getApplicationDirectory()
{
    return {};
}
juce::File MenuAudioProcessor::getUserPresetDirectory()
{
    return {};
}

int comparator::compareElements (const juce::ValueTree& first, const juce::ValueTree& second) const
{
    const auto key = [] (const juce::ValueTree& node)
    { return node.getProperty (nameProperty).toString().removeCharacters (" "); };
    return key (first).compareNatural (key (second));
}

Menu::Menu (MenuAudioProcessor& processorToUse)
    : productCode (processorToUse.productCode)
    , processor (&processorToUse)
    , applicationDirectory (processorToUse.getApplicationDirectory())
    , userPresetDirectory (processorToUse.getUserPresetDirectory())
    , defaultPresetName (processorToUse.defaultPresetName)
    , processorState (&processorToUse.getProcessorState())
    , owner (processorToUse)
{
    loadPresets();
}

juce::File Menu::getDirectory (DirectoryType type)
{
    const PresetFolders folders{ applicationDirectory, userPresetDirectory, {} };
    juce::File folder;

    switch (type)
    {
    case DirectoryType::applicationData:
        folder = folders.applicationData;
        break;
    case DirectoryType::factory:
        folder = folders.factory();
        break;
    case DirectoryType::artists:
        folder = folders.artists();
        break;
    case DirectoryType::user:
        folder = folders.userPresets;
        break;
    }

    if (folder != juce::File() && !folder.isDirectory())
        folder.createDirectory();

    return folder;
}

void Menu::loadPresets()
{
    // The tree comes from the folders alone; the index is only a copy written for others to
    // read. Reading it first would let a missing, unwritable or broken index hide every preset.
    if (!presetTree.isValid())
        presetTree = juce::ValueTree (rootType);

    presetTree.removeAllProperties (nullptr);
    presetTree.removeAllChildren (nullptr);

    // The scan gives every other node its file; the current preset may stay outside the new
    // tree until another is chosen, and keeps the file it was saved to.
    savedPresetFiles.erase (std::remove_if (savedPresetFiles.begin(), savedPresetFiles.end(),
                                            [this] (const auto& saved) { return saved.first != currentPreset; }),
                            savedPresetFiles.end());

    const std::pair<juce::Identifier, DirectoryType> categories[]{ { factoryType, DirectoryType::factory },
                                                                   { artistsType, DirectoryType::artists },
                                                                   { userType, DirectoryType::user } };

    for (const auto& [type, directory] : categories)
    {
        juce::ValueTree category (type);
        category.appendChild (getFileTreeFromDirectory (getDirectory (directory)), nullptr);
        presetTree.appendChild (category, nullptr);
    }

    if (const auto defaultPreset = getDefaultTree(); defaultPreset.isValid())
    {
        auto factory = getCategoryTree (Category::factory);
        factory.moveChild (factory.indexOf (defaultPreset), 0, nullptr);
    }

    savePresets();
}

void Menu::savePresets()
{
    // replaceFile makes the folder when it is missing.
    const auto index = PresetFolders{ applicationDirectory, userPresetDirectory, {} }.index();

    if (!presetTree.isValid() || index == juce::File())
        return;

    if (index.isDirectory())
        return;

    if (const auto xml = presetTree.createXml())
    {
        juce::MemoryOutputStream text;
        xml->writeTo (text);
        PresetFiles::replaceFile (index.getFullPathName(), text.getData(), text.getDataSize());
    }
}

juce::ValueTree Menu::getCategoryTree (Category category)
{
    const auto& type = category == Category::user      ? userType
                       : category == Category::artists ? artistsType
                                                       : factoryType;
    return presetTree.getChildWithName (type).getChild (0);
}

juce::ValueTree Menu::getDefaultTree()
{
    return getCategoryTree (Category::factory)
        .getChildWithProperty (nameProperty, defaultPresetName + "." + presetExtension);
}

juce::ValueTree Menu::getFileTreeFromDirectory (const juce::File& folder)
{
    return FolderScanner().scan (folder);
}

Menu::Category Menu::getCategoryOfValueTree (juce::ValueTree node)
{
    const auto factory = getCategoryTree (Category::factory);
    const auto artists = getCategoryTree (Category::artists);

    for (auto ancestor = node.getParent(); ancestor.isValid(); ancestor = ancestor.getParent())
    {
        if (ancestor == factory)
            return Category::factory;

        if (ancestor == artists)
            return Category::artists;
    }

    return Category::user;
}

juce::ValueTree Menu::findChildWithPath (juce::ValueTree& tree, const juce::String& path)
{
    if (path.isEmpty())
        return {};

    for (auto child : tree)
    {
        if (child.getNumChildren() > 0)
        {
            if (auto found = findChildWithPath (child, path); found.isValid())
                return found;
        }
        else if (pathOf (child) == path)
        {
            return child;
        }
    }

    return {};
}

juce::File Menu::getPresetFile (juce::ValueTree node)
{
    const auto path = presetPathOf (node);
    return path.isEmpty() ? juce::File() : juce::File (path);
}

juce::String Menu::presetPathOf (const juce::ValueTree& node)
{
    for (const auto& [saved, path] : savedPresetFiles)
        if (saved == node)
            return path;

    // A scanned preset node carries its file's exact path, which ends with the node's name.
    if (const auto path = pathOf (node), name = node[nameProperty].toString();
        node.hasType (presetType) && name.isNotEmpty() && PresetFiles::nameOf (path) == name)
        return path;

    return presetFileFromNames (node).getFullPathName();
}

juce::File Menu::presetFileFromNames (const juce::ValueTree& node)
{
    const auto separator = juce::File::getSeparatorString();
    auto relativePath = separator + node[nameProperty].toString();

    for (auto ancestor = node.getParent(); ancestor.hasType (folderType); ancestor = ancestor.getParent())
        relativePath = separator + ancestor[nameProperty].toString() + relativePath;

    const auto category = getCategoryOfValueTree (node);
    const auto folder = getDirectory (category == Category::factory   ? DirectoryType::factory
                                      : category == Category::artists ? DirectoryType::artists
                                                                      : DirectoryType::user);

    if (folder == juce::File())
        return {};

    const auto folderName = folder.getFileNameWithoutExtension();
    const auto start = relativePath.indexOfIgnoreCase (folderName);
    const auto insideFolder = start < 0 ? juce::String() : relativePath.substring (start + folderName.length());
    const juce::File file (folder.getFullPathName() + insideFolder);

    return file.hasFileExtension (presetExtension) ? file : file.withFileExtension (presetExtension);
}

void Menu::loadPreset (const juce::ValueTree& node)
{
    currentPreset = node;
    pendingPreset = {};

    if (const auto path = presetPathOf (currentPreset); path.isNotEmpty())
        loadPresetPath (path);
}

bool Menu::loadPresetFile (const juce::File& file)
{
    return file != juce::File() && loadPresetPath (file.getFullPathName());
}

juce::String Menu::getStatePath() const
{
    return processorState->copyState()[pathProperty].toString();
}

bool Menu::loadPresetPath (const juce::String& path)
{
    const auto bytes = PresetFiles::readRegularFile (path, PresetFiles::largestPresetFileSize);

    if (!bytes.has_value() || bytes->getSize() > static_cast<size_t> (INT_MAX))
        return false;

    return owner.restorePresetState (bytes->getData(), static_cast<int> (bytes->getSize()), path);
}

void Menu::loadDefaultPreset()
{
    pendingPreset = {};

    if (getCategoryTree (Category::factory).getNumChildren() > 0)
    {
        if (const auto defaultPreset = getDefaultTree(); defaultPreset.isValid())
            loadPreset (defaultPreset);

        return;
    }

    auto user = getCategoryTree (Category::user);

    if (user.getNumChildren() > 0)
    {
        currentPreset = user.getChild (0);
        return;
    }

    juce::ValueTree unnamed (presetType, { { nameProperty, unnamedPresetName } });

    if (user.isValid())
    {
        user.removeChild (user.getChildWithProperty (nameProperty, unnamedPresetName), nullptr);
        user.appendChild (unnamed, nullptr);
    }

    currentPreset = unnamed;
}

void Menu::changeName (const juce::String& newName)
{
    const auto separator = juce::File::getSeparatorString();
    const auto folder = getPresetFile (currentPreset).getFullPathName().upToLastOccurrenceOf (separator, false, false);

    pendingPreset = juce::ValueTree (
        presetType, { { nameProperty, newName },
                      { pathProperty, folder + separator + newName.toLowerCase() + "." + presetExtension } });
}

bool Menu::saveCurrentPresetAs (const juce::File& chosenFile)
{
    const auto newName = chosenFile.getFileNameWithoutExtension();

    if (chosenFile.getFullPathName().isEmpty() || !isUsablePresetName (newName))
        return false;

    const auto user = getCategoryTree (Category::user);
    const auto currentIsUserPreset = currentPreset.isAChildOf (user);
    const auto previousPending = pendingPreset;

    changeName (newName);
    auto newNode = pendingPreset;

    // Factory and artist files are never written: a save from outside the User folder always
    // makes a preset inside it, even when changeName's path is that of the current preset.
    const auto placesNewNode = !currentIsUserPreset || pathOf (newNode) != pathOf (currentPreset);
    auto target = currentIsUserPreset ? currentPreset.getParent() : user;
    const auto folder = currentIsUserPreset ? PresetFiles::folderOf (presetPathOf (currentPreset))
                                            : getDirectory (DirectoryType::user).getFullPathName();
    const auto file = placesNewNode ? childPath (folder, presetFileName (newName)) : presetPathOf (currentPreset);

    // Nothing changes until the file is on disk, so a failed save leaves settings, tree,
    // current preset and slots as they were.
    juce::MemoryBlock blob;
    processor->getStateInformation (blob);

    if ((placesNewNode && !target.isValid()) || folder.isEmpty() || blob.isEmpty() ||
        !PresetFiles::replaceFile (file, blob.getData(), blob.getSize()))
    {
        pendingPreset = previousPending;
        return false;
    }

    if (placesNewNode)
    {
        if (currentIsUserPreset)
        {
            target.removeChild (target.getChildWithProperty (pathProperty, pathOf (newNode)), nullptr);

            if (currentPreset[nameProperty].toString() == unnamedPresetName)
                target.removeChild (currentPreset, nullptr);
        }

        // On a case-sensitive disk a node of another name can stand for the very file written;
        // one node per file keeps the list true to the folder.
        for (const auto& sibling : childrenOf (target))
            if (sibling.hasType (presetType) && presetPathOf (sibling) == file)
                target.removeChild (sibling, nullptr);

        target.appendChild (newNode, nullptr);
        savedPresetFiles.emplace_back (newNode, file);

        comparator sorter;
        target.sort (sorter, nullptr, false);
        currentPreset = newNode;
        pendingPreset = {};
    }

    (activeSlot == 0 ? slotA : slotB) = blob;
    return true;
}

bool Menu::deleteCurrentPreset()
{
    if (!currentPreset.isAChildOf (getCategoryTree (Category::user)))
        return false;

    // Only a node that stands for a file deletes one: the unnamed preset, or a folder node made
    // current, would otherwise take a real preset of the same name with it. A file that stays
    // keeps its node, the current preset and the settings.
    if (currentPreset.hasType (presetType) && currentPreset.hasProperty (pathProperty))
        if (!PresetFiles::removeFile (presetPathOf (currentPreset)))
            return false;

    currentPreset.getParent().removeChild (currentPreset, nullptr);
    loadPresets();
    loadDefaultPreset();
    return true;
}
} // namespace velmora
