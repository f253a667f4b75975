#include "OversampledPreamps.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <initializer_list>
#include <iterator>

namespace
{
// 1.5 * 2^23 + 127, for rounding to an integer exponent (see expOfMinus).
constexpr float exponentShifter = 12582912.0f + 127.0f;

// The band that must keep its level: up to 20 kHz, or the same fraction of a lower host rate.
constexpr double passbandEdge = 20000.0;
constexpr double passbandEdgeRatio = passbandEdge / 44100.0;

double passbandEdgeFor (double sampleRate) noexcept
{
    return juce::jmin (passbandEdge, sampleRate * passbandEdgeRatio);
}

// Images and folded harmonics are pushed this far down by each half-band step and by the
// elliptic filter's stop band.
constexpr double halfBandStopbandDb = -90.0;
constexpr double ellipticStopbandDb = -80.0;
constexpr double ellipticPassbandDb = -0.05;

std::complex<double> allpassChain (const double* alphas, int count, std::complex<double> zSquaredInverse)
{
    std::complex<double> product (1.0, 0.0);

    for (int i = 0; i < count; ++i)
        product *= (alphas[i] + zSquaredInverse) / (1.0 + alphas[i] * zSquaredInverse);

    return product;
}

// The exponential of a float that is not positive, at the top rate, where it is evaluated four
// or eight times per host sample: x = n ln 2 + r, e^r from a degree-5 polynomial (below in
// -r, see expOfMinus), 2^n put into the exponent. Like the logarithms below, the polynomial keeps its error smooth
// (within 3.5e-7): its value and slope meet across each step of n, and at r = 0 it is 1 with slope 1, so that the
// solid-state antiderivative, built on e^-|u|, has no kink where u crosses 0. n is rounded by adding 1.5 * 2^23 + 127,
// which leaves n + 127 in the low bits of the sum.
constexpr float expOfMinusCoefficients[] = {
    -8.312094957e-03f, 4.198613018e-02f, -1.666730940e-01f, 4.999827445e-01f, -1.0f, 1.0f
};

// e^-m for m >= 0: with s = m + n ln 2 = -r, the polynomial runs in s, its odd terms negated.
QUENDREL_ALWAYS_INLINE Float4 expOfMinus (Float4 m) noexcept
{
#if QUENDREL_FLOAT_VECTOR_SSE2
    // Beyond this the result would leave the normal range.
    const auto v = _mm_min_ps (m.v, _mm_set1_ps (87.0f));
    const auto shifter = _mm_set1_ps (exponentShifter);
    const auto rounded = _mm_sub_ps (shifter, _mm_mul_ps (v, _mm_set1_ps (1.44269504088896341f)));
    const auto n = _mm_sub_ps (rounded, shifter);
    auto reduced = _mm_add_ps (v, _mm_mul_ps (n, _mm_set1_ps (0.693359375f)));
    reduced = _mm_add_ps (reduced, _mm_mul_ps (n, _mm_set1_ps (-2.12194440e-4f)));

    auto y = _mm_set1_ps (expOfMinusCoefficients[0]);

    for (size_t i = 1; i < std::size (expOfMinusCoefficients); ++i)
        y = _mm_add_ps (_mm_mul_ps (y, reduced), _mm_set1_ps (expOfMinusCoefficients[i]));

    return { _mm_mul_ps (y, _mm_castsi128_ps (_mm_slli_epi32 (_mm_castps_si128 (rounded), 23))) };
#else
    return exp4 (Float4::broadcast (0.0f) - m);
#endif
}

// The antiderivatives' logarithms. Their rounding matters where neighbouring samples are
// close, but a smooth error only bends the curve a little, and a jump would fold: so these are
// polynomials fitted under constraints that keep their errors smooth, at a few millionths, with
// fewer terms than a logarithm correct to the last place needs.
//
// ln (1 + t) for t in [0, 1), the mantissa's part of a logarithm: a degree-6 polynomial with
// p (0) = 0, p (1) = ln 2 and p' (1) = p' (0) / 2, so that the logarithm built from it below is
// continuous, slope included, where the exponent steps. Within 2.1e-6.
constexpr float mantissaLogCoefficients[] = { -1.712856069e-02f, 8.207522333e-02f,  -1.899990737e-01f,
                                              3.158012629e-01f,  -4.974742532e-01f, 9.998725653e-01f };
constexpr float lnTwo = 0.693147182f;

// 2 ln ((1 + t) / 2) for t in [0, 1]: the solid-state curve's antiderivative less |u|, with
// t = e^-|u|. A degree-6 polynomial in t - 1/2 with its value 0 and slope 1 at t = 1, where u
// is 0, so that the antiderivative keeps its smooth bottom there. Within 4.2e-6.
constexpr float halfLogCoefficients[] = { -3.090385161e-02f, 6.147421151e-02f, -9.926844388e-02f, 1.962822229e-01f,
                                          -4.443712234e-01f, 1.333377600e+00f, -5.753651857e-01f };

// The natural logarithm of four positive normal floats: x = m 2^e with m in [1, 2), ln x =
// e ln 2 + ln m.
QUENDREL_ALWAYS_INLINE Float4 fastLog (Float4 x) noexcept
{
#if QUENDREL_FLOAT_VECTOR_SSE2
    const auto bits = _mm_castps_si128 (x.v);
    const auto e = _mm_cvtepi32_ps (_mm_sub_epi32 (_mm_srli_epi32 (bits, 23), _mm_set1_epi32 (127)));
    const auto t = _mm_sub_ps (
        _mm_or_ps (_mm_castsi128_ps (_mm_and_si128 (bits, _mm_set1_epi32 (0x007fffff))), _mm_set1_ps (1.0f)),
        _mm_set1_ps (1.0f));

    auto y = _mm_set1_ps (mantissaLogCoefficients[0]);

    for (size_t i = 1; i < std::size (mantissaLogCoefficients); ++i)
        y = _mm_add_ps (_mm_mul_ps (y, t), _mm_set1_ps (mantissaLogCoefficients[i]));

    return { _mm_add_ps (_mm_mul_ps (y, t), _mm_mul_ps (e, _mm_set1_ps (lnTwo))) };
#else
    return Float4::lanes (std::log (x.lane (0)), std::log (x.lane (1)), std::log (x.lane (2)), std::log (x.lane (3)));
#endif
}

QUENDREL_ALWAYS_INLINE Float4 twiceLogOfMeanWithOne (Float4 t) noexcept
{
    const auto w = t - Float4::broadcast (0.5f);
    auto y = Float4::broadcast (halfLogCoefficients[0]);

    for (size_t i = 1; i < std::size (halfLogCoefficients); ++i)
        y = y * w + Float4::broadcast (halfLogCoefficients[i]);

    return y;
}

// {carried, v0, v1, v2}: each lane's previous sample, where `carried` holds the sample before
// v0 in its first lane; afterwards it holds v3 there.
QUENDREL_ALWAYS_INLINE Float4 previousSamples (Float4 v, Float4& carried) noexcept
{
#if QUENDREL_FLOAT_VECTOR_SSE2
    const Float4 shifted{ _mm_move_ss (_mm_shuffle_ps (v.v, v.v, _MM_SHUFFLE (2, 1, 0, 3)), carried.v) };
    carried = { _mm_shuffle_ps (v.v, v.v, _MM_SHUFFLE (3, 3, 3, 3)) };
    return shifted;
#else
    const auto shifted = Float4::lanes (carried.lane (0), v.lane (0), v.lane (1), v.lane (2));
    carried = Float4::broadcast (v.lane (3));
    return shifted;
#endif
}

// The tube curve's antiderivative: x^2 / 2 between the knees; beyond them the integral of
// 1 - (a^2 + c) / (x + c) and of -1 + (b^2 + d) / (d - x), continuous at the knees. Its
// argument of the logarithm is never below 0.4.
namespace tubeIntegral
{
constexpr auto upperScale = Preamps::upperKneeSquared + Preamps::upperDenominatorOffset;
constexpr auto lowerScale = Preamps::lowerKneeSquared + Preamps::lowerDenominatorOffset;
const auto upperConstant = static_cast<float> (
    0.5 * Preamps::upperKnee * Preamps::upperKnee - Preamps::upperKnee +
    upperScale * std::log (static_cast<double> (Preamps::upperKnee + Preamps::upperDenominatorOffset)));
const auto lowerConstant = static_cast<float> (
    0.5 * Preamps::lowerKnee * Preamps::lowerKnee - Preamps::lowerKnee +
    lowerScale * std::log (static_cast<double> (Preamps::lowerDenominatorOffset + Preamps::lowerKnee)));
} // namespace tubeIntegral

// The tube curve's denominator beyond either knee, x + c above and d - x below: the larger of
// the two on both sides (they meet at x = 0.55, between the knees), and at least 0.35 between
// them, where the caller does not use it.
QUENDREL_ALWAYS_INLINE Float4 beyondKnees (Float4 x) noexcept
{
    return Float4::max (x + Float4::broadcast (Preamps::upperDenominatorOffset),
                        Float4::broadcast (Preamps::lowerDenominatorOffset) - x);
}

QUENDREL_ALWAYS_INLINE Float4 tubeAntiderivative (Float4 x, Float4 above, Float4 below) noexcept
{
    using namespace tubeIntegral;
    const auto logarithm = fastLog (beyondKnees (x));

    const auto inside = Float4::broadcast (0.5f) * x * x;
    const auto upper = (x - Float4::broadcast (upperScale) * logarithm) + Float4::broadcast (upperConstant);
    const auto lower = (Float4::broadcast (lowerConstant) - x) - Float4::broadcast (lowerScale) * logarithm;
    return Float4::select (above, upper, Float4::select (below, lower, inside));
}

// The tube curve with first-order antiderivative anti-aliasing over four consecutive samples of
// one signal: the curve's mean over the straight line from each sample's predecessor to it,
// (F (x) - F (x')) / (x - x'). Where the two are so close that the difference would be lost to
// rounding, the curve at their midpoint, which is the same to second order. Between the knees
// the quotient is the midpoint too, but for a rounding error under 1e-6 of full scale.
QUENDREL_ALWAYS_INLINE Float4 antialiasedTube (Float4 x, Float4& previousX, Float4& previousIntegral) noexcept
{
    const auto upper = Float4::broadcast (Preamps::upperKnee), lower = Float4::broadcast (-Preamps::lowerKnee);
    const auto integral = tubeAntiderivative (x, Float4::greaterThan (x, upper), Float4::lessThan (x, lower));
    const auto before = previousSamples (x, previousX);
    const auto integralBefore = previousSamples (integral, previousIntegral);

    const auto step = x - before;
    const auto midpoint = Float4::broadcast (0.5f) * (x + before);
    const auto tolerance = Float4::broadcast (1.0e-2f) * Float4::max (Float4::abs (x), Float4::broadcast (1.0f));
    const auto close = Float4::lessThan (Float4::abs (step), tolerance);

    // The curve at the midpoint as Preamps::tubeCurve computes it, numerator over denominator,
    // so that one division serves both cases.
    const auto midAbove = Float4::greaterThan (midpoint, upper);
    const auto midBelow = Float4::lessThan (midpoint, lower);
    auto numerator = Float4::select (midBelow, midpoint + Float4::broadcast (Preamps::lowerKneeSquared), midpoint);
    numerator = Float4::select (midAbove, midpoint - Float4::broadcast (Preamps::upperKneeSquared), numerator);
    const auto denominator =
        Float4::select (Float4::bitOr (midAbove, midBelow), beyondKnees (midpoint), Float4::broadcast (1.0f));

    return Float4::select (close, numerator, integral - integralBefore) / Float4::select (close, denominator, step);
}

// The solid-state curve with the same anti-aliasing, in u = k s, where it is tanh (u / 2):
// its antiderivative 2 ln ((1 + e^u) / 2) - u, zero at zero as a cleared state assumes, written
// as |u| + 2 ln ((1 + e^-|u|) / 2) so that e^-|u| never overflows and the logarithm's argument
// stays in (1/2, 1]. Where neighbours are close, the mean of the curve at both, which the
// antiderivative's own exponential gives: with d = 1 - e^-|u| carrying u's sign, half the
// curve is d / (2 (2 - |d|)) = d / (2 (1 + e^-|u|)). That half is carried to the next sample,
// so the mean is a sum.
QUENDREL_ALWAYS_INLINE Float4 antialiasedSolid (Float4 u, Float4& previousU, Float4& previousIntegral,
                                                Float4& previousHalfCurve) noexcept
{
    const auto magnitude = Float4::abs (u);
    const auto one = Float4::broadcast (1.0f);
    const auto e = expOfMinus (magnitude);
    const auto integral = magnitude + twiceLogOfMeanWithOne (e);
    const auto distance = Float4::bitOr (one - e, Float4::bitAnd (u, Float4::broadcast (-0.0f)));
    const auto halfCurve = distance / ((one + e) + (one + e));

    const auto before = previousSamples (u, previousU);
    const auto integralBefore = previousSamples (integral, previousIntegral);
    const auto halfCurveBefore = previousSamples (halfCurve, previousHalfCurve);
    const auto step = u - before;
    const auto close =
        Float4::lessThan (Float4::abs (step), Float4::broadcast (1.0e-2f) * Float4::max (magnitude, one));

    return Float4::select (close, halfCurve + halfCurveBefore,
                           (integral - integralBefore) / Float4::select (close, one, step));
}

#if QUENDREL_AVX2_CHAIN
// The same curves on eight lanes with fused multiply-adds, for processors that have them: four
// consecutive samples of the left channel in the low half, of the right in the high half, so
// that one logarithm (and for the solid-state curve one exponential) serves a host sample's
// four top-rate samples of both channels. Only code compiled for AVX2 and FMA may call these.
#define QUENDREL_AVX2_INLINE __attribute__ ((always_inline, target ("avx2,fma"))) inline

namespace eightLanes
{
QUENDREL_AVX2_INLINE __m256 broadcast (float x) noexcept
{
    return _mm256_set1_ps (x);
}

// Picks ifTrue in the lanes where `sign` has its sign bit set. The conditions below are written
// as differences whose sign bit says whether they hold (x > k as k - x, x < k as x - k): one
// operation each, like a comparison, and GCC then selects directly instead of testing a
// comparison's result again.
QUENDREL_AVX2_INLINE __m256 select (__m256 sign, __m256 ifTrue, __m256 ifFalse) noexcept
{
#if defined(__GNUC__) && !defined(__clang__)
    // GCC turns the intrinsic into a test of the sign bit that it then computes with an extra
    // integer comparison per condition; the instruction itself needs none.
    __m256 selected;
    asm("vblendvps %3, %2, %1, %0" : "=x"(selected) : "x"(ifFalse), "x"(ifTrue), "x"(sign));
    return selected;
#else
    return _mm256_blendv_ps (ifFalse, ifTrue, sign);
#endif
}

QUENDREL_AVX2_INLINE __m256 abs (__m256 x) noexcept
{
    return _mm256_andnot_ps (broadcast (-0.0f), x);
}

// A polynomial of degree 5 or 6, its coefficients from the highest power down, by Estrin's
// scheme: pairs of terms in parallel, then joined by powers of x. A host sample's curves are
// bound by how long their chains of dependent operations are (exponential, then logarithm,
// then division), not by the operations' count, and this halves a polynomial's chain.
// `addend` joins the constant term, off the chain.
template <size_t size>
QUENDREL_AVX2_INLINE __m256 polynomial (__m256 x, const float (&c)[size], __m256 addend = _mm256_setzero_ps()) noexcept
{
    static_assert (size == 6 || size == 7);
    constexpr auto top = size - 1;
    const auto pair = [&](size_t power, __m256 constant) __attribute__ ((always_inline, target ("avx2,fma")))
    {
        return _mm256_fmadd_ps (broadcast (c[top - power - 1]), x, constant);
    };
    const auto x2 = _mm256_mul_ps (x, x);
    const auto x4 = _mm256_mul_ps (x2, x2);
    const auto low =
        _mm256_fmadd_ps (pair (2, broadcast (c[top - 2])), x2, pair (0, _mm256_add_ps (broadcast (c[top]), addend)));
    auto high = pair (4, broadcast (c[top - 4]));

    if constexpr (size == 7)
        high = _mm256_fmadd_ps (broadcast (c[0]), x2, high);

    return _mm256_fmadd_ps (high, x4, low);
}

// e^-m for m >= 0 as y 2^n, the polynomial y and the power of two apart, so that the caller
// may join its next operation to the scaling. With fused multiply-adds one constant for ln 2
// reduces the argument closely enough: n times its error stays under the polynomial's.
QUENDREL_AVX2_INLINE void expOfMinus (__m256 m, __m256& y, __m256& powerOfTwo) noexcept
{
    const auto v = _mm256_min_ps (m, broadcast (87.0f));
    const auto shifter = broadcast (exponentShifter);
    const auto rounded = _mm256_fnmadd_ps (v, broadcast (1.44269504088896341f), shifter);
    const auto n = _mm256_sub_ps (rounded, shifter);
    y = polynomial (_mm256_fmadd_ps (n, broadcast (lnTwo), v), expOfMinusCoefficients);
    powerOfTwo = _mm256_castsi256_ps (_mm256_slli_epi32 (_mm256_castps_si256 (rounded), 23));
}

// x = (1 + t) 2^e, t in [0, 1), for a positive normal x: ln x = e ln 2 + t p (t).
QUENDREL_AVX2_INLINE void splitForLog (__m256 x, __m256& e, __m256& t) noexcept
{
    const auto bits = _mm256_castps_si256 (x);
    e = _mm256_cvtepi32_ps (_mm256_sub_epi32 (_mm256_srli_epi32 (bits, 23), _mm256_set1_epi32 (127)));
    t = _mm256_sub_ps (
        _mm256_or_ps (_mm256_castsi256_ps (_mm256_and_si256 (bits, _mm256_set1_epi32 (0x007fffff))), broadcast (1.0f)),
        broadcast (1.0f));
}

// Each half's previous samples, where `carried` holds the sample before each half's first in
// that half's last lane (it is the vector before v); afterwards it is v. One byte shift per
// half.
QUENDREL_AVX2_INLINE __m256 previousSamples (__m256 v, __m256& carried) noexcept
{
    const auto shifted =
        _mm256_castsi256_ps (_mm256_alignr_epi8 (_mm256_castps_si256 (v), _mm256_castps_si256 (carried), 12));
    carried = v;
    return shifted;
}

// See the four-lane beyondKnees.
QUENDREL_AVX2_INLINE __m256 beyondKnees (__m256 x) noexcept
{
    return _mm256_max_ps (_mm256_add_ps (x, broadcast (Preamps::upperDenominatorOffset)),
                          _mm256_sub_ps (broadcast (Preamps::lowerDenominatorOffset), x));
}

// The curves below are written so that their chains of dependent operations stay short: what
// does not depend on the logarithm or the exponential is computed beside them and joined in
// their last multiply-add.
QUENDREL_AVX2_INLINE __m256 tubeAntiderivative (__m256 x) noexcept
{
    using namespace tubeIntegral;
    const auto above = _mm256_sub_ps (broadcast (Preamps::upperKnee), x);
    const auto below = _mm256_add_ps (x, broadcast (Preamps::lowerKnee));
    __m256 e, t;
    splitForLog (beyondKnees (x), e, t);

    // Beyond either knee the antiderivative is base - scale ln (argument), ln (argument) =
    // e ln 2 + t p (t).
    const auto scale = select (above, broadcast (upperScale), broadcast (lowerScale));
    const auto base =
        select (above, _mm256_add_ps (x, broadcast (upperConstant)), _mm256_sub_ps (broadcast (lowerConstant), x));
    const auto offset = _mm256_fnmadd_ps (_mm256_mul_ps (scale, e), broadcast (lnTwo), base);
    const auto beyond = _mm256_fnmadd_ps (_mm256_mul_ps (scale, t), polynomial (t, mantissaLogCoefficients), offset);
    const auto inside = _mm256_mul_ps (_mm256_mul_ps (broadcast (0.5f), x), x);
    return select (_mm256_or_ps (above, below), beyond, inside);
}

QUENDREL_AVX2_INLINE __m256 antialiasedTube (__m256 x, __m256 integral, __m256& previousX,
                                             __m256& previousIntegral) noexcept
{
    const auto before = previousSamples (x, previousX);
    const auto integralBefore = previousSamples (integral, previousIntegral);
    const auto step = _mm256_sub_ps (x, before);
    const auto midpoint = _mm256_mul_ps (broadcast (0.5f), _mm256_add_ps (x, before));
    const auto close = _mm256_fnmadd_ps (_mm256_max_ps (abs (x), broadcast (1.0f)), broadcast (1.0e-2f), abs (step));

    const auto midAbove = _mm256_sub_ps (broadcast (Preamps::upperKnee), midpoint);
    const auto midBelow = _mm256_add_ps (midpoint, broadcast (Preamps::lowerKnee));
    auto numerator = select (midBelow, _mm256_add_ps (midpoint, broadcast (Preamps::lowerKneeSquared)), midpoint);
    numerator = select (midAbove, _mm256_sub_ps (midpoint, broadcast (Preamps::upperKneeSquared)), numerator);
    const auto denominator = select (_mm256_or_ps (midAbove, midBelow), beyondKnees (midpoint), broadcast (1.0f));

    // The divisor depends on the input alone: its reciprocal is ready before the logarithm is.
    const auto reciprocal = _mm256_div_ps (broadcast (1.0f), select (close, denominator, step));
    return _mm256_mul_ps (select (close, numerator, _mm256_sub_ps (integral, integralBefore)), reciprocal);
}

QUENDREL_AVX2_INLINE void solidAntiderivative (__m256 u, __m256& integral, __m256& halfCurve) noexcept
{
    const auto magnitude = abs (u);
    __m256 y, powerOfTwo;
    expOfMinus (magnitude, y, powerOfTwo);
    // w = e^-|u| - 1/2, the logarithm's variable, in the exponential's scaling.
    const auto w = _mm256_fmsub_ps (y, powerOfTwo, broadcast (0.5f));
    integral = polynomial (w, halfLogCoefficients, magnitude);
    // Half the curve, d / (2 (1 + e^-|u|)) with d = 1 - e^-|u| carrying u's sign, both straight
    // from the exponential's two parts: divided while the logarithm's polynomial runs.
    const auto distance =
        _mm256_or_ps (_mm256_fnmadd_ps (y, powerOfTwo, broadcast (1.0f)), _mm256_and_ps (u, broadcast (-0.0f)));
    const auto twiceOnePlusE = _mm256_fmadd_ps (y, _mm256_add_ps (powerOfTwo, powerOfTwo), broadcast (2.0f));
    halfCurve = _mm256_div_ps (distance, twiceOnePlusE);
}

QUENDREL_AVX2_INLINE __m256 antialiasedSolid (__m256 u, __m256 integral, __m256 halfCurve, __m256& previousU,
                                              __m256& previousIntegral, __m256& previousHalfCurve) noexcept
{
    const auto magnitude = abs (u);
    const auto one = broadcast (1.0f);
    const auto before = previousSamples (u, previousU);
    const auto integralBefore = previousSamples (integral, previousIntegral);
    const auto halfCurveBefore = previousSamples (halfCurve, previousHalfCurve);
    const auto step = _mm256_sub_ps (u, before);
    const auto close = _mm256_fnmadd_ps (_mm256_max_ps (magnitude, one), broadcast (1.0e-2f), abs (step));

    // The quotient of the antiderivatives multiplies by a reciprocal of the step, which is ready
    // long before they are.
    const auto reciprocalStep = _mm256_div_ps (one, select (close, one, step));
    return select (close, _mm256_add_ps (halfCurve, halfCurveBefore),
                   _mm256_mul_ps (_mm256_sub_ps (integral, integralBefore), reciprocalStep));
}

QUENDREL_AVX2_INLINE __m256 pairOf (Float4 left, Float4 right) noexcept
{
    return _mm256_set_m128 (right.v, left.v);
}

QUENDREL_AVX2_INLINE void splitPair (__m256 pair, Float4 (&halves)[2]) noexcept
{
    halves[0] = { _mm256_castps256_ps128 (pair) };
    halves[1] = { _mm256_extractf128_ps (pair, 1) };
}
} // namespace eightLanes
#endif

// One allpass of a chain, y = a (x - y') + x': lastInput holds x' and becomes x; lastOutput
// holds y', which the next allpass of the chain replaces (or the chain's end, with its output).
QUENDREL_ALWAYS_INLINE Float4 allpass (Float4 alpha, Float4 input, Float4& lastInput, Float4 lastOutput) noexcept
{
    const auto output = (alpha * input + lastInput) - alpha * lastOutput;
    lastInput = input;
    return output;
}
} // namespace

