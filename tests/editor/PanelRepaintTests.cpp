#include "EditorFixture.h"
#include "Parameters.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

// A window's peer receives the areas that repaint() asks for and paints only those. Here the
// editor sits in a stand-in window that records those areas, so the tests can check that the
// polling displays ask for exactly what changed, that painting just those areas over the old
// picture gives what a full paint gives, and that such repaints copy images rather than
// resample them.
namespace
{
using Area = juce::Rectangle<int>;

// JUCE passes every repaint up the tree to the top component's cached image: this one keeps
// the areas instead of painting anything.
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    explicit RepaintRecorder (juce::Component& c)
        : window (c)
    {
    }

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return invalidate (window.getLocalBounds()); }
    void releaseResources() override {}

    bool invalidate (const Area& area) override
    {
        areas.push_back (area);
        return false;
    }

    std::vector<Area> areas;

private:
    juce::Component& window;
};

void tickEveryDisplay (juce::Component& root)
{
    if (auto* timer = dynamic_cast<juce::Timer*> (&root))
        editor_testing::tick (*timer);

    for (auto* child : root.getChildren())
        tickEveryDisplay (*child);
}

int largestDifference (const juce::Image& a, const juce::Image& b)
{
    auto largest = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            largest = std::max ({ largest, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                  std::abs (p.getBlue() - q.getBlue()) });
        }

    return largest;
}

bool copiesWholePixels (const juce::AffineTransform& transform)
{
    return transform.isOnlyTranslation() && transform.getTranslationX() == std::round (transform.getTranslationX()) &&
           transform.getTranslationY() == std::round (transform.getTranslationY());
}

class PanelRepaints : public EditorFixture, public ::testing::Test
{
protected:
    PanelRepaints()
    {
        window.setBounds (editor->getLocalBounds());
        window.addAndMakeVisible (*editor);
        window.setVisible (true);
        recorder = new RepaintRecorder (window);
        window.setCachedComponentImage (recorder);

        editor_testing::playSine (*processor, 0.5f);
        tickEveryDisplay (window);
        shown = paintAll();
        recorder->areas.clear();
        tickAndPaint();
    }

    ~PanelRepaints() override { window.removeChildComponent (editor.get()); }

    // One tick of every polling display: the areas asked to repaint since the last tick, by the
    // tick itself and by the controls, which follow their parameters at once.
    std::vector<Area> tick()
    {
        tickEveryDisplay (window);
        const auto areas = recorder->areas;
        recorder->areas.clear();
        return areas;
    }

    // A tick followed by the peer's work: only the areas asked for are painted, over what the
    // window showed before.
    std::vector<Area> tickAndPaint()
    {
        const auto areas = tick();
        paintAreas (shown, areas);
        return areas;
    }

