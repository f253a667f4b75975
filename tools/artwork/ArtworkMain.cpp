/*
 * Paints every image that the table QuendrelImages::all lists, keeps them in a map keyed by file
 * name, and writes each one into the output folder after checking that it exists at its row's
 * width and height. The --preview option then builds composite screens from that same map, so a
 * preview shows exactly the bitmaps that were written. The --icon form skips the map and writes
 * only the application icon. The compose helpers call art.at, which throws if a name they need is
 * missing. The exit code is 2 for bad arguments, 1 if any check or write failed, and 0 otherwise.
 */
#include "ArtSupport.h"
#include "Artwork.h"
#include "DialScale.h"
#include "KnobCapLevels.h"

#include <iostream>

// Draws every embedded image into a folder:
//     quendrel_artwork <output folder> [--preview <folder>]
//     quendrel_artwork --icon <size> <file.png>
// The preview option also writes the window as the editor composes it, once with every control
// at rest and once turned, the preset bar with its buttons unlit and lit, and the about card as
// the info window shows it, to check that each part sits in its printed place. The icon form
// draws the application's square icon for the desktop's menu, which the package installs.
namespace
{
using PanelLayout::Child;

bool write (const juce::Image& image, const juce::File& file)
{
    // FileOutputStream appends to a file that already exists, so the old file is deleted first;
    // without this, a rerun would leave the previous image's bytes in front of the new ones.
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (!out.openedOk())
        return false;

    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (0.9f);
    juce::PNGImageFormat png;
    // Only the extension "jpg" selects JPEG at quality 0.9; any other extension, including "jpeg",
    // is encoded as PNG.
    const auto encoded =
        file.hasFileExtension ("jpg") ? jpeg.writeImageToStream (image, out) : png.writeImageToStream (image, out);

    // A failed write shows only once the stream has flushed.
    out.flush();
    // Both must hold: the encoder can report success while the stream has failed underneath it.
    return encoded && out.getStatus().wasOk();
}

// One state of the panel for a preview; main passes 0, 0.5 and 1, so the floats are fractions of
// travel. knobPosition turns all knobs by the same amount and sets both frequency labels, and
// solosLit switches both solo keys together.
struct Controls
{
    float knobPosition;
    float mix;
    bool solosLit;
    float eyesLevel;
};

void drawPicture (juce::Graphics& g, const juce::Image& picture, Child child)
{
    // RectanglePlacement::centred scales the picture to fit the child's bounds, keeps its
    // proportions and centres it.
    g.drawImage (picture, DialScale::childBounds (child).toFloat(), juce::RectanglePlacement::centred);
}

// A bar button the way an image button draws its picture: scaled to fit its bounds keeping its
// proportions (rounded to whole pixels and centred), inside the bar's half-size transform.
void drawBarButton (juce::Graphics& g, const juce::Image& picture, juce::Rectangle<int> bounds)
{
    const auto iw = picture.getWidth(), ih = picture.getHeight();
    auto w = bounds.getWidth(), h = bounds.getHeight();
    const auto imageRatio = static_cast<float> (ih) / static_cast<float> (iw);
    // Example: a 40 x 41 picture in 30 x 20 bounds has ratio 1.025, which is above 0.667, so w =
    // round(20 / 1.025) = 20 and h = 20. The area then starts (30 - 20) / 2 = 5 pixels in from the
    // left.
    if (imageRatio > static_cast<float> (h) / static_cast<float> (w))
        w = juce::roundToInt (static_cast<float> (h) / imageRatio);
    else
        h = juce::roundToInt (static_cast<float> (w) * imageRatio);
    const juce::Rectangle<int> area (bounds.getX() + (bounds.getWidth() - w) / 2,
                                     bounds.getY() + (bounds.getHeight() - h) / 2, w, h);

    juce::Graphics::ScopedSaveState state (g);
    // The area is worked out before this transform, so bounds are in the bar bitmap's doubled
    // pixels and everything lands at half that size on the screen.
    g.addTransform (juce::AffineTransform::scale (0.5f));
    g.drawImageTransformed (picture, juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                                         .getTransformToFit (picture.getBounds().toFloat(), area.toFloat()));
}

void drawBar (juce::Graphics& g, const std::map<juce::String, juce::Image>& art, bool lit)
{
    const auto& bar = art.at ("presetbar_background.png");
    g.drawImage (bar, juce::Rectangle<float> (0.0f, 0.0f, static_cast<float> (bar.getWidth() / 2),
                                              static_cast<float> (bar.getHeight() / 2)));
    // Each button uses its highlight picture when lit and its normal picture otherwise.
    for (const auto& button : PresetBarLayout::buttons)
        drawBarButton (g, art.at (lit ? button.highlightPicture : button.normalPicture), button.bounds);
}

// The bar at its on-screen size, unlit above lit, and the same twice as large below, as a
// display of twice the density shows it.
juce::Image composeBar (const std::map<juce::String, juce::Image>& art)
{
    const auto& bar = art.at ("presetbar_background.png");
    const auto w = bar.getWidth() / 2, h = bar.getHeight() / 2;
    // The canvas is 2w wide and 6h tall. Rows 0 to h hold the unlit bar and h to 2h the lit bar;
    // the doubled unlit copy fills 2h to 4h and the doubled lit copy 4h to 6h. Example: an
    // 80-pixel-high bitmap gives h = 40, a 240-pixel canvas, and the doubled lit copy starting at
    // y = 160.
    juce::Image screen (juce::Image::RGB, w * 2, h * 6, true);
    juce::Graphics g (screen);
    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);