int OversampledPreamps::stagesFor (double sampleRate) noexcept
{
    // 4x wherever that reaches 192 kHz; 8x below 48 kHz, where 4x would leave the tube curve's
    // folded harmonics at full drive barely under their limit.
    return sampleRate * 4.0 >= 191999.0 ? 2 : 3;
}

void OversampledPreamps::HalfBand::design (double transitionWidth, double stopbandDb)
{
    const auto structure =
        juce::dsp::FilterDesign<double>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidth, stopbandDb);

    // JUCE's delayed path starts with the delay itself, which the polyphase form gets for free.
    directCount = juce::jmin (structure.directPath.size(), maximumAllpasses);
    delayedCount = juce::jmin (structure.delayedPath.size() - 1, maximumAllpasses);

    for (int i = 0; i < directCount; ++i)
        direct[i] = structure.directPath.getObjectPointer (i)->coefficients[0];

    for (int i = 0; i < delayedCount; ++i)
        delayed[i] = structure.delayedPath.getObjectPointer (i + 1)->coefficients[0];

    const auto longest = juce::jmax (directCount, delayedCount);
    const auto none = Float4::broadcast (0.0f);

    for (int i = 0; i < longest; ++i)
    {
        const auto d = i < directCount ? static_cast<float> (direct[i]) : 0.0f;
        const auto e = i < delayedCount ? static_cast<float> (delayed[i]) : 0.0f;
        upAlpha[i] = Float4::lanes (d, d, e, e);
        const auto directRuns = Float4::broadcast (i < directCount ? 1.0f : 0.0f);
        const auto delayedRuns = Float4::broadcast (i < delayedCount ? 1.0f : 0.0f);
        upKeep[i] = Float4::notEqual (Float4::lowHalves (directRuns, delayedRuns), none);
        downAlpha[i][0] = Float4::broadcast (d);
        downAlpha[i][1] = Float4::broadcast (e);
        downKeep[i][0] = Float4::notEqual (directRuns, none);
        downKeep[i][1] = Float4::notEqual (delayedRuns, none);
    }

    clear();
}

