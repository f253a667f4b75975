#include "ArtSupport.h"
#include "Artwork.h"

// The bar's background, printed from the bar's layout table: a raised box at each of the
// table's x ranges, a key under every button that stands in a box, and the sunken black field
// under the name display. The keys follow the ink of their button's picture: dark keys under
// grey pictures, light grey keys (like the panel's solo keys) under black ones.
namespace Artwork
{
namespace
{
constexpr float boxTop = 10.0f, boxBottom = 86.0f;
constexpr float keyMargin = 2.0f;
constexpr float nameFieldTop = 18.0f, nameFieldBottom = 78.0f;

void raisedBox (juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour top, juce::Colour bottom)
{
    juce::Path shape;
    shape.addRoundedRectangle (area, corner);
    paintSoftShape (g, shape, juce::Colours::black.withAlpha (0.9f), 3.0f, { 0.0f, 2.0f });

    juce::ColourGradient fill (top, 0.0f, area.getY(), bottom, 0.0f, area.getBottom(), false);
    g.setGradientFill (fill);
    g.fillRoundedRectangle (area, corner);

    juce::ColourGradient rim (juce::Colours::white.withAlpha (0.16f), 0.0f, area.getY(),
                              juce::Colours::black.withAlpha (0.5f), 0.0f, area.getBottom(), false);
    g.setGradientFill (rim);
    g.drawRoundedRectangle (area.reduced (0.75f), corner, 1.5f);
}

// A grey key standing up from the box, lit along its top edge like the panel's solo keys.
void lightKey (juce::Graphics& g, juce::Rectangle<float> area, float corner)
{
    juce::Path shape;
    shape.addRoundedRectangle (area, corner);
    paintSoftShape (g, shape, juce::Colours::black.withAlpha (0.8f), 3.0f, { 0.0f, 2.5f });

    const juce::Colour face (0xff959595);
    juce::ColourGradient body (face.brighter (0.25f), 0.0f, area.getY(), face.darker (0.18f), 0.0f, area.getBottom(),
                               false);
    body.addColour (0.45, face);
    g.setGradientFill (body);
    g.fillPath (shape);

    g.setColour (juce::Colours::white.withAlpha (0.4f));
    g.drawLine (area.getX() + corner, area.getY() + 1.5f, area.getRight() - corner, area.getY() + 1.5f, 1.5f);
    g.setColour (juce::Colours::black.withAlpha (0.25f));
    g.drawLine (area.getX() + corner, area.getBottom() - 1.5f, area.getRight() - corner, area.getBottom() - 1.5f, 1.5f);
    g.setColour (juce::Colour (0xff1b1b1c));
    g.strokePath (shape, juce::PathStrokeType (2.0f));
}

void sunkenField (juce::Graphics& g, juce::Rectangle<float> area, float corner)
{
    g.setColour (juce::Colours::white.withAlpha (0.1f));
    g.fillRoundedRectangle (area.translated (0.0f, 1.5f), corner);
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (area, corner);

    paintInnerShadow (g, area, corner, 4.0f, { 0.0f, 2.0f });
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    g.drawRoundedRectangle (area.reduced (0.5f), corner, 1.0f);
}

bool standsInABox (const PresetBarLayout::ButtonRow& button)
{
    for (const auto& box : PresetBarLayout::boxes)
        if (button.bounds.getX() >= box.left && button.bounds.getRight() <= box.right)
            return true;
    return false;
}
} // namespace

juce::Rectangle<float> barKeyArea (size_t buttonIndex)
{
    const auto& button = PresetBarLayout::buttons[buttonIndex];
    return standsInABox (button) ? button.bounds.toFloat().expanded (keyMargin) : juce::Rectangle<float>();
}

juce::Image paintPresetBarBackground()
{
    juce::Image image (juce::Image::RGB, presetBarImage.width, presetBarImage.height, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);

    for (const auto& box : PresetBarLayout::boxes)
        raisedBox (
            g, { static_cast<float> (box.left), boxTop, static_cast<float> (box.right - box.left), boxBottom - boxTop },
            12.0f, juce::Colour (0xff323235), juce::Colour (0xff1e1e20));

    for (size_t i = 0; i < PresetBarLayout::buttons.size(); ++i)
    {
        const auto key = barKeyArea (i);
        if (key.isEmpty())
            continue;

        if (barPictureInk (i) == BarInk::black)
            lightKey (g, key, 6.0f);
        else
            raisedBox (g, key, 7.0f, juce::Colour (0xff4a4a4e), juce::Colour (0xff36363a));
    }

    const auto& field = PresetBarLayout::nameField;
    sunkenField (g,
                 { static_cast<float> (field.left), nameFieldTop, static_cast<float> (field.right - field.left),
                   nameFieldBottom - nameFieldTop },
                 10.0f);
    return image;
}
} // namespace Artwork
