/*
 * Tests the preset name display: how its number is written for factory and other presets, which
 * characters typing may put in the name, and when a finished edit is reported to listeners. It
 * also tests how number and name are drawn. Editing tests drive the display's text label and its
 * open editor directly, then run the message loop briefly so reports posted on it arrive before
 * they are counted. Drawing tests snapshot the display at scale 1 and count pixels by colour
 * thresholds.
 */
#include "PresetBarFixture.h"
#include "velmora_label.h"

#include <gtest/gtest.h>

namespace
{
struct IndexRow
{
    int index;
    bool factory;
    const char* expected;
};

// Factory indexes are written as they are and others one higher, padded to two digits with a dot:
// 8 other gives 09., 12 factory gives 12., and 99 other gives 100.
TEST (IndexString, NumbersFactoryPresetsFromZeroAndOthersFromOne)
{
    const IndexRow rows[]{
        { 0, true, "00." },  { 0, false, "01." },  { 8, false, "09." },   { 9, false, "10." }, { 9, true, "09." },
        { 12, true, "12." }, { 12, false, "13." }, { 99, false, "100." }, { 10, true, "10." }, { 1, true, "01." },
    };

    for (const auto& row : rows)
        EXPECT_EQ (velmora::Label::getIndexString (row.index, row.factory), row.expected)
            << row.index << (row.factory ? " factory" : " other");
}

// The display with its name open for typing, as after a double-click.
class NameEditing : public ::testing::Test, public velmora::Label::Listener
{
protected:
    // A 608 x 40 display whose stored name and shown text are both Mine, with the fixture as
    // listener so that reports land in reported.
    NameEditing()
    {
        label.setBounds (0, 0, 608, 40);
        label.presetName = "Mine";
        label.textLabel.setText ("Mine", juce::dontSendNotification);
        label.addListener (this);
    }

    // Typing sends JUCE's text-change message, which without keyboard focus (there is no
    // screen here) ends the edit. These tests change the text without it and then end the
    // edit the way they mean to.
    static void retype (juce::TextEditor& editor, const juce::String& text) { editor.setText (text, false); }

    // Opens the editor as a double-click would and returns it; throws when no editor appeared
    // rather than return a reference to nothing.
    juce::TextEditor& startEditing()
    {
        label.textLabel.showEditor();
        auto* editor = label.textLabel.getCurrentTextEditor();

        if (editor == nullptr)
            throw std::runtime_error ("the name did not open for editing");

        return *editor;
    }

    // Records each report as its index and the new name, in arrival order.
    void labelNameChange (int index, juce::String newName) override { reported.push_back ({ index, newName }); }

