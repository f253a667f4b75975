#pragma once

#include "PluginProcessor.h"
#include "TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

namespace editor_testing
{
// A software renderer that also remembers every image drawn through it and the transform it was
// drawn with, in the coordinates of the component being painted.
class RecordingRenderer : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    struct DrawnImage
    {
        juce::Image image;
        juce::AffineTransform transform;
        juce::Graphics::ResamplingQuality quality;
    };

    explicit RecordingRenderer (const juce::Image& target)
        : juce::LowLevelGraphicsSoftwareRenderer (target)
    {
    }

    void setInterpolationQuality (juce::Graphics::ResamplingQuality newQuality) override
    {
        quality = newQuality;
        juce::LowLevelGraphicsSoftwareRenderer::setInterpolationQuality (newQuality);
    }

    void drawImage (const juce::Image& image, const juce::AffineTransform& transform) override
    {
        drawn.push_back ({ image, transform, quality });
        juce::LowLevelGraphicsSoftwareRenderer::drawImage (image, transform);
    }

    std::vector<DrawnImage> drawn;

private:
    // JUCE's default for a new context. Saved and restored states are not followed: enough for
    // one component's paint, which sets the quality it needs before drawing.
    juce::Graphics::ResamplingQuality quality = juce::Graphics::mediumResamplingQuality;
};

// Paints one component (not its children) and returns the images that its paint drew, in the
// component's coordinates; `physicalScale` is the display's scale that the paint sees.
std::vector<RecordingRenderer::DrawnImage> imagesDrawnBy (juce::Component& component, float physicalScale = 1.0f);

// The component with this ID anywhere below `root`, or nullptr.
juce::Component* findById (juce::Component& root, const juce::String& id);

// One tick of a polling display, as its timer would give it.
void tick (juce::Timer& timer);

// Mouse events from the main mouse source at a point of `component`.
juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position,
                             juce::ModifierKeys::Flags button = juce::ModifierKeys::leftButtonModifier,
                             int numberOfClicks = 1);
// A right click at the middle of `component`, as the event its own mouseDown receives.
juce::MouseEvent rightClick (juce::Component& component);
void mouseDown (juce::Component& component, juce::Point<float> position);
void mouseDrag (juce::Component& component, juce::Point<float> position);
void mouseUp (juce::Component& component, juce::Point<float> position);
void click (juce::Component& component);

// Plays blocks of a stereo sine of this peak through the processor, so that it publishes
// levels as it does with audio running.
void playSine (PluginAudioProcessor& processor, float amplitude);

// Master at its top and a full-scale sine: the final output level ends above 1.
void playOverFullScale (PluginAudioProcessor& processor);

// The picture that an embedded image file decodes to, through the shared image cache.
juce::Image cachedImage (const void* data, int size);

// The colour at the centre of a component painted into an image.
juce::Colour paintedCentreColour (juce::Component& component);
} // namespace editor_testing
