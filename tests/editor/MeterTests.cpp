/*
 * Checks the level lamps and the eyes meter that poll a test processor's levels. A table of levels
 * pins each lamp band's edges in decibels. A fixture builds lamps on a processor that has played a
 * known signal, ticks them once, and compares the shown picture with the cached asset images. The
 * eyes tests check the colour gradient at its stops, between them, and beyond both ends, and check
 * that the painted colour turns dim grey while power is off.
 */
#include "EditorTestSupport.h"
#include "Meters.h"
#include "Parameters.h"
#include "QuendrelAssets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using Lamp = IOMeters::Lamp;

// One case for lampFor: the test's name, an input level in linear gain, and the lamp expected for
// it.
struct LampRow
{
    const char* name;
    float level;
    Lamp lamp;
};

// Converts decibels to linear gain as 10^(dB/20). For example, -10 dB gives about 0.316, -3 dB
// about 0.708, and -50 dB about 0.00316.
float fromDecibels (double decibels)
{
    return static_cast<float> (std::pow (10.0, decibels / 20.0));
}

// Each band edge is tested from both sides. The edge value itself must give the brighter lamp, and
// a level one thousandth of a decibel below it must give the lamp below, so each band includes its
// lower bound. Zero, negative and NaN levels are expected to give a dark lamp.
const LampRow lampRows[]{
    { "Silence", 0.0f, Lamp::dark },
    { "Negative", -0.5f, Lamp::dark },
    { "NotANumber", std::numeric_limits<float>::quiet_NaN(), Lamp::dark },
    { "AThousandthBelowMinus50dB", fromDecibels (-50.001), Lamp::dark },
    { "Minus50dB", fromDecibels (-50.0), Lamp::green },
    { "AThousandthBelowMinus10dB", fromDecibels (-10.001), Lamp::green },
    { "Minus10dB", fromDecibels (-10.0), Lamp::yellow },
    { "AThousandthBelowMinus3dB", fromDecibels (-3.001), Lamp::yellow },
    { "Minus3dB", fromDecibels (-3.0), Lamp::red },
    { "FullScale", 1.0f, Lamp::red },
    { "OverFullScale", 4.0f, Lamp::red },
};

class LampBands : public ::testing::TestWithParam<LampRow>
{
};

TEST_P (LampBands, IncludeTheirLowerBoundInDecibels)
{
    EXPECT_EQ (IOMeters::lampFor (GetParam().level), GetParam().lamp);
}

// The row's name becomes the test's name, so every name must be unique and made of letters and
// digits only, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P (Levels, LampBands, ::testing::ValuesIn (lampRows),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// A lamp on a processor that has played a sine of the given peak.
class LevelMeter : public ::testing::Test
{
protected:
    // The meters are kept behind unique_ptr so that the returned reference stays valid when a
    // later call grows the vector.
    IOMeters& meter (const char* levelName)
    {
        meters.push_back (std::make_unique<IOMeters> (*processor, levelName));
        meters.back()->setSize (105, 18);
        return *meters.back();
    }

    // Takes the first child to be the lamp picture. The dynamic_cast throws std::bad_cast if that
    // child is not an ImageComponent.
    static juce::ImageComponent& lampOf (IOMeters& m)
    {
        return dynamic_cast<juce::ImageComponent&> (*m.getChildComponent (0));
    }

    static juce::Image red()
    {
        return editor_testing::cachedImage (QuendrelAssets::led_red_png, QuendrelAssets::led_red_pngSize);
    }

    testing_support::TestProcessor processor;
    std::vector<std::unique_ptr<IOMeters>> meters;
};

// The sine is played before the meter exists, yet the lamp stays hidden, so the constructor does
// not read the level before its first tick.
TEST_F (LevelMeter, IsDarkUntilItsFirstTickAndPollsEvery16Ms)
{
    editor_testing::playSine (*processor, 1.0f);
    auto& m = meter (LevelNames::outMaster);

    EXPECT_FALSE (lampOf (m).isVisible());
    EXPECT_TRUE (m.isTimerRunning());
    EXPECT_EQ (m.getTimerInterval(), 16);
}

// Comparing the pixel data pointers, not pixels, checks that each meter shows the one cached red
// image rather than a copy of it. The second meter is given a name that is not a level.
TEST_F (LevelMeter, LightsRedOverFullScaleWithThePictureSharedByAllMeters)
{
    editor_testing::playOverFullScale (*processor);

    auto& first = meter (LevelNames::outMaster);
    auto& second = meter ("NOT_A_LEVEL");
    editor_testing::tick (first);
    editor_testing::tick (second);

    EXPECT_TRUE (lampOf (first).isVisible());
    EXPECT_EQ (lampOf (first).getImage().getPixelData(), red().getPixelData());
    EXPECT_EQ (lampOf (second).getImage().getPixelData(), red().getPixelData());
}

