#include "PluginEditor.h"

#include "ClippedPaintCache.h"
#include "PanelColours.h"
#include "Parameters.h"
#include "QuendrelAssets.h"

#include <cmath>
#include <cstring>

namespace
{
// The panel is half the background's size: an image without transparency whose sides are even
// is drawn at exactly half size and so covers every pixel of it.
bool coversThePanel (const juce::Image& image)
{
    return image.isValid() && !image.hasAlphaChannel() && image.getWidth() % 2 == 0 && image.getHeight() % 2 == 0;
}

// The eyes show only where the mascot above them is not opaque: elsewhere the mascot's pixels
// are what the panel shows, whatever the eyes' colour. The box around those pixels, one pixel
// wider on every side for the rounding of other display scales, in the eyes' coordinates.
juce::Rectangle<int> eyesShownThroughMascot (const juce::Component& eyes, juce::Component& mascot)
{
    const auto picture = mascot.createComponentSnapshot (mascot.getLocalBounds(), true, 1.0f);
    const auto eyesInMascot = mascot.getLocalArea (&eyes, eyes.getLocalBounds());
    juce::Rectangle<int> shown;

    for (int y = eyesInMascot.getY(); y < eyesInMascot.getBottom(); ++y)
        for (int x = eyesInMascot.getX(); x < eyesInMascot.getRight(); ++x)
            if (!picture.getBounds().contains (x, y) || picture.getPixelAt (x, y).getAlpha() != 255)
                shown = shown.getUnion ({ x, y, 1, 1 });

    if (shown.isEmpty())
        return {};

    return eyes.getLocalArea (&mascot, shown.expanded (1)).getIntersection (eyes.getLocalBounds());
}
} // namespace

PluginAudioProcessorEditor::PluginAudioProcessorEditor (PluginAudioProcessor& p, velmora::BarEnvironment barEnvironment)
    : juce::AudioProcessorEditor (p)
    , eyesMeter (p)
    , inTubeMeter (p, LevelNames::inTube)
    , inSolidMeter (p, LevelNames::inSolid)
    , outTubeMeter (p, LevelNames::outTube)
    , outSolidMeter (p, LevelNames::outSolid)
    , outMasterMeter (p, LevelNames::outMaster)
    , knobs (p)
    , blendSlider (p)
    , tubeSolo (p, ParamIDs::tubeSolo)
    , solidSolo (p, ParamIDs::solidSolo)
    , tubeFreqLabel ({}, {})
    , solidFreqLabel ({}, {})
    , audioProcessor (p)
    , power (*p.apvts.getRawParameterValue (ParamIDs::power))
    , tubeFrequency (*p.apvts.getRawParameterValue (ParamIDs::freqTube))
    , solidFrequency (*p.apvts.getRawParameterValue (ParamIDs::freqSolid))
    , desktop (barEnvironment.desktop)
    , settingsFile (p.getUserSettingsFile())
{
    setResizable (false, false);

    panel = std::make_unique<juce::Component>();

    backgroundImage = juce::ImageCache::getFromMemory (QuendrelAssets::panel_background_jpg,
                                                       QuendrelAssets::panel_background_jpgSize);
    background.setImage (backgroundImage);
    // Every repaint on the panel (a lamp, a knob, a read-out) starts from the background, so it
    // is resampled to the panel's size once and then copied; nothing behind it is painted when
    // it hides all of it.
    ClippedPaintCache::attachTo (background);
    background.setOpaque (coversThePanel (backgroundImage));

    mascotImage = juce::ImageCache::getFromMemory (QuendrelAssets::mascot_png, QuendrelAssets::mascot_pngSize);
    mascot.setImage (mascotImage);
    // The eyes repaint under the mascot 60 times a second: it is resampled to its size once and
    // then copied, rather than resampled again for every frame.
    ClippedPaintCache::attachTo (mascot);

    powerLightImage =
        juce::ImageCache::getFromMemory (QuendrelAssets::power_light_png, QuendrelAssets::power_light_pngSize);
    powerLight.setImage (powerLightImage);

    tubeSolo.setButtonImages (QuendrelAssets::solo_tube_off_png, QuendrelAssets::solo_tube_off_pngSize,
                              QuendrelAssets::solo_tube_on_png, QuendrelAssets::solo_tube_on_pngSize);
    solidSolo.setButtonImages (QuendrelAssets::solo_solid_off_png, QuendrelAssets::solo_solid_off_pngSize,
                               QuendrelAssets::solo_solid_on_png, QuendrelAssets::solo_solid_on_pngSize);

    // Orange and with the logo lit until the first tick, whatever POWER says.
    showFrequencies();
    for (auto* label : { &tubeFreqLabel, &solidFreqLabel })
    {
        label->setColour (juce::Label::textColourId, juce::Colour::fromString (PanelColours::amber));
        label->setFont (juce::Font (13.0f));
        label->setJustificationType (juce::Justification::horizontallyCentred);
    }

    // The layout table lists the children in stacking order: the eyes lie under the mascot and
    // show only through its translucent eye openings; the knob set covers the whole panel but
    // draws nothing itself, so everything added before it shows through.
    for (const auto& row : PanelLayout::panelRows)
    {
        auto& child = componentFor (row.child);
        child.setComponentID (row.name);
        panel->addAndMakeVisible (child);
    }

    addAndMakeVisible (*panel);

    menuComponent = std::make_unique<velmora::MenuComponent> (*p.menu, std::move (barEnvironment));
    addAndMakeVisible (*menuComponent);

    editorWidth = backgroundImage.getWidth() / 2;
    editorHeight = menuComponent->getHeight() + backgroundImage.getHeight() / 2;
    panel->setSize (backgroundImage.getWidth() / 2, backgroundImage.getHeight() / 2);
    setSize (editorWidth, editorHeight);
    setZoomPercentage (EditorZoom::readZoom (settingsFile));
    addMouseListener (this, true);

    sizeAtLastTick = getLocalBounds();
    startTimer (16);
}

