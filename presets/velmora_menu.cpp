#include "velmora_menu.h"

#include "PresetFiles.h"
#include "PresetFolders.h"
#include "PresetIndexText.h"
#include "PresetNames.h"
#include "PresetTree.h"
#include "Utf8.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace velmora
{
namespace
{
using PresetTree::artistsType;
using PresetTree::factoryType;
using PresetTree::folderType;
using PresetTree::nameProperty;
using PresetTree::pathProperty;
using PresetTree::presetType;
using PresetTree::rootType;
using PresetTree::unlistedProperty;
using PresetTree::unnamedPresetName;
using PresetTree::userType;

// What a folder node's children are ordered by: the name without its spaces. A space is one
// byte that is never part of another character in UTF-8, so it is left out byte by byte: a scan
// makes a key for every preset.
juce::String orderKey (const juce::String& name)
{
    const auto* bytes = name.toRawUTF8();
    const auto length = std::strlen (bytes);

    if (std::memchr (bytes, ' ', length) == nullptr)
        return name;

    std::string key;
    key.reserve (length);

    for (const auto* byte = bytes; *byte != 0; ++byte)
        if (*byte != ' ')
            key.push_back (*byte);

    return juce::String::fromUTF8 (key.data(), static_cast<int> (key.size()));
}

juce::String pathOf (const juce::ValueTree& node)
{
    return node[pathProperty].toString();
}

// The folder's path as the start of its entries' paths.
juce::String pathPrefix (const juce::String& folder)
{
    return folder.endsWithChar ('/') ? folder : folder + "/";
}

juce::String childPath (const juce::String& folder, const juce::String& name)
{
    return pathPrefix (folder) + name;
}

// Scans a folder and its subfolders into a folder node. Every folder is entered once: a link
// back to a parent would otherwise make the scan endless. Real subfolders are all scanned
// before any linked one, so a link never takes the place of the folder it points to; a link
// to a folder that is already listed is left out. Depth and the number of folders are bounded,
// so a link to the root of a disk cannot stall the plug-in's start, and so are the presets
// listed, in each folder and in all (a folder's own before its subfolders').
class FolderScanner
{
public:
    // Every folder read, with what it looked like before its entries were read.
    std::vector<std::pair<juce::String, PresetFiles::FolderStamp>> scannedFolders;
    // Whether a folder read had changed so shortly before the scan that a change after it
    // could carry the same time.
    bool sawChangingFolder = false;

    juce::ValueTree scan (const juce::File& top)
    {
        auto tree = scanFolder (top.getFullPathName(), top.getFileName(), 0, true);
        std::vector<juce::ValueTree> parentsOfLinks;

        while (!deferredLinks.empty())
        {
            auto link = deferredLinks.front();
            deferredLinks.pop_front();

            if (enter (link.identity))
            {
                // A parent's links are queued one after the other, so its last entry is the
                // only one to compare with. Sorting once after all of them, rather than after
                // each, keeps a folder of n links at n log n instead of n squared log n.
                if (parentsOfLinks.empty() || parentsOfLinks.back() != link.parent)
                    parentsOfLinks.push_back (link.parent);

                link.parent.appendChild (scanFolder (link.path, link.name, link.level, false), nullptr);
            }
        }

        for (auto& parent : parentsOfLinks)
            parent.sort (sorter, nullptr, false);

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
        noteScanned (path, listing);

        if (!listing.has_value() || (isTop && !enter (listing->identity)))
            return node;

        for (const auto& abandoned : listing->abandonedSaves)
            PresetFiles::removeAbandonedSave (path, abandoned);

        std::vector<Entry> folders, links, presets;

        for (const auto& entry : listing->entries)
            (entry.kind == Entry::Kind::folder         ? folders
             : entry.kind == Entry::Kind::linkedFolder ? links
                                                       : presets)
                .push_back (entry);

        // Names rather than whole paths: they share the folder's path, and comparing that
        // again and again was most of the cost of scanning a large library.
        const auto unlisted = keepFirstPresets (presets);

        if (unlisted > 0)
            node.setProperty (unlistedProperty, static_cast<int> (unlisted), nullptr);

        for (auto* entries : { &folders, &links, &presets })
            std::sort (entries->begin(), entries->end(),
                       [] (const Entry& a, const Entry& b) { return a.name.compareNatural (b.name) < 0; });

        const auto deeperAllowed = level < PresetFiles::deepestFolderLevel;
        std::vector<KeyedNode> children;
        children.reserve (folders.size() + presets.size());

        for (const auto& folder : folders)
            if (deeperAllowed && enter (folder.identity))
                children.push_back ({ orderKey (folder.name),
                                      scanFolder (childPath (path, folder.name), folder.name, level + 1, false) });

        for (const auto& link : links)
            if (deeperAllowed)
                deferredLinks.push_back ({ node, childPath (path, link.name), link.name, link.identity, level + 1 });

        const auto prefix = pathPrefix (path);

        for (const auto& preset : presets)
            children.push_back (
                { orderKey (preset.name), juce::ValueTree (presetType, { { nameProperty, preset.name },
                                                                         { pathProperty, prefix + preset.name } }) });

        appendInOrder (node, children);
        return node;
    }

    using KeyedNode = std::pair<juce::String, juce::ValueTree>;

    // Appends the children in the order `comparator` gives them. Sorting the nodes themselves
    // makes both keys again at every comparison, which was half of a large library's scan. The
    // same std::sort over the same sequence, answered alike, leaves every child where
    // ValueTree::sort leaves it, names that only differ in case or spaces too.
    static void appendInOrder (juce::ValueTree& node, std::vector<KeyedNode>& children)
    {
        std::sort (children.begin(), children.end(),
                   [] (const KeyedNode& a, const KeyedNode& b) { return a.first.compareNatural (b.first) < 0; });

        for (auto& child : children)
            node.appendChild (child.second, nullptr);
    }

    // Keeps the presets that come first in the folder node's order, as many as the bounds let
    // this folder list, and says how many it dropped. Picking them costs time in proportion to
    // the folder's entries; sorting all of them would not.
    size_t keepFirstPresets (std::vector<Entry>& presets)
    {
        const auto most = static_cast<size_t> (juce::jmin (PresetFiles::largestPresetCountPerFolder, presetsLeft));

        if (presets.size() > most)
        {
            std::vector<std::pair<juce::String, size_t>> keys;
            keys.reserve (presets.size());

            for (size_t i = 0; i < presets.size(); ++i)
                keys.emplace_back (orderKey (presets[i].name), i);

            std::nth_element (keys.begin(), keys.begin() + static_cast<std::ptrdiff_t> (most), keys.end(),
                              [] (const auto& a, const auto& b) { return a.first.compareNatural (b.first) < 0; });

            std::vector<Entry> kept;
            kept.reserve (most);

            for (size_t i = 0; i < most; ++i)
                kept.push_back (std::move (presets[keys[i].second]));

            const auto unlisted = presets.size() - most;
            presets = std::move (kept);
            presetsLeft -= static_cast<int> (most);
            return unlisted;
        }

        presetsLeft -= static_cast<int> (presets.size());
        return 0;
    }

    void noteScanned (const juce::String& path, const std::optional<PresetFiles::FolderListing>& listing)
    {
        if (!listing.has_value())
        {
            scannedFolders.push_back ({ path, {} });
            return;
        }

        scannedFolders.push_back ({ path, { listing->identity, listing->modified, true } });
        const auto margin =
            listing->modified.tv_nsec == 0 ? PresetLibrary::wholeSecondMarginNs : PresetLibrary::clockTickMarginNs;
        sawChangingFolder = sawChangingFolder || nanoseconds (listing->modified) >= startedAt - margin;
    }

    static juce::int64 nanoseconds (const timespec& time)
    {
        return static_cast<juce::int64> (time.tv_sec) * 1'000'000'000 + time.tv_nsec;
    }

    static juce::int64 now()
    {
        timespec time{};
        ::clock_gettime (CLOCK_REALTIME, &time);
        return nanoseconds (time);
    }

    bool enter (const PresetFiles::FolderIdentity& identity)
    {
        return static_cast<int> (visited.size()) < PresetFiles::largestFolderCount && visited.insert (identity).second;
    }

    comparator sorter;
    const juce::int64 startedAt = now();
    int presetsLeft = PresetFiles::largestPresetCount;
    std::set<PresetFiles::FolderIdentity> visited;
    std::deque<DeferredLink> deferredLinks;
};

// The folder's path relative to the User folder, one name per step; nothing when the folder
// is not the User folder or inside it. A step that is empty, "." or ".." would let a path
// that starts like the User folder lead out of it.
std::optional<juce::StringArray> stepsInside (const juce::String& userFolder, const juce::String& folder)
{
    if (userFolder.isEmpty())
        return std::nullopt;

    if (folder == userFolder)
        return juce::StringArray();

    const auto prefix = userFolder.endsWithChar ('/') ? userFolder : userFolder + "/";

    if (!folder.startsWith (prefix))
        return std::nullopt;

    juce::StringArray steps;
    steps.addTokens (folder.substring (prefix.length()), "/", {});

    for (const auto& step : steps)
        if (step.isEmpty() || step == "." || step == "..")
            return std::nullopt;

    return steps;
}

void collectInMenuOrder (const juce::ValueTree& folder, std::vector<juce::ValueTree>& presets)
{
    for (const auto& child : folder)
        if (child.hasType (folderType))
            collectInMenuOrder (child, presets);

    for (const auto& child : folder)
        if (child.hasType (presetType))
            presets.push_back (child);
}

// The first (direction 1) or last (-1) preset of a folder in menu order: its subfolders' presets
// come before its own.
juce::ValueTree endPresetInMenuOrder (const juce::ValueTree& folder, int direction)
{
    const auto count = folder.getNumChildren();
    const auto fromSubfolders = [&]
    {
        for (int i = direction > 0 ? 0 : count - 1; i >= 0 && i < count; i += direction)
            if (const auto child = folder.getChild (i); child.hasType (folderType))
                if (auto found = endPresetInMenuOrder (child, direction); found.isValid())
                    return found;

        return juce::ValueTree();
    };
    const auto ownPreset = [&]
    {
        for (int i = direction > 0 ? 0 : count - 1; i >= 0 && i < count; i += direction)
            if (const auto child = folder.getChild (i); child.hasType (presetType))
                return child;

        return juce::ValueTree();
    };

    if (direction > 0)
        if (auto found = fromSubfolders(); found.isValid())
            return found;

    if (auto found = ownPreset(); found.isValid())
        return found;

    return direction > 0 ? juce::ValueTree() : fromSubfolders();
}

std::vector<juce::ValueTree> childrenOf (const juce::ValueTree& tree)
{
    return { tree.begin(), tree.end() };
}

// Calls every listener that is still registered when its turn comes: a call may remove others.
template <typename ListenerType> void callEach (const std::vector<ListenerType*>& listeners)
{
    const auto registered = listeners;

    for (auto* listener : registered)
        if (std::find (listeners.begin(), listeners.end(), listener) != listeners.end())
            listener->presetLibraryChanged();
}

template <typename ListenerType> void removeFrom (std::vector<ListenerType*>& listeners, ListenerType* listener)
{
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
}

// A folder of the library, made when it is missing.
juce::File folderOfLibrary (const PresetFolders& folders, Menu::DirectoryType type)
{
    juce::File folder;

    switch (type)
    {
    case Menu::DirectoryType::applicationData:
        folder = folders.applicationData;
        break;
    case Menu::DirectoryType::factory:
        folder = folders.factory();
        break;
    case Menu::DirectoryType::artists:
        folder = folders.artists();
        break;
    case Menu::DirectoryType::user:
        folder = folders.userPresets;
        break;
    }

    if (folder != juce::File() && !folder.isDirectory())
        folder.createDirectory();

    return folder;
}

// The libraries the instances of this process share, one per set of folders. An entry outlives
// its library only until the next look-up.
struct SharedLibraries
{
    std::mutex lock;
    std::map<juce::String, std::weak_ptr<PresetLibrary>> byFolders;

    static SharedLibraries& get()
    {
        static SharedLibraries libraries;
        return libraries;
    }

    static juce::String keyOf (const PresetFolders& folders, const juce::String& defaultPresetName)
    {
        return folders.applicationData.getFullPathName() + '\n' + folders.userPresets.getFullPathName() + '\n' +
               defaultPresetName;
    }
};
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
    const auto key = [] (const juce::ValueTree& node) { return orderKey (node.getProperty (nameProperty).toString()); };
    return key (first).compareNatural (key (second));
}

PresetLibraryAccess::PresetLibraryAccess()
{
    if (auto* messages = juce::MessageManager::getInstanceWithoutCreating();
        messages != nullptr && !messages->currentThreadHasLockedMessageManager())
        lock.emplace();
}

PresetLibraryAccess::~PresetLibraryAccess() = default;

PresetLibrary::PresetLibrary (const PresetFolders& foldersToUse, const juce::String& defaultPresetNameToUse)
    : folders{ foldersToUse.applicationData, foldersToUse.userPresets, {} }
    , defaultPresetName (defaultPresetNameToUse)
    , tree (rootType)
{
}

PresetLibrary::~PresetLibrary()
{
    if (isTimerRunning())
    {
        stopTimer();
        writeIndex();
    }
}

std::shared_ptr<PresetLibrary> PresetLibrary::open (const PresetFolders& folders, const juce::String& defaultPresetName)
{
    auto& shared = SharedLibraries::get();
    const auto key = SharedLibraries::keyOf (folders, defaultPresetName);
    std::shared_ptr<PresetLibrary> library;

    {
        const std::scoped_lock lock (shared.lock);

        for (auto entry = shared.byFolders.begin(); entry != shared.byFolders.end();)
            entry = entry->second.expired() ? shared.byFolders.erase (entry) : std::next (entry);

        if (const auto found = shared.byFolders.find (key); found != shared.byFolders.end())
            library = found->second.lock();

        if (library == nullptr)
        {
            library.reset (new PresetLibrary (folders, defaultPresetName));
            shared.byFolders[key] = library;
            library->scannedWhileChanging = true;
        }
    }

    // Outside the registry's lock: the instances told of a scan may make or end others.
    library->rescanIfChanged();
    return library;
}

int PresetLibrary::sharedLibraryCount()
{
    auto& shared = SharedLibraries::get();
    const std::scoped_lock lock (shared.lock);
    return static_cast<int> (std::count_if (shared.byFolders.begin(), shared.byFolders.end(),
                                            [] (const auto& entry) { return !entry.second.expired(); }));
}

void PresetLibrary::rescan()
{
    // The tree comes from the folders alone; the index is only a copy written for others to
    // read. Reading it first would let a missing, unwritable or broken index hide every preset.
    tree.removeAllProperties (nullptr);
    tree.removeAllChildren (nullptr);
    scannedFolders.clear();
    scannedWhileChanging = false;

    const std::pair<juce::Identifier, Menu::DirectoryType> categories[]{ { factoryType, Menu::DirectoryType::factory },
                                                                         { artistsType, Menu::DirectoryType::artists },
                                                                         { userType, Menu::DirectoryType::user } };

    for (const auto& [type, directory] : categories)
    {
        FolderScanner scanner;
        juce::ValueTree category (type);
        category.appendChild (scanner.scan (folderOfLibrary (folders, directory)), nullptr);
        tree.appendChild (category, nullptr);
        scannedFolders.insert (scannedFolders.end(), scanner.scannedFolders.begin(), scanner.scannedFolders.end());
        scannedWhileChanging = scannedWhileChanging || scanner.sawChangingFolder;
    }

    auto factory = tree.getChildWithName (factoryType).getChild (0);

    if (const auto defaultPreset =
            factory.getChildWithProperty (nameProperty, PresetNames::toFileName (defaultPresetName));
        defaultPreset.isValid())
        factory.moveChild (factory.indexOf (defaultPreset), 0, nullptr);

    stopTimer();
    writeIndex();
    changed();
}

bool PresetLibrary::isUpToDate() const
{
    if (scannedWhileChanging)
        return false;

    for (const auto& [path, stamp] : scannedFolders)
        if (PresetFiles::stampOf (path) != stamp)
            return false;

    return true;
}

bool PresetLibrary::rescanIfChanged()
{
    if (isUpToDate())
        return false;

    rescan();
    return true;
}

void PresetLibrary::writeIndex()
{
    // replaceFile makes the folder when it is missing.
    const auto index = folders.index();

    if (index == juce::File() || index.isDirectory())
        return;

    // The same bytes need no write. The file is read no further than the text goes, and one
    // byte more.
    PresetFiles::RegularFileReader existing (index.getFullPathName());
    std::vector<char> stored (PresetIndexText::pieceSize);

    if (existing.isOpen() &&
        PresetIndexText::write (
            tree, [&] (const char* data, size_t size)
            { return existing.readExactly (stored.data(), size) && std::memcmp (stored.data(), data, size) == 0; }) &&
        existing.isAtEnd())
        return;

    PresetFiles::replaceFileWith (index.getFullPathName(), [this] (const PresetFiles::PieceConsumer& consume)
                                  { return PresetIndexText::write (tree, consume); });
}

void PresetLibrary::writeIndexSoon()
{
    constexpr int indexDelayMs = 500;

    if (auto* messages = juce::MessageManager::getInstanceWithoutCreating();
        messages != nullptr && messages->isThisTheMessageThread())
        startTimer (indexDelayMs);
    else
        writeIndex();
}

void PresetLibrary::timerCallback()
{
    stopTimer();
    writeIndex();
}

void PresetLibrary::changed()
{
    callEach (listeners);
}

void PresetLibrary::removeListener (Listener* listener)
{
    removeFrom (listeners, listener);
}

void Menu::removeListener (Listener* listener)
{
    removeFrom (listeners, listener);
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
    const PresetLibraryAccess access;
    library = PresetLibrary::open ({ applicationDirectory, userPresetDirectory, {} }, defaultPresetName);
    presetTree = library->tree;
    library->addListener (this);
}

Menu::~Menu()
{
    const PresetLibraryAccess access;
    library->removeListener (this);
    currentPreset = {};
    pendingPreset = {};
    presetTree = {};
    library.reset();
}

juce::File Menu::getDirectory (DirectoryType type)
{
    return folderOfLibrary ({ applicationDirectory, userPresetDirectory, {} }, type);
}

void Menu::loadPresets()
{
    library->rescan();
}

void Menu::savePresets()
{
    library->writeIndex();
}

void Menu::refreshPresets()
{
    library->rescanIfChanged();
}

// Whatever another instance or a scan did, the current preset stays the node of its file.
void Menu::presetLibraryChanged()
{
    if (currentPreset.hasType (presetType) && currentPreset.hasProperty (pathProperty) &&
        !isInPresetTree (currentPreset))
        if (auto node = findChildWithPath (presetTree, pathOf (currentPreset)); node.isValid())
            currentPreset = node;

    callEach (listeners);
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
        .getChildWithProperty (nameProperty, PresetNames::toFileName (defaultPresetName));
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

juce::String Menu::getUnlistedText (const juce::ValueTree& folderNode)
{
    const auto unlisted = static_cast<int> (folderNode[unlistedProperty]);

    if (unlisted <= 0)
        return {};

    return juce::String (unlisted) + (unlisted == 1 ? " more preset" : " more presets") + " not listed";
}

juce::File Menu::getPresetFile (juce::ValueTree node)
{
    const auto path = presetPathOf (node);
    return path.isEmpty() ? juce::File() : juce::File (path);
}

juce::String Menu::presetPathOf (const juce::ValueTree& node)
{
    // A scanned or saved preset node carries its file's exact path, which ends with the node's
    // name.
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

    return file.hasFileExtension (PresetNames::extension) ? file : file.withFileExtension (PresetNames::extension);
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
    return processorState->copyState()[statePathProperty].toString();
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
    const PresetLibraryAccess access;
    pendingPreset = {};

    if (const auto defaultPreset = getDefaultTree(); defaultPreset.isValid())
    {
        loadPreset (defaultPreset);
        return;
    }

    // Without the default preset, factory presets or not, the first user preset is current,
    // as the menu lists them: never a folder, which has no file and no settings.
    auto user = getCategoryTree (Category::user);

    if (const auto first = endPresetInMenuOrder (user, 1); first.isValid())
    {
        currentPreset = first;
        return;
    }

    juce::ValueTree unnamed (presetType, { { nameProperty, unnamedPresetName } });

    if (user.isValid())
    {
        user.removeChild (user.getChildWithProperty (nameProperty, unnamedPresetName), nullptr);
        user.appendChild (unnamed, nullptr);
    }

    currentPreset = unnamed;

    if (user.isValid())
        library->changed();
}

void Menu::changeName (const juce::String& newName)
{
    const auto separator = juce::File::getSeparatorString();
    const auto folder = getPresetFile (currentPreset).getFullPathName().upToLastOccurrenceOf (separator, false, false);

    pendingPreset = juce::ValueTree (
        presetType, { { nameProperty, newName },
                      { pathProperty, folder + separator + PresetNames::toFileName (newName.toLowerCase()) } });
}

Menu::SaveTarget Menu::getSaveTarget (const juce::File& chosenFile)
{
    if (chosenFile.getFullPathName().isEmpty())
        return {};

    SaveTarget target;
    target.name = PresetNames::fromFileName (chosenFile.getFileName());
    target.problem = PresetNames::problemWith (target.name);

    if (target.problem.isNotEmpty())
        return target;

    const auto userFolder = getDirectory (DirectoryType::user).getFullPathName();
    const auto chosenFolder = chosenFile.getParentDirectory().getFullPathName();
    juce::String folder;

    if (stepsInside (userFolder, chosenFolder).has_value())
        folder = chosenFolder;
    else if (currentPreset.isAChildOf (getCategoryTree (Category::user)))
        folder = PresetFiles::folderOf (presetPathOf (currentPreset));
    else
        folder = userFolder;

    if (folder.isNotEmpty())
        target.file = childPath (folder, PresetNames::toFileName (target.name));

    return target;
}

bool Menu::saveCurrentPresetAs (const juce::File& chosenFile)
{
    return saveCurrentPreset (getSaveTarget (chosenFile)) != SaveResult::failed;
}

Menu::SaveResult Menu::saveCurrentPreset (const SaveTarget& target)
{
    const auto folder = PresetFiles::folderOf (target.file);
    const auto userFolder = getDirectory (DirectoryType::user).getFullPathName();

    if (target.file.isEmpty() || target.problem.isNotEmpty() || !getCategoryTree (Category::user).isValid() ||
        !stepsInside (userFolder, folder).has_value())
        return SaveResult::failed;

    // Nothing changes until the file is on disk, so a failed save leaves settings, tree,
    // current preset and slots as they were.
    juce::MemoryBlock blob;
    processor->getStateInformation (blob);

    if (blob.isEmpty() || blob.getSize() > static_cast<size_t> (INT_MAX))
        return SaveResult::failed;

    const auto written = PresetFiles::replaceFile (target.file, blob.getData(), blob.getSize());

    if (written == PresetFiles::WriteResult::failed)
        return SaveResult::failed;

    // The unnamed preset stands for "no preset yet"; the file just written ends that.
    auto user = getCategoryTree (Category::user);

    for (const auto& child : childrenOf (user))
        if (child[nameProperty].toString() == unnamedPresetName && !child.hasProperty (pathProperty))
            user.removeChild (child, nullptr);

    // One node per file: whatever stood for the file written (the preset replaced, or on a
    // case-sensitive disk a node of another name) gives way to the saved one.
    auto parent = userFolderNodeFor (folder, true);

    for (const auto& sibling : childrenOf (parent))
        if (sibling.hasType (presetType) && presetPathOf (sibling) == target.file)
            parent.removeChild (sibling, nullptr);

    juce::ValueTree saved (presetType,
                           { { nameProperty, PresetFiles::nameOf (target.file) }, { pathProperty, target.file } });
    parent.appendChild (saved, nullptr);
    comparator sorter;
    parent.sort (sorter, nullptr, false);

    currentPreset = saved;
    pendingPreset = {};
    (activeSlot == 0 ? slotA : slotB) = blob;
    library->changed();
    library->writeIndexSoon();

    // The settings now are those of the file just written, so the state names it: a host
    // restore or a slot brings back this preset's name, not that of the one loaded before.
    owner.restorePresetState (blob.getData(), static_cast<int> (blob.getSize()), target.file);

    return written == PresetFiles::WriteResult::written ? SaveResult::saved : SaveResult::savedButFolderNotSynced;
}

// The folder node of a folder inside the User folder; folders that the tree does not know yet
// (made in the save dialog) get their nodes when `createMissing` allows it.
juce::ValueTree Menu::userFolderNodeFor (const juce::String& folderPath, bool createMissing)
{
    const auto steps = stepsInside (getDirectory (DirectoryType::user).getFullPathName(), folderPath);
    auto node = getCategoryTree (Category::user);

    if (!steps.has_value() || !node.isValid())
        return {};

    for (const auto& step : *steps)
    {
        auto child = juce::ValueTree();

        for (const auto& candidate : node)
            if (candidate.hasType (folderType) && candidate[nameProperty].toString() == step)
                child = candidate;

        if (!child.isValid())
        {
            if (!createMissing)
                return {};

            child = juce::ValueTree (folderType, { { nameProperty, step } });
            node.appendChild (child, nullptr);
            comparator sorter;
            node.sort (sorter, nullptr, false);
        }

        node = child;
    }

    return node;
}

std::vector<juce::ValueTree> Menu::getPresetsInMenuOrder()
{
    std::vector<juce::ValueTree> presets;

    for (const auto category : { Category::factory, Category::artists, Category::user })
        collectInMenuOrder (getCategoryTree (category), presets);

    return presets;
}

juce::ValueTree Menu::getNeighbourInMenuOrder (const juce::ValueTree& preset, int direction)
{
    if (!preset.hasType (presetType) || !isInPresetTree (preset))
        return {};

    const std::array<juce::ValueTree, 3> tops{ getCategoryTree (Category::factory), getCategoryTree (Category::artists),
                                               getCategoryTree (Category::user) };
    const auto inRange = [] (const juce::ValueTree& folder, int index)
    { return index >= 0 && index < folder.getNumChildren(); };
    auto folder = preset.getParent();

    // The rest of its own folder: the presets after it; going back, the presets before it and
    // then the folder's subfolders, whose presets the menu lists before the folder's own.
    for (auto i = folder.indexOf (preset) + direction; inRange (folder, i); i += direction)
        if (const auto sibling = folder.getChild (i); sibling.hasType (presetType))
            return sibling;

    if (direction < 0)
        for (auto i = folder.getNumChildren() - 1; i >= 0; --i)
            if (const auto child = folder.getChild (i); child.hasType (folderType))
                if (auto found = endPresetInMenuOrder (child, -1); found.isValid())
                    return found;

    // Then out of the folder, a level at a time, and on into the other categories.
    for (auto node = folder;;)
    {
        if (const auto top = std::find (tops.begin(), tops.end(), node); top != tops.end())
        {
            for (auto other = (top - tops.begin()) + direction; other >= 0 && other < 3; other += direction)
                if (auto found = endPresetInMenuOrder (tops[static_cast<size_t> (other)], direction); found.isValid())
                    return found;

            return {};
        }

        const auto parent = node.getParent();

        if (!parent.hasType (folderType))
            return {};

        for (auto i = parent.indexOf (node) + direction; inRange (parent, i); i += direction)
            if (const auto sibling = parent.getChild (i); sibling.hasType (folderType))
                if (auto found = endPresetInMenuOrder (sibling, direction); found.isValid())
                    return found;

        // The parent's own presets come after all of its subfolders.
        if (direction > 0)
            for (const auto& child : parent)
                if (child.hasType (presetType))
                    return child;

        node = parent;
    }
}

bool Menu::isInPresetTree (const juce::ValueTree& node) const
{
    return presetTree.isValid() && node.isAChildOf (presetTree);
}

bool Menu::canDeleteCurrentPreset()
{
    return currentPreset.hasType (presetType) && currentPreset.hasProperty (pathProperty) &&
           currentPreset.isAChildOf (getCategoryTree (Category::user));
}

bool Menu::deleteCurrentPreset()
{
    // A folder node or the unnamed preset has no file of its own: deleting it would delete
    // nothing, or a real preset of the same name. A file that stays keeps its node, the
    // current preset and the settings.
    if (!canDeleteCurrentPreset() || !PresetFiles::removeFile (presetPathOf (currentPreset)))
        return false;

    // The tree loses this one node; the other folders are not read again.
    currentPreset.getParent().removeChild (currentPreset, nullptr);
    loadDefaultPreset();
    library->changed();
    library->writeIndexSoon();
    return true;
}
} // namespace velmora
