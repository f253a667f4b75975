#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <vector>

// A knob cap's artwork and its halvings, each pixel of a halving the average of four. The knobs
// turn a cap through the renderer's bilinear resampling, which keeps an edge within about one
// screen pixel only from about four pixels of artwork per screen pixel, and which skips pixels,
// so that fine texture shimmers, when it reduces much more than that. So a cap is drawn from the
// level nearest four times its size on the screen: 2.8 to 5.7 times, or the artwork itself when
// that is smaller. No level is ever enlarged where the artwork would give more pixels.
//
// Header-only, so that the artwork generator's preview turns the caps as the knobs do.
class KnobCapLevels
{
public:
    explicit KnobCapLevels (const juce::Image& artwork)
        : levels{ artwork }
    {
    }

    // The level to draw a cap from that covers `physicalSide` pixels on the screen. Halvings are
    // made when first asked for and then kept.
    const juce::Image& levelFor (float physicalSide)
    {
        if (!(physicalSide > 0.0f))
            return levels.front();

        const auto smallest = physicalSide * 2.0f * std::sqrt (2.0f);
        size_t index = 0;

        while (levels[index].isValid() && static_cast<float> (levels[index].getWidth() / 2) >= smallest &&
               static_cast<float> (levels[index].getHeight() / 2) >= smallest)
        {
            if (++index == levels.size())
                levels.push_back (halved (levels[index - 1]));
        }

        return levels[index];
    }

private:
    // Every pixel the average of a square of four, in the image's own (premultiplied) format.
    static juce::Image halved (const juce::Image& image)
    {
        const auto width = image.getWidth() / 2, height = image.getHeight() / 2;
        juce::Image half (image.getFormat(), juce::jmax (1, width), juce::jmax (1, height), false);
        const juce::Image::BitmapData source (image, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData target (half, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto* topLeft = source.getPixelPointer (2 * x, 2 * y);
                const auto* bottomLeft = source.getPixelPointer (2 * x, 2 * y + 1);
                auto* out = target.getPixelPointer (x, y);

                for (int channel = 0; channel < source.pixelStride; ++channel)
                    out[channel] =
                        static_cast<juce::uint8> ((topLeft[channel] + topLeft[channel + source.pixelStride] +
                                                   bottomLeft[channel] + bottomLeft[channel + source.pixelStride] + 2) /
                                                  4);
            }

        return half;
    }

    std::vector<juce::Image> levels;
};
