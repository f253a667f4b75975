#pragma once

#include "Filters.h"
#include "FloatVector.h"
#include "Preamps.h"

#include <juce_core/juce_core.h>

#include <algorithm>

// The fused chain: the whole signal chain of one channel pair in a single pass over the block,
// four samples at a time, with the four filter recursions (tube left and right, solid-state
// left and right) side by side in the lanes of one vector. It computes what the stages
// computed one after another (Preamps::tubePreamp and solidPreamp, Filters::processTubeFilter
// and processSolidFilter, then the gains and the blend) bit for bit; only independent work is
// interleaved. processBlock runs it; the stage operations are no longer part of the audio path.
//
// Where its pieces are:
// - ChainLoop.inc: the loop itself (runChain), and runOversampledChain, which takes the curves
//   from OversampledPreamps (High quality) instead of computing them at the host rate. It is
//   written against the types below and one function, solidCurves, that each variant supplies.
// - PluginProcessor.cpp compiles the loop twice: namespace baseline (SSE2, or the portable
//   lanes of FloatVector.h where there is no SSE2) with exp4, and namespace avx2 (code compiled
//   for AVX2, chosen at start where the processor has it) with exp8. processBlock picks the
//   variant, the route and the quality; the oversampled chain runs the baseline variant only.
// - OversampledPreamps.h/.cpp: both curves at 4 times the host rate (8 below 48 kHz) for High
//   quality, on eight lanes where the processor has AVX2 and FMA.
// - FloatVector.h: Float4 and both vector exponentials, one algorithm.
//
// tests/engine/ChainEquivalenceTests.cpp holds both variants bit for bit to the stage-by-stage
// chain over a table of settings, block lengths and rates; tests/engine/PreampTests.cpp and
// tests/engine/FilterTests.cpp hold the stage operations to the same per-sample curves and
// JUCE filters.
namespace fusedChain
{
enum class Route
{
    blend,
    tubeAlone,
    solidAlone
};

// A gain applied the way AudioBuffer::applyGain applies it: 1 leaves the samples as they are
// (x * 1 is x), 0 clears them to +0, anything else multiplies. Lanes may hold different gains.
struct BufferGain
{
    explicit BufferGain (Float4 gains) noexcept
        : factor (gains)
        , keep (Float4::notEqual (gains, Float4::broadcast (0.0f)))
    {
    }

    Float4 operator() (Float4 x) const noexcept { return Float4::bitAnd (x * factor, keep); }

    Float4 factor, keep;
};

// Per-block gains. The path gain and the blend shares are laid out like a filter vector: tube
// left and right, then solid-state left and right.
struct BlockGains
{
    BufferGain pathOutput;
    Float4 shares;
    Float4 fixed;
    BufferGain master;
};

// Running peaks, lane by lane: the path peaks in filter-vector lanes, the master peak in lanes
// of interleaved left and right samples.
struct Peaks
{
    Float4 in = Float4::broadcast (0.0f), out = in, master = in;

    static void raise (Float4& peak, Float4 x) noexcept { peak = Float4::max (Float4::abs (x), peak); }

    static float largest (Float4 peak) noexcept
    {
        return juce::jmax (peak.lane (0), peak.lane (1), peak.lane (2), peak.lane (3));
    }
    static float tube (Float4 peak) noexcept { return juce::jmax (peak.lane (0), peak.lane (1)); }
    static float solid (Float4 peak) noexcept { return juce::jmax (peak.lane (2), peak.lane (3)); }
};

// One or two channels of the host's buffer, processed in place. A single channel runs as a
// pair of itself: both lanes compute the same samples and only the first is kept.
struct ChannelPair
{
    float* left;
    float* right;
    bool single;
};

// Four consecutive samples of a channel pair after both preamps, one vector per sample with
// the four recursions' inputs (tube left, tube right, solid left, solid right).
struct SaturatedSamples
{
    Float4 frames[4];
    int count;
};
} // namespace fusedChain
