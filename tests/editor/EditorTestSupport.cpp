/*
 * Implements the editor test helpers. They paint a component into a recording renderer to capture
 * the images it draws, find components by ID, and drive timers and mouse handlers directly. They
 * also push a sine through the processor so that the level meters have data. The mouse helpers
 * call the component's own handlers, so each event reaches only that component and nothing is
 * routed through the desktop.
 */
#include "EditorTestSupport.h"

#include "Parameters.h"

namespace editor_testing
{
std::vector<RecordingRenderer::DrawnImage> imagesDrawnBy (juce::Component& component, float physicalScale)
{
    // The target covers the component at the physical scale, rounded up, and is at least 1 by 1,
    // so an empty component still gets a valid image. For example, 101 by 19 at scale 1.25 is
    // 126.25 by 23.75, which rounds up to 127 by 24.
    const auto size = (component.getLocalBounds().toFloat() * physicalScale).getSmallestIntegerContainer();
    juce::Image target (juce::Image::ARGB, juce::jmax (1, size.getWidth()), juce::jmax (1, size.getHeight()), true);
    RecordingRenderer renderer (target);
    // The scale goes into the context's own transform, where the paint can read it as the physical
    // pixel scale. The transforms passed to drawImage, and so recorded, stay in component
    // coordinates.
    renderer.addTransform (juce::AffineTransform::scale (physicalScale));
    juce::Graphics g (renderer);
    // Only paint is called, not paintEntireComponent, so children and paintOverChildren are left
    // out.
    component.paint (g);
    return renderer.drawn;
}

juce::Component* findById (juce::Component& root, const juce::String& id)
{
    if (root.getComponentID() == id)
        return &root;

    for (auto* child : root.getChildren())
        if (auto* found = findById (*child, id))
            return found;

    return nullptr;
}

void tick (juce::Timer& timer)
{
    // Calling the callback directly needs neither a running timer nor a message loop.
    timer.timerCallback();
}

juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position, juce::ModifierKeys::Flags button,
                             int numberOfClicks)
{
    const auto now = juce::Time::getCurrentTime();
    // The same component is both the event component and the originator, and the down position
    // equals the current position.
    return { juce::Desktop::getInstance().getMainMouseSource(),
             position,
             juce::ModifierKeys (button),
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &component,
             &component,
             now,
             position,
             now,
             numberOfClicks,
             false };
}

juce::MouseEvent rightClick (juce::Component& component)
{
    // The centre of integer bounds uses integer halves, so a 47 by 30 component is clicked at (23,
    // 15).
    return mouseEvent (component, component.getLocalBounds().getCentre().toFloat(),
                       juce::ModifierKeys::rightButtonModifier);
}

void mouseDown (juce::Component& component, juce::Point<float> position)
{
    component.mouseDown (mouseEvent (component, position));
}

void mouseDrag (juce::Component& component, juce::Point<float> position)
{
    component.mouseDrag (mouseEvent (component, position));
}

void mouseUp (juce::Component& component, juce::Point<float> position)
{
    component.mouseUp (mouseEvent (component, position));
}

void click (juce::Component& component)
{
    const auto centre = component.getLocalBounds().getCentre().toFloat();
    mouseDown (component, centre);
    mouseUp (component, centre);
}

void playSine (PluginAudioProcessor& processor, float amplitude)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 480;
    // Ten blocks of 480 samples at 48 kHz play 100 ms of a 1 kHz tone.
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int block = 0; block < 10; ++block)
    {
        testing_support::fillSine (buffer, 1000.0, sampleRate, amplitude, block * blockSize);
        processor.processBlock (buffer, midi);
    }
}

void playOverFullScale (PluginAudioProcessor& processor)
{
    // Master goes to the top of its range before a full-scale sine is played. The helper throws
    // rather than returning a flag, so a caller's test fails at once if outMaster did not exceed
    // 1.
    testing_support::setParameter (processor, ParamIDs::master,
                                   processor.apvts.getParameterRange (ParamIDs::master).end);
    playSine (processor, 1.0f);

    if (!(processor.getLevel (LevelNames::outMaster) > 1.0f))
        throw std::runtime_error ("the output stayed at or below full scale");
}

juce::Image cachedImage (const void* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

juce::Colour paintedCentreColour (juce::Component& component)
{
    // The snapshot includes children. The centre pixel uses integer halves, so for an even width
    // it is the pixel just right of the middle.
    const auto image = component.createComponentSnapshot (component.getLocalBounds());
    return image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2);
}
} // namespace editor_testing
