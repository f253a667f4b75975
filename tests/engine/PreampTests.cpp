/*
 * Checks the two saturation curves, which are free functions of Preamps, and the two stages that
 * apply them in place to a buffer. The curve tests pin single-precision constants, sample points,
 * knee continuity and full-scale bounds. The stage tests read their drives from the processor's
 * parameter tree. Their output must match, bit for bit, a reference that converts every drive from
 * decibels on every sample, even when drives change between calls.
 */
#include "Parameters.h"
#include "Preamps.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace testing_support;

namespace
{
// One point on a curve at unity drive, with its expected output.
struct CurvePoint
{
    float input;
    float expected;
};

// Reference: both drives converted from decibels afresh for every sample, the plainest form of
// the stage.
float referenceTube (float inputDb, float trimDb, float s)
{
    // The grouping (t * s) * r must stay as written: float multiplication is not associative, and
    // the bit-identical test compares with exact equality.
    const auto t = juce::Decibels::decibelsToGain (inputDb);
    const auto r = juce::Decibels::decibelsToGain (trimDb);
    return Preamps::tubeCurve ((t * s) * r);
}

float referenceSolid (float inputDb, float trimDb, float s)
{
    const auto t = juce::Decibels::decibelsToGain (inputDb);
    const auto r = juce::Decibels::decibelsToGain (trimDb);
    // The solid curve takes its drive as t * r + 1; at 0 dB input and 0 dB trim that is 2, the
    // drive the unity-drive tests use.
    return Preamps::solidCurve (t * r + 1.0f, s);
}

// Builds a one-channel buffer whose length is the list's length, with the samples in list order.
juce::AudioBuffer<float> oneChannel (std::initializer_list<float> samples)
{
    juce::AudioBuffer<float> buffer (1, static_cast<int> (samples.size()));
    int i = 0;
    for (auto s : samples)
        buffer.setSample (0, i++, s);
    return buffer;
}
} // namespace

TEST (PreampCurves, SinglePrecisionConstantsAreTheWrittenOnes)
{
    // The constants are compared with exact equality against their single-precision values. The
    // offset differs from the float -0.2f, so rewriting it as a plain literal would fail.
    EXPECT_EQ (Preamps::upperKneeSquared, 0.36000001f);
    EXPECT_EQ (Preamps::upperDenominatorOffset, -0.20000005f);
    EXPECT_NE (Preamps::upperDenominatorOffset, -0.2f);
    EXPECT_EQ (Preamps::lowerKneeSquared, 0.0025000002f);
    EXPECT_EQ (Preamps::lowerDenominatorOffset, 0.9f);
}

// 0.6 and -0.05 sit on the knees and pass unchanged. Beyond them the curve compresses, more
// strongly on the negative side: -1 gives -0.525, against 0.8 for +1.
TEST (PreampCurves, TubeCurveAtUnityDrive)
{
    const CurvePoint points[] = {
        { 0.0f, 0.0f },      { 0.5f, 0.5f },     { 0.7f, 0.68f },      { 1.0f, 0.8f }, { 2.0f, 0.91111f },
        { -0.1f, -0.0975f }, { -1.0f, -0.525f }, { -2.0f, -0.68879f }, { 0.6f, 0.6f }, { -0.05f, -0.05f },
    };

    for (const auto& point : points)
        EXPECT_NEAR (Preamps::tubeCurve (point.input), point.expected, 1.0e-5f) << "input " << point.input;
}

// The knees are where the curve leaves the identity: 0.6 and -0.05 are the square roots of
// upperKneeSquared and lowerKneeSquared.
TEST (PreampCurves, KneesPassUnchangedAndJoinWithSlopeOne)
{
    EXPECT_EQ (Preamps::tubeCurve (0.6f), 0.6f);
    EXPECT_EQ (Preamps::tubeCurve (-0.05f), -0.05f);

    for (const auto knee : { 0.6f, -0.05f })
    {
        // One float step past each knee the output must still equal the input within 1e-6, so the
        // curve has no jump there.
        const auto above = std::nextafter (knee, 10.0f);
        const auto farAbove = knee + 1.0e-3f;
        const auto farBelow = knee - 1.0e-3f;
        EXPECT_NEAR (Preamps::tubeCurve (above), above, 1.0e-6f);
        // A central difference over ±0.001 around each knee estimates the slope, which must be 1
        // within 0.002.
        EXPECT_NEAR ((Preamps::tubeCurve (farAbove) - Preamps::tubeCurve (farBelow)) / (farAbove - farBelow), 1.0f,
                     2.0e-3f);
    }
}

// At drive 2 the points follow tanh of the input: 1 gives 0.76159 and 0.5 gives 0.46212.
TEST (PreampCurves, SolidCurveAtUnityDrive)
{
    const CurvePoint points[] = { { 0.0f, 0.0f }, { 1.0f, 0.76159f }, { -1.0f, -0.76159f }, { 0.5f, 0.46212f } };

    for (const auto& point : points)
        EXPECT_NEAR (Preamps::solidCurve (2.0f, point.input), point.expected, 1.0e-5f) << "input " << point.input;
}