void OversampledPreamps::HalfBand::clear() noexcept
{
    const auto zero = Float4::broadcast (0.0f);

    for (int i = 0; i <= maximumAllpasses; ++i)
        upLast[i] = downLast[i][0] = downLast[i][1] = zero;

    downDelayedOutput = zero;
}

std::complex<double> OversampledPreamps::HalfBand::response (double normalisedFrequency) const
{
    const auto zInverse = std::polar (1.0, -juce::MathConstants<double>::twoPi * normalisedFrequency);
    const auto zSquaredInverse = zInverse * zInverse;
    return 0.5 * (allpassChain (direct, directCount, zSquaredInverse) +
                  zInverse * allpassChain (delayed, delayedCount, zSquaredInverse));
}

void OversampledPreamps::HalfBand::up (const Float4* input, int count, Float4* output) noexcept
{
    const auto longest = juce::jmax (directCount, delayedCount);
    const auto shorter = juce::jmin (directCount, delayedCount);

    for (int i = 0; i < count; ++i)
    {
        auto x = input[i];
        int n = 0;

        for (; n < shorter; ++n)
            x = allpass (upAlpha[n], x, upLast[n], upLast[n + 1]);

        for (; n < longest; ++n)
            x = Float4::select (upKeep[n], allpass (upAlpha[n], x, upLast[n], upLast[n + 1]), x);

        upLast[longest] = x;
        output[2 * i] = Float4::lowHalves (x, x);
        output[2 * i + 1] = Float4::highHalves (x, x);
    }
}