PluginAudioProcessorEditor::~PluginAudioProcessorEditor()
{
    removeMouseListener (this);
}

void PluginAudioProcessorEditor::addQualityItems (juce::PopupMenu& menu)
{
    auto* parameter = audioProcessor.apvts.getParameter (ParamIDs::quality);
    const auto current = juce::roundToInt (audioProcessor.apvts.getRawParameterValue (ParamIDs::quality)->load());
    const auto& spec = specOf (ParamIDs::quality);

    menu.addSectionHeader (spec.name);

    for (int choice = 0; choice <= static_cast<int> (spec.end); ++choice)
        menu.addItem (spec.choiceNames[choice], true, choice == current,
                      [parameter, choice]
                      {
                          parameter->beginChangeGesture();
                          parameter->setValueNotifyingHost (parameter->convertTo0to1 (static_cast<float> (choice)));
                          parameter->endChangeGesture();
                      });
}

void PluginAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void PluginAudioProcessorEditor::resized()
{
    panel->setTopLeftPosition (0, menuComponent->getHeight());

    for (const auto& row : PanelLayout::panelRows)
        componentFor (row.child).setBounds (PanelLayout::place (row.placement, panel->getWidth(), panel->getHeight()));

    eyesMeter.setShownArea (eyesShownThroughMascot (eyesMeter, mascot));
}

// Polled rather than listened to. A tick that finds the values the panel already shows does
// nothing, so a steady panel repaints nothing.
void PluginAudioProcessorEditor::timerCallback()
{
    if (getLocalBounds() != sizeAtLastTick)
    {
        sizeAtLastTick = getLocalBounds();
        repaint();
    }

    const auto powered = power.load() != 0.0f;

    if (shownPowered != powered)
        showPower (powered);

    showFrequencies();
}

void PluginAudioProcessorEditor::showPower (bool powered)
{
    const auto textColour = powered ? juce::Colour::fromString (PanelColours::amber) : juce::Colours::dimgrey;

    powerLight.setVisible (powered);
    tubeFreqLabel.setColour (juce::Label::textColourId, textColour);
    solidFreqLabel.setColour (juce::Label::textColourId, textColour);
    shownPowered = powered;
}

namespace
{
// The text depends on the value's bits alone (0 and -0 print differently), so equal bits mean
// the same text; a NaN, which stands for nothing shown yet, is always written.
void showFrequency (juce::Label& label, float value, float& shownValue)
{
    if (std::memcmp (&value, &shownValue, sizeof (float)) == 0 && !std::isnan (value))
        return;

    label.setText (juce::String (value) + " Hz", juce::dontSendNotification);
    shownValue = value;
}
} // namespace