    velmora::Label label;
    std::vector<std::pair<int, juce::String>> reported;
};

struct FilterRow
{
    const char* typed;
    const char* kept;
};

// Each row replaces the whole text by inserting over a selection: anything but ASCII letters and
// digits is dropped, and a 21-letter string keeps only its first 20.
TEST_F (NameEditing, AcceptsLettersIncludingWAndDigitsUpToTwentyCharacters)
{
    const FilterRow rows[]{
        { "Warm", "Warm" },          { "wow", "wow" },
        { "AZaz09", "AZaz09" },      { "Bass-1", "Bass1" },
        { "My Preset", "MyPreset" }, { "Caf\xc3\xa9", "Caf" },
        { "a.b/c_d", "abcd" },       { "ABCDEFGHIJKLMNOPQRSTU", "ABCDEFGHIJKLMNOPQRST" },
    };

    for (const auto& row : rows)
    {
        auto& editor = startEditing();
        editor.selectAll();
        editor.insertTextAtCaret (juce::String::fromUTF8 (row.typed));
        EXPECT_EQ (editor.getText(), row.kept) << row.typed;
        // Closing the editor after each row lets the next row open a fresh one.
        label.textLabel.hideEditor (true);
    }
}

TEST_F (NameEditing, RefusesATwentyFirstCharacterTypedAfterTwenty)
{
    auto& editor = startEditing();
    editor.selectAll();
    // Twenty characters fill the name, and the next typed character is refused rather than
    // replacing one.
    editor.insertTextAtCaret ("ABCDEFGHIJKLMNOPQRST");
    editor.insertTextAtCaret ("W");
    EXPECT_EQ (editor.getText(), "ABCDEFGHIJKLMNOPQRST");
}

TEST_F (NameEditing, ReturnWithAChangedNameReportsItOnce)
{
    auto& editor = startEditing();
    retype (editor, "Warm");
    editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // Runs the message loop for 20 ms so a report posted asynchronously arrives before the count.
    bar_testing::pumpMessages (20);

    ASSERT_EQ (reported.size(), 1u);
    EXPECT_EQ (reported[0].second, "Warm");
    // A reported name also becomes the display's stored preset name.
    EXPECT_EQ (label.presetName, "Warm");
}

TEST_F (NameEditing, LosingFocusWithAChangedNameReportsItOnce)
{
    auto& editor = startEditing();
    retype (editor, "Wide");
    editor.focusLost (juce::Component::focusChangedByMouseClick);
    bar_testing::pumpMessages (20);

    ASSERT_EQ (reported.size(), 1u);
    EXPECT_EQ (reported[0].second, "Wide");
}

TEST_F (NameEditing, AnEmptiedNameIsReported)
{
    auto& editor = startEditing();
    // An emptied name is still reported, as the empty string, rather than refused.
    retype (editor, {});
    editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    bar_testing::pumpMessages (20);

    ASSERT_EQ (reported.size(), 1u);
    EXPECT_EQ (reported[0].second, "");
}

TEST_F (NameEditing, EscapeOrAnUnchangedNameReportsNothing)
{
    {
        auto& editor = startEditing();
        retype (editor, "Warm");
        // Escape puts the shown text back to Mine with no report; the next two blocks end an edit
        // with the text unchanged, by Return and by losing focus.
        editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        bar_testing::pumpMessages (20);
        EXPECT_EQ (label.textLabel.getText(), "Mine");
    }
    {
        auto& editor = startEditing();
        editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        bar_testing::pumpMessages (20);
    }
    {
        auto& editor = startEditing();
        editor.focusLost (juce::Component::focusChangedByMouseClick);
        bar_testing::pumpMessages (20);
    }

    EXPECT_TRUE (reported.empty());
    EXPECT_EQ (label.presetName, "Mine");
}

// The name opens with all of it selected, and the first key replaces it: the selection must
// show against the display.
TEST_F (NameEditing, TheSelectionShowsWhileTheNameIsEdited)
{
    auto& editor = startEditing();
    // Two snapshots of the same editor: nothing selected, then everything selected.
    editor.setHighlightedRegion ({});
    const auto unselected = label.createComponentSnapshot (label.getLocalBounds(), true, 1.0f);
    editor.selectAll();
    const auto selected = label.createComponentSnapshot (label.getLocalBounds(), true, 1.0f);

    // Only the display's own background counts, so the glyphs' colour plays no part.
    int background = 0, markedBackground = 0;

    // Only pixels exactly the display colour in the unselected snapshot count, which leaves out
    // glyphs and their edges; a pixel is marked when its red in the selected snapshot lies more
    // than 30 away from 14.
    for (int y = 0; y < unselected.getHeight(); ++y)
        for (int x = 0; x < unselected.getWidth(); ++x)
            if (unselected.getPixelAt (x, y) == juce::Colour (velmora::Label::displayColour))
            {
                ++background;

                if (const auto c = selected.getPixelAt (x, y); std::abs (c.getRed() - 14) > 30)
                    ++markedBackground;
            }

    // More than 1000 background pixels are compared, and more than 300 of them must change.
    EXPECT_GT (background, 1000);
    EXPECT_GT (markedBackground, 300);
}

TEST_F (NameEditing, ASingleClickDoesNotOpenTheName)
{
    EXPECT_FALSE (label.textLabel.isEditableOnSingleClick());
    EXPECT_TRUE (label.textLabel.isEditableOnDoubleClick());
}

// getDigitalFont hands back the same typeface on each call; the look and feel uses it at height 30
// for labels and popup menus, which get a black background.
TEST (DigitalFont, IsOneSharedTypefaceOfTheEmbeddedFont)
{
    const auto font = velmora::LabelLookAndFeel::getDigitalFont();
    ASSERT_NE (font, nullptr);
    EXPECT_EQ (font.get(), velmora::LabelLookAndFeel::getDigitalFont().get());
    EXPECT_TRUE (font->getName().containsIgnoreCase ("DSEG14")) << font->getName();

    velmora::LabelLookAndFeel lookAndFeel;
    juce::Label plain;
    EXPECT_EQ (lookAndFeel.getLabelFont (plain).getHeight(), 30.0f);
    EXPECT_EQ (lookAndFeel.getPopupMenuFont().getHeight(), 30.0f);
    EXPECT_EQ (lookAndFeel.getPopupMenuFont().getTypefacePtr().get(), font.get());
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::backgroundColourId), juce::Colours::black);
}

