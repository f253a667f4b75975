#include "PluginEditor.h"

#include "PanelColours.h"
#include "Parameters.h"
#include "QuendrelAssets.h"

PluginAudioProcessorEditor::PluginAudioProcessorEditor (PluginAudioProcessor& p)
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
{
    setResizable (false, false);

    panel = std::make_unique<juce::Component>();

    backgroundImage = juce::ImageCache::getFromMemory (QuendrelAssets::panel_background_jpg,
                                                       QuendrelAssets::panel_background_jpgSize);
    background.setImage (backgroundImage);
    panel->addAndMakeVisible (background);

    // Under the mascot: the eyes show only through its translucent eye openings.
    panel->addAndMakeVisible (eyesMeter);

    mascotImage = juce::ImageCache::getFromMemory (QuendrelAssets::mascot_png, QuendrelAssets::mascot_pngSize);
    mascot.setImage (mascotImage);
    panel->addAndMakeVisible (mascot);

    powerLightImage =
        juce::ImageCache::getFromMemory (QuendrelAssets::power_light_png, QuendrelAssets::power_light_pngSize);
    powerLight.setImage (powerLightImage);
    panel->addAndMakeVisible (powerLight);

    panel->addAndMakeVisible (inTubeMeter);
    panel->addAndMakeVisible (outTubeMeter);
    panel->addAndMakeVisible (inSolidMeter);
    panel->addAndMakeVisible (outSolidMeter);
    panel->addAndMakeVisible (outMasterMeter);

    panel->addAndMakeVisible (knobs);
    panel->addAndMakeVisible (blendSlider);

    tubeSolo.setButtonImages (QuendrelAssets::solo_tube_off_png, QuendrelAssets::solo_tube_off_pngSize,
                              QuendrelAssets::solo_tube_on_png, QuendrelAssets::solo_tube_on_pngSize);
    panel->addAndMakeVisible (tubeSolo);
    solidSolo.setButtonImages (QuendrelAssets::solo_solid_off_png, QuendrelAssets::solo_solid_off_pngSize,
                               QuendrelAssets::solo_solid_on_png, QuendrelAssets::solo_solid_on_pngSize);
    panel->addAndMakeVisible (solidSolo);

    // Orange and with the logo lit until the first tick, whatever POWER says.
    showFrequencies();
    for (auto* label : { &tubeFreqLabel, &solidFreqLabel })
    {
        label->setColour (juce::Label::textColourId, juce::Colour::fromString (PanelColours::amber));
        label->setFont (juce::Font (13.0f));
        label->setJustificationType (juce::Justification::horizontallyCentred);
        panel->addAndMakeVisible (*label);
    }

    for (const auto& row : PanelLayout::panelRows)
        componentFor (row.child).setComponentID (PanelLayout::nameOf (row.child));

    addAndMakeVisible (*panel);

    menuComponent = std::make_unique<PresetBarPlaceholder>();
    addAndMakeVisible (*menuComponent);

    editorWidth = backgroundImage.getWidth() / 2;
    editorHeight = menuComponent->getHeight() + backgroundImage.getHeight() / 2;
    panel->setSize (backgroundImage.getWidth() / 2, backgroundImage.getHeight() / 2);
    setSize (editorWidth, editorHeight);

    startTimer (16);
}

PluginAudioProcessorEditor::~PluginAudioProcessorEditor() = default;

void PluginAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void PluginAudioProcessorEditor::resized()
{
    panel->setTopLeftPosition (0, menuComponent->getHeight());

    for (const auto& row : PanelLayout::panelRows)
        componentFor (row.child).setBounds (PanelLayout::place (row.placement, panel->getWidth(), panel->getHeight()));
}

// Polled rather than listened to: the setters below do nothing when the value is unchanged,
// so a steady panel repaints nothing here.
void PluginAudioProcessorEditor::timerCallback()
{
    const auto powered = audioProcessor.apvts.getRawParameterValue (ParamIDs::power)->load() != 0.0f;
    const auto textColour = powered ? juce::Colour::fromString (PanelColours::amber) : juce::Colours::dimgrey;

    powerLight.setVisible (powered);
    tubeFreqLabel.setColour (juce::Label::textColourId, textColour);
    solidFreqLabel.setColour (juce::Label::textColourId, textColour);
    showFrequencies();
}

void PluginAudioProcessorEditor::showFrequencies()
{
    const auto readOut = [this] (const char* parameterId)
    { return juce::String (audioProcessor.apvts.getRawParameterValue (parameterId)->load()) + " Hz"; };

    tubeFreqLabel.setText (readOut (ParamIDs::freqTube), juce::dontSendNotification);
    solidFreqLabel.setText (readOut (ParamIDs::freqSolid), juce::dontSendNotification);
}

juce::Component& PluginAudioProcessorEditor::componentFor (PanelLayout::Child child)
{
    using PanelLayout::Child;

    switch (child)
    {
    case Child::background:
        return background;
    case Child::mascot:
        return mascot;
    case Child::eyesMeter:
        return eyesMeter;
    case Child::powerLight:
        return powerLight;
    case Child::inTubeMeter:
        return inTubeMeter;
    case Child::outTubeMeter:
        return outTubeMeter;
    case Child::inSolidMeter:
        return inSolidMeter;
    case Child::outSolidMeter:
        return outSolidMeter;
    case Child::outMasterMeter:
        return outMasterMeter;
    case Child::knobs:
        return knobs;
    case Child::blendSlider:
        return blendSlider;
    case Child::tubeSolo:
        return tubeSolo;
    case Child::solidSolo:
        return solidSolo;
    case Child::tubeFreqLabel:
        return tubeFreqLabel;
    case Child::solidFreqLabel:
        return solidFreqLabel;
    }

    return background;
}

// The processor's window factory lives with the window, so the engine library holds no
// editor code.
juce::AudioProcessorEditor* PluginAudioProcessor::createEditor()
{
    return new PluginAudioProcessorEditor (*this);
}
