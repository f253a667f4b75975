#pragma once

#include "PresetBarLayout.h"
#include "QuendrelImageTable.h"

#include <juce_graphics/juce_graphics.h>

// The painters of every embedded image, each at the image's full pixel size.
namespace Artwork
{
// The embedded images' rows: the painters draw each at its pixel size.
inline constexpr const QuendrelImages::Image& panelImage = QuendrelImages::find ("panel_background.jpg");
inline constexpr const QuendrelImages::Image& presetBarImage = QuendrelImages::find ("presetbar_background.png");
inline constexpr const QuendrelImages::Image& mascotImage = QuendrelImages::find ("mascot.png");
inline constexpr const QuendrelImages::Image& powerLightImage = QuendrelImages::find ("power_light.png");
inline constexpr const QuendrelImages::Image& bigKnobImage = QuendrelImages::find ("knob_big.png");
inline constexpr const QuendrelImages::Image& smallKnobImage = QuendrelImages::find ("knob_small.png");
inline constexpr const QuendrelImages::Image& thumbImage = QuendrelImages::find ("blend_thumb.png");
inline constexpr const QuendrelImages::Image& soloImage = QuendrelImages::find ("solo_tube_off.png");
inline constexpr const QuendrelImages::Image& ledImage = QuendrelImages::find ("led_green.png");
inline constexpr const QuendrelImages::Image& infoCardImage = QuendrelImages::find (PresetBarLayout::infoCardPicture);

// The solo keys and the lamps are designed in the pixels of an 82 x 53 key and a 33 x 34 lamp
// and painted scaled to their images, which are twice their size on the panel: at any display
// scale up to two the editor draws them from at least as many pixels as it shows.
inline const juce::AffineTransform soloDesignToImage = juce::AffineTransform::scale (
    static_cast<float> (soloImage.width) / 82.0f, static_cast<float> (soloImage.height) / 53.0f);
inline constexpr float ledDesignScale = static_cast<float> (ledImage.height) / 34.0f;

// The knob caps are eight times their size on the panel at 100 %: the editor turns them through
// a bilinear resampler, which keeps an edge within about a pixel only from four or more pixels
// of artwork per pixel on the screen, and a window at twice its size needs four.
inline constexpr float knobCapArtScale = 8.0f;

// Parts of the small pictures that the background has to frame, in the images' pixels.
inline const juce::Rectangle<float> soloKeyDesignArea{ 12.5f, 12.0f, 57.0f, 29.0f };
inline const juce::Rectangle<float> soloKeyArea = soloKeyDesignArea.transformedBy (soloDesignToImage);
inline constexpr float ledLensDesignRadius = 9.0f;
inline constexpr float ledLensRadius = ledLensDesignRadius * ledDesignScale;
inline const juce::Rectangle<float> mascotLeftEye{ 37.0f, 61.0f, 24.0f, 17.0f };
inline const juce::Rectangle<float> mascotRightEye{ 108.0f, 61.0f, 24.0f, 17.0f };

// The logo in the power light's own pixels; the background prints the same shape under it.
juce::Path logoShape();

juce::Image paintPanelBackground();
juce::Image paintPowerLight();
juce::Image paintKnobCap (int width, int height);
juce::Image paintLed (juce::Colour lampColour);
juce::Image paintSoloKey (const juce::String& label, bool lit);
juce::Image paintBlendThumb();
juce::Image paintMascot();
// The same owl drawn at a larger scale, with its eyes lit instead of see-through.
juce::Image paintMascotPortrait (float scale);
juce::Image paintPresetBarBackground();

// The preset bar's button pictures: the normal one is grey (on the dark keys of the first box
// and the bar's black) or black (on the light grey keys of the others); the highlight is orange.
enum class BarInk
{
    grey,
    black
};
BarInk barPictureInk (size_t buttonIndex);
juce::Image paintBarPicture (size_t buttonIndex, bool highlight, int width, int height);
// The key that the background prints under a button in one of its boxes (empty for the power
// button, which stands on the bar's black), in the bar's full-size pixels.
juce::Rectangle<float> barKeyArea (size_t buttonIndex);

juce::Image paintInfoCard();

// The application's icon for the desktop's menu, size x size pixels; not embedded in the plug-in.
juce::Image paintApplicationIcon (int size);
} // namespace Artwork
