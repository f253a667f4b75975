#pragma once

#include "FloatVector.h"
#include "Preamps.h"

#include <array>
#include <complex>

// The high-quality preamps: the input is upsampled once, both curves run at a multiple of the
// host rate and each of the four results (tube left and right, solid-state left and right) comes
// back down to the host rate. The curves are the ones of Preamps; only where they are evaluated
// changes, so at a low level, where the curves are linear, the chain keeps its response.
//
// The rate is 4 times the host's wherever that reaches 192 kHz, 8 times below 48 kHz. Both
// curves are taken through their antiderivatives (the mean of the curve between neighbouring
// samples, in closed form: logarithms for the tube curve's rational knees, a softplus for the
// solid-state logistic curve): at full drive, 4x alone would fold the tube curve's harmonics
// (its knees are continuous in slope but not in curvature) back at about -37 dBc and the smooth
// solid-state curve's at about -62; with the antiderivatives they stay under -58 and -88 dBc.
// At 44.1 kHz 4x would leave the tube curve only half a dB under its limit, hence 8x there.
// That mean is a half-sample average at the top rate, the same for both paths, so they keep one
// response, and a three-tap lift before the curves undoes its droop in the audio band.
//
// Every 2x step but the last one down is a polyphase half-band IIR (two chains of first-order
// allpasses, JUCE's design), cheap and with little delay. A half-band filter is only half-way
// down at the host's Nyquist frequency, so harmonics just above it would fold back nearly whole;
// the last step down is therefore an elliptic low-pass at twice the host rate whose stop band
// (80 dB) starts at the host's Nyquist frequency and whose pass band reaches 20 kHz.
//
// Where the processor has AVX2 and FMA the pass runs on eight lanes with fused multiply-adds:
// four consecutive top-rate samples of both channels share one vector, so one logarithm (and one
// exponential) serves a host sample's curve evaluations; each step down runs its two allpass
// chains side by side; and with the chains' lengths as constants the filter states stay in
// registers. Elsewhere the same pass runs on four lanes. The two agree but for rounding and
// either may take over from the other between passes.
class OversampledPreamps
{
public:
    // Host samples handled in one pass; longer blocks are cut into passes.
    static constexpr int passLength = 16;
    static constexpr int maximumStages = 3;
    static constexpr int maximumFactor = 1 << maximumStages;

    // Designs every filter for a host rate and clears their states. Allocates (JUCE's filter
    // design does), so it is called from prepareToPlay or the constructor, never per block.
    void prepare (double sampleRate);

    // Clears every filter state, for a start from silence. The filters would ring if the signal
    // started abruptly in them, so for the next 10 ms the output fades in from the curves
    // evaluated at the host rate, as the standard chain does: every sample in between is a
    // blend of two bounded signals, never louder than the louder of them. After a block whose
    // output was already delayed as much as these curves delay it (POWER off or the host's
    // bypass in High quality, or no block yet) the fade starts from the input delayed by the
    // latency, so the audio does not jump back in time; after the standard chain, whose output
    // was not delayed, from the input itself.
    void reset (bool fromDelayedInput = true) noexcept;

    // The dry signal while High quality is chosen (POWER off, the host's bypass): each sample
    // becomes the input of as many samples ago as the curves delay it. right may be left.
    void delayDry (float* left, float* right, int count) noexcept;

    // The input recorded so far is no longer the one just before the next block's (a block went
    // by unrecorded): it counts as silence.
    void forgetInput() noexcept { inputRecorded = false; }

    // Leaving High quality the same way back: for 10 ms the output fades from these curves to
    // the host-rate ones, then the standard chain takes over. Choosing High again meanwhile
    // turns the fade round where it stands.
    void beginFadeOut() noexcept;
    void fadeBackIn() noexcept;
    bool isFadingOut() const noexcept { return !towardsOversampled; }
    bool hasFadedOut() const noexcept { return !towardsOversampled && fadePosition >= fadeLength; }

    int getFactor() const noexcept { return 1 << numStages; }

    // Whether the last step down runs as two allpass chains (see Elliptic), and their
    // second-order allpasses in all.
    bool lastStepRunsAsAllpassPair() const noexcept { return lastStep.asAllpassPair; }

