#pragma once

#include "Parameters.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <optional>
#include <vector>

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

// What a child of the panel is; the artwork generator prints the matching feature under it (a
// socket under a lamp, a black window under a read-out, a well under a solo key).
enum class Kind
{
    picture,
    eyes,
    lamp,
    knobSet,
    blendSlider,
    soloButton,
    readout
};

constexpr std::optional<juce::Point<float>> centredAt (float cx, float cy)
{
    return juce::Point<float> (cx, cy);
}

// The panel's children, one row each, in stacking order (a later row lies on top): the name,
// which is also the editor's member that makes the child and the component ID that tools and
// tests find it by; its kind; its bounds as fractions of the panel (x, y, w, h); and an
// optional centre. Adding a child is one row here and its member in the editor.
// clang-format off
#define QUENDREL_PANEL_CHILDREN(ROW)                                                              \
    ROW (background,     picture,     0.0f,     0.0f,   1.0f,   1.0f,  std::nullopt)               \
    ROW (eyesMeter,      eyes,        0.0f,     0.0f,   0.05f,  0.12f, centredAt (0.5f, 0.3f))     \
    ROW (mascot,         picture,     0.0f,     0.0f,   0.08f,  0.59f, centredAt (0.5f, 0.385f))   \
    ROW (powerLight,     picture,     0.0f,     0.0f,   0.1f,   0.1f,  centredAt (0.067f, 0.115f)) \
    ROW (inTubeMeter,    lamp,        0.0878f,  0.243f, 0.09f,  0.09f, std::nullopt)               \
    ROW (outTubeMeter,   lamp,        0.3815f,  0.243f, 0.09f,  0.09f, std::nullopt)               \
    ROW (inSolidMeter,   lamp,        0.524f,   0.243f, 0.09f,  0.09f, std::nullopt)               \
    ROW (outSolidMeter,  lamp,        0.813f,   0.243f, 0.09f,  0.09f, std::nullopt)               \
    ROW (outMasterMeter, lamp,        0.87405f, 0.256f, 0.09f,  0.09f, std::nullopt)               \
    ROW (knobs,          knobSet,     0.0f,     0.0f,   1.0f,   1.0f,  std::nullopt)               \
    ROW (blendSlider,    blendSlider, 0.457f,   0.78f,  0.087f, 0.095f, std::nullopt)              \
    ROW (tubeSolo,       soloButton,  0.261f,   0.8f,   0.04f,  0.15f, std::nullopt)               \
    ROW (solidSolo,      soloButton,  0.696f,   0.8f,   0.04f,  0.15f, std::nullopt)               \
    ROW (tubeFreqLabel,  readout,     0.178f,   0.12f,  0.05f,  0.05f, std::nullopt)               \
    ROW (solidFreqLabel, readout,     0.609f,   0.12f,  0.055f, 0.05f, std::nullopt)
// clang-format on

enum class Child
{
#define QUENDREL_PANEL_CHILD_ENUMERATOR(name, ...) name,
    QUENDREL_PANEL_CHILDREN (QUENDREL_PANEL_CHILD_ENUMERATOR)
#undef QUENDREL_PANEL_CHILD_ENUMERATOR
};

struct ChildRow
{
    Child child;
    const char* name;
    Kind kind;
    Placement placement;
};

inline const std::array panelRows{
#define QUENDREL_PANEL_CHILD_ROW(name, kind, x, y, w, h, centre)                                                       \
    ChildRow{ Child::name, #name, Kind::kind, { x, y, w, h, centre } },
    QUENDREL_PANEL_CHILDREN (QUENDREL_PANEL_CHILD_ROW)
#undef QUENDREL_PANEL_CHILD_ROW
};

inline const ChildRow& rowOf (Child child)
{
    return panelRows[static_cast<size_t> (child)];
}

inline const Placement& placementOf (Child child)
{
    return rowOf (child).placement;
}

inline std::vector<Child> childrenOfKind (Kind kind)
{
    std::vector<Child> children;

    for (const auto& row : panelRows)
        if (row.kind == kind)
            children.push_back (row.child);

    return children;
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