// A sine of 0.01 peak is about -40 dB. The assertions confirm that the level at the tube input
// lies inside the green band before the lamp is judged.
TEST_F (LevelMeter, LightsGreenForAQuietSignalAtItsMeasuringPoint)
{
    editor_testing::playSine (*processor, 0.01f);
    const auto level = processor->getLevel (LevelNames::inTube);
    ASSERT_GT (level, fromDecibels (-50.0));
    ASSERT_LT (level, fromDecibels (-10.0));

    auto& m = meter (LevelNames::inTube);
    editor_testing::tick (m);

    EXPECT_TRUE (lampOf (m).isVisible());
    EXPECT_EQ (
        lampOf (m).getImage().getPixelData(),
        editor_testing::cachedImage (QuendrelAssets::led_green_png, QuendrelAssets::led_green_pngSize).getPixelData());
}

// The level stays at full scale throughout, so only the power parameter decides whether the lamp
// shows. Each change takes effect at the next tick.
TEST_F (LevelMeter, GoesDarkWhilePowerIsOffWhateverTheLevelsHold)
{
    editor_testing::playSine (*processor, 1.0f);
    auto& m = meter (LevelNames::outMaster);
    editor_testing::tick (m);
    ASSERT_TRUE (lampOf (m).isVisible());

    testing_support::setParameter (*processor, ParamIDs::power, 0.0f);
    editor_testing::tick (m);
    EXPECT_FALSE (lampOf (m).isVisible());

    testing_support::setParameter (*processor, ParamIDs::power, 1.0f);
    editor_testing::tick (m);
    EXPECT_TRUE (lampOf (m).isVisible());
}

// With tube solo on, the solid-state input lamp stays dark while the tube lamp lights from the
// same signal.
TEST_F (LevelMeter, OfTheOtherPathGoesDarkWhileOnePathIsSoloed)
{
    auto& tubeIn = meter (LevelNames::inTube);
    auto& solidIn = meter (LevelNames::inSolid);
    testing_support::setParameter (*processor, ParamIDs::tubeSolo, 1.0f);
    editor_testing::playSine (*processor, 0.5f);
    editor_testing::tick (tubeIn);
    editor_testing::tick (solidIn);

    EXPECT_TRUE (lampOf (tubeIn).isVisible());
    EXPECT_FALSE (lampOf (solidIn).isVisible());
}

struct EyesRow
{
    const char* name;
    double level;
    juce::uint8 green;
};

// Red and blue are the same in both gradient stops: only green moves, from 159 to 39.
const EyesRow eyesRows[]{
    { "BelowZero", -0.5, 159 }, { "Zero", 0.0, 159 }, { "Half", 0.5, 99 }, { "One", 1.0, 39 }, { "AboveOne", 1.5, 39 },
};

class EyesColour : public ::testing::TestWithParam<EyesRow>
{
};

TEST_P (EyesColour, RunsFromAmberToRed)
{
    const auto colour = QuendrelEyesMeter::colourFor (GetParam().level);

    EXPECT_EQ (colour.getAlpha(), 0xff);
    EXPECT_EQ (colour.getRed(), 0xea);
    EXPECT_NEAR (colour.getGreen(), GetParam().green, 1);
    EXPECT_EQ (colour.getBlue(), 0x11);
}

INSTANTIATE_TEST_SUITE_P (Levels, EyesColour, ::testing::ValuesIn (eyesRows),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (EyesColourEnds, AreExactlyTheTwoStops)
{
    EXPECT_EQ (QuendrelEyesMeter::colourFor (0.0).getARGB(), 0xffea9f11u);
    EXPECT_EQ (QuendrelEyesMeter::colourFor (1.0).getARGB(), 0xffea2711u);
}

class EyesMeter : public ::testing::Test
{
protected:
    // The size gives paintedCentreColour a centre pixel to sample.
    EyesMeter() { eyes.setSize (58, 24); }

    juce::uint32 paintedColour() { return editor_testing::paintedCentreColour (eyes).getARGB(); }

    testing_support::TestProcessor processor;
    // The processor is declared first, so it is built before the meter that keeps a reference to
    // it.
    QuendrelEyesMeter eyes{ *processor };
};

// The colour is amber despite a full-scale sine, so the colour is taken from the level only at a
// tick.
TEST_F (EyesMeter, IsAmberBeforeItsFirstTickAndPollsAt60Hz)
{
    editor_testing::playSine (*processor, 1.0f);

    EXPECT_EQ (paintedColour(), 0xffea9f11u);
    EXPECT_TRUE (eyes.isTimerRunning());
    EXPECT_EQ (eyes.getTimerInterval(), 16);
}

TEST_F (EyesMeter, StaysRedOverFullScale)
{
    editor_testing::playOverFullScale (*processor);
    editor_testing::tick (eyes);

    EXPECT_EQ (paintedColour(), 0xffea2711u);
}

// The colour turns grey before any tick and leaves grey again without one, so the power state is
// read when painting, not at the tick.
TEST_F (EyesMeter, IsDimGreyWhilePowerIsOffWhateverTheLevel)
{
    editor_testing::playSine (*processor, 1.0f);
    testing_support::setParameter (*processor, ParamIDs::power, 0.0f);

    EXPECT_EQ (paintedColour(), 0xff696969u);
    editor_testing::tick (eyes);
    EXPECT_EQ (paintedColour(), 0xff696969u);

    testing_support::setParameter (*processor, ParamIDs::power, 1.0f);
    EXPECT_NE (paintedColour(), 0xff696969u);
}
} // namespace
