#pragma once

#include "PresetFiles.h"
#include "PresetFolders.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace velmora
{
class Menu;

// The processor's face toward the preset library: the library reaches the parameters, the
// preset folders and the state blob only through this base.
class MenuAudioProcessor : public virtual juce::AudioProcessor
{
public:
    // Thread: the one that makes the processor, as the host's message thread does.
    MenuAudioProcessor (juce::String defaultPresetNameToUse, juce::String productCodeToUse);

    // Thread: any; the container guards its own state.
    virtual juce::AudioProcessorValueTreeState& getProcessorState() = 0;
    // Thread: any; the folders are fixed when the processor is made.
    virtual juce::File getApplicationDirectory();
    // Thread: any; the folders are fixed when the processor is made.
    virtual juce::File getUserPresetDirectory();
    // Thread: the host's message thread, once nothing else runs on the processor.
    ~MenuAudioProcessor() override;

    // Applies a preset file's state blob with the file's path already in the state's "path", so
    // the live tree is only ever replaced under the container's lock, never edited beside it
    // while a host saves or restores on another thread. False when the blob was refused; then
    // nothing changed.
    // Thread: any, as the state is replaced under the container's lock; the library calls it on
    // the message thread.
    virtual bool restorePresetState (const void* data, int sizeInBytes, const juce::String& presetPath) = 0;

    std::unique_ptr<Menu> menu;
    juce::String defaultPresetName;
    juce::String productCode;
};

// Orders the children of a folder node: by name with spaces removed, ignoring letter case,
// digit runs by their numeric value.
struct comparator
{
    // Thread: any; it reads only the two nodes.
    int compareElements (const juce::ValueTree& first, const juce::ValueTree& second) const;
};

// The shared preset library is the message thread's. A host may make and destroy instances on a
// thread of its own (on Linux a VST3 host's thread is not JUCE's message thread until the host
// shows an editor): such a caller holds the message manager's lock while one of these lives. On
// the message thread, or with the lock already held, it does nothing, so the processor can hold
// one across the making of its library and the loading of its first preset.
class PresetLibraryAccess
{
public:
    // Thread: any.
    PresetLibraryAccess();
    ~PresetLibraryAccess();

private:
    std::optional<juce::MessageManagerLock> lock;

    JUCE_DECLARE_NON_COPYABLE (PresetLibraryAccess)
};

// What every instance of the plug-in in a process shares for one set of preset folders: the
// preset tree scanned from them, what the scan saw of each folder, and the index file. The first
// instance scans; a further one only checks whether a folder changed since (its identity and
// modification time), and scans again only then. Saves and deletes change the tree for their one
// file and tell every instance at once. It lives on the message thread: callers on another
// thread (a host that creates instances on its own) hold the message manager's lock.
class PresetLibrary : private juce::Timer
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // The tree changed: nodes may have come or gone, or a scan made every node anew.
        // Thread: message thread, or another holding the message manager's lock.
        virtual void presetLibraryChanged() = 0;
    };

    // The library of these folders in this process, made and scanned when there is none yet; an
    // existing one is scanned again first when its folders changed.
    // Thread: message thread, or another holding the message manager's lock.
    static std::shared_ptr<PresetLibrary> open (const PresetFolders& folders, const juce::String& defaultPresetName);
    // Thread: message thread, or another holding the message manager's lock.
    ~PresetLibrary() override;

    // Rebuilds the tree in place from the folders (its root stays the same node), writes the
    // index when its content changed, and tells every instance.
    // Thread: message thread, or another holding the message manager's lock.
    void rescan();
    // A scan when a folder changed since the last one; true when it scanned.
    // Thread: message thread, or another holding the message manager's lock.
    bool rescanIfChanged();
    // Whether every folder the last scan read is as it was then. A folder whose time was
    // shortly before the scan (or after it) might change again within the same tick of the file
    // system's clock without its time showing it, so such a scan is never taken as current.
    // "Shortly": a tick of the system's clock, which stamps the files, where times carry
    // fractions of a second; where they are whole seconds, the coarsest file systems' two.
    // Thread: message thread, or another holding the message manager's lock.
    bool isUpToDate() const;
    static constexpr juce::int64 clockTickMarginNs = 20'000'000;
    static constexpr juce::int64 wholeSecondMarginNs = 2'000'000'000;

    // The index written now, when what it would hold differs from the file; or soon, once for
    // any number of changes, so a save or a delete does not wait for it.
    // Thread: message thread, or another holding the message manager's lock.
    void writeIndex();
    // Thread: message thread, or another holding the message manager's lock.
    void writeIndexSoon();

    // Thread, for all three: message thread, or another holding the message manager's lock.
    void addListener (Listener* listener) { listeners.push_back (listener); }
    void removeListener (Listener* listener);
    void changed();

    // How many libraries the instances of this process share now.
    // Thread: any.
    static int sharedLibraryCount();

    const PresetFolders folders;
    const juce::String defaultPresetName;
    juce::ValueTree tree;

