#pragma once

#include <juce_graphics/juce_graphics.h>

// The painters of every embedded image, each at the image's full pixel size.
namespace Artwork
{
// Sizes of the embedded images, which the editor's placements depend on.
inline constexpr int panelImageWidth = 2326, panelImageHeight = 396;
inline constexpr int presetBarWidth = 2326, presetBarHeight = 95;
inline constexpr int mascotWidth = 169, mascotHeight = 241;
inline constexpr int powerLightWidth = 130, powerLightHeight = 48;
inline constexpr int bigKnobSize = 140;
inline constexpr int smallKnobWidth = 96, smallKnobHeight = 97;
inline constexpr int thumbWidth = 38, thumbHeight = 45;
inline constexpr int soloWidth = 82, soloHeight = 53;
inline constexpr int ledWidth = 33, ledHeight = 34;

// Parts of the small pictures that the background has to frame.
inline const juce::Rectangle<float> soloKeyArea{ 12.5f, 12.0f, 57.0f, 29.0f };
inline constexpr float ledLensRadius = 9.0f;
inline const juce::Rectangle<float> mascotLeftEye{ 37.0f, 61.0f, 24.0f, 17.0f };
inline const juce::Rectangle<float> mascotRightEye{ 108.0f, 61.0f, 24.0f, 17.0f };

// The logo in the power light's own pixels; the background prints the same shape under it.
juce::Path logoShape();

juce::Image paintPanelBackground();
juce::Image paintPowerLight();
juce::Image paintKnobCap (int width, int height);
juce::Image paintLed (juce::Colour lampColour);
juce::Image paintSoloKey (const juce::String& label, bool lit);
juce::Image paintBlendThumb();
juce::Image paintMascot();
juce::Image paintPresetBarBackground();
} // namespace Artwork
