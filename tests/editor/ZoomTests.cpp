/*
 * Checks the editor's zoom: the window and its children at each offered percentage, the zoom read
 * back from a settings file in many broken or unusual forms, the zoom written when the user
 * chooses one, and its absence from project state and presets. It also covers the right-click menu
 * that offers the zoom, and checks that mouse gestures and the name editor land in the same place
 * at 150 % as at 100 %. ZoomFixture gives each test one processor and one RecordingDesktop, and
 * every editor is opened on both. That lets a test count each dialog or popup a zoom asks for, and
 * check what a second editor reads back from the processor's settings file.
 */
#include "EditorTestSupport.h"
#include "EditorZoom.h"
#include "Parameters.h"
#include "PluginEditor.h"
#include "QuendrelAssets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sys/stat.h>
#include <vector>

namespace
{
// Stands in for the desktop: records the popups the window asks for and counts everything else
// (dialogs, boxes, pages), which a zoom must never ask for.
class RecordingDesktop : public velmora::BarDesktop
{
public:
    // Counted rather than carried out, so any file chooser opened while zooming or reading
    // settings shows up as a nonzero otherRequests.
    void launch (juce::FileChooser&, const FileRequest&, std::function<void (const juce::File&)>) override
    {
        ++otherRequests;
    }
    void askYesNo (const juce::String&, const juce::String&, std::function<void (bool)>) override { ++otherRequests; }
    void askOkCancel (const juce::String&, const juce::String&, std::function<void (bool)>) override
    {
        ++otherRequests;
    }
    void tell (const juce::String&, const juce::String&) override { ++otherRequests; }
    void openInBrowser (const juce::URL&) override { ++otherRequests; }
    // Keeps the menu whole so PanelMenu can walk its items and call an item's action itself.
    void showPopup (const juce::PopupMenu& menu, const juce::PopupMenu::Options&) override { popups.push_back (menu); }
    bool placesWindowsOnDesktop() override { return false; }

    // Every test here expects this to stay 0.
    int otherRequests = 0;
    std::vector<juce::PopupMenu> popups;
};

// Editors on a processor whose settings file lies in its scratch folder.
class ZoomFixture
{
protected:
    // Each call builds a new editor on the same processor and desktop, so an editor opened after a
    // choice shows what was stored, not what the first editor holds.
    std::unique_ptr<PluginAudioProcessorEditor> openEditor()
    {
        return std::make_unique<PluginAudioProcessorEditor> (
            *processor, velmora::BarEnvironment{ desktop, juce::URL ("https://velmora.example/") });
    }

    // Row preparations write to this path before openEditor, so the editor finds their content
    // when it is built.
    juce::File settingsFile() const { return processor->getUserSettingsFile(); }

    // The fixture keeps its own pointer, so the counts can still be read after an editor is gone.
    std::shared_ptr<RecordingDesktop> desktop = std::make_shared<RecordingDesktop>();
    testing_support::TestProcessor processor{ makePluginEditor };
};

struct SizeRow
{
    int percentage;
    // The editor's size in whole pixels at that percentage.
    int width, height;
};

// The stock 1163 x 245 times the zoom, rounded up so that no row of the panel is cut off.
const SizeRow sizeRows[]{
    { 75, 873, 184 },   { 100, 1163, 245 }, { 125, 1454, 307 },
    { 150, 1745, 368 }, { 175, 2036, 429 }, { 200, 2326, 490 },
};

// Maps the child's whole bounds through every transform between it and the editor, so a scaled
// child reports its scaled size.
juce::Rectangle<float> areaInEditor (juce::Component& editor, juce::Component& child)
{
    return editor.getLocalArea (&child, child.getLocalBounds().toFloat());
}

class ZoomSizes : public ZoomFixture, public ::testing::TestWithParam<SizeRow>
{
};

TEST_P (ZoomSizes, ScaleTheWindowAndEverythingInItAndComeBackToTheStockWindow)
{
    const auto& row = GetParam();
    const auto editor = openEditor();
    const auto scale = static_cast<float> (row.percentage) / 100.0f;

    editor->setZoomPercentage (row.percentage);
    EXPECT_EQ (editor->getZoomPercentage(), row.percentage);
    EXPECT_EQ (editor->getWidth(), row.width);
    EXPECT_EQ (editor->getHeight(), row.height);

    // The test relies on this order of children: the panel first, the bar second.
    auto& panel = *editor->getChildComponent (0);
    auto& bar = *editor->getChildComponent (1);
    const auto expectNear = [] (juce::Rectangle<float> actual, juce::Rectangle<float> expected)
    {
        EXPECT_NEAR (actual.getX(), expected.getX(), 1.0e-3f);
        EXPECT_NEAR (actual.getY(), expected.getY(), 1.0e-3f);
        EXPECT_NEAR (actual.getWidth(), expected.getWidth(), 1.0e-3f);
        EXPECT_NEAR (actual.getHeight(), expected.getHeight(), 1.0e-3f);
    };
    // The children are scaled exactly while the window is rounded up. At 150 % the panel is (0,
    // 70.5, 1744.5, 297) inside a 1745-wide window, and the tolerance of 1e-3 leaves no room for
    // rounded bounds.
    expectNear (areaInEditor (*editor, panel), juce::Rectangle<float> (0.0f, 47.0f, 1163.0f, 198.0f) * scale);
    expectNear (areaInEditor (*editor, bar), juce::Rectangle<float> (0.0f, 0.0f, 1163.0f, 47.0f) * scale);
    // The master knob sits at 77 inside the panel, below the 47-high bar.
    expectNear (areaInEditor (*editor, *editor_testing::findById (*editor, ParamIDs::master)),
                juce::Rectangle<float> (1045.0f, 47.0f + 77.0f, 47.0f, 46.0f) * scale);

    // Going back to 100 must give the exact stock bounds and leave no transform on either child.
    editor->setZoomPercentage (100);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1163, 245));
    EXPECT_TRUE (panel.getTransform().isIdentity());
    EXPECT_TRUE (bar.getTransform().isIdentity());
}

