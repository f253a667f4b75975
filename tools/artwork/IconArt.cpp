#include "ArtSupport.h"
#include "Artwork.h"

namespace Artwork
{
// The desktop's menu shows the application by this square: the owl with lit eyes on a dark
// rounded tile with the panel's amber rim, readable down to the small sizes menus use.
juce::Image paintApplicationIcon (int size)
{
    const auto side = static_cast<float> (size);
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);

    const auto margin = side * 0.04f;
    const auto tile = juce::Rectangle<float> (side, side).reduced (margin);
    const auto corner = side * 0.18f;
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2b2b2e), tile.getTopLeft(), juce::Colour (0xff101012),
                                             tile.getBottomLeft(), false));
    g.fillRoundedRectangle (tile, corner);
    g.setColour (accent);
    g.drawRoundedRectangle (tile.reduced (side * 0.015f), corner, side * 0.03f);

    const auto portrait = paintMascotPortrait (3.0f);
    const auto inner = tile.reduced (side * 0.1f);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (portrait, inner, juce::RectanglePlacement::centred);
    return image;
}
} // namespace Artwork
