#pragma once

#include "EmbeddedFiles.h"

#include <juce_graphics/juce_graphics.h>

namespace asset_testing
{
// The embedded picture made from this file of assets/, decoded; invalid when it is not there.
inline juce::Image decode (const juce::String& file)
{
    const auto bytes = EmbeddedFiles::find (file.toRawUTF8());

    if (bytes.data == nullptr)
        return {};

    return juce::ImageFileFormat::loadFrom (bytes.data, static_cast<size_t> (bytes.size));
}

// Brightness as the eye weighs the three channels, 0 to 255.
inline float luminance (juce::Colour c)
{
    return 0.299f * c.getRed() + 0.587f * c.getGreen() + 0.114f * c.getBlue();
}
} // namespace asset_testing
