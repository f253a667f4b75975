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
    MenuAudioProcessor (juce::String defaultPresetNameToUse, juce::String productCodeToUse);

    virtual juce::AudioProcessorValueTreeState& getProcessorState() = 0;
    virtual juce::File getApplicationDirectory();
    virtual juce::File getUserPresetDirectory();
    ~MenuAudioProcessor() override;

    // Applies a preset file's state blob with the file's path already in the state's "path", so
    // the live tree is only ever replaced under the container's lock, never edited beside it
    // while a host saves or restores on another thread. False when the blob was refused; then
    // nothing changed.
    virtual bool restorePresetState (const void* data, int sizeInBytes, const juce::String& presetPath) = 0;

    std::unique_ptr<Menu> menu;
    juce::String defaultPresetName;
    juce::String productCode;
};

// Orders the children of a folder node: by name with spaces removed, ignoring letter case,
// digit runs by their numeric value.
struct comparator
{
    int compareElements (const juce::ValueTree& first, const juce::ValueTree& second) const;
};

// The preset library: the three category folders, the preset tree scanned from them and its
// index file, the current preset, and the two comparison slots of the preset bar.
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

    explicit Menu (MenuAudioProcessor& processorToUse);

    juce::File getDirectory (DirectoryType type);
    void loadPresets();
    void savePresets();
    juce::ValueTree getCategoryTree (Category category);
    juce::ValueTree getDefaultTree();
    juce::ValueTree getFileTreeFromDirectory (const juce::File& folder);
    Category getCategoryOfValueTree (juce::ValueTree node);
    juce::ValueTree findChildWithPath (juce::ValueTree& tree, const juce::String& path);

    // The last menu entry of a folder whose folder holds more presets than the scan lists
    // (PresetFiles' bounds), saying how many are not listed; empty for every other folder node.
    static juce::String getUnlistedText (const juce::ValueTree& folderNode);

    // The file a node stands for: a scanned preset's own file, the file a save wrote for the
    // node it placed, and for any other node a file named after the node and its folders.
    juce::File getPresetFile (juce::ValueTree node);
    void loadPreset (const juce::ValueTree& node);
    // True when the file held a state the processor accepted.
    bool loadPresetFile (const juce::File& file);
    // The state's "path", the preset file it was loaded from, read from a copy taken under the
    // container's lock: a host may replace the state on another thread at any moment.
    juce::String getStatePath() const;
    void loadDefaultPreset();
    void changeName (const juce::String& newName);

    // The save and delete procedures of the preset bar, kept here so they act on files and
    // tree alone. Each says whether it did its work, so the preset bar can tell the user when it
    // did not; one that fails changes neither files, tree, current preset, slots nor settings.
    // A save from a factory or artist preset always writes into the User folder.
    bool saveCurrentPresetAs (const juce::File& chosenFile);
    bool deleteCurrentPreset();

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
    std::atomic<bool> stateRestored{ false };

private:
    juce::String presetPathOf (const juce::ValueTree& node);
    juce::File presetFileFromNames (const juce::ValueTree& node);
    bool loadPresetPath (const juce::String& path);

    MenuAudioProcessor& owner;

    // The nodes placed by saves, with the files written for them: their "path" names the
    // lower-case file of changeName, not the file on disk. A rescan keeps only the current
    // preset's entry, since every other node then comes from the scan.
    std::vector<std::pair<juce::ValueTree, juce::String>> savedPresetFiles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Menu)
};
} // namespace velmora
