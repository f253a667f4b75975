#include "EditorTestSupport.h"
#include "PanelLayout.h"
#include "Parameters.h"
#include "PluginEditor.h"
#include "PresetBarLayout.h"
#include "QuendrelAssets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <numeric>
#include <tuple>
#include <vector>

// The window painted as a host shows it at the user's zoom times the host's scale: every
// picture must come from its full-size artwork at that scale, not from a copy at the window's
// stock size enlarged.
namespace
{
struct ScaleRow
{
    const char* name;
    int percentage;
    float hostScale;     // given to the editor as the VST3 and LV2 wrappers give it
    float snapshotScale; // of createComponentSnapshot
    int width, height;   // of the picture, in physical pixels
};

// Total scales of 1, 1.5 and 2, from the zoom, the host's content scale, a snapshot's scale, or
// two of them together; and 3, past the artwork's size, where pictures are enlarged smoothly.
const ScaleRow scaleRows[]{
    { "Stock", 100, 1.0f, 1.0f, 1163, 245 },          { "Zoom150", 150, 1.0f, 1.0f, 1745, 368 },
    { "Host150", 100, 1.5f, 1.0f, 1745, 368 },        { "Zoom75Snapshot200", 75, 1.0f, 2.0f, 1746, 368 },
    { "Zoom200", 200, 1.0f, 1.0f, 2326, 490 },        { "Host200", 100, 2.0f, 1.0f, 2326, 490 },
    { "Snapshot200", 100, 1.0f, 2.0f, 2326, 490 },    { "Zoom125Host160", 125, 1.6f, 1.0f, 2327, 492 },
    { "Zoom200Host150", 200, 1.5f, 1.0f, 3489, 735 },
};

juce::Image decoded (const void* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

// What the artwork gives at this scale, drawn straight from the embedded images with the
// window's stock placement and the picture's scale, with no component and no cache between:
// the bar's and the panel's backgrounds, the mascot and the unlit solo keys.
juce::Image artworkAt (float scaleX, float scaleY, int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scaleX, scaleY));
    g.fillAll (juce::Colours::black);
    g.drawImage (decoded (QuendrelAssets::presetbar_background_png, QuendrelAssets::presetbar_background_pngSize),
                 { 0.0f, 0.0f, 1163.0f, 47.0f });
    g.drawImage (decoded (QuendrelAssets::panel_background_jpg, QuendrelAssets::panel_background_jpgSize),
                 { 0.0f, 47.0f, 1163.0f, 198.0f }, juce::RectanglePlacement::centred);
    g.drawImage (decoded (QuendrelAssets::mascot_png, QuendrelAssets::mascot_pngSize), { 536.0f, 65.0f, 93.0f, 117.0f },
                 juce::RectanglePlacement::centred);

    for (auto [x, data, size] :
         { std::tuple{ 304, QuendrelAssets::solo_tube_off_png, QuendrelAssets::solo_tube_off_pngSize },
           std::tuple{ 809, QuendrelAssets::solo_solid_off_png, QuendrelAssets::solo_solid_off_pngSize } })
    {
        const auto key = decoded (data, size);
        g.drawImage (key, x, 205, 47, 30, 0, 0, key.getWidth(), key.getHeight());
    }

    // FREQ_TUBE's cap at its default, the middle of its range: the full artwork turned by
    // half the sweep about its centre, 66 x 66 about the knob's centre (233.5, 139.5).
    const auto cap = decoded (QuendrelAssets::knob_big_png, QuendrelAssets::knob_big_pngSize);
    g.drawImageTransformed (cap, juce::AffineTransform::scale (66.0f / static_cast<float> (cap.getWidth()))
                                     .rotated (0.5f * PanelLayout::knobSweepRadians, 33.0f, 33.0f)
                                     .translated (200.5f, 106.5f));
    return image;
}

struct Region
{
    const char* name;
    juce::Rectangle<float> area; // in the stock window
    bool onlyWhenScaled;         // the window at its stock scale draws the cap from a halving of its artwork
};

const Region artworkRegions[]{
    { "BarBackground", { 300.0f, 2.0f, 120.0f, 10.0f }, false },
    { "PanelBackground", { 20.0f, 187.0f, 60.0f, 50.0f }, false },
    { "Mascot", { 560.0f, 137.0f, 45.0f, 40.0f }, false },
    { "TubeSoloKey", { 305.0f, 206.0f, 45.0f, 28.0f }, false },
    { "SolidSoloKey", { 810.0f, 206.0f, 45.0f, 28.0f }, false },
    { "FreqTubeKnobCap", { 206.0f, 112.0f, 55.0f, 55.0f }, true },
};

struct Difference
{
    double mean = 0.0;
    int largest = 0;
};

Difference differenceIn (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    Difference difference;
    double sum = 0.0;
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            for (auto d : { std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                            std::abs (p.getBlue() - q.getBlue()) })
            {
                sum += d;
                ++count;
                difference.largest = std::max (difference.largest, d);
            }
        }

    difference.mean = count > 0 ? sum / count : 0.0;
    return difference;
}

