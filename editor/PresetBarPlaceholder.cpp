/*
 * Loads the preset bar's background from the embedded assets and sizes the component to half the
 * bitmap's width and height.
 */
#include "PresetBarPlaceholder.h"

#include "QuendrelAssets.h"

PresetBarPlaceholder::PresetBarPlaceholder()
{
    const auto barImage = juce::ImageCache::getFromMemory (QuendrelAssets::presetbar_background_png,
                                                           QuendrelAssets::presetbar_background_pngSize);
    setImage (barImage);
    setSize (barImage.getWidth() / 2, barImage.getHeight() / 2);
}