private:
    PresetLibrary (const PresetFolders& foldersToUse, const juce::String& defaultPresetNameToUse);
    void timerCallback() override;

    std::vector<std::pair<juce::String, PresetFiles::FolderStamp>> scannedFolders;
    bool scannedWhileChanging = false;
    std::vector<Listener*> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetLibrary)
};

// One instance's side of the preset library: its current preset, the name typed for the next
// save, the two comparison slots, and the processor's state path; the tree is the process's
// shared one (PresetLibrary). Its tree, current preset and slots are the message thread's:
// nothing of them is locked.
class Menu : private PresetLibrary::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // The shared tree changed (another instance saved or deleted, or a scan); the current
        // preset is already the node of its file in the new tree, where there is one.
        // Thread: message thread, or another holding the message manager's lock.
        virtual void presetLibraryChanged() {}
    };

    enum class DirectoryType
    {
        applicationData = 0,
        factory = 1,
        artists = 2,
        user = 3
    };

    enum class Category
    {
        factory = 0,
        artists = 1,
        user = 2
    };

    // Thread: the one that makes the processor, which makes its library; off the message thread
    // it holds the message manager's lock while it joins the shared library.
    explicit Menu (MenuAudioProcessor& processorToUse);
    // Thread: the one that destroys the processor; off the message thread under the lock too.
    ~Menu() override;

    // Thread: message thread.
    void addListener (Listener* listener) { listeners.push_back (listener); }
    // Thread: message thread.
    void removeListener (Listener* listener);

    // Scans again when a folder changed since the last scan (another program added, changed or
    // removed presets): a check of each folder's time, cheap enough for every menu opening.
    // Thread: message thread.
    void refreshPresets();

    // Thread: message thread; it may make the folder.
    juce::File getDirectory (DirectoryType type);
    // Thread: message thread (and the processor's constructor).
    void loadPresets();
    // Thread: message thread.
    void savePresets();
    // Thread: message thread.
    juce::ValueTree getCategoryTree (Category category);
    // Thread: message thread.
    juce::ValueTree getDefaultTree();
    // Thread: message thread; it reads the disk.
    juce::ValueTree getFileTreeFromDirectory (const juce::File& folder);
    // Thread: message thread.
    Category getCategoryOfValueTree (juce::ValueTree node);
    // Thread: message thread.
    juce::ValueTree findChildWithPath (juce::ValueTree& tree, const juce::String& path);

    // The last menu entry of a folder whose folder holds more presets than the scan lists
    // (PresetFiles' bounds), saying how many are not listed; empty for every other folder node.
    // Thread: any; it reads only the node.
    static juce::String getUnlistedText (const juce::ValueTree& folderNode);

    // The file a node stands for: a scanned preset's own file, the file a save wrote for the
    // node it placed, and for any other node a file named after the node and its folders.
    // Thread: message thread.
    juce::File getPresetFile (juce::ValueTree node);
    // Thread: message thread.
    void loadPreset (const juce::ValueTree& node);
    // True when the file held a state the processor accepted.
    // Thread: message thread.
    bool loadPresetFile (const juce::File& file);
    // The state's "path", the preset file it was loaded from, read from a copy taken under the
    // container's lock: a host may replace the state on another thread at any moment.
    // Thread: any.
    juce::String getStatePath() const;
    // Thread: message thread (and the processor's constructor).
    void loadDefaultPreset();
    // Thread: message thread.
    void changeName (const juce::String& newName);

    // The save and delete procedures of the preset bar, kept here so they act on files and
    // tree alone. Each says whether it did its work, so the preset bar can tell the user when it
    // did not.
    //
    // A save first settles its target: the preset's name is the chosen file's name less a final
    // ".preset", and must pass the preset-name rule (PresetNames). The file goes into the folder
    // the user chose when that folder lies inside the User folder; otherwise into the current
    // preset's folder when that is a user preset, and into the User folder itself for a factory
    // or artist preset, so factory and artist files are never written. The preset bar asks before
    // a target that exists is replaced, and then saves to exactly that target.
    //
    // What a save leaves: `failed` when the file could not be written (a refused name, a folder
    // that cannot be made, a full disk, nothing to write): the old file, if any, is still there
    // whole, and neither tree, current preset, slots nor settings changed. Otherwise the file
    // holds the settings; its node, with the file's real name and path, is current in the tree;
    // the state's "path" names the file; the active slot holds what was written.
    // `savedButFolderNotSynced` says the folder could not be synced after the file was renamed
    // into place: the new version is there, but a power cut before the system writes the folder
    // may still bring the old one back.
    enum class SaveResult
    {
        failed,
        saved,
        savedButFolderNotSynced
    };

    struct SaveTarget
    {
        juce::String name;    // the preset's name, without the extension
        juce::String file;    // the file a save writes; empty when there is none
        juce::String problem; // why the name cannot be a preset's; empty when it can
    };

    // Thread: message thread.
    SaveTarget getSaveTarget (const juce::File& chosenFile);
    // Thread: message thread.
    SaveResult saveCurrentPreset (const SaveTarget& target);
    // Both steps at once, without a question: true when the file holds the new settings.
    // Thread: message thread.
    bool saveCurrentPresetAs (const juce::File& chosenFile);

    // Only a user preset that stands for a file can be deleted: never a folder node, the
    // unnamed preset, or a factory or artist preset.
    // Thread: message thread.
    bool canDeleteCurrentPreset();
    // Thread: message thread.
    bool deleteCurrentPreset();

    // Every preset node of the tree in the order the preset bar's menu lists them: the
    // categories Factory, Artists, User, and in each folder its subfolders first, then its
    // presets. Previous and next walk this list.
    // Thread: message thread.
    std::vector<juce::ValueTree> getPresetsInMenuOrder();

    // The preset just after (direction 1) or just before (-1) a preset in that list, found from
    // the preset's own place in the tree rather than by listing every preset; an invalid tree at
    // either end, and for a node that is not a preset of the three categories.
    // Thread: message thread.
    juce::ValueTree getNeighbourInMenuOrder (const juce::ValueTree& preset, int direction);

    // Whether a node is part of the preset tree (the current preset may stand outside it: the
    // unnamed preset without a User folder, or settings that name no preset of the tree).
    // Thread: message thread.
    bool isInPresetTree (const juce::ValueTree& node) const;

    juce::String productCode;
    juce::AudioProcessor* processor = nullptr;
    int activeSlot = 0;
    juce::MemoryBlock slotA, slotB;
    juce::File applicationDirectory;
    juce::File userPresetDirectory;
    std::shared_ptr<PresetLibrary> library;
    juce::ValueTree presetTree;
    juce::ValueTree currentPreset;
    juce::ValueTree pendingPreset;
    juce::String defaultPresetName;
    juce::String powerParameterId;
    juce::AudioProcessorValueTreeState* processorState = nullptr;
    // Thread: any raises it with a restored state; the preset bar clears it on the message thread.
    std::atomic<bool> stateRestored{ false };

private:
    void presetLibraryChanged() override;
    juce::String presetPathOf (const juce::ValueTree& node);
    juce::File presetFileFromNames (const juce::ValueTree& node);
    bool loadPresetPath (const juce::String& path);
    juce::ValueTree userFolderNodeFor (const juce::String& folderPath, bool createMissing);

    MenuAudioProcessor& owner;
    std::vector<Listener*> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Menu)
};
} // namespace velmora