void OversampledPreamps::HalfBand::down (const Float4* input, int count, Float4* output) noexcept
{
    const auto half = Float4::broadcast (0.5f);

    for (int i = 0; i < count; ++i)
    {
        auto even = input[2 * i];
        auto odd = input[2 * i + 1];

        for (int n = 0; n < directCount; ++n)
            even = allpass (downAlpha[n][0], even, downLast[n][0], downLast[n + 1][0]);

        for (int n = 0; n < delayedCount; ++n)
            odd = allpass (downAlpha[n][1], odd, downLast[n][1], downLast[n + 1][1]);

        downLast[directCount][0] = even;
        downLast[delayedCount][1] = odd;
        output[i] = (downDelayedOutput + even) * half;
        downDelayedOutput = odd;
    }
}

#if QUENDREL_AVX2_CHAIN
namespace
{
// The allpass chains with fused multiply-adds. With the chains' lengths constant, the states
// stay in registers for the whole run instead of passing through memory at every sample,
// which would lengthen each allpass's recursion; `shorter` allpasses run in every lane, the
// rest up to `longest` only in the lanes of the longer chain. Any other length takes the
// general loop (0, 0).
QUENDREL_AVX2_INLINE __m128 multiplyAdd (__m128 a, __m128 b, __m128 c) noexcept
{
    return _mm_fmadd_ps (a, b, c);
}
QUENDREL_AVX2_INLINE __m256 multiplyAdd (__m256 a, __m256 b, __m256 c) noexcept
{
    return _mm256_fmadd_ps (a, b, c);
}
QUENDREL_AVX2_INLINE __m128 negatedMultiplyAdd (__m128 a, __m128 b, __m128 c) noexcept
{
    return _mm_fnmadd_ps (a, b, c);
}
QUENDREL_AVX2_INLINE __m256 negatedMultiplyAdd (__m256 a, __m256 b, __m256 c) noexcept
{
    return _mm256_fnmadd_ps (a, b, c);
}
QUENDREL_AVX2_INLINE __m128 blend (__m128 ifFalse, __m128 ifTrue, __m128 mask) noexcept
{
    return _mm_blendv_ps (ifFalse, ifTrue, mask);
}
QUENDREL_AVX2_INLINE __m256 blend (__m256 ifFalse, __m256 ifTrue, __m256 mask) noexcept
{
    return _mm256_blendv_ps (ifFalse, ifTrue, mask);
}

template <int shorter, int longest, typename Vector>
QUENDREL_AVX2_INLINE void runAllpasses (Vector& x, Vector* last, const Vector* alpha, const Vector* keep,
                                        int runtimeShorter, int runtimeLongest) noexcept
{
    constexpr bool general = longest == 0;
    const auto first = general ? runtimeShorter : shorter;
    const auto end = general ? runtimeLongest : longest;

    for (int n = 0; n < first; ++n)
    {
        const auto y = negatedMultiplyAdd (alpha[n], last[n + 1], multiplyAdd (alpha[n], x, last[n]));
        last[n] = x;
        x = y;
    }

    for (int n = first; n < end; ++n)
    {
        const auto y = negatedMultiplyAdd (alpha[n], last[n + 1], multiplyAdd (alpha[n], x, last[n]));
        last[n] = x;
        x = blend (x, y, keep[n]);
    }

    last[end] = x;
}
} // namespace

template <int shorter, int longest>
__attribute__ ((target ("avx2,fma"))) void OversampledPreamps::HalfBand::upWith (const Float4* input, int count,
                                                                                 Float4* output, Float4* lift) noexcept
{
    constexpr auto slots = static_cast<size_t> (longest == 0 ? maximumAllpasses : longest);
    const auto runtimeLongest = juce::jmax (directCount, delayedCount);
    const auto runtimeShorter = juce::jmin (directCount, delayedCount);
    const auto used = longest == 0 ? runtimeLongest : longest;
    __m128 last[slots + 1], alpha[slots], keep[slots];

    for (int n = 0; n < used; ++n)
    {
        alpha[n] = upAlpha[n].v;
        keep[n] = upKeep[n].v;
    }

    for (int n = 0; n <= used; ++n)
        last[n] = upLast[n].v;

    if (lift == nullptr)
    {
        for (int i = 0; i < count; ++i)
        {
            auto x = input[i].v;
            runAllpasses<shorter, longest> (x, last, alpha, keep, runtimeShorter, runtimeLongest);
            output[2 * i].v = _mm_movelh_ps (x, x);
            output[2 * i + 1].v = _mm_movehl_ps (x, x);
        }
    }
    else
    {
        // x holds two output samples, {left, right} of the earlier one in its low half: the
        // lift's middle tap of each is the sample before it, the low half of {previous x's
        // later sample, x's earlier one}.
        const auto centreTap = _mm_set1_ps (1.0f + 2.0f * emphasis), sideTap = _mm_set1_ps (emphasis);
        auto previous = _mm_movelh_ps (lift[1].v, lift[0].v);

        const auto liftedPair = [&](int i) __attribute__ ((always_inline, target ("avx2,fma")))
        {
            auto x = input[i].v;
            runAllpasses<shorter, longest> (x, last, alpha, keep, runtimeShorter, runtimeLongest);
            const auto middle = _mm_shuffle_ps (previous, x, _MM_SHUFFLE (1, 0, 3, 2));
            const auto lifted = _mm_fnmadd_ps (sideTap, _mm_add_ps (x, previous), _mm_mul_ps (centreTap, middle));
            previous = x;
            return lifted;
        };

        // The output goes to the curves as they read it: four consecutive samples of the left
        // channel, then the same four of the right (count is even at the top rate).
        auto* planar = reinterpret_cast<float*> (output);

        for (int i = 0; i + 1 < count; i += 2, planar += 8)
        {
            const auto earlier = liftedPair (i);
            const auto later = liftedPair (i + 1);
            _mm_storeu_ps (planar, _mm_shuffle_ps (earlier, later, _MM_SHUFFLE (2, 0, 2, 0)));
            _mm_storeu_ps (planar + 4, _mm_shuffle_ps (earlier, later, _MM_SHUFFLE (3, 1, 3, 1)));
        }

        lift[0].v = _mm_movehl_ps (previous, previous);
        lift[1].v = _mm_movelh_ps (previous, previous);
    }

    for (int n = 0; n <= used; ++n)
        upLast[n].v = last[n];
}

template <int shorter, int longest>
__attribute__ ((target ("avx2,fma"))) void OversampledPreamps::HalfBand::downWith (const Float4* input, int count,
                                                                                   Float4* output) noexcept
{
    constexpr auto slots = static_cast<size_t> (longest == 0 ? maximumAllpasses : longest);
    const auto runtimeLongest = juce::jmax (directCount, delayedCount);
    const auto runtimeShorter = juce::jmin (directCount, delayedCount);
    const auto used = longest == 0 ? runtimeLongest : longest;
    __m256 last[slots + 1], alpha[slots], keep[slots];

    for (int n = 0; n < used; ++n)
    {
        alpha[n] = _mm256_loadu_ps (reinterpret_cast<const float*> (downAlpha[n]));
        keep[n] = _mm256_loadu_ps (reinterpret_cast<const float*> (downKeep[n]));
    }

    for (int n = 0; n <= used; ++n)
        last[n] = _mm256_loadu_ps (reinterpret_cast<const float*> (downLast[n]));

    const auto half = _mm_set1_ps (0.5f);
    auto delayedOutput = downDelayedOutput.v;
    const auto* samples = reinterpret_cast<const float*> (input);

    for (int i = 0; i < count; ++i, samples += 8)
    {
        // The even sample in the low half, through the direct chain; the odd one in the high
        // half, through the delayed chain.
        auto x = _mm256_loadu_ps (samples);
        runAllpasses<shorter, longest> (x, last, alpha, keep, runtimeShorter, runtimeLongest);
        output[i].v = _mm_mul_ps (_mm_add_ps (delayedOutput, _mm256_castps256_ps128 (x)), half);
        delayedOutput = _mm256_extractf128_ps (x, 1);
    }

    downDelayedOutput.v = delayedOutput;

    for (int n = 0; n <= used; ++n)
        _mm256_storeu_ps (reinterpret_cast<float*> (downLast[n]), last[n]);
}

