#include "ArtSupport.h"
#include "Artwork.h"
#include "DialScale.h"

#include <iostream>

// Draws every embedded image into a folder:
//     quendrel_artwork <output folder> [--preview <folder>]
// The preview option also writes the panel as the editor composes it, once with every control
// at rest and once turned, to check that each part sits in its printed place.
namespace
{
using PanelLayout::Child;

bool write (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (!out.openedOk())
        return false;

    if (file.hasFileExtension ("jpg"))
    {
        juce::JPEGImageFormat jpeg;
        jpeg.setQuality (0.9f);
        return jpeg.writeImageToStream (image, out);
    }

    juce::PNGImageFormat png;
    return png.writeImageToStream (image, out);
}

struct Controls
{
    float knobPosition;
    float mix;
    bool solosLit;
    float eyesLevel;
};

void drawPicture (juce::Graphics& g, const juce::Image& picture, Child child)
{
    g.drawImage (picture, DialScale::childBounds (child).toFloat(), juce::RectanglePlacement::centred);
}

// The panel the way the editor's components draw it, at the on-screen size.
juce::Image composePanel (const std::map<juce::String, juce::Image>& art, const Controls& controls)
{
    const auto& bar = art.at ("presetbar_background.png");
    const auto& panel = art.at ("panel_background.jpg");
    const auto barHeight = bar.getHeight() / 2;
    juce::Image screen (juce::Image::RGB, panel.getWidth() / 2, barHeight + panel.getHeight() / 2, true);
    juce::Graphics g (screen);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    g.drawImage (bar, juce::Rectangle<float> (0.0f, 0.0f, static_cast<float> (bar.getWidth() / 2),
                                              static_cast<float> (barHeight)));
    g.setOrigin (0, barHeight);
    g.drawImageAt (panel.rescaled (panel.getWidth() / 2, panel.getHeight() / 2, juce::Graphics::highResamplingQuality),
                   0, 0);

    g.setColour (
        Artwork::accent.interpolatedWith (juce::Colour::fromString (PanelColours::eyesFull), controls.eyesLevel));
    g.fillRect (DialScale::childBounds (Child::eyesMeter));
    drawPicture (g, art.at ("mascot.png"), Child::mascot);
    drawPicture (g, art.at ("power_light.png"), Child::powerLight);

    const char* lamps[] = { "led_green.png", "led_yellow.png", "led_red.png" };
    int lamp = 0;
    for (auto meter : PanelLayout::childrenOfKind (PanelLayout::Kind::lamp))
        drawPicture (g, art.at (lamps[lamp++ % 3]), meter);

    for (const auto& row : PanelLayout::knobRows)
    {
        const auto knob = DialScale::placeOnPanel (row.placement);
        const auto& source = art.at (row.size == PanelLayout::KnobSize::big ? "knob_big.png" : "knob_small.png");
        const auto r = DialScale::capRadius (knob);
        const auto cap = source.rescaled (r * 2, r * 2, juce::Graphics::highResamplingQuality);
        const auto centre = DialScale::dialCentre (knob);
        const auto angle = controls.knobPosition * PanelLayout::knobSweepRadians;
        g.drawImageTransformed (cap,
                                juce::AffineTransform::rotation (angle, static_cast<float> (cap.getWidth() / 2),
                                                                 static_cast<float> (cap.getHeight() / 2))
                                    .translated (centre.x - static_cast<float> (r), centre.y - static_cast<float> (r)));
    }

    {
        const auto slider = DialScale::childBounds (Child::blendSlider);
        const auto inset = juce::jmin (12, slider.getHeight() / 2);
        const auto position = static_cast<float> (slider.getX() + inset) +
                              controls.mix * static_cast<float> (slider.getWidth() - 2 * inset);
        const auto& thumb = art.at ("blend_thumb.png");
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (slider);
        g.drawImage (thumb, static_cast<int> (position) - thumb.getWidth() / 4,
                     slider.getY() + slider.getHeight() / 2 - thumb.getHeight() / 4, thumb.getWidth() / 2,
                     thumb.getHeight() / 2, 0, 0, thumb.getWidth(), thumb.getHeight());
    }

    drawPicture (g, art.at (controls.solosLit ? "solo_tube_on.png" : "solo_tube_off.png"), Child::tubeSolo);
    drawPicture (g, art.at (controls.solosLit ? "solo_solid_on.png" : "solo_solid_off.png"), Child::solidSolo);

    g.setFont (juce::Font (13.0f));
    g.setColour (Artwork::accent);
    for (auto [child, id] : { std::pair{ Child::tubeFreqLabel, ParamIDs::freqTube },
                              std::pair{ Child::solidFreqLabel, ParamIDs::freqSolid } })
    {
        const auto& spec = DialScale::specOf (id);
        const auto text = juce::String (DialScale::valueAt (spec, controls.knobPosition)) + " Hz";
        const auto label = DialScale::childBounds (child);
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (label);
        g.drawFittedText (text, label.reduced (5, 1), juce::Justification::horizontallyCentred, 1);
    }

    return screen;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;

    if (argc < 2)
    {
        std::cerr << "usage: quendrel_artwork <output folder> [--preview <folder>]\n";
        return 2;
    }

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    folder.createDirectory();

    using namespace Artwork;
    std::map<juce::String, juce::Image> art;
    art["panel_background.jpg"] = paintPanelBackground();
    art["presetbar_background.png"] = paintPresetBarBackground();
    art["mascot.png"] = paintMascot();
    art["power_light.png"] = paintPowerLight();
    art["knob_big.png"] = paintKnobCap (bigKnobImage.width, bigKnobImage.height);
    art["knob_small.png"] = paintKnobCap (smallKnobImage.width, smallKnobImage.height);
    art["blend_thumb.png"] = paintBlendThumb();
    art["solo_tube_off.png"] = paintSoloKey ("TUBE", false);
    art["solo_tube_on.png"] = paintSoloKey ("TUBE", true);
    art["solo_solid_off.png"] = paintSoloKey ("SOLID", false);
    art["solo_solid_on.png"] = paintSoloKey ("SOLID", true);
    art["led_green.png"] = paintLed (juce::Colour (0xff3ee85a));
    art["led_yellow.png"] = paintLed (juce::Colour (0xffffd23a));
    art["led_red.png"] = paintLed (juce::Colour (0xffff3a2a));

    // The image table decides what is embedded: every row must be drawn, at its size.
    auto ok = art.size() == QuendrelImages::all.size();
    for (const auto& row : QuendrelImages::all)
    {
        const auto drawn = art.find (row.file);

        if (drawn == art.end() || drawn->second.getWidth() != row.width || drawn->second.getHeight() != row.height)
        {
            std::cerr << "no painter draws " << row.file << " at " << row.width << " x " << row.height << "\n";
            ok = false;
        }
        else if (!write (drawn->second, folder.getChildFile (row.file)))
        {
            std::cerr << "could not write " << row.file << "\n";
            ok = false;
        }
    }

    if (argc >= 4 && juce::String (argv[2]) == "--preview")
    {
        const auto previews = juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]);
        previews.createDirectory();
        ok = write (composePanel (art, { 0.0f, 0.0f, false, 0.0f }), previews.getChildFile ("preview_rest.png")) && ok;
        ok = write (composePanel (art, { 0.5f, 0.5f, true, 0.5f }), previews.getChildFile ("preview_mid.png")) && ok;
        ok = write (composePanel (art, { 1.0f, 1.0f, false, 1.0f }), previews.getChildFile ("preview_max.png")) && ok;
    }

    return ok ? 0 : 1;
}