// The editor in `host`, a stand-in for a wrapper's window, which takes the editor's size on the
// screen, as the wrappers' content components do, painted at the row's scales.
juce::Image snapshotAt (juce::Component& host, PluginAudioProcessorEditor& editor, const ScaleRow& row)
{
    host.addAndMakeVisible (editor);
    editor.setZoomPercentage (row.percentage);
    editor.setScaleFactor (row.hostScale);
    const auto shown = host.getLocalArea (&editor, editor.getLocalBounds().toFloat()).getSmallestIntegerContainer();
    host.setSize (shown.getWidth(), shown.getHeight());
    return host.createComponentSnapshot (host.getLocalBounds(), true, row.snapshotScale);
}

class ScaledSnapshot : public ::testing::TestWithParam<ScaleRow>
{
protected:
    ScaledSnapshot()
    {
        const auto& row = GetParam();
        snapshot = snapshotAt (host, editor, row);

        // From the stock window's coordinates to the picture's pixels.
        const auto zoom = static_cast<float> (row.percentage) / 100.0f * row.hostScale;
        scaleX = static_cast<float> (snapshot.getWidth()) / static_cast<float> (host.getWidth()) * zoom;
        scaleY = static_cast<float> (snapshot.getHeight()) / static_cast<float> (host.getHeight()) * zoom;
    }

    ~ScaledSnapshot() override { host.removeChildComponent (&editor); }

    juce::Rectangle<int> inPicture (juce::Rectangle<float> area) const
    {
        return area.transformedBy (juce::AffineTransform::scale (scaleX, scaleY)).getSmallestIntegerContainer();
    }

    testing_support::TestProcessor processor{ makePluginEditor };
    PluginAudioProcessorEditor editor{ *processor };
    juce::Component host;
    juce::Image snapshot;
    float scaleX = 1.0f, scaleY = 1.0f;
};

TEST_P (ScaledSnapshot, HasTheExactSizeAndEachPictureMatchesItsArtworkAtThatScale)
{
    const auto& row = GetParam();
    ASSERT_EQ (snapshot.getWidth(), row.width);
    ASSERT_EQ (snapshot.getHeight(), row.height);

    const auto expected = artworkAt (scaleX, scaleY, snapshot.getWidth(), snapshot.getHeight());

    for (const auto& region : artworkRegions)
    {
        if (region.onlyWhenScaled && juce::String (row.name) == "Stock")
            continue;

        const auto difference = differenceIn (snapshot, expected, inPicture (region.area).reduced (1));
        EXPECT_LT (difference.mean, 1.5) << region.name;
        EXPECT_LE (difference.largest, 24) << region.name;
    }
}

INSTANTIATE_TEST_SUITE_P (Scales, ScaledSnapshot, ::testing::ValuesIn (scaleRows),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

} // namespace