    juce::Image paintAll (float scale = 1.0f)
    {
        juce::Image image (juce::Image::ARGB, juce::roundToInt (static_cast<float> (window.getWidth()) * scale),
                           juce::roundToInt (static_cast<float> (window.getHeight()) * scale), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        window.paintEntireComponent (g, true);
        return image;
    }

    void paintAreas (juce::Image& image, const std::vector<Area>& areas)
    {
        image = image.createCopy();
        juce::Graphics g (image);
        paintAreasInto (g, areas);
    }

    // Every image that painting these areas draws, with the transform it is drawn with.
    std::vector<editor_testing::RecordingRenderer::DrawnImage> imagesDrawnFor (const std::vector<Area>& areas)
    {
        editor_testing::RecordingRenderer renderer (shown.createCopy());
        juce::Graphics g (renderer);
        paintAreasInto (g, areas);
        return renderer.drawn;
    }

    Area boundsOf (const char* id) { return window.getLocalArea (&part (id), part (id).getLocalBounds()); }

    juce::Component window;
    RepaintRecorder* recorder = nullptr;
    juce::Image shown;

private:
    void paintAreasInto (juce::Graphics& g, const std::vector<Area>& areas)
    {
        juce::RectangleList<int> region;
        for (const auto& area : areas)
            region.add (area);

        if (region.isEmpty())
            return;

        g.reduceClipRegion (region);
        window.paintEntireComponent (g, true);
    }
};

struct SteadyRow
{
    const char* name;
    std::function<void (PluginAudioProcessor&)> settle;
};

const SteadyRow steadyRows[]{
    { "Silence", [] (PluginAudioProcessor& p) { editor_testing::playSine (p, 0.0f); } },
    { "SteadyTone", [] (PluginAudioProcessor& p) { editor_testing::playSine (p, 0.8f); } },
    { "PowerOff", [] (PluginAudioProcessor& p) { testing_support::setParameter (p, ParamIDs::power, 0.0f); } },
};

class SteadyPanel : public PanelRepaints, public ::testing::WithParamInterface<SteadyRow>
{
};

// The lamps, the eyes and the read-outs poll every 16 ms; while nothing they show moves, a
// tick must leave the window alone.
TEST_P (SteadyPanel, RepaintsNothing)
{
    GetParam().settle (*processor);
    tickAndPaint();

    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (tick().empty()) << "tick " << i;
}

INSTANTIATE_TEST_SUITE_P (States, SteadyPanel, ::testing::ValuesIn (steadyRows),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// A host may grow the window around the editor only after the resize that the editor asked
// for, so the part it newly shows is painted again whole at the next tick, and after that the
// window is left alone again.
TEST_F (PanelRepaints, AResizedWindowIsPaintedWholeAtTheNextTickOnly)
{
    for (auto percentage : { 150, 100 })
    {
        SCOPED_TRACE (percentage);
        dynamic_cast<PluginAudioProcessorEditor&> (*editor).setZoomPercentage (percentage);
        window.setSize (editor->getWidth(), editor->getHeight());
        recorder->areas.clear();

        const auto areas = tick();
        EXPECT_TRUE (std::any_of (areas.begin(), areas.end(),
                                  [this] (const Area& area) { return area.contains (editor->getBounds()); }));
        EXPECT_TRUE (tick().empty());
    }
}

// The eyes show through the mascot's translucent eye openings only; the rest of their rectangle
// lies under opaque pixels that no colour of theirs changes.
TEST_F (PanelRepaints, ANewEyesColourRepaintsOnlyWhatTheMascotLetsThrough)
{
    const auto lamps = [this]
    {
        std::vector<IOMeters::Lamp> bands;
        for (const auto* name : { LevelNames::inTube, LevelNames::inSolid, LevelNames::outTube, LevelNames::outSolid,
                                  LevelNames::outMaster })
            bands.push_back (IOMeters::lampFor (processor->getLevel (name)));
        return bands;
    };
    const auto eyesColour = [this]
    { return QuendrelEyesMeter::colourFor (juce::jmin (1.0f, processor->getLevel (LevelNames::outMaster))); };

    const auto lampsBefore = lamps();
    const auto colourBefore = eyesColour();
    editor_testing::playSine (*processor, 0.45f);
    ASSERT_EQ (lamps(), lampsBefore);
    ASSERT_NE (eyesColour(), colourBefore);

    const auto areas = tick();
    const auto eyes = boundsOf ("eyesMeter");

    ASSERT_EQ (areas.size(), 1u);
    EXPECT_TRUE (eyes.contains (areas.front())) << areas.front().toString();
    EXPECT_LT (areas.front().getHeight(), eyes.getHeight()) << areas.front().toString();
}

// A change of colour repaints the pixels of the two pictures, not the whole width of the meter,
// even the first time the new picture shows.
TEST_F (PanelRepaints, ALampThatChangesColourRepaintsOnlyItsPicture)
{
    ASSERT_EQ (IOMeters::lampFor (processor->getLevel (LevelNames::inTube)), IOMeters::Lamp::yellow);
    editor_testing::playSine (*processor, 0.9f);
    ASSERT_EQ (IOMeters::lampFor (processor->getLevel (LevelNames::inTube)), IOMeters::Lamp::red);
    const auto meter = boundsOf ("inTubeMeter");
    auto repaintedInMeter = 0;

    for (const auto& area : tick())
        if (area.intersects (meter))
        {
            ++repaintedInMeter;
            EXPECT_TRUE (meter.contains (area)) << area.toString();
            EXPECT_LE (area.getWidth(), meter.getHeight() + 2) << area.toString();
        }

    EXPECT_EQ (repaintedInMeter, 1);
}

struct ChangeRow
{
    const char* name;
    std::function<void (PluginAudioProcessor&)> change;
    bool onlyMetersChange; // then no image may be resampled while repainting
};

const ChangeRow changeRows[]{
    { "LouderSignal", [] (PluginAudioProcessor& p) { editor_testing::playSine (p, 0.95f); }, true },
    { "QuieterSignal", [] (PluginAudioProcessor& p) { editor_testing::playSine (p, 0.02f); }, true },
    { "Silence", [] (PluginAudioProcessor& p) { editor_testing::playSine (p, 0.0f); }, true },
    { "PowerOff", [] (PluginAudioProcessor& p) { testing_support::setParameter (p, ParamIDs::power, 0.0f); }, false },
    { "TubeFrequency", [] (PluginAudioProcessor& p) { testing_support::setParameter (p, ParamIDs::freqTube, 3000.0f); },
      false },
    { "Master", [] (PluginAudioProcessor& p) { testing_support::setParameter (p, ParamIDs::master, 3.0f); }, false },
    { "TubeSolo", [] (PluginAudioProcessor& p) { testing_support::setParameter (p, ParamIDs::tubeSolo, 1.0f); },
      false },
    { "Blend", [] (PluginAudioProcessor& p) { testing_support::setParameter (p, ParamIDs::mix, 0.2f); }, false },
};

class PanelChange : public PanelRepaints, public ::testing::WithParamInterface<ChangeRow>
{
protected:
    // A control that changes may resample its own small picture (a button's, a knob cap's);
    // the backgrounds and the mascot are only ever copied.
    static constexpr int largestResampledPicture = 160;
};

// What the window shows after repainting only the areas asked for must be what a full paint
// shows: a display that changed a pixel outside its areas, or a cached painting that went
// stale, leaves a difference here.
TEST_P (PanelChange, RepaintsEveryPixelItChangesAndFromCopiesWhereOnlyMetersMoved)
{
    const auto before = shown.createCopy();
    GetParam().change (*processor);
    const auto areas = tick();

    for (const auto& drawn : imagesDrawnFor (areas))
    {
        const auto small =
            drawn.image.getWidth() <= largestResampledPicture && drawn.image.getHeight() <= largestResampledPicture;
        EXPECT_TRUE (copiesWholePixels (drawn.transform) || (small && !GetParam().onlyMetersChange))
            << drawn.image.getWidth() << " x " << drawn.image.getHeight() << " image resampled";
    }

    paintAreas (shown, areas);
    const auto full = paintAll();

    EXPECT_GT (largestDifference (before, full), 0) << "the change shows nothing";
    EXPECT_EQ (largestDifference (shown, full), 0);
}

INSTANTIATE_TEST_SUITE_P (Changes, PanelChange, ::testing::ValuesIn (changeRows),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

class CachedPaintings : public PanelRepaints, public ::testing::WithParamInterface<float>
{
protected:
    void removeCaches (juce::Component& component)
    {
        if (&component != &window && component.getCachedComponentImage() != nullptr)
            component.setCachedComponentImage (nullptr);

        for (auto* child : component.getChildren())
            removeCaches (*child);
    }
};

// The panel drawn from its cached paintings, at the window's scale and on a display of twice
// the density, against the same panel painted directly. Resampling in a component's own
// coordinates rather than the window's may round a pixel one level differently.
TEST_P (CachedPaintings, ShowWhatTheComponentsPaint)
{
    editor_testing::playSine (*processor, 0.9f);
    tickAndPaint();
    const auto cached = paintAll (GetParam());

    removeCaches (window);
    const auto direct = paintAll (GetParam());

    EXPECT_LE (largestDifference (cached, direct), 1);
}

INSTANTIATE_TEST_SUITE_P (Scales, CachedPaintings, ::testing::Values (1.0f, 2.0f));
} // namespace
