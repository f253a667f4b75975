/*
 * Runs several plugin instances that share one preset library under load from several threads at
 * once, then checks that no saved preset was lost. A helper audio thread pushes random blocks
 * through each processor, a host thread captures, restores and automates state, and the test body
 * acts as the message thread, loading, saving and deleting presets and opening editors, with
 * queued messages dispatched each turn. Both helper threads loop until the shared running flag
 * goes false and are joined before any check. Each saved state is kept by file path, and a delete
 * drops its entry, so each remaining entry is compared with the disk, loaded back and looked for
 * in every menu.
 */
#include "Parameters.h"
#include "PluginEditor.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <thread>
#include <tuple>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

// QUENDREL_STRESS_SECONDS sets the length of the run: a few seconds in the normal tests,
// longer where a sanitizer watches.
std::chrono::duration<double> runLength()
{
    // A missing or non-positive value falls back to three seconds, and so does text atof cannot
    // read, since it then returns zero: "0.5" gives half a second, "abc" gives three.
    if (const auto* text = std::getenv ("QUENDREL_STRESS_SECONDS"))
        if (const auto seconds = std::atof (text); seconds > 0.0)
            return std::chrono::duration<double> (seconds);

    return std::chrono::duration<double> (3.0);
}

// Both the buffer's capacity and the block size given to prepareToPlay, so no block the audio
// thread makes exceeds what the processors were prepared for.
constexpr int largestBlock = 512;

// The host's audio thread: blocks of random size up to the prepared maximum, for each processor
// in turn, as a host plays its tracks.
void playAudio (const std::vector<juce::AudioProcessor*>& processors, const std::atomic<bool>& running,
                std::atomic<int>& blocks)
{
    // Made at full size once, so later setSize calls that avoid reallocating only shrink it and
    // never allocate on the audio thread.
    juce::AudioBuffer<float> buffer (2, largestBlock);
    juce::MidiBuffer midi;
    // Fixed seed: block sizes and samples repeat from run to run, though the interleaving of
    // threads does not.
    juce::Random random (1);

    while (running)
    {
        // nextInt (512) gives 0 to 511, so sizes run from 1 to 512 and an empty block is never
        // processed.
        buffer.setSize (2, 1 + random.nextInt (largestBlock), false, false, true);

        for (auto* processor : processors)
        {
            // Refilled for each processor because processBlock works in place; the next processor
            // would otherwise be fed the previous one's output.
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);

            processor->processBlock (buffer, midi);
        }

        blocks.fetch_add (1);
    }
}

// The host's other thread: saves and restores the projects and moves parameters.
void playHost (const std::vector<juce::AudioProcessor*>& processors, const std::atomic<bool>& running,
               std::atomic<int>& calls)
{
    juce::Random random (2);
    // At most eight captures are kept; the oldest is dropped first.
    std::vector<juce::MemoryBlock> projects;

    while (running)
    {
        auto& processor = *processors[static_cast<size_t> (random.nextInt (static_cast<int> (processors.size())))];
        const auto& parameters = processor.getParameters();

        // Three actions with equal chance; a restore may apply a state captured from a different
        // instance.
        switch (random.nextInt (3))
        {
        case 0:
            projects.push_back (testing_support::stateOf (processor));

            if (projects.size() > 8)
                projects.erase (projects.begin());

            break;
        case 1:
            // Until the first capture there is nothing to restore, so the turn only counts.
            if (!projects.empty())
                testing_support::restoreState (
                    processor, projects[static_cast<size_t> (random.nextInt (static_cast<int> (projects.size())))]);
            break;
        default:
            parameters[random.nextInt (parameters.size())]->setValueNotifyingHost (random.nextFloat());
            break;
        }

        calls.fetch_add (1);
    }
}

// Depth first, each parent before its descendants, and the children of a preset node are searched
// too.
std::vector<juce::ValueTree> presetNodesBelow (const juce::ValueTree& tree)
{
    std::vector<juce::ValueTree> nodes;

    for (const auto& child : tree)
    {
        if (child.hasType ("preset"))
            nodes.push_back (child);

        const auto below = presetNodesBelow (child);
        nodes.insert (nodes.end(), below.begin(), below.end());
    }

    return nodes;
}

// Gives the full path of every listed preset, in menu order, so a saved file's path can be looked
// up directly.
juce::StringArray pathsInMenuOrder (velmora::Menu& menu)
{
    juce::StringArray paths;

    for (const auto& node : menu.getPresetsInMenuOrder())
        paths.add (node["path"].toString());

    return paths;
}

// Factory: the default and Keys/Soft; User: Mine and Bass/Deep.
void fillLibrary (const velmora::PresetFolders& folders)
{
    // Each preset is the state of a fresh processor with only its trim changed, so a loaded
    // preset's trim shows which file it came from.
    for (const auto& [category, name, trim] : { std::tuple{ folders.factory(), "QUENDREL AC GTR.preset", -6.5f },
                                                std::tuple{ folders.factory(), "Keys/Soft.preset", -3.0f },
                                                std::tuple{ folders.userPresets, "Mine.preset", 2.0f },
                                                std::tuple{ folders.userPresets, "Bass/Deep.preset", 4.0f } })
    {
        testing_support::TestProcessor source;
        testing_support::setParameter (*source, ParamIDs::trim, trim);
        const auto blob = testing_support::stateOf (*source);
        const auto file = category.getChildFile (name);
        file.getParentDirectory().createDirectory();
        file.replaceWithData (blob.getData(), blob.getSize());
    }
}

