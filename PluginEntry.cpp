// The plug-in's entry point, built into the plug-in target alone: the one place that joins the
// processor to its editor. The engine and editor libraries never refer to this file.
#include "PluginEditor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginAudioProcessor (PluginAudioProcessor::standardPresetFolders(), makePluginEditor);
}