// Inputs from 1e3 up to 1e30 in either sign must land in (0.99, 1]: saturated, but never past full
// scale.
TEST (PreampCurves, BothCurvesStayWithinFullScaleAndSaturateExactly)
{
    for (const auto s : { 1.0e3f, 1.0e6f, 1.0e30f, -1.0e3f, -1.0e6f, -1.0e30f })
    {
        EXPECT_LE (std::abs (Preamps::tubeCurve (s)), 1.0f) << s;
        EXPECT_GT (std::abs (Preamps::tubeCurve (s)), 0.99f) << s;
    }

    // Where the exponential overflows, the sigmoid gives exactly -1 and 1.
    EXPECT_EQ (Preamps::solidCurve (2.0f, -1.0e6f), -1.0f);
    EXPECT_EQ (Preamps::solidCurve (2.0f, 1.0e6f), 1.0f);
    EXPECT_EQ (Preamps::solidCurve (2.0f, 0.0f), 0.0f);
}

// With both inputs at 0 dB, only the default trim of 0.3 dB drives the stages. The tube's
// small-signal gain is 10^(0.3/20) ≈ 1.0351, the same for both signs. The solid drive is 1.0351 +
// 1 = 2.0351; halving it gives the expected 1.0176, as drive 2 gives slope 1 in the unity-drive
// points. Zero must stay exactly zero in both stages.
TEST (PreampStages, DefaultTrimGivesTheWrittenSmallSignalGains)
{
    TestProcessor processor;
    Preamps preamps (processor->apvts);

    auto tube = oneChannel ({ 0.001f, -0.001f, 0.0f });
    auto solid = tube;
    preamps.tubePreamp (tube);
    preamps.solidPreamp (solid);

    EXPECT_NEAR (tube.getSample (0, 0) / 0.001f, 1.0351f, 1.0e-4f);
    EXPECT_NEAR (tube.getSample (0, 1) / -0.001f, 1.0351f, 1.0e-4f);
    EXPECT_NEAR (solid.getSample (0, 0) / 0.001f, 1.0176f, 1.0e-4f);
    EXPECT_EQ (tube.getSample (0, 2), 0.0f);
    EXPECT_EQ (solid.getSample (0, 2), 0.0f);
}

// At -20 dB input and 0 dB trim the solid drive is 0.1 × 1 + 1 = 1.1, so the small-signal slope is
// 0.55: never below one half, whatever the input setting.
TEST (PreampStages, LowestSolidDriveKeepsSlopeAboveOneHalf)
{
    TestProcessor processor;
    setParameter (*processor, ParamIDs::inputSolid, -20.0f);
    setParameter (*processor, ParamIDs::trim, 0.0f);
    Preamps preamps (processor->apvts);

    auto solid = oneChannel ({ 0.01f });
    preamps.solidPreamp (solid);
    EXPECT_NEAR (solid.getSample (0, 0) / 0.01f, 0.55f, 1.0e-3f);
}

// The stages skip the decibel conversion while a drive keeps its exact value; the samples must
// be the ones that converting on every sample gives, also across drive changes between calls.
TEST (PreampStages, OutputIsBitIdenticalToConvertingEverySample)
{
    TestProcessor processor;
    Preamps preamps (processor->apvts);
    // The fixed seed makes every run draw the same samples, so a mismatch can be reproduced.
    std::mt19937 random (7);
    std::uniform_real_distribution<float> sample (-3.0f, 3.0f);

    // Each pair is an input drive and a trim in dB. The sequence moves both drives on every step,
    // and the last pair returns to 0 dB input, so a stage that held on to a stale drive would be
    // caught.
    const std::pair<float, float> drives[] = {
        { 0.0f, 0.3f }, { 20.0f, 5.0f }, { -20.0f, -10.0f }, { 7.31f, 0.0f }, { 0.0f, 0.0f }
    };

    for (const auto& [inputDb, trimDb] : drives)
    {
        // Both inputs get the same value, so the one read-back of inputTube serves as the drive
        // for both references.
        for (const auto* id : { ParamIDs::inputTube, ParamIDs::inputSolid })
            setParameter (*processor, id, inputDb);
        setParameter (*processor, ParamIDs::trim, trimDb);

        // 257 samples on two channels, with a range of ±3 that reaches well into both saturating
        // regions.
        juce::AudioBuffer<float> tube (2, 257);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < tube.getNumSamples(); ++i)
                tube.setSample (c, i, sample (random));
        juce::AudioBuffer<float> solid (tube);
        const juce::AudioBuffer<float> input (tube);

        preamps.tubePreamp (tube);
        preamps.solidPreamp (solid);

        // The drives are read back from the parameters, not taken from the pair, because setting a
        // value snaps it to the 0.01 grid first.
        const auto actualInput = getParameter (*processor, ParamIDs::inputTube);
        const auto actualTrim = getParameter (*processor, ParamIDs::trim);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < input.getNumSamples(); ++i)
            {
                ASSERT_EQ (tube.getSample (c, i), referenceTube (actualInput, actualTrim, input.getSample (c, i)));
                ASSERT_EQ (solid.getSample (c, i), referenceSolid (actualInput, actualTrim, input.getSample (c, i)));
            }
    }
}

// A buffer with no samples and one with no channels must go through both stages without crashing
// and keep their dimensions.
TEST (PreampStages, EmptyBuffersAreLeftAlone)
{
    TestProcessor processor;
    Preamps preamps (processor->apvts);
    juce::AudioBuffer<float> noSamples (2, 0);
    juce::AudioBuffer<float> noChannels (0, 16);
    preamps.tubePreamp (noSamples);
    preamps.solidPreamp (noChannels);
    EXPECT_EQ (noSamples.getNumSamples(), 0);
    EXPECT_EQ (noChannels.getNumChannels(), 0);
}
