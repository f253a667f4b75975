#include "OversampledPreamps.h"

#include <juce_dsp/juce_dsp.h>

#include <initializer_list>

namespace
{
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
constexpr double ellipticStopbandDb = -90.0;
constexpr double ellipticPassbandDb = -0.01;

std::complex<double> allpassChain (const double* alphas, int count, std::complex<double> zSquaredInverse)
{
    std::complex<double> product (1.0, 0.0);

    for (int i = 0; i < count; ++i)
        product *= (alphas[i] + zSquaredInverse) / (1.0 + alphas[i] * zSquaredInverse);

    return product;
}

// The exponential of the solid-state curve at the top rate, where it is evaluated sixteen times
// per sample: single precision throughout (x = n ln 2 + r, e^r from a degree-5 polynomial, 2^n
// put into the exponent), within 2 units in the last place, at a third of the cost of the
// table-driven exp4 that the standard chain needs for its bit-exact output.
Float4 fastExp (Float4 x) noexcept
{
#if QUENDREL_FLOAT_VECTOR_SSE2
    // Beyond these the result would leave the normal range; the clamp also turns a NaN finite.
    auto v = _mm_min_ps (_mm_max_ps (x.v, _mm_set1_ps (-87.0f)), _mm_set1_ps (88.0f));
    const auto estimate = _mm_add_ps (_mm_mul_ps (v, _mm_set1_ps (1.44269504088896341f)), _mm_set1_ps (0.5f));
    const auto truncated = _mm_cvtepi32_ps (_mm_cvttps_epi32 (estimate));
    const auto n = _mm_sub_ps (truncated, _mm_and_ps (_mm_cmpgt_ps (truncated, estimate), _mm_set1_ps (1.0f)));
    v = _mm_sub_ps (v, _mm_mul_ps (n, _mm_set1_ps (0.693359375f)));
    v = _mm_sub_ps (v, _mm_mul_ps (n, _mm_set1_ps (-2.12194440e-4f)));

    auto y = _mm_set1_ps (1.9875691500e-4f);
    for (const auto c : { 1.3981999507e-3f, 8.3334519073e-3f, 4.1665795894e-2f, 1.6666665459e-1f, 5.0000001201e-1f })
        y = _mm_add_ps (_mm_mul_ps (y, v), _mm_set1_ps (c));

    y = _mm_add_ps (_mm_add_ps (_mm_mul_ps (y, _mm_mul_ps (v, v)), v), _mm_set1_ps (1.0f));
    const auto scale =
        _mm_castsi128_ps (_mm_slli_epi32 (_mm_add_epi32 (_mm_cvttps_epi32 (n), _mm_set1_epi32 (127)), 23));
    return { _mm_mul_ps (y, scale) };
#else
    return exp4 (x);
#endif
}

Float4 solidCurveAtTopRate (Float4 negatedK, Float4 s) noexcept
{
    const auto e = fastExp (negatedK * s);
    const auto q = Float4::broadcast (1.0f) / (e + Float4::broadcast (1.0f));
    return (q + q) - Float4::broadcast (1.0f);
}

Float4 allpass (Float4 alpha, Float4 input, Float4& state) noexcept
{
    const auto output = alpha * input + state;
    state = input - alpha * output;
    return output;
}
} // namespace

int OversampledPreamps::stagesFor (double sampleRate) noexcept
{
    if (sampleRate >= 176400.0)
        return 2;
    if (sampleRate >= 88200.0)
        return 3;
    return 4;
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
        upKeep[i] = Float4::notEqual (Float4::lanes (i < directCount ? 1.0f : 0.0f, i < directCount ? 1.0f : 0.0f,
                                                     i < delayedCount ? 1.0f : 0.0f, i < delayedCount ? 1.0f : 0.0f),
                                      none);
    }

    clear();
}

void OversampledPreamps::HalfBand::clear() noexcept
{
    const auto zero = Float4::broadcast (0.0f);

    for (int i = 0; i < maximumAllpasses; ++i)
        upState[i] = downDirectState[i] = downDelayedState[i] = zero;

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
            x = allpass (upAlpha[n], x, upState[n]);

        for (; n < longest; ++n)
            x = Float4::select (upKeep[n], allpass (upAlpha[n], x, upState[n]), x);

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
            even = allpass (Float4::broadcast (static_cast<float> (direct[n])), even, downDirectState[n]);

        for (int n = 0; n < delayedCount; ++n)
            odd = allpass (Float4::broadcast (static_cast<float> (delayed[n])), odd, downDelayedState[n]);

        output[i] = (downDelayedOutput + even) * half;
        downDelayedOutput = odd;
    }
}

