#include "ArtSupport.h"
#include "Artwork.h"

namespace Artwork
{
namespace
{
// In the bar's full-size pixels: the boxes frame the preset bar's buttons, whose bounds the
// bar places at these x ranges.
struct Span
{
    float left, right;
};

struct Box
{
    Span outline;
    std::vector<Span> cells;
    float cellTop, cellBottom;
};

const std::vector<Box> boxes{
    { { 90.0f, 290.0f }, { { 102.0f, 148.0f }, { 158.0f, 203.0f }, { 210.0f, 266.0f } }, 19.0f, 78.0f },
    { { 594.0f, 1730.0f },
      { { 620.0f, 664.0f }, { 710.0f, 754.0f }, { 1578.0f, 1618.0f }, { 1667.0f, 1711.0f } },
      21.0f,
      75.0f },
    { { 1745.0f, 1906.0f }, { { 1755.0f, 1790.0f }, { 1810.0f, 1845.0f }, { 1865.0f, 1900.0f } }, 25.0f, 71.0f },
};
const Span nameField{ 848.0f, 1478.0f };
constexpr float boxTop = 10.0f, boxBottom = 86.0f;

void raisedBox (juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour top, juce::Colour bottom)
{
    paintSoftShape (g,
                    [&]
                    {
                        juce::Path p;
                        p.addRoundedRectangle (area, corner);
                        return p;
                    }(),
                    juce::Colours::black.withAlpha (0.9f), 3.0f, { 0.0f, 2.0f });

    juce::ColourGradient fill (top, 0.0f, area.getY(), bottom, 0.0f, area.getBottom(), false);
    g.setGradientFill (fill);
    g.fillRoundedRectangle (area, corner);

    juce::ColourGradient rim (juce::Colours::white.withAlpha (0.16f), 0.0f, area.getY(),
                              juce::Colours::black.withAlpha (0.5f), 0.0f, area.getBottom(), false);
    g.setGradientFill (rim);
    g.drawRoundedRectangle (area.reduced (0.75f), corner, 1.5f);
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
} // namespace

juce::Image paintPresetBarBackground()
{
    juce::Image image (juce::Image::RGB, presetBarImage.width, presetBarImage.height, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);

    for (const auto& box : boxes)
    {
        const juce::Rectangle<float> outline (box.outline.left, boxTop, box.outline.right - box.outline.left,
                                              boxBottom - boxTop);
        raisedBox (g, outline, 12.0f, juce::Colour (0xff323235), juce::Colour (0xff1e1e20));

        for (const auto& cell : box.cells)
            raisedBox (g,
                       { cell.left - 2.0f, box.cellTop, cell.right - cell.left + 4.0f, box.cellBottom - box.cellTop },
                       7.0f, juce::Colour (0xff4a4a4e), juce::Colour (0xff36363a));
    }

    sunkenField (g, { nameField.left, 18.0f, nameField.right - nameField.left, 60.0f }, 10.0f);
    return image;
}
} // namespace Artwork
