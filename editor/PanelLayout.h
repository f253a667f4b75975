#pragma once

#include "Parameters.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <optional>

// The rack panel's layout: every child as fractions of its parent's size, in one table. The
// editor places its children with these rows, and the artwork generator prints the dials,
// sockets and windows of the background under the same rectangles.
namespace PanelLayout
{
// Fractions of the parent's width and height: bounds first (setBoundsRelative), then an
// optional centre (setCentreRelative), exactly as the components do it.
struct Placement
{
    float x, y, w, h;
    std::optional<juce::Point<float>> centre;
};

// JUCE's own arithmetic: each fraction times the parent's size in single precision, rounded to
// the nearest integer (ties to even); a centre moves the top-left corner to centre - size / 2.
inline juce::Rectangle<int> place (const Placement& placement, int parentWidth, int parentHeight)
{
    const auto pw = static_cast<float> (parentWidth);
    const auto ph = static_cast<float> (parentHeight);
    auto bounds =
        juce::Rectangle<float> (placement.x * pw, placement.y * ph, placement.w * pw, placement.h * ph).toNearestInt();

    if (placement.centre.has_value())
    {
        const auto cx = juce::roundToInt (pw * placement.centre->x);
        const auto cy = juce::roundToInt (ph * placement.centre->y);
        bounds.setPosition (cx - bounds.getWidth() / 2, cy - bounds.getHeight() / 2);
    }

    return bounds;
}

enum class Child
{
    background,
    mascot,
    eyesMeter,
    powerLight,
    inTubeMeter,
    outTubeMeter,
    inSolidMeter,
    outSolidMeter,
    outMasterMeter,
    knobs,
    blendSlider,
    tubeSolo,
    solidSolo,
    tubeFreqLabel,
    solidFreqLabel
};

// The child's name, used as its component ID so that tools and tests can find it on the panel.
inline const char* nameOf (Child child)
{
    switch (child)
    {
    case Child::background:
        return "background";
    case Child::mascot:
        return "mascot";
    case Child::eyesMeter:
        return "eyesMeter";
    case Child::powerLight:
        return "powerLight";
    case Child::inTubeMeter:
        return "inTubeMeter";
    case Child::outTubeMeter:
        return "outTubeMeter";
    case Child::inSolidMeter:
        return "inSolidMeter";
    case Child::outSolidMeter:
        return "outSolidMeter";
    case Child::outMasterMeter:
        return "outMasterMeter";
    case Child::knobs:
        return "knobs";
    case Child::blendSlider:
        return "blendSlider";
    case Child::tubeSolo:
        return "tubeSolo";
    case Child::solidSolo:
        return "solidSolo";
    case Child::tubeFreqLabel:
        return "tubeFreqLabel";
    case Child::solidFreqLabel:
        return "solidFreqLabel";
    }

    return "";
}

struct ChildRow
{
    Child child;
    Placement placement;
};

inline const std::array<ChildRow, 15> panelRows{ {
    { Child::background, { 0.0f, 0.0f, 1.0f, 1.0f, std::nullopt } },
    { Child::mascot, { 0.0f, 0.0f, 0.08f, 0.59f, juce::Point<float> (0.5f, 0.385f) } },
    { Child::eyesMeter, { 0.0f, 0.0f, 0.05f, 0.12f, juce::Point<float> (0.5f, 0.3f) } },
    { Child::powerLight, { 0.0f, 0.0f, 0.1f, 0.1f, juce::Point<float> (0.067f, 0.115f) } },
    { Child::inTubeMeter, { 0.0878f, 0.243f, 0.09f, 0.09f, std::nullopt } },
    { Child::outTubeMeter, { 0.3815f, 0.243f, 0.09f, 0.09f, std::nullopt } },
    { Child::inSolidMeter, { 0.524f, 0.243f, 0.09f, 0.09f, std::nullopt } },
    { Child::outSolidMeter, { 0.813f, 0.243f, 0.09f, 0.09f, std::nullopt } },
    { Child::outMasterMeter, { 0.87405f, 0.256f, 0.09f, 0.09f, std::nullopt } },
    { Child::knobs, { 0.0f, 0.0f, 1.0f, 1.0f, std::nullopt } },
    { Child::blendSlider, { 0.457f, 0.78f, 0.087f, 0.095f, std::nullopt } },
    { Child::tubeSolo, { 0.261f, 0.8f, 0.04f, 0.15f, std::nullopt } },
    { Child::solidSolo, { 0.696f, 0.8f, 0.04f, 0.15f, std::nullopt } },
    { Child::tubeFreqLabel, { 0.178f, 0.12f, 0.05f, 0.05f, std::nullopt } },
    { Child::solidFreqLabel, { 0.609f, 0.12f, 0.055f, 0.05f, std::nullopt } },
} };

inline const Placement& placementOf (Child child)
{
    for (const auto& row : panelRows)
        if (row.child == child)
            return row.placement;

    jassertfalse;
    return panelRows.front().placement;
}

enum class KnobSize
{
    big,
    medium,
    small
};

struct KnobRow
{
    const char* parameterId;
    KnobSize size;
    Placement placement;
};

// The twelve knobs in creation order, in the knob set's coordinates (the whole panel).
inline const std::array<KnobRow, 12> knobRows{ {
    { ParamIDs::trim, KnobSize::medium, { 0.0f, 0.0f, 0.04f, 0.23f, juce::Point<float> (0.069f, 0.49f) } },
    { ParamIDs::inputTube, KnobSize::small, { 0.0f, 0.0f, 0.04f, 0.2f, juce::Point<float> (0.1315f, 0.465f) } },
    { ParamIDs::freqTube, KnobSize::big, { 0.0f, 0.0f, 0.08f, 0.34f, juce::Point<float> (0.2f, 0.465f) } },
    { ParamIDs::qTube, KnobSize::big, { 0.0f, 0.0f, 0.08f, 0.34f, juce::Point<float> (0.2795f, 0.465f) } },
    { ParamIDs::gainTube, KnobSize::big, { 0.0f, 0.0f, 0.08f, 0.34f, juce::Point<float> (0.359f, 0.465f) } },
    { ParamIDs::outputTube, KnobSize::small, { 0.0f, 0.0f, 0.04f, 0.2f, juce::Point<float> (0.4265f, 0.465f) } },
    { ParamIDs::inputSolid, KnobSize::small, { 0.0f, 0.0f, 0.04f, 0.2f, juce::Point<float> (0.5675f, 0.465f) } },
    { ParamIDs::freqSolid, KnobSize::big, { 0.0f, 0.0f, 0.08f, 0.34f, juce::Point<float> (0.6332f, 0.465f) } },
    { ParamIDs::qSolid, KnobSize::big, { 0.0f, 0.0f, 0.08f, 0.34f, juce::Point<float> (0.715f, 0.465f) } },
    { ParamIDs::gainSolid, KnobSize::big, { 0.0f, 0.0f, 0.08f, 0.34f, juce::Point<float> (0.795f, 0.465f) } },
    { ParamIDs::outputSolid, KnobSize::small, { 0.0f, 0.0f, 0.04f, 0.2f, juce::Point<float> (0.859f, 0.465f) } },
    { ParamIDs::master, KnobSize::medium, { 0.0f, 0.0f, 0.04f, 0.23f, juce::Point<float> (0.918f, 0.505f) } },
} };

// The knob cap turns by the knob's position times this angle in radians (1.66 pi, about
// 298.8 degrees), clockwise; position 0 draws the cap bitmap unrotated.
inline constexpr float knobSweepRadians = 5.215044f;

// The panel at its on-screen size with the stock artwork: half the background bitmap.
inline constexpr int panelWidth = 1163;
inline constexpr int panelHeight = 198;
} // namespace PanelLayout
