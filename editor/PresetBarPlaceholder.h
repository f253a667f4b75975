#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Holds the preset bar's place at the top of the window until the bar itself exists: its
// background at half size. Like the bar, it sizes itself, and the editor stacks the panel
// under it.
class PresetBarPlaceholder : public juce::ImageComponent
{
public:
    PresetBarPlaceholder();
};