    // Whether the curves may run on eight lanes with fused multiply-adds, where the processor
    // has AVX2 and FMA; the four-lane form otherwise. Either may take over from the other
    // between two calls of process. Off until allowed.
    void allowEightLanes (bool allowed) noexcept;
    bool usesEightLanes() const noexcept { return eightLaneCurves; }

    // The delay of the chain at low frequencies, in host samples, and that rounded: the latency
    // the processor reports while it runs.
    double getDelay() const noexcept { return delay; }
    int getLatencySamples() const noexcept { return latency; }

    // The 2x steps' count for a host rate: the curves' images fall further above the audio band
    // the higher the host rate, so fewer steps keep them as low.
    static int stagesFor (double sampleRate) noexcept;

    // Up to passLength host samples of a channel pair through both curves: frames[i] holds
    // tube left, tube right, solid-state left, solid-state right of sample i. Drives are read
    // per host sample, as the standard chain reads them.
    void process (const float* left, const float* right, int count, Preamps& preamps, Float4* frames) noexcept;

    // The response of the resampling alone (the curves taken as a gain of 1) at a frequency.
    std::complex<double> linearResponse (double frequency) const;

private:
    static constexpr int maximumAllpasses = 12;
    static constexpr int maximumSections = 12;

    // One polyphase half-band step: the direct and the delayed chain of allpasses, both at the
    // lower rate. Going up, the lanes hold {direct left, direct right, delayed left, delayed
    // right}; going down, each chain runs on all four signals.
    struct HalfBand
    {
        int directCount = 0, delayedCount = 0;
        double direct[maximumAllpasses]{}, delayed[maximumAllpasses]{};

        // Each allpass is y = a (x - y') + x', with x' and y' its last input and output; in a
        // chain one allpass's last output is the next one's last input, so a chain keeps the
        // last sample at each point: [0] its input, [n + 1] after allpass n. Written so, an
        // allpass's recursion is one multiply-add long.
        Float4 upAlpha[maximumAllpasses];
        Float4 upKeep[maximumAllpasses]; // lanes of the delayed chain past its end pass unchanged
        Float4 upLast[maximumAllpasses + 1];
        // Going down, each allpass's direct and delayed coefficients, masks and points side by
        // side, so that the eight-lane form runs both chains at once.
        alignas (32) Float4 downAlpha[maximumAllpasses][2];
        alignas (32) Float4 downKeep[maximumAllpasses][2];
        alignas (32) Float4 downLast[maximumAllpasses + 1][2];
        Float4 downDelayedOutput;

        void design (double transitionWidth, double stopbandDb);
        void clear() noexcept;
        std::complex<double> response (double normalisedFrequency) const; // at the higher rate

        // count samples in, 2 * count out; input lanes {left, right, left, right}
        void up (const Float4* input, int count, Float4* output) noexcept;
        // 2 * count samples in, count out
        void down (const Float4* input, int count, Float4* output) noexcept;

        // The same with fused multiply-adds, down with both chains side by side on eight lanes;
        // only where the processor has AVX2 and FMA. Going up to the top rate, the curves' lift
        // (lift: its last two inputs, see emphasis) runs on each pair of output samples too,
        // filling the time the allpasses' recursion leaves.
        void upWithFma (const Float4* input, int count, Float4* output, Float4* lift) noexcept;
        void downOnEightLanes (const Float4* input, int count, Float4* output) noexcept;
        template <int shorter, int longest>
        void upWith (const Float4* input, int count, Float4* output, Float4* lift) noexcept;
        template <int shorter, int longest> void downWith (const Float4* input, int count, Float4* output) noexcept;
    };

    struct Elliptic
    {
        int sectionCount = 0;
        double coefficients[maximumSections][5]{}; // b0, b1, b2, a1, a2
        Float4 b0[maximumSections], b1[maximumSections], b2[maximumSections], a1[maximumSections], a2[maximumSections];
        Float4 state1[maximumSections], state2[maximumSections];

        void design (double sampleRate);
        void clear() noexcept;
        std::complex<double> response (double normalisedFrequency) const; // at twice the host rate

