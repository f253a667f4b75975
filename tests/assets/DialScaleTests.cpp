/*
 * Checks the printed dial scales against the parameter ranges. DialScale::dials pairs each dial
 * with its table row and parameter spec, dialLabels turns a spec into the texts printed at its
 * marks, and formatDialValue renders a single number. The expected texts are keyed by parameter
 * ID, and their count must equal the number of dials, so a dial added or dropped fails.
 */
#include "DialScale.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// Built from explicit UTF-8 bytes so the source file's encoding cannot change it; each negative
// label expected below is this string followed by digits.
const juce::String minus (juce::CharPointer_UTF8 ("\xe2\x88\x92"));

// What each printed scale reads at its minimum, middle and maximum, from the parameter
// ranges and the linear mapping; the middle is left out where an LED socket takes the top.
TEST (DialLabels, ReadTheParameterRangeAtTheEndsAndTheTop)
{
    const std::map<juce::String, juce::StringArray> expected{
        { ParamIDs::trim, { minus + "10", minus + "2.5", "+5" } },
        { ParamIDs::inputTube, { minus + "20", "+20" } },
        { ParamIDs::freqTube, { "60", "1.53K", "3K" } },
        { ParamIDs::qTube, { "0.3", "2.65", "5" } },
        { ParamIDs::gainTube, { minus + "10", "0", "+10" } },
        { ParamIDs::outputTube, { "0", "1" } },
        { ParamIDs::inputSolid, { minus + "20", "+20" } },
        { ParamIDs::freqSolid, { "2K", "7K", "12K" } },
        { ParamIDs::qSolid, { "0.3", "2.65", "5" } },
        { ParamIDs::gainSolid, { minus + "10", "0", "+10" } },
        { ParamIDs::outputSolid, { "0", "1" } },
        { ParamIDs::master, { "0", "3.16" } },
    };

    const auto dials = DialScale::dials();
    ASSERT_EQ (dials.size(), expected.size());

    for (const auto& dial : dials)
    {
        SCOPED_TRACE (dial.row->parameterId);
        juce::StringArray printed;
        // Passing !socketAbove asks for the middle label, so dials with a socket above get only
        // their two ends.
        for (const auto& label : DialScale::dialLabels (*dial.spec, !dial.socketAbove))
            printed.add (label.text);

        EXPECT_EQ (printed, expected.at (dial.row->parameterId)) << printed.joinIntoString (" | ");
    }
}

TEST (DialLabels, NumbersKeepThreeFiguresAndShortenThousands)
{
    struct Case
    {
        float value;
        bool signedRange;
        juce::String text;
    };

    // 1530 keeps three figures as 1.53K and 2265 rounds to 2.27K. 999.7 rounds past 999 to 1K. A
    // signed range puts + before positives, and -0.001 rounds to a plain 0 with no sign.
    const Case cases[]{
        { 1530.0f, false, "1.53K" },    { 2265.0f, false, "2.27K" },
        { 12000.0f, false, "12K" },     { 999.0f, false, "999" },
        { 999.7f, false, "1K" },        { 60.0f, false, "60" },
        { 2.65f, false, "2.65" },       { 3.16f, false, "3.16" },
        { 0.3f, false, "0.3" },         { 0.0f, true, "0" },
        { 10.0f, true, "+10" },         { 10.0f, false, "10" },
        { -2.5f, true, minus + "2.5" }, { -0.001f, true, "0" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (DialScale::formatDialValue (c.value, c.signedRange), c.text) << c.value;
}
} // namespace
