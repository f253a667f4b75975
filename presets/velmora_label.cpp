/*
 * Draws the preset display and its menus in an embedded digital typeface, whose single instance is
 * made on first use and shared by every look. The component paints the dark window and draws the
 * number itself over its children, while a child juce::Label holds the name. show() stores what is
 * shown and then lays out again, because the name's left edge depends on how wide the number is
 * drawn. Edits to the name are filtered as they are typed, and a finished edit updates the stored
 * name before the listeners hear of it.
 */
#include "velmora_label.h"

#include "QuendrelFonts.h"

namespace velmora
{
namespace
{
// The component scales itself by 0.5, so on screen this comes out at half this height.
constexpr float digitalFontHeight = 30.0f;

juce::Font digitalFont()
{
    return juce::Font (LabelLookAndFeel::getDigitalFont()).withHeight (digitalFontHeight);
}
} // namespace

LabelLookAndFeel::LabelLookAndFeel()
{
    setColour (juce::PopupMenu::backgroundColourId, juce::Colours::black);
}

juce::Font LabelLookAndFeel::getPopupMenuFont()
{
    return digitalFont();
}

juce::Font LabelLookAndFeel::getLabelFont (juce::Label&)
{
    return digitalFont();
}

void LabelLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    // The open TextEditor draws the text then; drawing it here as well would put a second copy
    // under the editor.
    if (label.isBeingEdited())
        return;

    g.setColour (label.findColour (juce::Label::textColourId));
    g.setFont (getLabelFont (label));
    g.drawText (label.getText(), label.getBorderSize().subtractedFrom (label.getLocalBounds()),
                label.getJustificationType(), false);
}

juce::Typeface::Ptr LabelLookAndFeel::getDigitalFont()
{
    // A function-local static is built once, on the first call, even when several threads make
    // that call at the same time.
    static const juce::Typeface::Ptr typeface = juce::Typeface::createSystemTypefaceFor (
        QuendrelFonts::DSEG14ClassicRegular_ttf, QuendrelFonts::DSEG14ClassicRegular_ttfSize);
    return typeface;
}

Label::Label()
{
    setLookAndFeel (&labelLookAndFeel);
    // Not editable on one click, editable on a double-click, and losing focus keeps the typed text
    // rather than discarding it.
    textLabel.setEditable (false, true, false);
    textLabel.addListener (this);
    setTransform (juce::AffineTransform::scale (0.5f));
    textLabel.setColour (juce::Label::textColourId, juce::Colours::red);

    // No focus ring against the dark display; the selection shows, since the name opens with
    // all of it selected.
    textLabel.onEditorShow = [this]
    {
        if (auto* editor = textLabel.getCurrentTextEditor())
        {
            editor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (displayColour));
            editor->setColour (juce::TextEditor::highlightColourId, juce::Colour (selectionColour));
            editor->setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::red);
        }
    };

    addAndMakeVisible (textLabel);
}

Label::~Label()
{
    // The member look-and-feel is destroyed after this body, so the component must stop referring
    // to it first.
    setLookAndFeel (nullptr);
}

void Label::addListener (Listener* listener)
{
    // Adding a listener twice has no effect, so it is never called twice for one change.
    listeners.addIfNotAlreadyThere (listener);
}

void Label::show (Showing what, int index, bool isFactory, const juce::String& name)
{
    showing = what;
    presetIndex = index;
    isFactoryPreset = isFactory;
    presetName = name;
    textLabel.setColour (juce::Label::textColourId,
                         what == Showing::noPreset ? juce::Colour (dimmedNameColour) : juce::Colours::red);
    textLabel.setText (name, juce::dontSendNotification);
    // A new number can change the number's width, so the name is placed again and not only
    // repainted.
    resized();
    repaint();
}

juce::String Label::getNumberText() const
{
    switch (showing)
    {
    case Showing::preset:
        return getIndexString (presetIndex, isFactoryPreset);
    case Showing::unsavedName:
        return unsavedNumber;
    case Showing::noPreset:
        break;
    }

    return {};
}

juce::String Label::getIndexString (int index, bool isFactoryPreset)
{
    // For example, factory index 0 gives "00.", user index 0 gives "01.", and user index 11 gives
    // "12.".
    const auto number = isFactoryPreset ? index : index + 1;
    return (number < 10 ? "0" : "") + juce::String (number) + ".";
}

void Label::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (displayColour));
}

void Label::paintOverChildren (juce::Graphics& g)
{
    g.setFont (digitalFont());
    g.setColour (juce::Colours::red);
    // A left margin of 1.5 % of the width: at 400 pixels, x0 is 6.
    const auto x0 = juce::roundToInt (0.015f * static_cast<float> (getWidth()));
    g.drawFittedText (getNumberText(), x0, 0, getWidth() - x0, getHeight(), juce::Justification::centredLeft, 1);
}

// The name's label is as wide as the display and starts after the number, so a long name runs
// past the right edge and is cut off there. The digital font's figures are wide: at 0.08 of the
// width, where a narrow display font would leave room, the name would cover the number, so it
// moves right as far as the number needs.
void Label::resized()
{
    const auto x0 = juce::roundToInt (0.015f * static_cast<float> (getWidth()));
    const auto font = digitalFont();
    const auto number = getNumberText();
    const auto numberEnd =
        number.isEmpty() ? 0 : x0 + font.getStringWidth (number) + juce::roundToInt (font.getHeight() * 0.4f);
    const auto left = juce::jmax (juce::roundToInt (0.08f * static_cast<float> (getWidth())),
                                  numberEnd - textLabel.getBorderSize().getLeft());
    textLabel.setBounds (left, 0, getWidth(), getHeight());
}

void Label::labelTextChanged (juce::Label*)
{
    // The name is stored first, so a listener that reads presetName gets the new one.
    presetName = textLabel.getText();

    for (int i = listeners.size(); --i >= 0;)
        listeners.getUnchecked (i)->labelNameChange (presetIndex, presetName);
}

void Label::editorShown (juce::Label*, juce::TextEditor& editor)
{
    // The editor takes ownership of the filter. It limits typed and pasted input to longestName
    // characters from the allowed set.
    editor.setInputFilter (new juce::TextEditor::LengthAndCharacterRestriction (longestName, allowedNameCharacters),
                           true);
}
} // namespace velmora