        // 2 * count samples at twice the host rate in, every second one out
        void down (const Float4* input, int count, Float4* output) noexcept;
        void downWithFma (const Float4* input, int count, Float4* output) noexcept;
        template <int sections> void downWith (const Float4* input, int count, Float4* output) noexcept;

        // An odd-order elliptic low-pass is also the mean of two allpass chains, one through the
        // real pole and every second pair of poles in the order of their angles, the other
        // through the pairs between. A second-order allpass needs two multiplications where a
        // general section needs five, and with eight lanes both chains run side by side. The
        // design chooses an order of the form 4n + 1 (1 <= n <= 3), where both chains are as
        // long, and is checked against the sections' own response; where either fails, the
        // sections run as they are.
        bool asAllpassPair = false;
        int pairSections = 0; // second-order allpasses in each chain
        // [j][0]: the chain through the real pole, [j][1]: the other. The real pole's
        // first-order allpass comes last in its chain, on four lanes.
        alignas (32) Float4 pairA1[maximumSections][2], pairA2[maximumSections][2];
        Float4 firstOrderCoefficient;
        // The last two samples at each point of both chains: [0] the input, [j + 1] after the
        // second-order allpass j; and the first-order allpass's last output.
        alignas (32) Float4 last[maximumSections + 1][2], beforeLast[maximumSections + 1][2];
        Float4 firstOrderLast;

        void designAllpassPair();
        void downAsAllpassPair (const Float4* input, int count, Float4* output) noexcept;
        template <int pairs>
        void downAsBalancedPairsOnEightLanes (const Float4* input, int count, Float4* output) noexcept;
        void downAsTwoPairsOnEightLanes (const Float4* input, int count, Float4* output) noexcept;
    };

    // The last host-rate input frames ({left, right, left, right}), for the dry signal and the
    // fade from the delayed input; longer than any latency.
    static constexpr int inputHistoryLength = 32;
    void recordInput (Float4 frame) noexcept;
    Float4 delayedInput() const noexcept;

    // The largest input sample the curves see, +60 dBFS, far beyond any signal: there both are
    // within 2e-4 of their bounds.
    static constexpr float inputBound = 1000.0f;

    // The side taps of the lift that undoes the mean of neighbours' droop: (1 + 2e - 2e cos w)
    // cos (w / 2) = 1 + O (w^4) for e = 1/8.
    static constexpr float emphasis = 0.125f;

    // The curves' memory at the top rate: the lift's last two inputs, and per channel the last
    // input and antiderivative of each curve and half the solid-state curve's last value, each in
    // the first lane.
    struct CurveState
    {
        Float4 emphasis[2]{};
        Float4 tubeX[2]{}, tubeIntegral[2]{}, solidU[2]{}, solidIntegral[2]{}, solidHalfCurve[2]{};
    };
    CurveState curveState;

    // Both curves on `count` host samples of `factor` frames each: on four lanes in place, or on
    // eight with fused multiply-adds from the last step up's planar groups (four lefts, four
    // rights) into frames.
    static void runCurves (CurveState& state, Float4* samples, int count, int factor, const float* tubeInputs,
                           const float* trims, const float* negatedKs) noexcept;
    static void runCurvesOnEightLanes (CurveState& state, const float* planar, Float4* frames, int count, int factor,
                                       const float* tubeInputs, const float* trims, const float* negatedKs) noexcept;
    bool eightLaneCurves = false;

    int numStages = 0;
    int fadeLength = 1;
    bool fadeFromDelayedInput = true;
    int fadePosition = 0;
    bool towardsOversampled = true;
    int latency = 0;
    double delay = 0.0;
    double hostRate = 0.0;

    // upStages[0] goes from the host rate to 2x; downStages[0] from 4x to 2x (the step from 2x
    // to the host rate is the elliptic filter).
    std::array<HalfBand, maximumStages> upStages;
    std::array<HalfBand, maximumStages> downStages;
    Elliptic lastStep;

    alignas (16) std::array<Float4, passLength * maximumFactor> work[2];
    alignas (16) std::array<Float4, inputHistoryLength> inputHistory{};
    int inputWrite = 0;
    bool inputRecorded = false;
};
