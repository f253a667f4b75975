#include "velmora_menu.h"

#include "PresetFolders.h"

#include <deque>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#if !JUCE_WINDOWS
#include <sys/stat.h>
#endif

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

// A state blob is a few hundred bytes. Anything far larger is not a preset, and a file past
// 2 GB could not even be handed to setStateInformation, whose size is an int.
constexpr juce::int64 largestPresetFileSize = 16 * 1024 * 1024;

juce::String pathOf (const juce::ValueTree& node)
{
    return node[pathProperty].toString();
}

#if JUCE_WINDOWS
using FolderIdentity = juce::String;

std::optional<FolderIdentity> identityOf (const juce::File& folder)
{
    return folder.getFullPathName().toLowerCase();
}
#else
// Device and inode: the same folder reached through a link, or through a bind mount, has the
// same identity whatever the path says.
using FolderIdentity = std::pair<dev_t, ino_t>;

std::optional<FolderIdentity> identityOf (const juce::File& folder)
{
    struct stat info;

    if (stat (folder.getFullPathName().toRawUTF8(), &info) != 0)
        return std::nullopt;

    return FolderIdentity{ info.st_dev, info.st_ino };
}
#endif

// Scans a folder and its subfolders into a folder node. Every folder is entered once: a link
// back to a parent would otherwise make the scan endless. Real subfolders are all scanned
// before any linked one, so a link never takes the place of the folder it points to; a link
// to a folder that is already listed is left out.
class FolderScanner
{
public:
    juce::ValueTree scan (const juce::File& top)
    {
        enter (top);
        auto tree = scanFolder (top);

        while (!deferredLinks.empty())
        {
            auto [parent, link] = deferredLinks.front();
            deferredLinks.pop_front();

            if (enter (link))
            {
                parent.appendChild (scanFolder (link), nullptr);
                parent.sort (sorter, nullptr, false);
            }
        }

        return tree;
    }

private:
    juce::ValueTree scanFolder (const juce::File& folder)
    {
        juce::StringArray folders, links, presets;

        for (const auto& entry :
             juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        {
            const auto file = entry.getFile();

            if (entry.isDirectory())
                (file.isSymbolicLink() ? links : folders).add (file.getFileName());
            else if (file.hasFileExtension (presetExtension))
                presets.add (file.getFileName());
        }

        // Names rather than whole paths: they share the folder's path, and comparing that
        // again and again was most of the cost of scanning a large library.
        folders.sortNatural();
        links.sortNatural();
        presets.sortNatural();

        juce::ValueTree node (folderType, { { nameProperty, folder.getFileName() } });

        for (const auto& name : folders)
            if (const auto subfolder = folder.getChildFile (name); enter (subfolder))
                node.appendChild (scanFolder (subfolder), nullptr);

        for (const auto& name : links)
            deferredLinks.emplace_back (node, folder.getChildFile (name));

        for (const auto& name : presets)
            node.appendChild (
                juce::ValueTree (presetType, { { nameProperty, name },
                                               { pathProperty, folder.getChildFile (name).getFullPathName() } }),
                nullptr);

        node.sort (sorter, nullptr, false);
        return node;
    }

    // A folder whose identity cannot be read cannot be listed either, so it scans empty and
    // needs no guard.
    bool enter (const juce::File& folder)
    {
        const auto identity = identityOf (folder);
        return !identity.has_value() || visited.insert (*identity).second;
    }

    comparator sorter;
    std::set<FolderIdentity> visited;
    std::deque<std::pair<juce::ValueTree, juce::File>> deferredLinks;
};

// Writes next to the target and renames over it only once everything is on disk, so a failed
// save leaves the previous version of the preset intact.
bool writeReplacing (const juce::File& target, const juce::MemoryBlock& blob)
{
    if (target == juce::File() || blob.isEmpty() || target.isDirectory())
        return false;

    if (!target.getParentDirectory().createDirectory())
        return false;

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream out (temporary.getFile(), 8192);

        if (!out.openedOk() || !out.write (blob.getData(), blob.getSize()))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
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
    const PresetFolders folders { applicationDirectory, userPresetDirectory };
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
    getDirectory (DirectoryType::applicationData);
    const auto index = PresetFolders { applicationDirectory, userPresetDirectory }.index();

    if (!presetTree.isValid() || index == juce::File())
        return;

    if (index.isDirectory())
        return;

    if (const auto xml = presetTree.createXml())
        xml->writeTo (index);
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

    if (const auto file = getPresetFile (currentPreset); file.existsAsFile())
        loadPresetFile (file);
}

void Menu::loadPresetFile (const juce::File& file)
{
    if (!file.existsAsFile())
        return;

    juce::FileInputStream in (file);
    const auto size = in.getTotalLength();

    if (!in.openedOk() || size < 0 || size > largestPresetFileSize)
        return;

    juce::MemoryBlock bytes;

    if (static_cast<juce::int64> (in.readIntoMemoryBlock (bytes)) != size)
        return;

    processor->setStateInformation (bytes.getData(), static_cast<int> (bytes.getSize()));
    owner.getProcessorState().state.setProperty (pathProperty, file.getFullPathName(), nullptr);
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
    if (chosenFile.getFullPathName().isEmpty())
        return false;

    changeName (chosenFile.getFileNameWithoutExtension());

    const auto previousPreset = currentPreset;
    juce::ValueTree target;
    std::vector<juce::ValueTree> targetChildrenBefore;

    if (pathOf (pendingPreset) != pathOf (currentPreset))
    {
        const auto user = getCategoryTree (Category::user);
        const auto currentIsUserPreset = currentPreset.isAChildOf (user);

        target = currentIsUserPreset ? currentPreset.getParent() : user;
        targetChildrenBefore = childrenOf (target);

        if (currentIsUserPreset)
        {
            target.removeChild (target.getChildWithProperty (pathProperty, pathOf (pendingPreset)), nullptr);

            if (currentPreset[nameProperty].toString() == unnamedPresetName)
                target.removeChild (currentPreset, nullptr);
        }

        target.appendChild (pendingPreset, nullptr);

        // On a case-sensitive disk a node of another name can stand for the very file being
        // written; one node per file keeps the list true to the folder.
        const auto newFile = getPresetFile (pendingPreset);

        for (const auto& sibling : childrenOf (target))
            if (sibling != pendingPreset && sibling.hasType (presetType) && getPresetFile (sibling) == newFile)
                target.removeChild (sibling, nullptr);

        comparator sorter;
        target.sort (sorter, nullptr, false);
        currentPreset = pendingPreset;
        pendingPreset = {};
    }

    const auto file = getPresetFile (currentPreset);
    auto& slot = activeSlot == 0 ? slotA : slotB;
    slot.reset();
    processor->getStateInformation (slot);

    if (writeReplacing (file, slot))
        return true;

    // A save that put nothing on disk must not leave a node behind for a file that is not there.
    if (!file.existsAsFile() && target.isValid())
    {
        target.removeAllChildren (nullptr);

        for (const auto& child : targetChildrenBefore)
            target.appendChild (child, nullptr);

        currentPreset = previousPreset;
    }

    return false;
}

bool Menu::deleteCurrentPreset()
{
    if (!currentPreset.isAChildOf (getCategoryTree (Category::user)))
        return false;

    // Only a node that stands for a file deletes one: the unnamed preset, or a folder node made
    // current, would otherwise take a real preset of the same name with it.
    if (currentPreset.hasProperty (pathProperty))
        if (const auto file = getPresetFile (currentPreset); file.existsAsFile() && !file.deleteFile())
            return false;

    currentPreset.getParent().removeChild (currentPreset, nullptr);
    loadPresets();
    loadDefaultPreset();
    return true;
}
} // namespace velmora