// The lengths JUCE's designs give at the rates in common use.
#define QUENDREL_ALLPASS_LENGTHS(run, ...)                                                                             \
    const auto shorterChain = juce::jmin (directCount, delayedCount);                                                  \
    const auto longerChain = juce::jmax (directCount, delayedCount);                                                   \
    if (shorterChain == 1 && longerChain == 1)                                                                         \
        run<1, 1> (__VA_ARGS__);                                                                                       \
    else if (shorterChain == 1 && longerChain == 2)                                                                    \
        run<1, 2> (__VA_ARGS__);                                                                                       \
    else if (shorterChain == 2 && longerChain == 2)                                                                    \
        run<2, 2> (__VA_ARGS__);                                                                                       \
    else if (shorterChain == 3 && longerChain == 3)                                                                    \
        run<3, 3> (__VA_ARGS__);                                                                                       \
    else if (shorterChain == 3 && longerChain == 4)                                                                    \
        run<3, 4> (__VA_ARGS__);                                                                                       \
    else                                                                                                               \
        run<0, 0> (__VA_ARGS__);

void OversampledPreamps::HalfBand::upWithFma (const Float4* input, int count, Float4* output, Float4* lift) noexcept
{
    QUENDREL_ALLPASS_LENGTHS (upWith, input, count, output, lift)
}

void OversampledPreamps::HalfBand::downOnEightLanes (const Float4* input, int count, Float4* output) noexcept
{
    QUENDREL_ALLPASS_LENGTHS (downWith, input, count, output)
}

#undef QUENDREL_ALLPASS_LENGTHS
#endif

void OversampledPreamps::Elliptic::design (double sampleRate)
{
    const auto pass = passbandEdgeFor (sampleRate);
    const auto stop = 0.5 * sampleRate;
    const auto designRate = 2.0 * sampleRate;

    // The lowest order that reaches the stop band, raised where needed to the next order of the
    // form 4n + 1, so that the filter runs as two allpass chains of equal length (see
    // designAllpassPair), side by side on eight lanes: the extra order goes into a deeper stop
    // band, and where 40 dB more is not enough, into a wider pass band too (beyond 20 kHz).
    // Failing that (no host rate from 8 to 192 kHz fails), the lowest order as sections.
    const auto designFor = [&] (double passEdge, double stopbandDb)
    {
        return juce::dsp::FilterDesign<double>::designIIRLowpassHighOrderEllipticMethod (
            0.5 * (passEdge + stop), designRate, (stop - passEdge) / designRate, ellipticPassbandDb, stopbandDb);
    };
    const auto orderOf = [] (const auto& designed)
    {
        int order = 0;

        for (const auto* section : designed)
            order += static_cast<int> (section->getFilterOrder());

        return order;
    };

    auto sections = designFor (pass, ellipticStopbandDb);
    const auto lowestOrder = orderOf (sections);

    const auto consider = [&] (auto candidate)
    {
        const auto order = orderOf (candidate);

        if (order % 4 != 1 || order > lowestOrder + 4)
            return false;

        sections = std::move (candidate);
        return true;
    };

    auto balanced = lowestOrder % 4 == 1;

    for (int step = 1; step <= 20 && !balanced; ++step)
        balanced = consider (designFor (pass, ellipticStopbandDb - 2.0 * step));

    for (int step = 1; step <= 20 && !balanced; ++step)
        balanced = consider (designFor (pass + (stop - pass) * 0.04 * step, ellipticStopbandDb - 40.0));

    sectionCount = juce::jmin (sections.size(), maximumSections);

    for (int s = 0; s < sectionCount; ++s)
    {
        const auto& section = *sections.getObjectPointer (s);
        const auto* raw = section.getRawCoefficients();
        auto* c = coefficients[s];

        // JUCE keeps a first-order section as b0, b1, a1 and a second-order one as b0, b1, b2,
        // a1, a2, both normalised by a0.
        if (section.getFilterOrder() == 1)
        {
            c[0] = raw[0];
            c[1] = raw[1];
            c[2] = 0.0;
            c[3] = raw[2];
            c[4] = 0.0;
        }
        else
        {
            std::copy (raw, raw + 5, c);
        }

        b0[s] = Float4::broadcast (static_cast<float> (c[0]));
        b1[s] = Float4::broadcast (static_cast<float> (c[1]));
        b2[s] = Float4::broadcast (static_cast<float> (c[2]));
        a1[s] = Float4::broadcast (static_cast<float> (c[3]));
        a2[s] = Float4::broadcast (static_cast<float> (c[4]));
    }

    designAllpassPair();
    clear();
}

void OversampledPreamps::Elliptic::clear() noexcept
{
    for (int s = 0; s < maximumSections; ++s)
        state1[s] = state2[s] = Float4::broadcast (0.0f);

    for (int k = 0; k < maximumSections + 1; ++k)
        last[k][0] = last[k][1] = beforeLast[k][0] = beforeLast[k][1] = Float4::broadcast (0.0f);

    firstOrderLast = Float4::broadcast (0.0f);
}

std::complex<double> OversampledPreamps::Elliptic::response (double normalisedFrequency) const
{
    const auto zInverse = std::polar (1.0, -juce::MathConstants<double>::twoPi * normalisedFrequency);
    std::complex<double> product (1.0, 0.0);

    for (int s = 0; s < sectionCount; ++s)
    {
        const auto* c = coefficients[s];
        product *= (c[0] + zInverse * (c[1] + zInverse * c[2])) / (1.0 + zInverse * (c[3] + zInverse * c[4]));
    }

    return product;
}

void OversampledPreamps::Elliptic::designAllpassPair()
{
    asAllpassPair = false;
    pairSections = 0;

    struct PolePair
    {
        double angle, a1, a2;
    };
    PolePair pairs[maximumSections];
    int pairCount = 0, firstOrderCount = 0;
    double realPoleCoefficient = 0.0;

    for (int s = 0; s < sectionCount; ++s)
    {
        const auto* c = coefficients[s];

        if (c[2] == 0.0 && c[4] == 0.0)
        {
            realPoleCoefficient = c[3];
            ++firstOrderCount;
        }
        else if (c[3] * c[3] < 4.0 * c[4])
        {
            const auto radius = std::sqrt (c[4]);
            pairs[pairCount++] = { std::acos (juce::jlimit (-1.0, 1.0, -c[3] / (2.0 * radius))), c[3], c[4] };
        }
        else
        {
            return;
        }
    }

    if (firstOrderCount != 1)
        return;

    std::sort (pairs, pairs + pairCount, [] (const PolePair& a, const PolePair& b) { return a.angle < b.angle; });

    // The pairs alternate between the chains in the order of their angles; which chain takes
    // the first pair is checked rather than assumed.
    for (int chainOfFirstPair = 0; chainOfFirstPair < 2; ++chainOfFirstPair)
    {
        PolePair chains[2][maximumSections];
        int lengths[2] = { 0, 0 };

        for (int p = 0; p < pairCount; ++p)
        {
            const auto chain = (p + chainOfFirstPair) % 2;
            chains[chain][lengths[chain]++] = pairs[p];
        }

        bool matches = true;

        for (int k = 1; k < 64 && matches; ++k)
        {
            const auto zInverse = std::polar (1.0, -juce::MathConstants<double>::twoPi * k / 128.0);
            const auto zSquaredInverse = zInverse * zInverse;
            std::complex<double> allpasses[2] = {
                (realPoleCoefficient + zInverse) / (1.0 + realPoleCoefficient * zInverse), 1.0
            };

            for (int chain = 0; chain < 2; ++chain)
                for (int j = 0; j < lengths[chain]; ++j)
                {
                    const auto& pair = chains[chain][j];
                    allpasses[chain] *= (pair.a2 + pair.a1 * zInverse + zSquaredInverse) /
                                        (1.0 + pair.a1 * zInverse + pair.a2 * zSquaredInverse);
                }

            matches = std::abs (0.5 * (allpasses[0] + allpasses[1]) - response (k / 128.0)) < 1.0e-7;
        }

        // Both chains as long (the order is 4n + 1), and no longer than the eight-lane forms
        // below are written for.
        if (!matches || lengths[0] != lengths[1] || lengths[0] > 3)
            continue;

        pairSections = lengths[0];
        firstOrderCoefficient = Float4::broadcast (static_cast<float> (realPoleCoefficient));

        for (int chain = 0; chain < 2; ++chain)
            for (int j = 0; j < pairSections; ++j)
            {
                pairA1[j][chain] = Float4::broadcast (static_cast<float> (chains[chain][j].a1));
                pairA2[j][chain] = Float4::broadcast (static_cast<float> (chains[chain][j].a2));
            }

        asAllpassPair = true;
        return;
    }
}