namespace
{
double luminanceAt (const juce::Image& picture, juce::Point<int> p)
{
    const auto c = picture.getPixelAt (p.x, p.y);
    return 0.2126 * c.getRed() + 0.7152 * c.getGreen() + 0.0722 * c.getBlue();
}

// How abruptly the picture changes across a line or an edge: the largest step in luminance
// between neighbouring pixels of a short run across it, as a fraction of the run's whole range.
// 1 when the change happens within one pixel, 0.5 when it is spread evenly over two.
double edgeSharpness (const juce::Image& picture, juce::Point<int> start, juce::Point<int> step, int length)
{
    std::vector<double> run;
    for (int i = 0; i < length; ++i)
        run.push_back (luminanceAt (picture, start + step * i));

    const auto [lowest, highest] = std::minmax_element (run.begin(), run.end());
    double largestStep = 0.0;
    for (size_t i = 1; i < run.size(); ++i)
        largestStep = std::max (largestStep, std::abs (run[i] - run[i - 1]));

    return *highest > *lowest ? largestStep / (*highest - *lowest) : 0.0;
}

double mean (const std::vector<double>& values)
{
    return values.empty() ? 0.0
                          : std::accumulate (values.begin(), values.end(), 0.0) / static_cast<double> (values.size());
}

struct SharpnessFigures
{
    std::vector<double> caps, ticks;
};

// Every knob at one position, the window painted at a total scale of 2, and three kinds of
// runs measured in it, each across its line: the dial tick printed at that position (its middle),
// the cap's pointer, which then points along it (at five distances from the centre), and the
// cap's rim left and right of its centre. A run goes across the screen's rows for a line nearer
// upright, down its columns otherwise, so that ticks and pointers at one angle are measured alike.
void measureSharpness (const juce::Image& picture, float toPicture, float position, SharpnessFigures& figures)
{
    const auto measure = [&] (juce::Point<float> centreOfRun, juce::Point<float> along, float halfLength)
    {
        const auto start = (centreOfRun - along * halfLength) * toPicture;
        return edgeSharpness (picture,
                              { static_cast<int> (std::floor (start.x)), static_cast<int> (std::floor (start.y)) },
                              { juce::roundToInt (along.x), juce::roundToInt (along.y) },
                              static_cast<int> (2.0f * halfLength * toPicture));
    };

    for (const auto& knob : PanelLayout::knobRows)
    {
        const auto bounds = PanelLayout::place (knob.placement, PanelLayout::panelWidth, PanelLayout::panelHeight);
        const auto radius = static_cast<float> (juce::jmin (bounds.getWidth() / 2, bounds.getHeight() / 2));
        const auto centre = bounds.toFloat().getCentre().translated (0.0f, 47.0f);
        const auto angle = (position - 0.5f) * PanelLayout::knobSweepRadians;
        const juce::Point<float> pointing (std::sin (angle), -std::cos (angle));
        const auto across = std::abs (pointing.y) > std::abs (pointing.x) ? juce::Point<float> (1.0f, 0.0f)
                                                                          : juce::Point<float> (0.0f, 1.0f);

        // The background's major ticks start 2.2 pixels outside the cap and are 5.2 (big dials)
        // or 3.8 pixels long.
        const auto tickLength = knob.size == PanelLayout::KnobSize::big ? 5.2f : 3.8f;
        figures.ticks.push_back (measure (centre + pointing * (radius + 2.2f + 0.5f * tickLength), across, 2.2f));

        for (auto distance : { 0.35f, 0.5f, 0.65f, 0.8f, 0.9f })
            figures.caps.push_back (measure (centre + pointing * (radius * distance), across, 0.15f * radius));

        for (auto side : { -1.0f, 1.0f })
            figures.caps.push_back (measure (centre.translated (side * radius, 0.0f), { 1.0f, 0.0f }, 3.0f));
    }
}

class EdgeSharpness : public ::testing::TestWithParam<ScaleRow>
{
};

// Each knob at the ends, the quarters and the middle of its range, where every dial prints a
// major tick.
TEST_P (EdgeSharpness, OfTheKnobCapsIsAtLeastThatOfThePrintedDialTicks)
{
    const auto& row = GetParam();
    testing_support::TestProcessor processor{ makePluginEditor };
    SharpnessFigures figures;

    for (auto position : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
    {
        for (const auto& knob : PanelLayout::knobRows)
        {
            const auto& spec = specOf (knob.parameterId);
            testing_support::setParameter (*processor, knob.parameterId,
                                           spec.start + position * (spec.end - spec.start));
        }

        PluginAudioProcessorEditor editor{ *processor };
        juce::Component host;
        const auto picture = snapshotAt (host, editor, row);
        host.removeChildComponent (&editor);
        ASSERT_EQ (picture.getWidth(), row.width);
        measureSharpness (picture, static_cast<float> (picture.getWidth()) / 1163.0f, position, figures);
    }

    const auto caps = mean (figures.caps), ticks = mean (figures.ticks);
    std::cout << "edge sharpness at a total scale of 2: knob caps " << caps << ", printed dial ticks " << ticks << "\n";
    EXPECT_GE (caps, ticks);
}

const ScaleRow twiceRows[]{
    { "Zoom200", 200, 1.0f, 1.0f, 2326, 490 },
    { "Host200", 100, 2.0f, 1.0f, 2326, 490 },
};

INSTANTIATE_TEST_SUITE_P (TotalScaleTwo, EdgeSharpness, ::testing::ValuesIn (twiceRows),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace

namespace
{
// Each button of the bar draws its picture at the picture's own size in the bar's full-size
// pixels, which the bar shows at half size at 100 %: at 200 % the picture is copied pixel for
// pixel, neither enlarged nor reduced.
TEST (BarPictures, AtTwoHundredPercentAreCopiedPixelForPixel)
{
    testing_support::TestProcessor processor{ makePluginEditor };
    PluginAudioProcessorEditor editor{ *processor };
    editor.setZoomPercentage (200);

    for (const auto& row : PresetBarLayout::buttons)
    {
        SCOPED_TRACE (row.name);
        auto* button = editor_testing::findById (editor, row.name);
        ASSERT_NE (button, nullptr);
        const auto onePixel = editor.getLocalArea (button, juce::Rectangle<float> (1.0f, 1.0f));
        EXPECT_FLOAT_EQ (onePixel.getWidth(), 1.0f);
        EXPECT_FLOAT_EQ (onePixel.getHeight(), 1.0f);

        const auto drawn = editor_testing::imagesDrawnBy (*button, onePixel.getWidth());
        ASSERT_EQ (drawn.size(), 1u);
        const auto& t = drawn.front().transform;
        EXPECT_TRUE (t.isOnlyTranslation())
            << drawn.front().image.getWidth() << " x " << drawn.front().image.getHeight() << " drawn into "
            << button->getWidth() << " x " << button->getHeight();
        EXPECT_FLOAT_EQ (t.getTranslationX(), std::round (t.getTranslationX()));
        EXPECT_FLOAT_EQ (t.getTranslationY(), std::round (t.getTranslationY()));
    }
}
} // namespace
