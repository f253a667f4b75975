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
    // A name too long for the display keeps the font's proportions and is cut off at the
    // display's edge; the stock drawing would squeeze it first.
    void drawLabel (juce::Graphics& g, juce::Label& label) override;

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
    // Behind selected text while the name is edited: visible, so the user sees that the first
    // key will replace the selection.
    static constexpr juce::uint32 selectionColour = 0xff6e1010;
    // The name of settings that are not the preset's: dimmed, and without a number.
    static constexpr juce::uint32 dimmedNameColour = 0xff702020;
    // In the number's place while a typed name is not yet saved as a preset.
    static constexpr const char* unsavedNumber = "--.";

    // What the display stands for.
    enum class Showing
    {
        preset,      // the current preset: its number and name
        unsavedName, // a name typed into the display, not yet saved: no number of its own
        noPreset     // settings that no preset of the tree holds: the name dimmed, no number
    };

    Label();
    ~Label() override;

    void addListener (Listener* listener);

    // Shows a name with what it stands for, the number made from the index and the factory
    // flag (used only for a preset).
    void show (Showing what, int index, bool isFactory, const juce::String& name);
    // The number as drawn: empty when the display shows no preset.
    juce::String getNumberText() const;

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
    Showing showing = Showing::preset;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Label)
};
} // namespace velmora
