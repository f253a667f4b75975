#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

// The sizes the user can give the window, as percentages of its stock size. The choice belongs
// to the user, not to a project or a preset: it is kept in the user's settings file, shared by
// every instance and session, and new windows open at it.
namespace EditorZoom
{
inline constexpr std::array<int, 6> percentages{ 75, 100, 125, 150, 175, 200 };
inline constexpr int defaultPercentage = 100;

bool isOffered (int percentage) noexcept;
float scaleOf (int percentage) noexcept;

// One item per zoom, the current one ticked; choosing an item calls `choose` with its
// percentage. The panel's context menu is built from this.
void addZoomItems (juce::PopupMenu& menu, int currentPercentage, std::function<void (int percentage)> choose);

// The zoom kept in the user's settings file (velmora::UserSettings): the default for an empty
// path, a missing file, one that is not a regular file (a folder, a pipe), is larger than the
// limit, is not text or not a settings file, or holds a value that is not one of the offered
// percentages.
int readZoom (const juce::File& settingsFile);

// Replaces the settings file with one that holds this zoom; false when nothing was written (a
// percentage not offered, or what velmora::UserSettings::writeInteger refuses).
bool writeZoom (const juce::File& settingsFile, int percentage);
} // namespace EditorZoom
