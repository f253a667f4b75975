// Renders the editor into PNG files without a display: at the defaults, with a signal
// running, with POWER off, and with every control at the bottom and at the top of its range.
//
// Usage: quendrel_screenshot <output folder>

#include "EditorHarness.h"
#include "Parameters.h"

#include <iostream>

namespace
{
// Every parameter except POWER is set, so the minimum and maximum shots still show the plug-in
// switched on.
void setEveryControl (PluginAudioProcessor& processor, bool toTop)
{
    for (const auto& spec : parameterSpecs)
        if (juce::StringRef (spec.id) != juce::StringRef (ParamIDs::power))
            editor_harness::setParameter (processor, spec.id, toTop ? spec.end : spec.start);
}

// Timers are ticked before painting so the meters and polling displays show the latest state.
// Success prints the path to stdout; failure prints to stderr and returns false.
bool render (juce::Component& editor, const juce::File& file)
{
    editor_harness::tickTimers (editor);

    if (!editor_harness::writePng (editor_harness::snapshot (editor), file))
    {
        std::cerr << "cannot write " << file.getFullPathName() << '\n';
        return false;
    }

    std::cout << file.getFullPathName() << '\n';
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    // Exit status is 2 for wrong usage, 1 if any image failed and 0 otherwise.
    if (argc != 2)
    {
        std::cerr << "usage: quendrel_screenshot <output folder>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    // A relative argument resolves against the working directory; an absolute one is used as
    // given.
    const juce::File outputFolder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    outputFolder.createDirectory();

    scratch::ScratchProcessor processor (makePluginEditor);
    // The first shot is taken before prepareToPlay, so it shows the editor with no audio processed
    // yet.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    auto ok = render (*editor, outputFolder.getChildFile ("editor-defaults.png"));

    processor->prepareToPlay (editor_harness::sampleRate, editor_harness::blockSize);
    juce::AudioBuffer<float> buffer (2, editor_harness::blockSize);
    juce::int64 position = 0;
    // Twenty 512-sample blocks at 48 kHz feed about 0.21 s of a half-scale sine before the signal
    // shot.
    for (int block = 0; block < 20; ++block)
        position = editor_harness::processSineBlock (*processor, buffer, 0.5f, position);
    // ok is placed after render so a failed image never stops the later ones from being attempted.
    ok = render (*editor, outputFolder.getChildFile ("editor-signal.png")) && ok;

    editor_harness::setParameter (*processor, ParamIDs::power, 0.0f);
    ok = render (*editor, outputFolder.getChildFile ("editor-power-off.png")) && ok;
    // POWER is switched back on so the minimum and maximum shots are not taken with the plug-in
    // off.
    editor_harness::setParameter (*processor, ParamIDs::power, 1.0f);

    setEveryControl (*processor, false);
    ok = render (*editor, outputFolder.getChildFile ("editor-minimum.png")) && ok;

    setEveryControl (*processor, true);
    ok = render (*editor, outputFolder.getChildFile ("editor-maximum.png")) && ok;

    // The editor is destroyed while the processor that created it and the JUCE initialiser still
    // exist.
    editor.reset();
    return ok ? 0 : 1;
}
