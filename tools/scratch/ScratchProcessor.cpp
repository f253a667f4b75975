#include "ScratchProcessor.h"

#include <cstdio>
#include <ftw.h>

namespace scratch
{
namespace
{
int removeEntry (const char* path, const struct stat*, int, struct FTW*)
{
    std::remove (path);
    return 0;
}
} // namespace

ScratchFolder::ScratchFolder()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getChildFile ("quendrel-scratch-" + juce::Uuid().toString()))
{
    folder.createDirectory();
}

ScratchFolder::~ScratchFolder()
{
    removeFolder (folder);
}

// Tests leave names that are not UTF-8, links and pipes behind, which JUCE's directory iterator
// cannot walk safely; the system's own walk removes them, never following a link.
void removeFolder (const juce::File& folder)
{
    nftw (folder.getFullPathName().toRawUTF8(), removeEntry, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
}

velmora::PresetFolders ScratchFolder::presetFolders() const
{
    return { folder.getChildFile ("common/Application Support/Velmora/Quendrel"),
             folder.getChildFile ("home/Presets/User"), folder.getChildFile ("home/Settings/Quendrel.settings") };
}

ScratchProcessor::ScratchProcessor (PluginAudioProcessor::EditorFactory editorFactory)
    : processor (std::make_unique<PluginAudioProcessor> (folder.presetFolders(), editorFactory))
{
}
} // namespace scratch
