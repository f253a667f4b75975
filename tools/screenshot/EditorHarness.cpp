/*
 * Helpers that drive the editor headlessly. A sine block is pushed through the processor, and
 * timers are ticked so the polling displays catch up. The component tree is then painted into an
 * image and saved as a PNG.
 */
#include "EditorHarness.h"

#include "TestSignals.h"

namespace editor_harness
{
juce::int64 processSineBlock (PluginAudioProcessor& processor, juce::AudioBuffer<float>& buffer, float amplitude,
                              juce::int64 position)
{
    // Passing the running position keeps the 440 Hz phase continuous across blocks: the second
    // 512-sample block starts at sample 512.
    testSignals::fillSine (buffer, 440.0, sampleRate, amplitude, position);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    return position + buffer.getNumSamples();
}

void tickTimers (juce::Component& root)
{
    // Only components that are also Timers get a callback. The recursion visits each parent before
    // its children.
    if (auto* timer = dynamic_cast<juce::Timer*> (&root))
        timer->timerCallback();

    for (auto* child : root.getChildren())
        tickTimers (*child);
}

juce::Image snapshot (juce::Component& component)
{
    // The image is cleared to transparent, so areas left unpainted stay transparent in the PNG.
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // The file is deleted first because FileOutputStream appends to an existing file, which would
    // leave stale bytes ahead of the new image.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;

    if (!stream.openedOk() || !png.writeImageToStream (image, stream))
        return false;

    // A failed write shows only once the stream has flushed.
    stream.flush();
    return stream.getStatus().wasOk();
}

void setParameter (PluginAudioProcessor& processor, const char* parameterId, float plainValue)
{
    auto* parameter = processor.apvts.getParameter (parameterId);
    // setValueNotifyingHost takes a normalised 0 to 1 value, so the plain value goes through the
    // parameter's range first.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}
} // namespace editor_harness
