#pragma once

#include "PanelLayout.h"
#include "Parameters.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <vector>

// Where the background prints each knob's dial and what it prints there, derived from the
// panel layout and the parameter table so the scale can never disagree with the knob.
namespace DialScale
{
// The background bitmap is authored at twice the panel's on-screen size.
inline constexpr float bitmapScale = 2.0f;

inline juce::Rectangle<int> placeOnPanel (const PanelLayout::Placement& placement)
{
    return PanelLayout::place (placement, PanelLayout::panelWidth, PanelLayout::panelHeight);
}

inline juce::Rectangle<int> childBounds (PanelLayout::Child child)
{
    return placeOnPanel (PanelLayout::placementOf (child));
}

// The knob look-and-feels draw the cap centred in the knob with the radius
// min(width / 2, height / 2), each halved as an integer.
inline int capRadius (juce::Rectangle<int> knob)
{
    return juce::jmin (knob.getWidth() / 2, knob.getHeight() / 2);
}

inline juce::Point<float> dialCentre (juce::Rectangle<int> knob)
{
    return { static_cast<float> (knob.getX()) + static_cast<float> (knob.getWidth()) * 0.5f,
             static_cast<float> (knob.getY()) + static_cast<float> (knob.getHeight()) * 0.5f };
}

// Clockwise from straight up: the cap bitmap rests at position 0, half a sweep anticlockwise
// of the top, so that the middle of the range points straight up.
inline float pointerAngle (float position)
{
    return (position - 0.5f) * PanelLayout::knobSweepRadians;
}

inline float valueAt (const ParameterSpec& spec, float position)
{
    return spec.start + position * (spec.end - spec.start);
}

inline double roundToThreeFigures (double magnitude)
{
    if (magnitude <= 0.0)
        return magnitude;

    const auto digitsBeforePoint = static_cast<int> (std::floor (std::log10 (magnitude))) + 1;
    const auto scale = std::pow (10.0, 3 - digitsBeforePoint);
    return std::round (magnitude * scale) / scale;
}

// Three significant figures at most, thousands as "K", and a sign on both halves of a range
// that crosses zero: 1530 -> "1.53K", 7000 -> "7K", -10 -> "\u221210", 10 -> "+10".
inline juce::String formatDialValue (float value, bool signedRange)
{
    auto magnitude = roundToThreeFigures (std::abs (static_cast<double> (value)));
    juce::String suffix;

    if (magnitude >= 1000.0)
    {
        magnitude = roundToThreeFigures (magnitude / 1000.0);
        suffix = "K";
    }

    auto digits = juce::String (magnitude, 2);
    if (digits.containsChar ('.'))
        digits = digits.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");

    juce::String sign;
    if (value < 0.0f && digits != "0")
        sign = juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92"));
    else if (signedRange && value > 0.0f)
        sign = "+";

    return sign + digits + suffix;
}

struct DialLabel
{
    float position;
    juce::String text;
};

// The ends of the range always, and the middle at the top unless an LED socket sits there.
inline std::vector<DialLabel> dialLabels (const ParameterSpec& spec, bool topIsFree)
{
    const auto signedRange = spec.start < 0.0f && spec.end > 0.0f;
    std::vector<DialLabel> labels;

    for (auto position : { 0.0f, 0.5f, 1.0f })
        if (position != 0.5f || topIsFree)
            labels.push_back ({ position, formatDialValue (valueAt (spec, position), signedRange) });

    return labels;
}

inline juce::String captionFor (const juce::String& parameterId)
{
    if (parameterId == ParamIDs::trim)
        return "TRIM";
    if (parameterId == ParamIDs::master)
        return "VOLUME";
    if (parameterId.startsWith ("INPUT"))
        return "INPUT";
    if (parameterId.startsWith ("FREQ"))
        return "FREQ";
    if (parameterId.startsWith ("Q_"))
        return "BANDWIDTH";
    if (parameterId.startsWith ("GAIN"))
        return "ATTN/GAIN";
    if (parameterId.startsWith ("OUTPUT"))
        return "OUTPUT";
    return {};
}

struct Dial
{
    const PanelLayout::KnobRow* row;
    const ParameterSpec* spec;
    juce::Point<float> centre; // panel coordinates, on screen
    float capRadius;
    bool socketAbove;
};

// A meter whose centre lies above the dial, within the cap's width, takes the top of the scale.
inline std::vector<Dial> dials()
{
    std::vector<Dial> result;

    for (const auto& row : PanelLayout::knobRows)
    {
        const auto knob = placeOnPanel (row.placement);
        Dial dial{ &row, &specOf (row.parameterId), dialCentre (knob), static_cast<float> (capRadius (knob)), false };

        for (auto meter : PanelLayout::childrenOfKind (PanelLayout::Kind::lamp))
        {
            const auto socket = childBounds (meter).toFloat().getCentre();
            if (std::abs (socket.x - dial.centre.x) < dial.capRadius && socket.y < dial.centre.y)
                dial.socketAbove = true;
        }

        result.push_back (dial);
    }

    return result;
}
} // namespace DialScale