    for (auto lit : { false, true })
    {
        // Restoring the state after each pass keeps the origins and transforms from adding up
        // across passes.
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (0, lit ? h : 0);
        drawBar (g, art, lit);
    }
    for (auto lit : { false, true })
    {
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (0, lit ? h * 4 : h * 2);
        // The scale is added after setOrigin, so the offset stays in screen pixels and only the
        // bar is doubled.
        g.addTransform (juce::AffineTransform::scale (2.0f));
        drawBar (g, art, lit);
    }
    return screen;
}

// The about card as the info window shows it: scaled to 0.4 and the version written over it.
juce::Image composeInfoWindow (const juce::Image& card)
{
    const auto scale = PresetBarLayout::infoCardScale;
    // The casts truncate. Example: a 1000 x 800 card at scale 0.4 gives a 400 x 320 window and a
    // font round(0.025 * 320) = 8 pixels high.
    const auto w = static_cast<int> (static_cast<float> (card.getWidth()) * scale);
    const auto h = static_cast<int> (static_cast<float> (card.getHeight()) * scale);
    juce::Image window (juce::Image::RGB, w, h, true);
    juce::Graphics g (window);
    g.fillAll (juce::Colours::black);
    g.drawImage (card, juce::Rectangle<float> (static_cast<float> (w), static_cast<float> (h)),
                 juce::RectanglePlacement::centred);

    g.setColour (juce::Colours::lightgrey);
    g.setFont (juce::Font (static_cast<float> (juce::roundToInt (0.025f * static_cast<float> (h)))));
    // The version sits at a fixed layout rectangle that does not move with the card's scale, and
    // it is shortened with an ellipsis if it does not fit.
    g.drawText (QUENDREL_VERSION_STRING,
                juce::Rectangle<int> (PresetBarLayout::versionPosition.x, PresetBarLayout::versionPosition.y,
                                      PresetBarLayout::versionWidth, PresetBarLayout::versionHeight),
                juce::Justification::centredLeft, true);
    return window;
}

