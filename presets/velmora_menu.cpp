#include "velmora_menu.h"

namespace velmora
{
MenuAudioProcessor::MenuAudioProcessor (juce::String defaultPresetNameToUse, juce::String productCodeToUse)
    : defaultPresetName (std::move (defaultPresetNameToUse)),
      productCode (std::move (productCodeToUse))
{
}

MenuAudioProcessor::~MenuAudioProcessor() = default;

juce::File MenuAudioProcessor::getApplicationDirectory() { return {}; }
juce::File MenuAudioProcessor::getUserPresetDirectory() { return {}; }

int comparator::compareElements (const juce::ValueTree& first, const juce::ValueTree& second) const
{
    const auto key = [] (const juce::ValueTree& node) { return node.getProperty ("name").toString().removeCharacters (" "); };
    return key (first).compareNatural (key (second));
}

Menu::Menu (MenuAudioProcessor& processorToUse)
    : productCode (processorToUse.productCode),
      processor (&processorToUse),
      applicationDirectory (processorToUse.getApplicationDirectory()),
      userPresetDirectory (processorToUse.getUserPresetDirectory()),
      defaultPresetName (processorToUse.defaultPresetName),
      processorState (&processorToUse.getProcessorState()),
      owner (processorToUse)
{
    loadPresets();
}

juce::File Menu::getDirectory (DirectoryType) { return {}; }
void Menu::loadPresets() {}
void Menu::savePresets() {}
juce::ValueTree Menu::getCategoryTree (Category) { return {}; }
juce::ValueTree Menu::getDefaultTree() { return {}; }
juce::ValueTree Menu::getFileTreeFromDirectory (const juce::File&) { return {}; }
Menu::Category Menu::getCategoryOfValueTree (juce::ValueTree) { return Category::user; }
juce::ValueTree Menu::findChildWithPath (juce::ValueTree&, const juce::String&) { return {}; }
juce::File Menu::getPresetFile (juce::ValueTree) { return {}; }
void Menu::loadPreset (const juce::ValueTree&) {}
void Menu::loadPresetFile (const juce::File&) {}
void Menu::loadDefaultPreset() {}
void Menu::changeName (const juce::String&) {}
void Menu::saveCurrentPresetAs (const juce::File&) {}
void Menu::deleteCurrentPreset() {}
} // namespace velmora
