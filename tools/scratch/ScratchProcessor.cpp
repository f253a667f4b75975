#include "ScratchProcessor.h"

namespace scratch
{
ScratchFolder::ScratchFolder()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getChildFile ("quendrel-scratch-" + juce::Uuid().toString()))
{
    folder.createDirectory();
}

ScratchFolder::~ScratchFolder()
{
    folder.deleteRecursively();
}

velmora::PresetFolders ScratchFolder::presetFolders() const
{
    return { folder.getChildFile ("common/Application Support/Velmora/Quendrel"),
             folder.getChildFile ("home/Presets/User") };
}

ScratchProcessor::ScratchProcessor (PluginAudioProcessor::EditorFactory editorFactory)
    : processor (std::make_unique<PluginAudioProcessor> (folder.presetFolders(), editorFactory))
{
}
} // namespace scratch