// The panel the way the editor's components draw it, at the on-screen size.
juce::Image composePanel (const std::map<juce::String, juce::Image>& art, const Controls& controls)
{
    const auto& bar = art.at ("presetbar_background.png");
    const auto& panel = art.at ("panel_background.jpg");
    const auto barHeight = bar.getHeight() / 2;
    // The screen is the panel at half size with the unlit bar's half height above it. Moving the
    // origin afterwards lets every panel child use coordinates that start at the panel's own top.
    juce::Image screen (juce::Image::RGB, panel.getWidth() / 2, barHeight + panel.getHeight() / 2, true);
    juce::Graphics g (screen);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    drawBar (g, art, false);
    g.setOrigin (0, barHeight);
    g.drawImageAt (panel.rescaled (panel.getWidth() / 2, panel.getHeight() / 2, juce::Graphics::highResamplingQuality),
                   0, 0);

    // An eyesLevel of 0 gives the accent colour, 1 gives eyesFull, and 0.5 lies halfway between
    // them.
    g.setColour (
        Artwork::accent.interpolatedWith (juce::Colour::fromString (PanelColours::eyesFull), controls.eyesLevel));
    g.fillRect (DialScale::childBounds (Child::eyesMeter));
    drawPicture (g, art.at ("mascot.png"), Child::mascot);
    drawPicture (g, art.at ("power_light.png"), Child::powerLight);

    const char* lamps[] = { "led_green.png", "led_yellow.png", "led_red.png" };
    int lamp = 0;
    // Lamps take green, yellow, red in the order childrenOfKind returns them, then repeat; the
    // fourth lamp is green again.
    for (auto meter : PanelLayout::childrenOfKind (PanelLayout::Kind::lamp))
        drawPicture (g, art.at (lamps[lamp++ % 3]), meter);

    KnobCapLevels bigCaps (art.at ("knob_big.png")), smallCaps (art.at ("knob_small.png"));
    for (const auto& row : PanelLayout::knobRows)
    {
        const auto knob = DialScale::placeOnPanel (row.placement);
        const auto r = DialScale::capRadius (knob);
        const auto side = static_cast<float> (r * 2);
        const auto& cap = (row.size == PanelLayout::KnobSize::big ? bigCaps : smallCaps).levelFor (side);
        const auto centre = DialScale::dialCentre (knob);
        const auto angle = controls.knobPosition * PanelLayout::knobSweepRadians;
        // The transform first scales the cap bitmap to side x side, then turns it about its own
        // centre (r, r), then moves it so that centre lands on the dial's centre. Example: r = 20
        // gives side 40, and the bitmap is moved by the dial centre minus (20, 20). At
        // knobPosition 0 the angle is 0 and the cap is drawn unturned.
        g.drawImageTransformed (cap,
                                juce::AffineTransform::scale (side / static_cast<float> (cap.getWidth()),
                                                              side / static_cast<float> (cap.getHeight()))
                                    .rotated (angle, static_cast<float> (r), static_cast<float> (r))
                                    .translated (centre.x - static_cast<float> (r), centre.y - static_cast<float> (r)));
    }

    {
        const auto slider = DialScale::childBounds (Child::blendSlider);
        // The thumb's centre travels from x + inset to right - inset. Example: a slider at x =
        // 100, 224 wide and 30 high, gives inset 12, so mix 0.5 puts the centre at 112 + 0.5 * 200
        // = 212.
        const auto inset = juce::jmin (12, slider.getHeight() / 2);
        const auto position = static_cast<float> (slider.getX() + inset) +
                              controls.mix * static_cast<float> (slider.getWidth() - 2 * inset);
        const auto& thumb = art.at ("blend_thumb.png");
        juce::Graphics::ScopedSaveState state (g);
        // The thumb is drawn at half its bitmap size and centred on that position; the clip keeps
        // it inside the slider at the ends of its travel.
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
        const auto& spec = specOf (id);
        // Each label shows the value that the parameter's own spec gives for knobPosition, so both
        // labels follow their own scales from a single control position.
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
    // The JUCE GUI runtime must exist before any Graphics, font or image code runs.
    juce::ScopedJuceInitialiser_GUI juceRuntime;

    if (argc == 4 && juce::String (argv[1]) == "--icon")
    {
        // getIntValue returns 0 for text that is not a number, so an argument like "abc" fails the
        // range check and exits with 2.
        const auto size = juce::String (argv[2]).getIntValue();
        if (size < 16 || size > 1024)
        {
            std::cerr << "quendrel_artwork: icon size must be 16 to 1024 pixels\n";
            return 2;
        }
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]);
        return write (Artwork::paintApplicationIcon (size), file) ? 0 : 1;
    }

    if (argc < 2)
    {
        std::cerr << "usage: quendrel_artwork <output folder> [--preview <folder>] | --icon <size> <file.png>\n";
        return 2;
    }

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    // No result is checked here; a folder that cannot be made shows up below as failed writes.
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
    art[infoCardImage.file] = paintInfoCard();

    // A bar picture is painted only when some table row has its file name, and at that row's size;
    // the button's index selects its glyph.
    for (size_t i = 0; i < PresetBarLayout::buttons.size(); ++i)
    {
        const auto& button = PresetBarLayout::buttons[i];
        for (auto [file, lit] :
             { std::pair{ button.normalPicture, false }, std::pair{ button.highlightPicture, true } })
            for (const auto& row : QuendrelImages::all)
                if (juce::String (row.file) == file)
                    art[file] = paintBarPicture (i, lit, row.width, row.height);
    }

    // The image table decides what is embedded: every row must be drawn, at its size.
    auto ok = art.size() == QuendrelImages::all.size();
    // Every row found, together with equal counts, means the map holds no image outside the table,
    // provided the table's file names are distinct.
    for (const auto& row : QuendrelImages::all)
    {
        const auto drawn = art.find (row.file);

        // A bad row is reported and the loop carries on, so one run lists every missing, missized
        // or unwritable image.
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

    // The preview runs only when argv[2] is exactly "--preview" and a folder follows it; any other
    // third argument is ignored.
    if (argc >= 4 && juce::String (argv[2]) == "--preview")
    {
        const auto previews = juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]);
        previews.createDirectory();
        // write comes before && ok so that every preview is still written after an earlier
        // failure. The three states are all controls at 0 with the solos unlit, at 0.5 with the
        // solos lit, and at 1 with the solos unlit.
        ok = write (composePanel (art, { 0.0f, 0.0f, false, 0.0f }), previews.getChildFile ("preview_rest.png")) && ok;
        ok = write (composePanel (art, { 0.5f, 0.5f, true, 0.5f }), previews.getChildFile ("preview_mid.png")) && ok;
        ok = write (composePanel (art, { 1.0f, 1.0f, false, 1.0f }), previews.getChildFile ("preview_max.png")) && ok;
        ok = write (composeBar (art), previews.getChildFile ("preview_bar.png")) && ok;
        ok = write (composeInfoWindow (art.at (infoCardImage.file)), previews.getChildFile ("preview_info.png")) && ok;
    }

    return ok ? 0 : 1;
}