void expectLoadsWithTheValuesOf (const juce::File& file, const juce::MemoryBlock& blob)
{
    testing_support::TestProcessor fresh;
    ASSERT_TRUE (fresh->menu->loadPresetFile (file)) << file.getFullPathName();

    // Reads the blob as a ValueTree with one child per parameter, carrying id and value, and
    // compares each with what the fresh instance holds after loading the file.
    const auto saved = juce::ValueTree::readFromData (blob.getData(), blob.getSize());

    for (const auto& spec : parameterSpecs)
        EXPECT_FLOAT_EQ (testing_support::getParameter (*fresh, spec.id),
                         static_cast<float> (saved.getChildWithProperty ("id", spec.id)["value"]))
            << file.getFullPathName() << " " << spec.id;
}
} // namespace

// The message thread loads, saves and deletes presets in three instances that share the preset
// library, and opens and closes their editors, while the audio thread processes all three and
// the host saves, restores and automates them. Every preset saved during the run must be on
// disk at the end, byte for byte, load back, and be listed by every instance.
TEST (Stress, PresetsAudioHostAndEditorsOfThreeInstancesAtOnceLoseNothing)
{
    testing_support::TemporaryFolder folder;
    const auto folders = folder.presetFolders();
    fillLibrary (folders);

    std::vector<std::unique_ptr<PluginAudioProcessor>> processors;
    std::vector<juce::AudioProcessor*> played;

    for (int i = 0; i < 3; ++i)
    {
        processors.push_back (std::make_unique<PluginAudioProcessor> (folders, makePluginEditor));
        processors.back()->prepareToPlay (48000.0, largestBlock);
        played.push_back (processors.back().get());
    }

    std::atomic<bool> running{ true };
    std::atomic<int> blocks{ 0 }, hostCalls{ 0 };
    // std::thread copies its arguments, and atomics cannot be copied; the wrappers let both
    // threads share these locals.
    std::thread audio (playAudio, std::cref (played), std::cref (running), std::ref (blocks));
    std::thread host (playHost, std::cref (played), std::cref (running), std::ref (hostCalls));

    juce::Random random (3);
    std::map<juce::String, juce::MemoryBlock> saved;
    std::vector<std::unique_ptr<juce::AudioProcessorEditor>> editors (processors.size());
    int loads = 0, saves = 0, deletes = 0, editorsOpened = 0;
    const auto end = Clock::now() + runLength();

    while (Clock::now() < end)
    {
        const auto which = static_cast<size_t> (random.nextInt (static_cast<int> (processors.size())));
        auto& processor = processors[which];
        auto& menu = *processor->menu;

        // Seven cases: loads and saves take two each, deletes, editor toggles and the slot swap
        // one each.
        switch (random.nextInt (7))
        {
        case 0:
        case 1:
            if (const auto nodes = presetNodesBelow (menu.presetTree); !nodes.empty())
            {
                menu.loadPreset (nodes[static_cast<size_t> (random.nextInt (static_cast<int> (nodes.size())))]);
                ++loads;
            }
            break;
        case 2:
        case 3:
            // Only twelve names, so saves often overwrite an earlier file and the map keeps the
            // newest bytes for that path.
            if (menu.saveCurrentPresetAs (
                    folder.get().getChildFile ("Stress " + juce::String (random.nextInt (12)) + ".preset")))
            {
                // Recorded under the path the menu now points at, as the slot the instance is
                // playing; the end checks expect the file on disk to match these bytes.
                saved[menu.getPresetFile (menu.currentPreset).getFullPathName()] =
                    menu.activeSlot == 0 ? menu.slotA : menu.slotB;
                ++saves;
            }
            break;
        case 4:
        {
            // Taken before the delete, while currentPreset still names the file.
            const auto file = menu.getPresetFile (menu.currentPreset).getFullPathName();

            if (menu.deleteCurrentPreset())
            {
                // Erasing a path never saved in this run, such as a library preset, leaves the map
                // unchanged.
                saved.erase (file);
                ++deletes;
            }
            break;
        }
        case 5:
            if (editors[which] != nullptr)
            {
                editors[which].reset();
            }
            else
            {
                editors[which].reset (processor->createEditor());
                ++editorsOpened;
            }
            break;
        default:
            // What the preset bar's timer does after a restore.
            if (menu.stateRestored.exchange (false))
                if (const auto node = menu.findChildWithPath (menu.presetTree, menu.getStatePath()); node.isValid())
                    menu.currentPreset = node;

            // Swaps between 0 and 1, so later saves record the other slot.
            menu.activeSlot = 1 - menu.activeSlot;
            break;
        }

        // This loop is the message thread, so queued messages only run when it dispatches them
        // here.
        testing_support::dispatchPendingMessages (64);
    }

    running = false;
    audio.join();
    host.join();
    // Editors are closed while their processors still exist.
    editors.clear();

    EXPECT_GT (blocks.load(), 0);
    EXPECT_GT (hostCalls.load(), 0);
    EXPECT_GT (loads, 0);
    EXPECT_GT (saves, 0);
    EXPECT_GT (deletes, 0);
    EXPECT_GT (editorsOpened, 0);

    // Each remaining file must match its last recorded bytes, load with those parameter values
    // into a fresh instance and appear in all three menus.
    for (const auto& [path, blob] : saved)
    {
        const juce::File file (path);
        juce::MemoryBlock onDisk;
        ASSERT_TRUE (file.loadFileAsData (onDisk)) << path;
        EXPECT_EQ (onDisk, blob) << path;
        expectLoadsWithTheValuesOf (file, blob);

        for (auto& processor : processors)
            EXPECT_TRUE (pathsInMenuOrder (*processor->menu).contains (path)) << path;
    }

    std::printf ("%d blocks, %d host calls, %d loads, %d saves, %d deletes, %d editors, %zu presets kept\n",
                 blocks.load(), hostCalls.load(), loads, saves, deletes, editorsOpened, saved.size());
}

