#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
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

// The preset library: the three category folders, the preset tree scanned from them and its
// index file, the current preset, and the two comparison slots of the preset bar. Its tree,
// current preset and slots are the message thread's: nothing of them is locked.
class Menu
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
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

    // Thread: the one that makes the processor, which makes its library.
    explicit Menu (MenuAudioProcessor& processorToUse);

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
    juce::ValueTree presetTree;
    juce::ValueTree currentPreset;
    juce::ValueTree pendingPreset;
    juce::String defaultPresetName;
    juce::String powerParameterId;
    juce::AudioProcessorValueTreeState* processorState = nullptr;
    // Thread: any raises it with a restored state; the preset bar clears it on the message thread.
    std::atomic<bool> stateRestored{ false };

private:
    juce::String presetPathOf (const juce::ValueTree& node);
    juce::File presetFileFromNames (const juce::ValueTree& node);
    bool loadPresetPath (const juce::String& path);
    juce::ValueTree userFolderNodeFor (const juce::String& folderPath, bool createMissing);

    MenuAudioProcessor& owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Menu)
};
} // namespace velmora
