#include "Meters.h"

#include "ClippedPaintCache.h"
#include "PanelColours.h"
#include "Parameters.h"
#include "QuendrelAssets.h"

#include <cmath>

namespace
{
std::atomic<float>& powerOf (PluginAudioProcessor& processor)
{
    return *processor.apvts.getRawParameterValue (ParamIDs::power);
}

bool isOn (const std::atomic<float>& power)
{
    return power.load() != 0.0f;
}
} // namespace

IOMeters::IOMeters (PluginAudioProcessor& processor, const juce::String& name)
    : audioProcessor (processor)
    , levelName (name)
    , levelIndex (levelIndexOf (name.toRawUTF8()))
    , power (powerOf (processor))
    , greenImage (juce::ImageCache::getFromMemory (QuendrelAssets::led_green_png, QuendrelAssets::led_green_pngSize))
    , yellowImage (juce::ImageCache::getFromMemory (QuendrelAssets::led_yellow_png, QuendrelAssets::led_yellow_pngSize))
    , redImage (juce::ImageCache::getFromMemory (QuendrelAssets::led_red_png, QuendrelAssets::led_red_pngSize))
    , lamp (std::make_unique<juce::ImageComponent> (juce::String()))
{
    // The lamp only ever shows one of three pictures at one size: each is resampled once, and a
    // change of colour copies the lit pixels.
    ClippedPaintCache::attachTo (*lamp, [&shown = *lamp] { return shown.getImage().getPixelData(); });
    addAndMakeVisible (*lamp);
    lamp->setVisible (false);
    startTimer (16);
}

void IOMeters::resized()
{
    lamp->setBoundsRelative (0.0f, 0.0f, 1.0f, 1.0f);
}

IOMeters::Lamp IOMeters::lampFor (float linearLevel)
{
    // Written so that a NaN, which fails every comparison, stays dark.
    if (!(linearLevel > 0.0f))
        return Lamp::dark;

    const auto decibels = 20.0f * std::log10 (linearLevel);

    if (decibels >= -3.0f)
        return Lamp::red;
    if (decibels >= -10.0f)
        return Lamp::yellow;
    if (decibels >= -50.0f)
        return Lamp::green;
    return Lamp::dark;
}

const juce::Image& IOMeters::imageOf (Lamp chosen) const
{
    return chosen == Lamp::green ? greenImage : chosen == Lamp::yellow ? yellowImage : redImage;
}

// ImageComponent and setVisible repaint only on a real change, so a steady lamp costs nothing.
void IOMeters::timerCallback()
{
    if (!isOn (power))
    {
        lamp->setVisible (false);
        return;
    }

    level = audioProcessor.getLevel (levelIndex);
    const auto chosen = lampFor (level);

    if (chosen == Lamp::dark)
    {
        lamp->setVisible (false);
        return;
    }

    lamp->setVisible (true);
    lamp->setImage (imageOf (chosen));
}

QuendrelEyesMeter::QuendrelEyesMeter (PluginAudioProcessor& processor)
    : audioProcessor (processor)
    , power (powerOf (processor))
{
    // Every colour it fills with is opaque, so its 60 repaints a second need not paint the
    // background below it first.
    setOpaque (true);
    startTimerHz (60);
}

// Built once: the eyes are painted 60 times a second.
juce::Colour QuendrelEyesMeter::colourFor (double eyesLevel)
{
    static const juce::ColourGradient gradient (juce::Colour::fromString (PanelColours::amber), 0.0f, 0.0f,
                                                juce::Colour::fromString (PanelColours::eyesFull), 1.0f, 0.0f, false);
    return gradient.getColourAtPosition (eyesLevel);
}

juce::Colour QuendrelEyesMeter::colourNow() const
{
    return isOn (power) ? colourFor (level) : juce::Colours::dimgrey;
}

void QuendrelEyesMeter::paint (juce::Graphics& g)
{
    g.fillAll (colourNow());
}

// The eyes follow the level at every tick, but repainting the colour they already show would
// change no pixel and costs a host a frame's painting and a trip to the X server: only a new
// colour is repainted.
void QuendrelEyesMeter::timerCallback()
{
    level = juce::jmin (1.0, static_cast<double> (audioProcessor.getLevel (LevelIndex::outMaster)));
    const auto colour = colourNow();

    if (colourOfLastRepaint != colour)
    {
        colourOfLastRepaint = colour;
        repaint (shownArea.value_or (getLocalBounds()));
    }
}

void QuendrelEyesMeter::setShownArea (juce::Rectangle<int> area)
{
    shownArea = area;
}
