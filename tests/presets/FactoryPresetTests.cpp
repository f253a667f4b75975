/*
 * Installs the generated Factory and Artists preset folders into temporary folders and checks them
 * against the FactoryPresets table. Each table entry maps to a file by its category, optional
 * subfolder and name. Loading that file through the menu must set every parameter except quality
 * to the entry's setting, or to the parameter's default when the entry has none. The folders must
 * hold exactly the table's files, and the first entry must be the default preset the plug-in
 * starts on.
 */
#include "FactoryPresets.h"
#include "PresetLibraryFixture.h"

#include <gtest/gtest.h>

using namespace preset_testing;

// The generated presets, installed into temporary folders the way tools/install.sh installs
// them into the real ones.
class GeneratedPresets : public PresetLibraryTest
{
protected:
    void SetUp() override
    {
        const juce::File generated (QUENDREL_GENERATED_PRESETS);
        ASSERT_TRUE (generated.getChildFile ("Factory").copyDirectoryTo (factoryFolder()));
        ASSERT_TRUE (generated.getChildFile ("Artists").copyDirectoryTo (artistsFolder()));
        // start runs after the copy, so the files are already in place when the menu is built.
        start();
    }

    juce::File fileOf (const FactoryPresets::Preset& preset) const
    {
        auto folder = preset.category == FactoryPresets::Category::factory ? factoryFolder() : artistsFolder();

        if (juce::String (preset.subfolder).isNotEmpty())
            folder = folder.getChildFile (preset.subfolder);

        return folder.getChildFile (juce::String (preset.name) + ".preset");
    }

    // Falls back to the parameter's default when the entry names no setting for it, so a preset's
    // file must also reset what the entry leaves out.
    static float intendedValue (const FactoryPresets::Preset& preset, const ParameterSpec& spec)
    {
        for (const auto& setting : preset.settings)
            if (juce::String (setting.id) == spec.id)
                return setting.value;

        return spec.defaultValue;
    }

    // The quality is the user's, not the preset's: the files leave it out.
    static bool setByPresets (const ParameterSpec& spec) { return juce::String (spec.id) != ParamIDs::quality; }

    void expectValuesOf (const FactoryPresets::Preset& preset)
    {
        for (const auto& spec : parameterSpecs)
        {
            if (setByPresets (spec))
            {
                // The tolerance is a hundredth of the parameter's step.
                EXPECT_NEAR (testing_support::getParameter (*processor, spec.id), intendedValue (preset, spec),
                             spec.interval * 0.01f)
                    << preset.name << ": " << spec.id;
            }
        }
    }
};

TEST_F (GeneratedPresets, EveryPresetLoadsThroughTheLibraryAndSetsItsValues)
{
    for (const auto& preset : FactoryPresets::all)
    {
        // The node is looked up by the installed file's full path in the menu's tree.
        const auto file = fileOf (preset);
        const auto node = menu().findChildWithPath (menu().presetTree, file.getFullPathName());
        ASSERT_TRUE (node.isValid()) << preset.name;

        // Every setting starts away from the preset's, so every value must come from the file.
        for (const auto& spec : parameterSpecs)
            testing_support::setParameter (*processor, spec.id,
                                           intendedValue (preset, spec) == spec.end ? spec.start : spec.end);
        // Cleared so that the check below can see that this load set it.
        menu().stateRestored = false;

        menu().loadPreset (node);

        EXPECT_TRUE (menu().stateRestored.load()) << preset.name;
        EXPECT_EQ (testing_support::getParameter (*processor, ParamIDs::quality), static_cast<float> (Quality::high))
            << preset.name << " changed the quality";
        EXPECT_EQ (processor->apvts.state["path"].toString(), file.getFullPathName());
        EXPECT_EQ (menu().getCategoryOfValueTree (node), preset.category == FactoryPresets::Category::factory
                                                             ? velmora::Menu::Category::factory
                                                             : velmora::Menu::Category::artists);
        expectValuesOf (preset);
    }
}

TEST_F (GeneratedPresets, TheFoldersHoldExactlyThePresetsOfTheTable)
{
    juce::StringArray expectedFactory, expectedArtists;

    for (const auto& preset : FactoryPresets::all)
        (preset.category == FactoryPresets::Category::factory ? expectedFactory : expectedArtists)
            .add (fileOf (preset).getRelativePathFrom (
                preset.category == FactoryPresets::Category::factory ? factoryFolder() : artistsFolder()));

    // Both lists are sorted case-sensitively before the comparison.
    expectedFactory.sort (false);
    expectedArtists.sort (false);
    EXPECT_EQ (presetFilesBelow (factoryFolder()), expectedFactory);
    EXPECT_EQ (presetFilesBelow (artistsFolder()), expectedArtists);
}

TEST_F (GeneratedPresets, ThePluginStartsWithTheAcousticGuitarPreset)
{
    const auto& first = FactoryPresets::all.front();
    ASSERT_STREQ (first.name, PluginAudioProcessor::defaultPresetNameText);

    const auto defaultNode = menu().getDefaultTree();
    ASSERT_TRUE (defaultNode.isValid());
    // The default preset must be the first child of the factory category and the preset the menu
    // stands on after start.
    EXPECT_EQ (menu().getCategoryTree (velmora::Menu::Category::factory).getChild (0), defaultNode);
    EXPECT_EQ (menu().currentPreset, defaultNode);
    expectValuesOf (first);

    // The comparison slots hold the settings from before the default preset.
    testing_support::TestProcessor untouched;
    // A fresh processor's state is the state from before any preset, which both slots must hold.
    EXPECT_EQ (menu().slotA, testing_support::stateOf (*untouched));
    EXPECT_EQ (menu().slotB, menu().slotA);
}
