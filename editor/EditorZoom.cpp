/*
 * Checks percentages against the offered list, turns them into scale factors, builds the zoom
 * menu, and reads and writes the zoom through velmora::UserSettings. A percentage outside the list
 * becomes the default when read or scaled, and is refused when written.
 */
#include "EditorZoom.h"

#include "UserSettings.h"

#include <algorithm>

namespace EditorZoom
{
bool isOffered (int percentage) noexcept
{
    return std::find (percentages.begin(), percentages.end(), percentage) != percentages.end();
}

float scaleOf (int percentage) noexcept
{
    // For example, 150 gives 1.5, and 110, not offered, gives 100 / 100 = 1.0.
    return static_cast<float> (isOffered (percentage) ? percentage : defaultPercentage) / 100.0f;
}

void addZoomItems (juce::PopupMenu& menu, int currentPercentage, std::function<void (int)> choose)
{
    menu.addSectionHeader ("Zoom");

    // Each item's callback holds its own copy of choose and its percentage, so it still works
    // after this function returns.
    for (const auto percentage : percentages)
        menu.addItem (juce::String (percentage) + " %", true, percentage == currentPercentage,
                      [choose, percentage] { choose (percentage); });
}

int readZoom (const juce::File& settingsFile)
{
    const auto percentage = velmora::UserSettings::readInteger (settingsFile, velmora::UserSettings::zoomKey);
    return percentage.has_value() && isOffered (*percentage) ? *percentage : defaultPercentage;
}

bool writeZoom (const juce::File& settingsFile, int percentage)
{
    return isOffered (percentage) &&
           velmora::UserSettings::writeInteger (settingsFile, velmora::UserSettings::zoomKey, percentage);
}
} // namespace EditorZoom
