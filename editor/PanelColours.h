#pragma once

// Colours of the panel's lit parts, as ARGB text for juce::Colour::fromString: the read-outs
// and the resting eyes share the amber of the printed artwork.
namespace PanelColours
{
inline constexpr const char* amber = "FFEA9F11";
inline constexpr const char* eyesFull = "FFEA2711";
} // namespace PanelColours