// Tests are named by percentage, for example Percentages/ZoomSizes.ScaleThe….../75.
INSTANTIATE_TEST_SUITE_P (Percentages, ZoomSizes, ::testing::ValuesIn (sizeRows),
                          [] (const auto& testInfo) { return std::to_string (testInfo.param.percentage); });

// Throws, so a preparation that cannot write fails the test instead of quietly running as the
// Missing case.
void writeBytes (const juce::File& file, const void* data, size_t size)
{
    file.getParentDirectory().createDirectory();
    if (!file.replaceWithData (data, size))
        throw std::runtime_error ("cannot write " + file.getFullPathName().toStdString());
}

void writeText (const juce::File& file, const juce::String& text)
{
    // Writes the UTF-8 bytes with no terminator, so an empty string leaves an empty file.
    writeBytes (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::String settingsWithZoom (const juce::String& value)
{
    // A minimal XML properties file holding one zoom value; rows splice malformed values into it
    // or edit its text.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"zoom\" val=\"" + value +
           "\"/>\n</PROPERTIES>\n";
}

// Writes zoom 150 through JUCE's PropertiesFile in the given format. Only the XML format is
// expected to open at 150; the binary ones fall back to 100.
void writePropertiesFile (const juce::File& file, juce::PropertiesFile::StorageFormat format)
{
    file.getParentDirectory().createDirectory();
    juce::PropertiesFile::Options options;
    options.storageFormat = format;
    juce::PropertiesFile settings (file, options);
    settings.setValue ("zoom", 150);
    if (!settings.save())
        throw std::runtime_error ("cannot write the properties file");
}

struct SettingsRow
{
    const char* name;
    // Runs on the settings file's path before the editor opens.
    std::function<void (const juce::File&)> prepare;
    // The zoom the editor must open at. It must be one of the sizeRows percentages, because the
    // test dereferences the size it finds for it.
    int percentage;
};

// Only the last three rows expect anything but 100. A zoom is taken only from an XML properties
// file whose value is written plainly as an offered percentage, so 130, -150, 150%, 1.5e2 and
// 0000150 are all refused.
const SettingsRow settingsRows[]{
    { "Missing", [] (const juce::File&) {}, 100 },
    { "Empty", [] (const juce::File& f) { writeText (f, {}); }, 100 },
    { "Garbage",
      [] (const juce::File& f)
      {
          // Binary bytes around text that reads like a zoom setting; this is not XML and must be
          // ignored.
          const unsigned char bytes[]{ 0x00, 0x13, 0x37, 'z', 'o', 'o', 'm', '=', '1', '5', '0', 0xfe };
          writeBytes (f, bytes, sizeof (bytes));
      },
      100 },
    { "InvalidUtf8Bytes",
      [] (const juce::File& f)
      {
          // A well-formed file followed by an invalid UTF-8 sequence. The whole file is refused
          // even though its zoom value is fine.
          auto text = settingsWithZoom ("150").toStdString() + "\xc3\x28";
          writeBytes (f, text.data(), text.size());
      },
      100 },
    { "Folder", [] (const juce::File& f) { f.createDirectory(); }, 100 },
    { "Pipe",
      [] (const juce::File& f)
      {
          f.getParentDirectory().createDirectory();
          // Opening a named pipe for reading blocks until a writer appears, so this row passes
          // only if the editor opens at 100 without waiting on it.
          if (mkfifo (f.getFullPathName().toRawUTF8(), 0600) != 0)
              throw std::runtime_error ("mkfifo failed");
      },
      100 },
    { "Huge",
      [] (const juce::File& f)
      { writeText (f, settingsWithZoom ("150") + "<!--" + juce::String::repeatedString ("x", 2 << 20) + "-->"); },
      100 },
    // An entity that names itself: JUCE's parser would expand it until the stack overflows.
    { "SelfReferringEntity",
      [] (const juce::File& f)
      {
          writeText (f, "<!DOCTYPE PROPERTIES [<!ENTITY a \"&xa;\">]><PROPERTIES><VALUE name=\"zoom\" "
                        "val=\"&a;\"/></PROPERTIES>");
      },
      100 },
    { "EntityInAValue",
      [] (const juce::File& f) { writeText (f, settingsWithZoom ("150").replace ("150", "&#49;50")); }, 100 },
    { "OtherRootElement",
      [] (const juce::File& f) { writeText (f, settingsWithZoom ("150").replace ("PROPERTIES", "SETTINGS")); }, 100 },
    { "PercentageNotOffered", [] (const juce::File& f) { writeText (f, settingsWithZoom ("130")); }, 100 },
    { "Negative", [] (const juce::File& f) { writeText (f, settingsWithZoom ("-150")); }, 100 },
    { "TrailingText", [] (const juce::File& f) { writeText (f, settingsWithZoom ("150%")); }, 100 },
    { "Fraction", [] (const juce::File& f) { writeText (f, settingsWithZoom ("1.5e2")); }, 100 },
    { "Overlong", [] (const juce::File& f) { writeText (f, settingsWithZoom ("0000150")); }, 100 },
    { "BinaryPropertiesFile",
      [] (const juce::File& f) { writePropertiesFile (f, juce::PropertiesFile::storeAsBinary); }, 100 },
    { "CompressedPropertiesFile",
      [] (const juce::File& f) { writePropertiesFile (f, juce::PropertiesFile::storeAsCompressedBinary); }, 100 },
    { "WrittenByTheWindow", [] (const juce::File& f) { EditorZoom::writeZoom (f, 150); }, 150 },
    { "XmlPropertiesFile", [] (const juce::File& f) { writePropertiesFile (f, juce::PropertiesFile::storeAsXML); },
      150 },
    { "HandWritten", [] (const juce::File& f) { writeText (f, settingsWithZoom ("175")); }, 175 },
};

class SettingsFile : public ZoomFixture, public ::testing::TestWithParam<SettingsRow>
{
};

TEST_P (SettingsFile, OpensTheWindowAtItsZoomOrAtTheStockSizeAndSaysNothing)
{
    const auto& row = GetParam();
    row.prepare (settingsFile());

    const auto editor = openEditor();
    // Looks up the window size for the expected zoom, e.g. 175 gives 2036 x 429.
    const auto& size = *std::find_if (std::begin (sizeRows), std::end (sizeRows),
                                      [&] (const auto& s) { return s.percentage == row.percentage; });

    EXPECT_EQ (editor->getZoomPercentage(), row.percentage);
    EXPECT_EQ (editor->getWidth(), size.width);
    EXPECT_EQ (editor->getHeight(), size.height);
    // However bad the file, opening asks for no dialog and shows no popup.
    EXPECT_EQ (desktop->otherRequests, 0);
    EXPECT_TRUE (desktop->popups.empty());
}

INSTANTIATE_TEST_SUITE_P (Contents, SettingsFile, ::testing::ValuesIn (settingsRows),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

struct WriteRow
{
    const char* name;
    std::function<void (const juce::File&)> prepare;
    // Whether readZoom and a fresh editor must afterwards find 175.
    bool remembered;
};

// Any file at the path, even a pipe or 2 MiB of text, is replaced. A folder at the path, or a file
// where the parent folder should be, cannot be replaced, so the choice is not kept.
const WriteRow writeRows[]{
    { "Missing", [] (const juce::File&) {}, true },
    { "Garbage", [] (const juce::File& f) { writeText (f, "not settings"); }, true },
    { "Huge", [] (const juce::File& f) { writeText (f, juce::String::repeatedString ("x", 2 << 20)); }, true },
    { "Pipe",
      [] (const juce::File& f)
      {
          f.getParentDirectory().createDirectory();
          if (mkfifo (f.getFullPathName().toRawUTF8(), 0600) != 0)
              throw std::runtime_error ("mkfifo failed");
      },
      true },
    { "Folder", [] (const juce::File& f) { f.createDirectory(); }, false },
    { "ParentIsAFile", [] (const juce::File& f) { writeText (f.getParentDirectory(), "a file"); }, false },
};

class SettingsWrite : public ZoomFixture, public ::testing::TestWithParam<WriteRow>
{
};

// The choice always zooms the window; it is remembered where a settings file can be put, by
// replacing whatever file was there, and a folder in the way is left alone.
TEST_P (SettingsWrite, RemembersTheChoiceWhereItCanAndLeavesNothingElseBehind)
{
    const auto& row = GetParam();
    row.prepare (settingsFile());
    const auto editor = openEditor();

    // The window must zoom to 2036 wide even when the choice cannot be saved.
    editor->chooseZoom (175);
    EXPECT_EQ (editor->getZoomPercentage(), 175);
    EXPECT_EQ (editor->getWidth(), 2036);
    // Where nothing could be written, readZoom gives the stock 100.
    EXPECT_EQ (EditorZoom::readZoom (settingsFile()), row.remembered ? 175 : 100);
    EXPECT_EQ (openEditor()->getZoomPercentage(), row.remembered ? 175 : 100);
    EXPECT_EQ (desktop->otherRequests, 0);

    if (row.remembered)
    {
        // Exactly one entry in the folder, the settings file, so no temporary or backup file
        // survives the replace.
        EXPECT_EQ (settingsFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    }
    if (juce::String (row.name) == "Folder")
    {
        // The folder in the way must still be a folder, not removed to make room.
        EXPECT_TRUE (settingsFile().isDirectory());
    }
}

INSTANTIATE_TEST_SUITE_P (Targets, SettingsWrite, ::testing::ValuesIn (writeRows),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

class ZoomChoice : public ZoomFixture, public ::testing::Test
{
};

TEST_F (ZoomChoice, IsTheUsersNotTheProjectsNorAPresets)
{
    // Taken before any zoom, so a zoom that leaked into the stored state would make the comparison
    // fail.
    const auto stateBefore = testing_support::stateOf (*processor);
    auto first = openEditor();
    first->chooseZoom (150);
    const auto settingsBefore = settingsFile().loadFileAsString();

    // The zoom is no part of what a project or a preset stores.
    EXPECT_EQ (testing_support::stateOf (*processor), stateBefore);

    const auto preset = processor->getUserPresetDirectory().getChildFile ("Zoomless.preset");
    // A preset saved after the zoom. If the preset held the zoom, loading it after the restore
    // would change the window or the settings file.
    ASSERT_TRUE (processor->menu->saveCurrentPresetAs (preset));
    testing_support::setAwayFromDefaults (*processor);
    testing_support::restoreState (*processor, stateBefore);
    processor->menu->loadPresetFile (preset);

    EXPECT_EQ (first->getZoomPercentage(), 150);
    EXPECT_EQ (first->getWidth(), 1745);
    // The settings file must match byte for byte what the choice wrote.
    EXPECT_EQ (settingsFile().loadFileAsString(), settingsBefore);
    EXPECT_EQ (openEditor()->getZoomPercentage(), 150);
}

// The same click sent the way a window sends it: to the component under the point, in that
// component's own coordinates, whatever transforms lie between.
juce::Component* componentAt (juce::Component& editor, juce::Point<float> point)
{
    // The point is in the editor's coordinates, so callers scale stock points first.
    // getComponentAt goes down through the children's transforms to the one underneath.
    return editor.getComponentAt (point.roundToInt());
}

juce::MouseEvent clickAt (juce::Component& component, juce::ModifierKeys::Flags button, int numberOfClicks = 1)
{
    // The event is at the centre of the component's own bounds, in its own coordinates.
    return editor_testing::mouseEvent (component, component.getLocalBounds().getCentre().toFloat(), button,
                                       numberOfClicks);
}

struct MenuRow
{
    const char* id; // where the right click lands
    bool opensMenu;
};

// The first five ids are the panel's surface and its decoration, where a right click opens the
// menu. The rest are controls, which must open nothing.
const MenuRow menuRows[]{
    { "background", true },    { "mascot", true },      { "knobs", true },
    { "tubeFreqLabel", true }, { "inTubeMeter", true }, { ParamIDs::freqTube, false },
    { "blendSlider", false },  { "tubeSolo", false },   { "power", false },
    { "slotB", false },
};

class PanelMenu : public ZoomFixture, public ::testing::TestWithParam<MenuRow>
{
};

TEST_P (PanelMenu, OpensOnTheSurfaceAndNotOnAControlAndChoosesTheZoom)
{
    const auto& row = GetParam();
    const auto editor = openEditor();
    auto* clicked = editor_testing::findById (*editor, row.id);
    ASSERT_NE (clicked, nullptr);
    // For controls, the click comes from the innermost first child, so the menu stays shut even
    // when the event starts deep inside a control.
    while (clicked->getNumChildComponents() > 0 && row.opensMenu == false)
        clicked = clicked->getChildComponent (0);

    editor->mouseDown (editor_testing::rightClick (*clicked));

    if (!row.opensMenu)
    {
        EXPECT_TRUE (desktop->popups.empty());
        return;
    }

    ASSERT_EQ (desktop->popups.size(), 1u);
    std::vector<juce::PopupMenu::Item> items;
    // The zooms follow the qualities in the same menu.
    for (juce::PopupMenu::MenuItemIterator it (desktop->popups.front()); it.next();)
        if (!it.getItem().isSectionHeader && !it.getItem().isSeparator && it.getItem().text.endsWith (" %"))
            items.push_back (it.getItem());

    // Only items ending in " %" are kept, so the quality entries in the same menu do not change
    // the count of six.
    ASSERT_EQ (items.size(), 6u);
    const juce::StringArray expectedTexts{ "75 %", "100 %", "125 %", "150 %", "175 %", "200 %" };
    for (size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_EQ (items[i].text, expectedTexts[static_cast<int> (i)]);
        // Only 100 % is ticked, the zoom of an editor opened with no settings file.
        EXPECT_EQ (items[i].isTicked, i == 1);
    }

    // Item 3 is 150 %. Calling its action does what choosing it does: it zooms to 1745 wide and
    // writes 150 to the file.
    items[3].action();
    EXPECT_EQ (editor->getZoomPercentage(), 150);
    EXPECT_EQ (editor->getWidth(), 1745);
    EXPECT_EQ (EditorZoom::readZoom (settingsFile()), 150);
}

INSTANTIATE_TEST_SUITE_P (Places, PanelMenu, ::testing::ValuesIn (menuRows),
                          [] (const auto& testInfo) { return std::string (testInfo.param.id); });

TEST_F (ZoomChoice, ALeftClickOnTheSurfaceOpensNothing)
{
    const auto editor = openEditor();
    editor->mouseDown (
        clickAt (*editor_testing::findById (*editor, "background"), juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE (desktop->popups.empty());
}

struct ControlRow
{
    const char* name;
    const char* parameter;
    juce::Point<float> point; // in the window at 100 %
    juce::Point<float> drag;  // how far the mouse moves, at 100 %; none for a click
};

// Points in the stock window: the preset bar is 47 high, the panel below it.
const ControlRow controlRows[]{
    { "TrimKnobUp", ParamIDs::trim, { 80.5f, 144.0f }, { 0.0f, -30.0f } },
    { "FreqTubeKnobRight", ParamIDs::freqTube, { 233.5f, 139.5f }, { 25.0f, 0.0f } },
    { "MasterKnobDown", ParamIDs::master, { 1068.5f, 147.0f }, { 0.0f, 20.0f } },
    { "OutputSolidKnobDown", ParamIDs::outputSolid, { 999.5f, 139.0f }, { 0.0f, 12.0f } },
    { "BlendSliderClick", ParamIDs::mix, { 606.0f, 210.5f }, {} },
    { "BlendSliderDrag", ParamIDs::mix, { 581.0f, 210.5f }, { -30.0f, 0.0f } },
    { "TubeSoloClick", ParamIDs::tubeSolo, { 327.5f, 220.0f }, {} },
    { "SolidSoloClick", ParamIDs::solidSolo, { 832.5f, 220.0f }, {} },
    { "PowerButtonClick", ParamIDs::power, { 21.5f, 25.5f }, {} },
};

// Each gesture runs on a fresh processor and editor at 100 % and at 150 %, and the parameter
// values that result are compared.
class ZoomedMouse : public ::testing::TestWithParam<ControlRow>
{
protected:
    // The parameter's value after the row's click or drag at this zoom, on a fresh processor.
    static float valueAfterGesture (const ControlRow& row, int percentage)
    {
        testing_support::TestProcessor processor{ makePluginEditor };
        PluginAudioProcessorEditor editor (
            *processor,
            velmora::BarEnvironment{ std::make_shared<RecordingDesktop>(), juce::URL ("https://velmora.example/") });
        editor.setVisible (true); // as a host shows it: only visible components take the mouse
        editor.setZoomPercentage (percentage);
        // For FreqTubeKnobRight at 150 %, the press lands on (350.25, 209.25) and the 25-pixel
        // drag becomes 37.5, so the drag crosses the same share of the knob.
        const auto scale = static_cast<float> (percentage) / 100.0f;
        const auto start = row.point * scale;
        const auto end = (row.point + row.drag) * scale;

        // If the zoom misplaced a control, a different component or none would be found here, and
        // the value would differ.
        auto* target = componentAt (editor, start);
        if (target == nullptr)
            throw std::runtime_error ("nothing under the point");

        // Every event is given in the target's own coordinates, converted through the transforms
        // between it and the editor.
        const auto local = [&] (juce::Point<float> p) { return target->getLocalPoint (&editor, p); };
        editor_testing::mouseDown (*target, local (start));
        if (row.drag != juce::Point<float>())
            for (int step = 1; step <= 4; ++step)
                editor_testing::mouseDrag (*target, local (start + (end - start) * (static_cast<float> (step) / 4.0f)));
        editor_testing::mouseUp (*target, local (end));

        return testing_support::getParameter (*processor, row.parameter);
    }

    // The value on an untouched processor.
    static float defaultOf (const char* parameter)
    {
        testing_support::TestProcessor processor;
        return testing_support::getParameter (*processor, parameter);
    }
};

TEST_P (ZoomedMouse, ReachesTheSameParameterAndValueAtOneHundredAndFiftyPercent)
{
    const auto& row = GetParam();
    const auto atStockSize = valueAfterGesture (row, 100);
    const auto zoomed = valueAfterGesture (row, 150);

    // Without this check, a gesture that missed at both zooms would pass, since both runs would
    // read the default.
    EXPECT_NE (atStockSize, defaultOf (row.parameter)) << "the gesture missed its control at 100 %";
    EXPECT_FLOAT_EQ (zoomed, atStockSize);
}

INSTANTIATE_TEST_SUITE_P (Controls, ZoomedMouse, ::testing::ValuesIn (controlRows),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST_F (ZoomChoice, TheNameEditorOpensOverTheNameAtTheZoom)
{
    const auto editor = openEditor();
    editor->setVisible (true);
    editor->setZoomPercentage (150);
    // (580, 25.5) in the stock window lies on the preset name in the bar; at 150 % it becomes
    // (870, 38.25).
    auto* target = componentAt (*editor, juce::Point<float> (580.0f, 25.5f) * 1.5f);
    auto* nameText = dynamic_cast<juce::Label*> (target);
    ASSERT_NE (nameText, nullptr);

    static_cast<juce::Component&> (*nameText).mouseDoubleClick (
        clickAt (*nameText, juce::ModifierKeys::leftButtonModifier, 2));

    // The double click must have opened the label's text editor.
    auto* textEditor = nameText->getCurrentTextEditor();
    ASSERT_NE (textEditor, nullptr);
    const auto shown = areaInEditor (*editor, *textEditor);
    // The text editor sits over the name in the scaled bar: top at 23.25 and height 30, each
    // within a pixel, and its left edge between 642 and 870, left of the clicked point.
    EXPECT_NEAR (shown.getY(), 15.5f * 1.5f, 1.0f);
    EXPECT_NEAR (shown.getHeight(), 20.0f * 1.5f, 1.0f);
    EXPECT_GT (shown.getX(), 428.0f * 1.5f);
    EXPECT_LT (shown.getX(), 580.0f * 1.5f);
}
} // namespace
