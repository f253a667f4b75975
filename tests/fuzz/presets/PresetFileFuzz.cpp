#include "Parameters.h"
#include "ScratchProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// libFuzzer's entry points.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

// A preset file's bytes, loaded through the library as the preset bar's "load" does: whatever
// the file holds, the processor must still save a state that restores to the same values, and
// it records the file as its "path" exactly when it took the file's state.
namespace
{
std::atomic<float>& valueOf (PluginAudioProcessor& processor, const char* id)
{
    return *processor.apvts.getRawParameterValue (id);
}

// Parameter values in their own units: a host's normalised value is not what a state holds.
void setAwayFromDefaults (PluginAudioProcessor& processor)
{
    for (const auto& spec : parameterSpecs)
    {
        auto* parameter = processor.apvts.getParameter (spec.id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (spec.start + 0.25f * (spec.end - spec.start)));
    }
}

[[noreturn]] void fail (const char* what, const char* id = "")
{
    std::fprintf (stderr, "%s %s\n", what, id);
    std::abort();
}

struct Processors
{
    Processors()
    {
        setAwayFromDefaults (*first);
        first->getStateInformation (baseline);
        presetFile = first.folder.presetFolders().userPresets.getChildFile ("Fuzz.preset");
    }

    juce::ScopedJuceInitialiser_GUI juce;
    scratch::ScratchProcessor first, second;
    juce::MemoryBlock baseline;
    juce::File presetFile;
};

// Never destroyed: libFuzzer ends the program with exit(), and JUCE's shutdown would then run
// after the static list of objects it deletes at shutdown was already gone. Only the scratch
// folders are removed at exit.
Processors* processors = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    processors = new Processors();
    std::atexit (
        []
        {
            scratch::removeFolder (processors->first.folder.get());
            scratch::removeFolder (processors->second.folder.get());
        });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& p = *processors;
    auto& first = *p.first;
    auto& second = *p.second;
    first.setStateInformation (p.baseline.getData(), static_cast<int> (p.baseline.getSize()));
    second.setStateInformation (p.baseline.getData(), static_cast<int> (p.baseline.getSize()));
    const auto pathBefore = first.apvts.copyState()["path"].toString();

    p.presetFile.deleteFile();

    if (!p.presetFile.create() || !p.presetFile.appendData (data, size))
        fail ("cannot write the preset file");

    const auto applied = first.menu->loadPresetFile (p.presetFile);
    const auto path = first.apvts.copyState()["path"].toString();

    if (path != (applied ? p.presetFile.getFullPathName() : pathBefore))
        fail ("the state's path does not say whether the file was taken");

    juce::MemoryBlock saved;
    first.getStateInformation (saved);
    second.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));

    for (const auto& spec : parameterSpecs)
    {
        const auto value = valueOf (first, spec.id).load();

        if (!std::isfinite (value))
            fail ("a value that is not finite:", spec.id);

        if (value != valueOf (second, spec.id).load())
            fail ("the saved state restores to another value for", spec.id);
    }

    if (second.apvts.copyState()["path"].toString() != path)
        fail ("the saved state restores to another path");

    return 0;
}
