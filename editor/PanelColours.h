#pragma once

// Colours of the panel's lit parts, as ARGB text for juce::Colour::fromString, shared by the
// editor and the artwork generator: the read-outs, the resting eyes and the printed accents are
// one amber, and the eyes turn to the red at full scale.
namespace PanelColours
{
inline constexpr const char* amber = "FFEA9F11";
inline constexpr const char* eyesFull = "FFEA2711";
} // namespace PanelColours