// One allpass of each kind, each one's own last output taken last, so that its recursion is
// one multiply-add long: first order (c + z^-1) / (1 + c z^-1), second order
// (a2 + a1 z^-1 + z^-2) / (1 + a1 z^-1 + a2 z^-2).
QUENDREL_ALWAYS_INLINE Float4 firstOrderAllpass (Float4 c, Float4 x, Float4 lastX, Float4 lastY) noexcept
{
    return (c * x + lastX) - c * lastY;
}

QUENDREL_ALWAYS_INLINE Float4 secondOrderAllpass (Float4 a1, Float4 a2, Float4 x, Float4 lastX, Float4 beforeLastX,
                                                  Float4 lastY, Float4 beforeLastY) noexcept
{
    return (a1 * lastX + (a2 * (x - beforeLastY) + beforeLastX)) - a1 * lastY;
}

void OversampledPreamps::Elliptic::downAsAllpassPair (const Float4* input, int count, Float4* output) noexcept
{
    const auto half = Float4::broadcast (0.5f);

    for (int i = 0; i < 2 * count; ++i)
    {
        Float4 points[maximumSections + 1][2];

        for (int chain = 0; chain < 2; ++chain)
        {
            points[0][chain] = input[i];

            for (int j = 0; j < pairSections; ++j)
            {
                points[j + 1][chain] =
                    secondOrderAllpass (pairA1[j][chain], pairA2[j][chain], points[j][chain], last[j][chain],
                                        beforeLast[j][chain], last[j + 1][chain], beforeLast[j + 1][chain]);
            }
        }

        const auto realPoleChain =
            firstOrderAllpass (firstOrderCoefficient, points[pairSections][0], last[pairSections][0], firstOrderLast);
        firstOrderLast = realPoleChain;

        for (int k = 0; k <= pairSections; ++k)
            for (int chain = 0; chain < 2; ++chain)
            {
                beforeLast[k][chain] = last[k][chain];
                last[k][chain] = points[k][chain];
            }

        if ((i & 1) == 0)
            output[i / 2] = (realPoleChain + points[pairSections][1]) * half;
    }
}

void OversampledPreamps::Elliptic::down (const Float4* input, int count, Float4* output) noexcept
{
    if (asAllpassPair)
        return downAsAllpassPair (input, count, output);

    for (int i = 0; i < 2 * count; ++i)
    {
        auto x = input[i];

        for (int s = 0; s < sectionCount; ++s)
        {
            const auto y = b0[s] * x + state1[s];
            state1[s] = (b1[s] * x - a1[s] * y) + state2[s];
            state2[s] = b2[s] * x - a2[s] * y;
            x = y;
        }

        if ((i & 1) == 0)
            output[i / 2] = x;
    }
}

#if QUENDREL_AVX2_CHAIN
// As with the allpass chains, a constant section count keeps the states in registers; 0 takes
// the general loop.
template <int sections>
__attribute__ ((target ("avx2,fma"))) void OversampledPreamps::Elliptic::downWith (const Float4* input, int count,
                                                                                   Float4* output) noexcept
{
    constexpr auto slots = static_cast<size_t> (sections == 0 ? maximumSections : sections);
    const auto used = sections == 0 ? sectionCount : sections;
    __m128 first[slots], second[slots];

    for (int s = 0; s < used; ++s)
    {
        first[s] = state1[s].v;
        second[s] = state2[s].v;
    }

    for (int i = 0; i < 2 * count; ++i)
    {
        auto x = input[i].v;

        for (int s = 0; s < used; ++s)
        {
            const auto y = _mm_fmadd_ps (b0[s].v, x, first[s]);
            first[s] = _mm_fnmadd_ps (a1[s].v, y, _mm_fmadd_ps (b1[s].v, x, second[s]));
            second[s] = _mm_fnmadd_ps (a2[s].v, y, _mm_mul_ps (b2[s].v, x));
            x = y;
        }

        if ((i & 1) == 0)
            output[i / 2].v = x;
    }

    for (int s = 0; s < used; ++s)
    {
        state1[s].v = first[s];
        state2[s].v = second[s];
    }
}

// Both chains side by side: the one through the real pole in the low half, the other in the
// high half, each on the four signals.
namespace
{
QUENDREL_AVX2_INLINE __m256 secondOrderAllpass (__m256 a1, __m256 a2, __m256 x, __m256 lastX, __m256 beforeLastX,
                                                __m256 lastY, __m256 beforeLastY) noexcept
{
    // Both earlier outputs come in last: the recursion through y' is one multiply-add long and
    // the one through y'' two, over two samples.
    const auto fromInputs = _mm256_fmadd_ps (a2, x, _mm256_fmadd_ps (a1, lastX, beforeLastX));
    return _mm256_fnmadd_ps (a1, lastY, _mm256_fnmadd_ps (a2, beforeLastY, fromInputs));
}

QUENDREL_AVX2_INLINE __m128 firstOrderAllpass (__m128 c, __m128 x, __m128 lastX, __m128 lastY) noexcept
{
    return _mm_fnmadd_ps (c, lastY, _mm_fmadd_ps (c, x, lastX));
}

QUENDREL_AVX2_INLINE __m256 loadChains (const Float4 (&chains)[2]) noexcept
{
    return _mm256_loadu_ps (reinterpret_cast<const float*> (chains));
}

QUENDREL_AVX2_INLINE void storeChains (Float4 (&chains)[2], __m256 v) noexcept
{
    _mm256_storeu_ps (reinterpret_cast<float*> (chains), v);
}

QUENDREL_AVX2_INLINE __m128 realPoleChain (__m256 v) noexcept
{
    return _mm256_castps256_ps128 (v);
}

QUENDREL_AVX2_INLINE __m128 otherChain (__m256 v) noexcept
{
    return _mm256_extractf128_ps (v, 1);
}

// One sample through both chains of equal length: points[0] is its input; `older` and `newer`
// are the two samples before it at every point, newer the later.
template <int pairs>
QUENDREL_AVX2_INLINE void throughBalancedChains (__m256 (&points)[pairs + 1], const __m256 (&newer)[pairs + 1],
                                                 const __m256 (&older)[pairs + 1], const __m256 (&a1)[pairs],
                                                 const __m256 (&a2)[pairs], __m128 c, __m128& realPoleLast) noexcept
{
    for (int j = 0; j < pairs; ++j)
        points[j + 1] = secondOrderAllpass (a1[j], a2[j], points[j], newer[j], older[j], newer[j + 1], older[j + 1]);

    realPoleLast = firstOrderAllpass (c, realPoleChain (points[pairs]), realPoleChain (newer[pairs]), realPoleLast);
}
} // namespace

// Chains of equal length (the design's order is 4n + 1, n = pairs), two samples per turn, so
// that the second takes the first's results as its history. GCC keeps copies of these arrays
// in memory as well; the common order 9 has a version of its own below, 2 % faster overall.
template <int pairs>
__attribute__ ((target ("avx2,fma"))) void
OversampledPreamps::Elliptic::downAsBalancedPairsOnEightLanes (const Float4* input, int count, Float4* output) noexcept
{
    __m256 a1[pairs], a2[pairs], last1[pairs + 1], last2[pairs + 1];

    for (int j = 0; j < pairs; ++j)
    {
        a1[j] = loadChains (pairA1[j]);
        a2[j] = loadChains (pairA2[j]);
    }

    for (int k = 0; k <= pairs; ++k)
    {
        last1[k] = loadChains (last[k]);
        last2[k] = loadChains (beforeLast[k]);
    }

    const auto c = firstOrderCoefficient.v;
    const auto half = _mm_set1_ps (0.5f);
    auto realPoleLast = firstOrderLast.v;

    for (int i = 0; i < count; ++i)
    {
        __m256 even[pairs + 1], odd[pairs + 1];
        even[0] = _mm256_broadcast_ps (&input[2 * i].v);
        throughBalancedChains<pairs> (even, last1, last2, a1, a2, c, realPoleLast);
        output[i].v = _mm_mul_ps (_mm_add_ps (realPoleLast, otherChain (even[pairs])), half);

        odd[0] = _mm256_broadcast_ps (&input[2 * i + 1].v);
        throughBalancedChains<pairs> (odd, even, last1, a1, a2, c, realPoleLast);

        for (int k = 0; k <= pairs; ++k)
        {
            last2[k] = even[k];
            last1[k] = odd[k];
        }
    }

    for (int k = 0; k <= pairs; ++k)
    {
        storeChains (last[k], last1[k]);
        storeChains (beforeLast[k], last2[k]);
    }

    firstOrderLast.v = realPoleLast;
}

