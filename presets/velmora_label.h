#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velmora
{
// The look of the preset name display and of the preset menu: the embedded digital font on a
// black menu.
class LabelLookAndFeel : public juce::LookAndFeel_V4
{
public:
    LabelLookAndFeel();

    juce::Font getPopupMenuFont() override;
    juce::Font getLabelFont (juce::Label& label) override;

    // One typeface for every display and menu of the process, made on first use.
    static juce::Typeface::Ptr getDigitalFont();
};

// The preset name display: a red number ("01.") and the preset's name on a dark window, both
// in the digital font. A double-click opens the name for typing; the typed name goes to the
// listeners when the edit ends with a changed text. The component draws itself at half size
// so that the bar can place it in the pixels of its double-size artwork.
class Label : public juce::Component, public juce::Label::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void labelNameChange (int index, juce::String newName) = 0;
    };

    // Letters and digits only: a preset's name becomes its file name on every system.
    static constexpr const char* allowedNameCharacters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890";
    static constexpr int longestName = 20;
    static constexpr juce::uint32 displayColour = 0xff0e0e0e;

    Label();
    ~Label() override;

    void addListener (Listener* listener);

    // The number in front of a preset's name: factory presets count from 0, all others from 1.
    static juce::String getIndexString (int index, bool isFactoryPreset);

    void paint (juce::Graphics& g) override;
    // Also places the name after the number: call it when the number changes.
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    void labelTextChanged (juce::Label* labelThatHasChanged) override;
    void editorShown (juce::Label* label, juce::TextEditor& editor) override;

    juce::Array<Listener*> listeners;
    int presetIndex = 0;
    juce::String presetName;
    juce::Label textLabel{ {}, {} };
    LabelLookAndFeel labelLookAndFeel;
    bool isFactoryPreset = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Label)
};
} // namespace velmora