void PluginAudioProcessorEditor::showFrequencies()
{
    showFrequency (tubeFreqLabel, tubeFrequency.load(), shownTubeFrequency);
    showFrequency (solidFreqLabel, solidFrequency.load(), shownSolidFrequency);
}

// The bar and the panel keep their stock layout and are drawn through the zoom's transform, so
// every picture is drawn from its full-size artwork at the window's scale and every mouse
// position reaches the controls through the same transform. The window's size is rounded up,
// so that the panel's last row is never cut off; the window's black fills the fraction left.
void PluginAudioProcessorEditor::setZoomPercentage (int percentage)
{
    zoomPercentage = EditorZoom::isOffered (percentage) ? percentage : EditorZoom::defaultPercentage;
    const auto scale = EditorZoom::scaleOf (zoomPercentage);
    const auto transform = zoomPercentage == EditorZoom::defaultPercentage ? juce::AffineTransform()
                                                                           : juce::AffineTransform::scale (scale);

    panel->setTransform (transform);
    menuComponent->setZoom (scale);
    setSize (static_cast<int> (std::ceil (static_cast<float> (editorWidth) * scale)),
             static_cast<int> (std::ceil (static_cast<float> (editorHeight) * scale)));
}

void PluginAudioProcessorEditor::chooseZoom (int percentage)
{
    setZoomPercentage (percentage);
    EditorZoom::writeZoom (settingsFile, zoomPercentage);
}

juce::PopupMenu PluginAudioProcessorEditor::makePanelMenu()
{
    juce::PopupMenu menu;
    addQualityItems (menu);
    menu.addSeparator();
    EditorZoom::addZoomItems (
        menu, zoomPercentage,
        [editor = juce::Component::SafePointer<PluginAudioProcessorEditor> (this)] (int percentage)
        {
            if (editor != nullptr)
                editor->chooseZoom (percentage);
        });
    return menu;
}

void PluginAudioProcessorEditor::showPanelMenu (juce::Point<int> screenPosition, juce::Component& clicked)
{
    // Scaled like the component it opens over, at the mouse.
    desktop->showPopup (makePanelMenu(),
                        juce::PopupMenu::Options().withTargetComponent (&clicked).withTargetScreenArea (
                            { screenPosition.x, screenPosition.y, 1, 1 }));
}

bool PluginAudioProcessorEditor::isPartOfAControl (const juce::Component* component) const
{
    // The blend slider and the solo buttons are controls as a whole, frames included.
    for (auto* c = component; c != nullptr && c != this; c = c->getParentComponent())
        if (dynamic_cast<const juce::Slider*> (c) != nullptr || dynamic_cast<const juce::Button*> (c) != nullptr ||
            dynamic_cast<const juce::TextEditor*> (c) != nullptr ||
            dynamic_cast<const velmora::Label*> (c) != nullptr || c == &blendSlider || c == &tubeSolo ||
            c == &solidSolo)
            return true;

    return false;
}

// A click on the window's own black margin reaches this twice, as the component and as its
// own listener, and is not on the panel: only a child's clicks count.
bool PluginAudioProcessorEditor::opensPanelMenuAt (const juce::Component* clicked) const
{
    return clicked != nullptr && clicked != this && !isPartOfAControl (clicked);
}

void PluginAudioProcessorEditor::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu() && opensPanelMenuAt (event.eventComponent))
        showPanelMenu (event.getScreenPosition(), *event.eventComponent);
}

juce::Component& PluginAudioProcessorEditor::componentFor (PanelLayout::Child child)
{
    switch (child)
    {
#define QUENDREL_PANEL_CHILD_COMPONENT(name, ...)                                                                      \
    case PanelLayout::Child::name:                                                                                     \
        return name;
        QUENDREL_PANEL_CHILDREN (QUENDREL_PANEL_CHILD_COMPONENT)
#undef QUENDREL_PANEL_CHILD_COMPONENT
    }

    return background;
}

juce::AudioProcessorEditor* makePluginEditor (PluginAudioProcessor& processor)
{
    return new PluginAudioProcessorEditor (processor);
}