// The common case, order 9 (48 to 96 kHz), written out with every state a variable of its own:
// two samples per turn, so that the second takes the first's results as its history without
// moving them.
__attribute__ ((target ("avx2,fma"))) void
OversampledPreamps::Elliptic::downAsTwoPairsOnEightLanes (const Float4* input, int count, Float4* output) noexcept
{
    const auto a10 = loadChains (pairA1[0]), a20 = loadChains (pairA2[0]);
    const auto a11 = loadChains (pairA1[1]), a21 = loadChains (pairA2[1]);
    const auto c = firstOrderCoefficient.v;
    const auto half = _mm_set1_ps (0.5f);
    auto x1 = loadChains (last[0]), u1 = loadChains (last[1]), w1 = loadChains (last[2]);
    auto x2 = loadChains (beforeLast[0]), u2 = loadChains (beforeLast[1]), w2 = loadChains (beforeLast[2]);
    auto r1 = firstOrderLast.v;

    for (int i = 0; i < count; ++i)
    {
        // x: the input, u: after the first pair of poles, w: after the second, r: after the
        // real pole (low half only); 1 and 2 are the last and the one before.
        const auto x = _mm256_broadcast_ps (&input[2 * i].v);
        const auto u = secondOrderAllpass (a10, a20, x, x1, x2, u1, u2);
        const auto w = secondOrderAllpass (a11, a21, u, u1, u2, w1, w2);
        const auto r = firstOrderAllpass (c, realPoleChain (w), realPoleChain (w1), r1);
        output[i].v = _mm_mul_ps (_mm_add_ps (r, otherChain (w)), half);

        const auto xNext = _mm256_broadcast_ps (&input[2 * i + 1].v);
        const auto uNext = secondOrderAllpass (a10, a20, xNext, x, x1, u, u1);
        const auto wNext = secondOrderAllpass (a11, a21, uNext, u, u1, w, w1);
        r1 = firstOrderAllpass (c, realPoleChain (wNext), realPoleChain (w), r);

        x2 = x;
        x1 = xNext;
        u2 = u;
        u1 = uNext;
        w2 = w;
        w1 = wNext;
    }

    storeChains (last[0], x1);
    storeChains (beforeLast[0], x2);
    storeChains (last[1], u1);
    storeChains (beforeLast[1], u2);
    storeChains (last[2], w1);
    storeChains (beforeLast[2], w2);
    firstOrderLast.v = r1;
}

void OversampledPreamps::Elliptic::downWithFma (const Float4* input, int count, Float4* output) noexcept
{
    if (asAllpassPair)
    {
        if (pairSections == 1)
            return downAsBalancedPairsOnEightLanes<1> (input, count, output);
        if (pairSections == 2)
            return downAsTwoPairsOnEightLanes (input, count, output);

        return downAsBalancedPairsOnEightLanes<3> (input, count, output);
    }

    switch (sectionCount)
    {
    case 2:
        return downWith<2> (input, count, output);
    case 3:
        return downWith<3> (input, count, output);
    case 4:
        return downWith<4> (input, count, output);
    case 5:
        return downWith<5> (input, count, output);
    case 6:
        return downWith<6> (input, count, output);
    default:
        return downWith<0> (input, count, output);
    }
}
#endif

void OversampledPreamps::prepare (double sampleRate)
{
    hostRate = sampleRate > 0.0 ? sampleRate : 44100.0;
    numStages = stagesFor (hostRate);

    // The first step up must keep the images of the pass band out of it; each later step only
    // has to keep them below the host's Nyquist frequency.
    upStages[0].design (0.5 - passbandEdgeFor (hostRate) / hostRate, halfBandStopbandDb);

    for (int stage = 1; stage < numStages; ++stage)
    {
        const auto width = 0.5 - 1.0 / static_cast<double> (2 << stage);
        upStages[static_cast<size_t> (stage)].design (width, halfBandStopbandDb);
        downStages[static_cast<size_t> (stage)].design (width, halfBandStopbandDb);
    }

    lastStep.design (hostRate);

    // The phase slope at 1 kHz, taken as the phase of the ratio of two nearby responses: a
    // difference of two phases, each wrapped to (-pi, pi], jumps by a whole turn wherever the
    // phase crosses pi between them, at some host rate or other.
    constexpr double probe = 1000.0, step = 1.0;
    const auto turn = std::arg (linearResponse (probe + step) / linearResponse (probe - step));
    delay = -turn / (juce::MathConstants<double>::twoPi * 2.0 * step) * hostRate;
    latency = juce::jlimit (0, inputHistoryLength - 1, juce::roundToInt (delay));
    fadeLength = juce::jmax (1, juce::roundToInt (0.01 * hostRate));
    forgetInput();
    reset();
}

void OversampledPreamps::reset (bool fromDelayedInput) noexcept
{
    for (auto& stage : upStages)
        stage.clear();
    for (auto& stage : downStages)
        stage.clear();
    lastStep.clear();
    curveState = {};
    fadePosition = 0;
    towardsOversampled = true;
    fadeFromDelayedInput = fromDelayedInput;
}

void OversampledPreamps::recordInput (Float4 frame) noexcept
{
    if (!inputRecorded)
    {
        inputHistory.fill (Float4::broadcast (0.0f));
        inputRecorded = true;
    }

    inputHistory[static_cast<size_t> (inputWrite)] = frame;
    inputWrite = (inputWrite + 1) & (inputHistoryLength - 1);
}

// The frame recorded latency + 1 frames ago: called after the current one is recorded.
Float4 OversampledPreamps::delayedInput() const noexcept
{
    return inputHistory[static_cast<size_t> ((inputWrite - 1 - latency) & (inputHistoryLength - 1))];
}

void OversampledPreamps::delayDry (float* left, float* right, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        recordInput (Float4::lanes (left[i], right[i], left[i], right[i]));
        alignas (16) float delayed[4];
        delayedInput().store (delayed);
        left[i] = delayed[0];
        right[i] = delayed[1];
    }
}

void OversampledPreamps::allowEightLanes (bool allowed) noexcept
{
#if QUENDREL_AVX2_CHAIN
    __builtin_cpu_init();
    eightLaneCurves = allowed && __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
#else
    juce::ignoreUnused (allowed);
#endif
}

void OversampledPreamps::beginFadeOut() noexcept
{
    // Back towards the standard chain, whose output is not delayed.
    fadeFromDelayedInput = false;

    if (towardsOversampled)
        fadePosition = fadeLength - juce::jmin (fadePosition, fadeLength);

    towardsOversampled = false;
}

void OversampledPreamps::fadeBackIn() noexcept
{
    if (!towardsOversampled)
        fadePosition = fadeLength - juce::jmin (fadePosition, fadeLength);

    towardsOversampled = true;
}

std::complex<double> OversampledPreamps::linearResponse (double frequency) const
{
    auto response = lastStep.response (frequency / (2.0 * hostRate));

    // The lift and the mean of neighbours at the top rate.
    const auto zInverse = std::polar (1.0, -juce::MathConstants<double>::twoPi * frequency / (hostRate * getFactor()));
    const auto e = static_cast<double> (emphasis);
    response *= (-e + zInverse * ((1.0 + 2.0 * e) - zInverse * e)) * (0.5 * (1.0 + zInverse));

    for (int stage = 0; stage < numStages; ++stage)
    {
        const auto rate = hostRate * static_cast<double> (2 << stage);
        response *= upStages[static_cast<size_t> (stage)].response (frequency / rate);

        if (stage > 0)
            response *= downStages[static_cast<size_t> (stage)].response (frequency / rate);
    }

    return response;
}

void OversampledPreamps::runCurves (CurveState& state, Float4* samples, int count, int factor, const float* tubeInputs,
                                    const float* trims, const float* negatedKs) noexcept
{
    // Four samples of a channel at a time.
    for (int i = 0; i < count; ++i, samples += factor)
    {
        const auto solidK = Float4::broadcast (-negatedKs[i]);
        const auto tubeInput = Float4::broadcast (tubeInputs[i]), trim = Float4::broadcast (trims[i]);

        for (int j = 0; j < factor; j += 4)
        {
            auto a = samples[j], b = samples[j + 1], c = samples[j + 2], d = samples[j + 3];
            Float4::transpose (a, b, c, d);
            auto tubeLeft = antialiasedTube ((tubeInput * a) * trim, state.tubeX[0], state.tubeIntegral[0]);
            auto tubeRight = antialiasedTube ((tubeInput * b) * trim, state.tubeX[1], state.tubeIntegral[1]);
            auto solidLeft =
                antialiasedSolid (solidK * a, state.solidU[0], state.solidIntegral[0], state.solidHalfCurve[0]);
            auto solidRight =
                antialiasedSolid (solidK * b, state.solidU[1], state.solidIntegral[1], state.solidHalfCurve[1]);
            Float4::transpose (tubeLeft, tubeRight, solidLeft, solidRight);
            samples[j] = tubeLeft;
            samples[j + 1] = tubeRight;
            samples[j + 2] = solidLeft;
            samples[j + 3] = solidRight;
        }
    }
}

