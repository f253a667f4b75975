#pragma once

#include "ButtonsSolo.h"
#include "EditorZoom.h"
#include "HorizontalSlider.h"
#include "Knobs.h"
#include "Meters.h"
#include "PanelLayout.h"
#include "PluginProcessor.h"
#include "velmora_menuComponent.h"

#include <atomic>
#include <limits>
#include <memory>
#include <optional>

// The rack panel under the preset bar. Its size is half the background bitmap's, and every
// child sits at fractions of the panel (PanelLayout), so other artwork scales the whole face.
class PluginAudioProcessorEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    // Tests and tools give the preset bar a desktop and an update service of their own.
    explicit PluginAudioProcessorEditor (PluginAudioProcessor& processor,
                                         velmora::BarEnvironment barEnvironment = velmora::BarEnvironment::standard());
    ~PluginAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    // The window listens to the clicks on all its children: a right click on the panel's or the
    // bar's surface, not on a control, opens the panel's menu.
    void mouseDown (const juce::MouseEvent& event) override;

    // The window at its stock size times this percentage (one of EditorZoom::percentages): the
    // preset bar and the panel are drawn scaled, and the window asks its host for the new size.
    int getZoomPercentage() const noexcept { return zoomPercentage; }
    void setZoomPercentage (int percentage);

    // Sets the zoom and keeps it in the user's settings file, for new windows.
    void chooseZoom (int percentage);

    // The context menu of the panel and the bar where no control is: the quality, then the zoom.
    juce::PopupMenu makePanelMenu();
    void showPanelMenu (juce::Point<int> screenPosition, juce::Component& clicked);

    // Whether a component takes clicks as a control (a knob, a button, the name display) or is
    // the panel's surface, where a right click opens the panel's menu.
    bool isPartOfAControl (const juce::Component* component) const;
    bool opensPanelMenuAt (const juce::Component* clicked) const;

private:
    // The choices of "QUALITY", with a tick at the current one.
    void addQualityItems (juce::PopupMenu& menu);
    void timerCallback() override;
    void showFrequencies();
    void showPower (bool powered);
    juce::Component& componentFor (PanelLayout::Child child);

    int editorWidth = 0;
    int editorHeight = 0;
    std::unique_ptr<velmora::MenuComponent> menuComponent;
    std::unique_ptr<juce::Component> panel;
    juce::Image backgroundImage;
    juce::ImageComponent background;
    juce::Image mascotImage;
    juce::ImageComponent mascot;
    QuendrelEyesMeter eyesMeter;
    juce::Image powerLightImage;
    juce::ImageComponent powerLight;
    IOMeters inTubeMeter;
    IOMeters inSolidMeter;
    IOMeters outTubeMeter;
    IOMeters outSolidMeter;
    IOMeters outMasterMeter;
    Knobs knobs;
    HorizontalSlider blendSlider;
    ButtonsSolo tubeSolo;
    ButtonsSolo solidSolo;
    juce::Label tubeFreqLabel;
    juce::Label solidFreqLabel;
    PluginAudioProcessor& audioProcessor;

    // The timer reads these 60 times a second, so they are looked up once; and it remembers
    // what the panel shows, because turning a float into text and setting a colour cost more
    // than the rest of a tick that finds nothing changed.
    std::atomic<float>& power;
    std::atomic<float>& tubeFrequency;
    std::atomic<float>& solidFrequency;
    std::optional<bool> shownPowered;
    float shownTubeFrequency = std::numeric_limits<float>::quiet_NaN();
    float shownSolidFrequency = std::numeric_limits<float>::quiet_NaN();
    // The window's size at the last tick: a tick that finds it changed paints the whole window
    // again. An LV2 host grows the plug-in's window around it after the resize it asked for, and
    // while the lamps repaint, the newly shown part was otherwise left black.
    juce::Rectangle<int> sizeAtLastTick;

    std::shared_ptr<velmora::BarDesktop> desktop;
    juce::File settingsFile;
    int zoomPercentage = EditorZoom::defaultPercentage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginAudioProcessorEditor)
};

// The editor factory that a processor is given, so that it can open this window.
juce::AudioProcessorEditor* makePluginEditor (PluginAudioProcessor& processor);