void OversampledPreamps::Elliptic::design (double sampleRate)
{
    const auto pass = passbandEdgeFor (sampleRate);
    const auto stop = 0.5 * sampleRate;
    const auto designRate = 2.0 * sampleRate;

    const auto sections = juce::dsp::FilterDesign<double>::designIIRLowpassHighOrderEllipticMethod (
        0.5 * (pass + stop), designRate, (stop - pass) / designRate, ellipticPassbandDb, ellipticStopbandDb);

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

    clear();
}

void OversampledPreamps::Elliptic::clear() noexcept
{
    for (int s = 0; s < maximumSections; ++s)
        state1[s] = state2[s] = Float4::broadcast (0.0f);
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

void OversampledPreamps::Elliptic::down (const Float4* input, int count, Float4* output) noexcept
{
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

    for (int stage = 0; stage < numStages; ++stage)
    {
        const auto rate = hostRate * static_cast<double> (2 << stage);
        response *= upStages[static_cast<size_t> (stage)].response (frequency / rate);

        if (stage > 0)
            response *= downStages[static_cast<size_t> (stage)].response (frequency / rate);
    }

    return response;
}

void OversampledPreamps::process (const float* left, const float* right, int count, Preamps& preamps,
                                  Float4* frames) noexcept
{
    count = juce::jlimit (0, passLength, count);

    if (count == 0)
        return;

    auto* current = work[0].data();
    auto* other = work[1].data();

    // The fade's host-rate curves read the input from where the output was before it.
    Float4 fadeInputs[passLength];

    for (int i = 0; i < count; ++i)
    {
        current[i] = Float4::lanes (left[i], right[i], left[i], right[i]);
        recordInput (current[i]);
        fadeInputs[i] = fadeFromDelayedInput && towardsOversampled ? delayedInput() : current[i];
    }

    auto length = count;

    for (int stage = 0; stage < numStages; ++stage)
    {
        upStages[static_cast<size_t> (stage)].up (current, length, other);
        std::swap (current, other);
        length *= 2;
    }

    // Both curves on every sample at the top rate, four samples of a channel at a time, with
    // the drives of the host sample they came from.
    const auto factor = getFactor();
    Float4 tubeInputs[passLength], trims[passLength], negatedKs[passLength];

    for (int quad = 0; quad < count; quad += 4)
    {
        const auto quadCount = juce::jmin (4, count - quad);
        Preamps::Drives drives;
        preamps.readDrives (quadCount, drives);

        for (int q = 0; q < quadCount; ++q)
        {
            const auto tubeInput = tubeInputs[quad + q] = Float4::broadcast (drives.tubeInput.lane (q));
            const auto trim = trims[quad + q] = Float4::broadcast (drives.trim.lane (q));
            const auto negatedK = negatedKs[quad + q] = Float4::broadcast (drives.negatedSolidK.lane (q));
            auto* samples = current + (quad + q) * factor;

            for (int j = 0; j < factor; j += 4)
            {
                auto a = samples[j], b = samples[j + 1], c = samples[j + 2], d = samples[j + 3];
                Float4::transpose (a, b, c, d);
                auto tubeLeft = Preamps::tubeCurve ((tubeInput * a) * trim);
                auto tubeRight = Preamps::tubeCurve ((tubeInput * b) * trim);
                auto solidLeft = solidCurveAtTopRate (negatedK, a);
                auto solidRight = solidCurveAtTopRate (negatedK, b);
                Float4::transpose (tubeLeft, tubeRight, solidLeft, solidRight);
                samples[j] = tubeLeft;
                samples[j + 1] = tubeRight;
                samples[j + 2] = solidLeft;
                samples[j + 3] = solidRight;
            }
        }
    }

    for (int stage = numStages - 1; stage > 0; --stage)
    {
        length /= 2;
        downStages[static_cast<size_t> (stage)].down (current, length, other);
        std::swap (current, other);
    }

    lastStep.down (current, count, frames);

    if (fadePosition < fadeLength || !towardsOversampled)
    {
        const auto tubeLanes = Float4::notEqual (Float4::lanes (1.0f, 1.0f, 0.0f, 0.0f), Float4::broadcast (0.0f));

        for (int i = 0; i < count; ++i)
        {
            const auto x = fadeInputs[i];
            const auto atHostRate = Float4::select (tubeLanes, Preamps::tubeCurve ((tubeInputs[i] * x) * trims[i]),
                                                    Preamps::solidCurve (negatedKs[i], x));
            const auto progress =
                static_cast<float> (juce::jmin (fadePosition, fadeLength)) / static_cast<float> (fadeLength);
            const auto share = towardsOversampled ? progress : 1.0f - progress;
            frames[i] = atHostRate + Float4::broadcast (share) * (frames[i] - atHostRate);
            ++fadePosition;
        }
    }
}