TEST (NameDisplay, DrawsTheNumberAndNameInRedOnTheDarkWindowAtHalfSize)
{
    velmora::Label label;
    label.setBounds (0, 0, 608, 40);
    label.presetIndex = 3;
    label.textLabel.setText ("Warm", juce::dontSendNotification);

    // The display is drawn at half size, and its name label, as large as the display, starts at
    // least 49 pixels in, after the number.
    EXPECT_EQ (label.getTransform(), juce::AffineTransform::scale (0.5f));
    EXPECT_GE (label.textLabel.getX(), 49);
    EXPECT_EQ (label.textLabel.getBounds().withX (0), juce::Rectangle<int> (0, 0, 608, 40));

    const auto image = label.createComponentSnapshot (label.getLocalBounds(), true, 1.0f);
    // Near the top right corner, away from any text, the snapshot shows the display colour.
    EXPECT_EQ (image.getPixelAt (600, 2), juce::Colour (velmora::Label::displayColour));

    int redNumberPixels = 0, redNamePixels = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (const auto c = image.getPixelAt (x, y); c.getRed() > 200 && c.getGreen() < 60)
            {
                // Strongly red pixels left of x 40 belong to the number and right of x 120 to the
                // name; those between are not counted.
                if (x < 40)
                    ++redNumberPixels;
                else if (x > 120)
                    ++redNamePixels;
            }

    EXPECT_GT (redNumberPixels, 50);
    EXPECT_GT (redNamePixels, 100);
}
} // namespace

namespace
{
// Looser than the threshold above, red over 120 and green under 60, so dimmer antialiased glyph
// edges count too.
bool isRed (juce::Colour c)
{
    return c.getRed() > 120 && c.getGreen() < 60;
}

// The digital font's figures are wide: the name must start after the number, however many
// digits it has.
TEST (NameDisplay, TheNameNeverCoversTheNumber)
{
    // Indexes 0, 9 and 99 give numbers of different widths; resized lays the name out after each
    // index is set.
    for (const auto index : { 0, 9, 99 })
    {
        velmora::Label label;
        label.setBounds (0, 0, 608, 40);
        label.presetIndex = index;
        label.resized();

        const auto numberOnly = label.createComponentSnapshot (label.getLocalBounds(), true, 1.0f);
        label.textLabel.setText ("WARM", juce::dontSendNotification);
        const auto withName = label.createComponentSnapshot (label.getLocalBounds(), true, 1.0f);

        int numberRight = -1, nameLeft = 608;

        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 608; ++x)
            {
                // A pixel red in the number-only snapshot belongs to the number; only pixels red
                // just in the second snapshot count for the name, so the two edges are found
                // separately.
                if (isRed (numberOnly.getPixelAt (x, y)))
                    numberRight = juce::jmax (numberRight, x);
                else if (isRed (withName.getPixelAt (x, y)))
                    nameLeft = juce::jmin (nameLeft, x);
            }

        EXPECT_GT (numberRight, 20) << index;
        // The name must start more than 4 pixels right of the number's last red column.
        EXPECT_GT (nameLeft, numberRight + 4) << index;
    }
}
} // namespace

namespace
{
// A name longer than the display runs under its right edge and is cut off there: the letters
// it shows are the same as those of a short name, not squeezed to make room.
TEST (NameDisplay, ALongNameIsCutOffAtTheEdgeWithoutBeingSqueezed)
{
    // Builds a fresh 608 x 40 display showing preset 0 with the given name, and returns its
    // snapshot and the name label's left edge.
    const auto snapshotOf = [] (const juce::String& name)
    {
        velmora::Label label;
        label.setBounds (0, 0, 608, 40);
        label.show (velmora::Label::Showing::preset, 0, false, name);
        return std::make_pair (label.createComponentSnapshot (label.getLocalBounds(), true, 1.0f),
                               label.textLabel.getX());
    };

    const auto [shortName, nameLeft] = snapshotOf ("ABCDEFGHIJ");
    const auto [longName, longNameLeft] = snapshotOf ("ABCDEFGHIJKLMNOPQRSTUVXYZ0123456789ABCDEFGHIJ");
    // Both names start at the same x, so the letters they share fall on the same pixels.
    ASSERT_EQ (nameLeft, longNameLeft);

    juce::Label plain;
    // The compared region ends after the first nine letters, one letter short of the short name's
    // end, and must be over 200 pixels wide.
    const auto shortEnd = nameLeft + velmora::LabelLookAndFeel().getLabelFont (plain).getStringWidth ("ABCDEFGHI");
    int differing = 0, redAtTheEdge = 0;

    for (int y = 0; y < 40; ++y)
    {
        for (int x = 0; x < shortEnd; ++x)
            differing += shortName.getPixelAt (x, y) != longName.getPixelAt (x, y) ? 1 : 0;

        // The last 18 columns must hold red from the long name, so it runs to the edge instead of
        // stopping short.
        for (int x = 590; x < 608; ++x)
            redAtTheEdge += isRed (longName.getPixelAt (x, y)) ? 1 : 0;
    }

    EXPECT_GT (shortEnd, 200);
    EXPECT_EQ (differing, 0);
    EXPECT_GT (redAtTheEdge, 0) << "the name stops short of the edge";
}
} // namespace