#if QUENDREL_AVX2_CHAIN
__attribute__ ((target ("avx2,fma"))) void
OversampledPreamps::runCurvesOnEightLanes (CurveState& state, const float* planar, Float4* frames, int count,
                                           int factor, const float* tubeInputs, const float* trims,
                                           const float* negatedKs) noexcept
{
    using namespace eightLanes;

    // Between passes the carried samples sit in the first lane of each channel's vector, where
    // both forms keep them, so either may follow the other; here in the last lane of each half.
    const auto carriedPair = [](const Float4 (&halves)[2]) __attribute__ ((always_inline, target ("avx2,fma")))
    {
        return _mm256_permute_ps (pairOf (halves[0], halves[1]), 0);
    };
    auto tubeX = carriedPair (state.tubeX);
    auto tubeIntegral = carriedPair (state.tubeIntegral);
    auto solidU = carriedPair (state.solidU);
    auto solidIntegral = carriedPair (state.solidIntegral);
    auto solidHalfCurve = carriedPair (state.solidHalfCurve);

    // Each group of four consecutive samples comes as four lefts and four rights (the last step
    // up writes them so), and the four results of each sample go back as one frame.
    const auto channels = _mm256_setr_epi32 (0, 4, 1, 5, 2, 6, 3, 7);
    auto* results = reinterpret_cast<float*> (frames);

    // First every antiderivative of the pass, whose long chains of dependent operations do not
    // depend on each other, then the quotients of neighbours.
    constexpr auto maximumGroups = passLength * maximumFactor / 4;
    const auto groups = count * factor / 4;
    __m256 tubeXs[maximumGroups], tubeIntegrals[maximumGroups];
    __m256 solidUs[maximumGroups], solidIntegrals[maximumGroups], halfCurves[maximumGroups];

    for (int g = 0; g < groups; ++g, planar += 8)
    {
        const auto i = g * 4 / factor;
        const auto x = _mm256_loadu_ps (planar);
        tubeXs[g] = _mm256_mul_ps (_mm256_set1_ps (tubeInputs[i] * trims[i]), x);
        tubeIntegrals[g] = tubeAntiderivative (tubeXs[g]);
        solidUs[g] = _mm256_mul_ps (_mm256_set1_ps (-negatedKs[i]), x);
        solidAntiderivative (solidUs[g], solidIntegrals[g], halfCurves[g]);
    }

    for (int g = 0; g < groups; ++g, results += 16)
    {
        const auto tube = antialiasedTube (tubeXs[g], tubeIntegrals[g], tubeX, tubeIntegral);
        const auto solid =
            antialiasedSolid (solidUs[g], solidIntegrals[g], halfCurves[g], solidU, solidIntegral, solidHalfCurve);
        const auto tubePairs = _mm256_castps_pd (_mm256_permutevar8x32_ps (tube, channels));
        const auto solidPairs = _mm256_castps_pd (_mm256_permutevar8x32_ps (solid, channels));
        const auto evenFrames = _mm256_unpacklo_pd (tubePairs, solidPairs); // frames 0 and 2
        const auto oddFrames = _mm256_unpackhi_pd (tubePairs, solidPairs);  // frames 1 and 3
        _mm256_storeu_ps (results, _mm256_castpd_ps (_mm256_permute2f128_pd (evenFrames, oddFrames, 0x20)));
        _mm256_storeu_ps (results + 8, _mm256_castpd_ps (_mm256_permute2f128_pd (evenFrames, oddFrames, 0x31)));
    }

    const auto keepCarried = [](__m256 last, Float4 (&halves)[2]) __attribute__ ((always_inline, target ("avx2,fma")))
    {
        splitPair (_mm256_permute_ps (last, _MM_SHUFFLE (3, 3, 3, 3)), halves);
    };
    keepCarried (tubeX, state.tubeX);
    keepCarried (tubeIntegral, state.tubeIntegral);
    keepCarried (solidU, state.solidU);
    keepCarried (solidIntegral, state.solidIntegral);
    keepCarried (solidHalfCurve, state.solidHalfCurve);
}
#endif

void OversampledPreamps::process (const float* left, const float* right, int count, Preamps& preamps,
                                  Float4* frames) noexcept
{
    count = juce::jlimit (0, passLength, count);

    if (count == 0)
        return;

    auto* current = work[0].data();
    auto* other = work[1].data();

    // The fade's host-rate curves read the input from where the output was before it.
    const auto fading = fadePosition < fadeLength || !towardsOversampled;
    Float4 fadeInputs[passLength];

    // The curves are flat long before this bound; bounding the input here keeps their
    // antiderivatives' rounding small and turns an infinite or NaN sample finite, once per host
    // sample instead of at every curve.
    const auto bound = Float4::broadcast (inputBound), negatedBound = Float4::broadcast (-inputBound);

    for (int i = 0; i < count; ++i)
    {
        const auto frame = Float4::lanes (left[i], right[i], left[i], right[i]);
        recordInput (frame);

        if (fading)
            fadeInputs[i] = fadeFromDelayedInput && towardsOversampled ? delayedInput() : frame;

        current[i] = Float4::min (Float4::max (frame, negatedBound), bound);
    }

    auto length = count;

    // The mean of neighbours below droops towards 20 kHz (cos (pi f / top rate)); a symmetric
    // three-tap lift before the curves restores the band to within a few thousandths of a dB.
    // The eight-lane form lifts in the last step up.
    for (int stage = 0; stage < numStages; ++stage)
    {
#if QUENDREL_AVX2_CHAIN
        if (eightLaneCurves)
            upStages[static_cast<size_t> (stage)].upWithFma (current, length, other,
                                                             stage == numStages - 1 ? curveState.emphasis : nullptr);
        else
#endif
            upStages[static_cast<size_t> (stage)].up (current, length, other);
        std::swap (current, other);
        length *= 2;
    }

    if (!eightLaneCurves)
    {
        const auto centreTap = Float4::broadcast (1.0f + 2.0f * emphasis), sideTap = Float4::broadcast (emphasis);
        auto last = curveState.emphasis[0], beforeLast = curveState.emphasis[1];

        for (int k = 0; k < length; ++k)
        {
            const auto u = current[k];
            current[k] = centreTap * last - sideTap * (u + beforeLast);
            beforeLast = last;
            last = u;
        }

        curveState.emphasis[0] = last;
        curveState.emphasis[1] = beforeLast;
    }

    // Both curves on every sample at the top rate, with the drives of the host sample they came
    // from.
    alignas (16) float tubeInputs[passLength], trims[passLength], negatedKs[passLength];

    for (int quad = 0; quad < count; quad += 4)
    {
        const auto quadCount = juce::jmin (4, count - quad);
        Preamps::Drives drives;
        preamps.readDrives (quadCount, drives);

        // Whole quads: the arrays have room up to passLength, a multiple of four.
        static_assert (passLength % 4 == 0);
        drives.tubeInput.store (tubeInputs + quad);
        drives.trim.store (trims + quad);
        drives.negatedSolidK.store (negatedKs + quad);
    }

#if QUENDREL_AVX2_CHAIN
    if (eightLaneCurves)
    {
        runCurvesOnEightLanes (curveState, reinterpret_cast<const float*> (current), other, count, getFactor(),
                               tubeInputs, trims, negatedKs);
        std::swap (current, other);
    }
    else
#endif
        runCurves (curveState, current, count, getFactor(), tubeInputs, trims, negatedKs);

    for (int stage = numStages - 1; stage > 0; --stage)
    {
        length /= 2;
#if QUENDREL_AVX2_CHAIN
        if (eightLaneCurves)
            downStages[static_cast<size_t> (stage)].downOnEightLanes (current, length, other);
        else
#endif
            downStages[static_cast<size_t> (stage)].down (current, length, other);
        std::swap (current, other);
    }

#if QUENDREL_AVX2_CHAIN
    if (eightLaneCurves)
        lastStep.downWithFma (current, count, frames);
    else
#endif
        lastStep.down (current, count, frames);

    if (fading)
    {
        const auto tubeLanes = Float4::notEqual (Float4::lanes (1.0f, 1.0f, 0.0f, 0.0f), Float4::broadcast (0.0f));

        for (int i = 0; i < count; ++i)
        {
            const auto x = fadeInputs[i];
            const auto atHostRate = Float4::select (
                tubeLanes, Preamps::tubeCurve ((Float4::broadcast (tubeInputs[i]) * x) * Float4::broadcast (trims[i])),
                Preamps::solidCurve (Float4::broadcast (negatedKs[i]), x));
            const auto progress =
                static_cast<float> (juce::jmin (fadePosition, fadeLength)) / static_cast<float> (fadeLength);
            const auto share = towardsOversampled ? progress : 1.0f - progress;
            frames[i] = atHostRate + Float4::broadcast (share) * (frames[i] - atHostRate);
            ++fadePosition;
        }
    }
}