// A host opening and closing projects: 64 places for instances, each filled by one that is
// created, loads a preset and saves one, and emptied by destroying it, over and over on the
// message thread, while two other instances play. Nothing is lost, every saved preset is in
// every menu, and the shared library goes with the last instance.
TEST (Stress, SixtyFourInstancesComeAndGoWhileOthersPlay)
{
    testing_support::TemporaryFolder folder;
    const auto folders = folder.presetFolders();
    fillLibrary (folders);

    std::vector<std::unique_ptr<PluginAudioProcessor>> players;

    for (int i = 0; i < 2; ++i)
    {
        players.push_back (std::make_unique<PluginAudioProcessor> (folders));
        players.back()->prepareToPlay (48000.0, largestBlock);
    }

    const std::vector<juce::AudioProcessor*> played{ players[0].get(), players[1].get() };
    std::atomic<bool> running{ true };
    std::atomic<int> blocks{ 0 };
    std::thread audio (playAudio, std::cref (played), std::cref (running), std::ref (blocks));

    juce::Random random (4);
    std::vector<std::unique_ptr<PluginAudioProcessor>> places (64);
    std::map<juce::String, juce::MemoryBlock> saved;
    int created = 0, destroyed = 0;
    const auto end = Clock::now() + runLength();

    // Runs the set time and also until 128 creations, twice the places, so even a short run fills
    // and empties them more than once.
    while (Clock::now() < end || created < 2 * static_cast<int> (places.size()))
    {
        auto& place = places[static_cast<size_t> (random.nextInt (static_cast<int> (places.size())))];

        // An occupied place is emptied and the turn ends, so about as many turns destroy as create
        // once places fill.
        if (place != nullptr)
        {
            place.reset();
            ++destroyed;
            continue;
        }

        place = std::make_unique<PluginAudioProcessor> (folders);
        ++created;
        auto& menu = *place->menu;
        const auto nodes = presetNodesBelow (menu.presetTree);
        ASSERT_FALSE (nodes.empty());
        menu.loadPreset (nodes[static_cast<size_t> (random.nextInt (static_cast<int> (nodes.size())))]);
        // A random trim from -5 to 5, so a save differs from the preset just loaded.
        testing_support::setParameter (*place, ParamIDs::trim, random.nextFloat() * 10.0f - 5.0f);
        ASSERT_TRUE (menu.saveCurrentPresetAs (
            folders.userPresets.getChildFile ("Instance " + juce::String (random.nextInt (100)) + ".preset")));
        saved[menu.getPresetFile (menu.currentPreset).getFullPathName()] =
            menu.activeSlot == 0 ? menu.slotA : menu.slotB;
        testing_support::dispatchPendingMessages (16);
    }

    running = false;
    audio.join();
    EXPECT_GT (blocks.load(), 0);
    // The players, the instances left in places and all destroyed ones used the same folders, so
    // exactly one library exists.
    EXPECT_EQ (velmora::PresetLibrary::sharedLibraryCount(), 1);

    for (const auto& [path, blob] : saved)
    {
        juce::MemoryBlock onDisk;
        ASSERT_TRUE (juce::File (path).loadFileAsData (onDisk)) << path;
        EXPECT_EQ (onDisk, blob) << path;

        for (auto& player : players)
            EXPECT_TRUE (pathsInMenuOrder (*player->menu).contains (path)) << path;

        for (auto& place : places)
        {
            if (place != nullptr)
            {
                EXPECT_TRUE (pathsInMenuOrder (*place->menu).contains (path)) << path;
            }
        }
    }

    places.clear();
    players.clear();
    // With every instance gone, the shared library goes too.
    EXPECT_EQ (velmora::PresetLibrary::sharedLibraryCount(), 0);
    std::printf ("%d instances created, %d destroyed along the way, %zu presets saved, %d blocks played\n", created,
                 destroyed, saved.size(), blocks.load());
}
