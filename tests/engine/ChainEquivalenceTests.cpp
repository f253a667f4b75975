/*
 * Checks that the processor's output and level meters match ReferenceChain, a stage-by-stage chain
 * built from JUCE peak filters and parameter reads made per sample. compare() applies a named
 * setting to a TestProcessor and prepares both chains for 512-sample blocks. It then feeds both
 * the same deterministic signal in blocks of varied lengths, twice, moving parameters between some
 * blocks of the second pass. The reference reads the processor's own apvts, so each change reaches
 * both chains at the same block boundary. Every output sample is compared by bit pattern and all
 * five levels exactly or within 1e-6; two plain tests then check the vector exponential and
 * four-lane curves against their scalar forms.
 */
#include "Filters.h"
#include "HostBlock.h"
#include "Parameters.h"
#include "Preamps.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

// The processor runs the whole chain in one pass, four samples and four filter recursions at
// a time. ReferenceChain below is the chain as it was built before that: stage after stage
// on work buffers, JUCE's own filter objects run 16 samples at a time, expf from the C
// library. Fed the same blocks, the two must agree bit for bit when the reference uses the
// same exponential as the processor (everything else is the same operations, reordered only
// across independent channels and filters), and within 1e-6 of full scale when it uses the C
// library's expf.
using namespace testing_support;

namespace
{
using ExpFunction = float (*) (float);

// Wraps std::exp to fit ExpFunction; with a float argument it picks the float overload.
float libraryExp (float x)
{
    return std::exp (x);
}

// Broadcasts x into all four lanes, runs the vector exponential and keeps lane 0, so the
// reference's solid curve uses the exact bits the vector code gives.
float vectorExp (float x)
{
    return exp4 (Float4::broadcast (x)).lane (0);
}

// Linear gain from decibels, e.g. 10 dB gives about 3.1623 and -10 dB about 0.31623.
float gainOf (float decibels)
{
    return juce::Decibels::decibelsToGain (decibels);
}

// One duplicated JUCE peak filter and one work buffer per path, plus the five meters. prepare()
// must run before process(), which relies on the filter states, sample rate and channel count set
// there.
class ReferenceChain
{
public:
    // Keeps a reference to the state, which must outlive the chain; the exponential decides which
    // variant of the solid curve the reference computes.
    ReferenceChain (juce::AudioProcessorValueTreeState& state, ExpFunction expFunction)
        : apvts (state)
        , exp (expFunction)
    {
    }

    void prepare (double rate, int maximumBlockSize, int channels)
    {
        // Kept because design() rebuilds the coefficients from it on every block.
        sampleRate = rate;
        const juce::dsp::ProcessSpec spec{ rate, static_cast<juce::uint32> (maximumBlockSize),
                                           static_cast<juce::uint32> (channels) };

        // Both paths take the same three steps: design the bell from the current parameters, then
        // give every channel a filter and clear its delay state.
        for (auto [filterSet, band] : { std::pair{ &tubeFilter, &tubeBand }, std::pair{ &solidFilter, &solidBand } })
        {
            design (*filterSet, *band);
            filterSet->prepare (spec);
            filterSet->reset();
        }

        // filter() processes no more channels than this, so extra buffer channels pass the filter
        // stage unfiltered.
        preparedChannels = channels;
        tubeBuffer.setSize (channels, maximumBlockSize);
        solidBuffer.setSize (channels, maximumBlockSize);
        // Meters start at zero, which is what a power-off first block leaves them at.
        levels.fill (0.0f);
    }

    void process (juce::AudioBuffer<float>& buffer)
    {
        // Flush-to-zero for this call matters in the signal's near-silent last quarter, where the
        // filter states decay toward tiny values.
        juce::ScopedNoDenormals noDenormals;
        const auto numSamples = buffer.getNumSamples();
        // Both solo flags are read before the power check, although they are only used when power
        // is on.
        const auto tubeSolo = value (ParamIDs::tubeSolo) != 0.0f;
        const auto solidSolo = value (ParamIDs::solidSolo) != 0.0f;

        // Power off returns the buffer unchanged and leaves every meter at its previous value.
        if (value (ParamIDs::power) == 0.0f)
            return;

        // Exactly one solo runs only that path; no solo and both solos alike run both paths and
        // mix them.
        if (tubeSolo != solidSolo)
        {
            auto& soloed = tubeSolo ? tubeBuffer : solidBuffer;
            processPath (tubeSolo, buffer);
            // The other path's two meters are zeroed: with the tube soloed, levels[1] (IN_SOLID)
            // and levels[3] (OUT_SOLID) become 0.
            levels[tubeSolo ? 1 : 0] = levels[tubeSolo ? 3 : 2] = 0.0f;

            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                buffer.copyFrom (channel, 0, soloed, channel, 0, numSamples);
        }
        else
        {
            // Tube first, then solid; each copies the untouched input, so the order does not
            // change the samples.
            processPath (true, buffer);
            processPath (false, buffer);
            // Crossfade weight: m = 0.3 takes 0.7 of the tube path and 0.3 of the solid path; m =
            // 1 takes the solid path alone.
            const auto m = value (ParamIDs::mix);

            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            {
                const auto* tube = tubeBuffer.getReadPointer (channel);
                const auto* solid = solidBuffer.getReadPointer (channel);
                auto* out = buffer.getWritePointer (channel);

                for (int i = 0; i < numSamples; ++i)
                    out[i] = tube[i] * (1.0f - m) + solid[i] * m;
            }
        }

        // Two separate multiplications round each sample twice; folding fixedGain and master into
        // one factor could change the last bit.
        buffer.applyGain (PluginAudioProcessor::fixedGain);
        buffer.applyGain (value (ParamIDs::master));
        // The master meter is taken after both gains, so MasterZero reads 0 here.
        levels[4] = peakOf (buffer);
    }

    // IN_TUBE, IN_SOLID, OUT_TUBE, OUT_SOLID, OUT_MASTER
    std::array<float, 5> levels{};

private:
    using FilterSet =
        juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>>;

    // Reads the parameter's raw atomic on every call, so a value set between blocks is picked up
    // by the next block.
    float value (const char* id) const { return apvts.getRawParameterValue (id)->load(); }

    // Guards buffers with no channels or no samples, such as the 0-length block, and reports 0.
    static float peakOf (const juce::AudioBuffer<float>& buffer)
    {
        if (buffer.getNumChannels() == 0 || buffer.getNumSamples() == 0)
            return 0.0f;

        return buffer.getMagnitude (0, buffer.getNumSamples());
    }

    void processPath (bool tube, const juce::AudioBuffer<float>& input)
    {
        auto& work = tube ? tubeBuffer : solidBuffer;
        // Resizes the work buffer to the input's size, reusing memory when it fits, so blocks
        // longer than the prepared 512 (513, 4096) still work.
        work.makeCopyOf (input, true);

        if (work.getNumChannels() > 0 && work.getNumSamples() > 0)
            for (int channel = 0; channel < work.getNumChannels(); ++channel)
            {
                auto* samples = work.getWritePointer (channel);

                for (int i = 0; i < work.getNumSamples(); ++i)
                {
                    // Gains are looked up per sample; nothing changes them during process(), so
                    // each block sees one value.
                    const auto r = gainOf (value (ParamIDs::trim));

                    if (tube)
                    {
                        const auto t = gainOf (value (ParamIDs::inputTube));
                        // The multiplication order, drive first and trim second, is part of what
                        // makes the rounding match.
                        samples[i] = Preamps::tubeCurve ((t * samples[i]) * r);
                    }
                    else
                    {
                        const auto t = gainOf (value (ParamIDs::inputSolid));
                        // Solid curve: k = t*r + 1 and the output is 2/(1 + e^(-k*s)) - 1, which
                        // equals tanh(k*s/2). With t*r = 1 and s = 1: k = 2, e = 0.1353, q =
                        // 0.8808, output 0.7616.
                        const auto k = t * r + 1.0f;
                        const auto e = exp ((-k) * samples[i]);
                        const auto q = 1.0f / (e + 1.0f);
                        samples[i] = (q + q) - 1.0f;
                    }
                }
            }

        // Input meters are taken after the curve and before the bell; output meters after the bell
        // and the path's output gain.
        levels[tube ? 0 : 1] = peakOf (work);
        filter (tube ? tubeFilter : solidFilter, tube ? tubeBand : solidBand, work);
        work.applyGain (value (tube ? ParamIDs::outputTube : ParamIDs::outputSolid));
        levels[tube ? 2 : 3] = peakOf (work);
    }

    // Parameter IDs of one path's bell, read by design() on every block.
    struct Band
    {
        const char* gain;
        const char* frequency;
        const char* q;
    };

    // Assigns array coefficients into the existing coefficient object. The centre goes through
    // Filters::designFrequency, which keeps it below Nyquist, so a 12000 Hz bell is moved down at
    // 22050 Hz.
    void design (FilterSet& filterSet, const Band& band)
    {
        const auto gain = gainOf (value (band.gain));
        const auto frequency = value (band.frequency);
        const auto q = value (band.q);
        *filterSet.state = juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (
            sampleRate, Filters::designFrequency (frequency, sampleRate), q, gain);
    }

    // Redesigns before filtering, so automation reaches the bell at each block boundary while the
    // delay states carry on.
    void filter (FilterSet& filterSet, const Band& band, juce::AudioBuffer<float>& buffer)
    {
        design (filterSet, band);
        // Channels beyond those prepared are left as they are.
        const auto channels = juce::jmin (buffer.getNumChannels(), preparedChannels);

        if (channels == 0)
            return;

        juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), static_cast<size_t> (channels),
                                            static_cast<size_t> (buffer.getNumSamples()));

        // Runs the filter on slices of at most 16 samples: 37 samples go as 16, 16 and 5, and 0
        // samples skip the loop.
        for (size_t start = 0; start < block.getNumSamples(); start += 16)
        {
            auto slice = block.getSubBlock (start, juce::jmin (size_t (16), block.getNumSamples() - start));
            filterSet.process (juce::dsp::ProcessContextReplacing<float> (slice));
        }
    }

    // Shared with the processor under test, so both chains read identical parameter values.
    juce::AudioProcessorValueTreeState& apvts;
    ExpFunction exp;
    double sampleRate = 0.0;
    int preparedChannels = 0;
    // Each ProcessorDuplicator keeps one filter per prepared channel, all sharing the coefficients
    // in its state.
    FilterSet tubeFilter, solidFilter;
    const Band tubeBand{ ParamIDs::gainTube, ParamIDs::freqTube, ParamIDs::qTube };
    const Band solidBand{ ParamIDs::gainSolid, ParamIDs::freqSolid, ParamIDs::qSolid };
    juce::AudioBuffer<float> tubeBuffer, solidBuffer;
};

// The name becomes the test's suffix through the naming lambda in INSTANTIATE_TEST_SUITE_P.
struct ChainCase
{
    const char* name;
    namedSettings::Setting settings;
};

// Loud pink-like noise whose peaks cross both curves' knees, full-scale white noise, a sine,
// then near-silence in which the filter states decay through the 1e-8 flush threshold.
juce::AudioBuffer<float> makeSignal (int channels, int length, unsigned seed)
{
    // One channel after another, each with its own running pink value but the same generator, so
    // channel 1 continues the random stream where channel 0 stopped.
    juce::AudioBuffer<float> signal (channels, length);
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);

    for (int c = 0; c < channels; ++c)
    {
        float pink = 0.0f;

        for (int i = 0; i < length; ++i)
        {
            // Quarter index 0 to 3: with length 13148, samples 0 to 3286 are pink noise and 3287
            // onward the white noise.
            const auto part = 4 * i / length;
            // One-pole low-pass of uniform noise; the 2.5 scaling below makes it loud.
            pink = 0.97f * pink + 0.15f * uniform (random);
            const auto sine = std::sin (0.07f * static_cast<float> (i) + 0.5f * static_cast<float> (c));
            // All four candidates are built for every sample, so three random draws are made per
            // sample in every quarter and the stream does not depend on which one is picked.
            const float samples[] = { 2.5f * pink, uniform (random), 0.9f * sine, 1.0e-7f * uniform (random) };
            signal.setSample (c, i, samples[part]);
        }
    }

    return signal;
}

// Block lengths below, at and above the prepared 512, with odd ones that end between the
// four-sample groups and the filters' 16-sample runs.
constexpr int blockLengths[] = { 512, 1, 3, 16, 17, 100, 513, 37, 4096, 0, 255, 1024 };

struct Deviation
{
    // Largest absolute difference, kept in double so a float's rounding does not hide it.
    double largest = 0.0;
    long differing = 0, compared = 0;
};

// Runs the processor and the reference side by side through the signal in blocks of the
// lengths above, with automation between some blocks, and compares every output sample
// (bit for bit when `exact`) and every level.
Deviation compare (const ChainCase& chainCase, double sampleRate, int channels, ExpFunction exp, bool exact,
                   bool allowAvx2 = true)
{
    // allowAvx2Chain(false) makes the processor take its SSE2 loop even where AVX2 is present.
    TestProcessor processor;
    processor->allowAvx2Chain (allowAvx2);
    const auto layout = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    EXPECT_TRUE (processor->setBusesLayout ({ { layout }, { layout } }));

    // Applied before both prepare calls, so both designs start from the case's settings.
    applySetting (*processor, chainCase.settings);

    ReferenceChain reference (processor->apvts, exp);
    processor->prepareToPlay (sampleRate, 512);
    reference.prepare (sampleRate, 512, channels);

    // The block lengths add up to 6574; each of the two rounds uses that many samples.
    int total = 0;
    for (const auto length : blockLengths)
        total += length;

    // Seed from the rate, e.g. 48000 Hz gives 48007, so each rate hears different noise.
    const auto signal = makeSignal (channels, total * 2, static_cast<unsigned> (sampleRate) + 7u);
    Deviation deviation;
    int position = 0;

    for (int round = 0; round < 2; ++round)
        for (size_t block = 0; block < std::size (blockLengths); ++block)
        {
            const auto length = blockLengths[block];

            // Automation between blocks on the second pass: both filters and both drives move.
            if (round == 1 && block % 4 == 2)
            {
                setParameter (*processor, ParamIDs::gainSolid, -9.5f + static_cast<float> (block));
                setParameter (*processor, ParamIDs::freqTube, 200.0f + 150.0f * static_cast<float> (block));
                setParameter (*processor, ParamIDs::inputSolid, 2.0f * static_cast<float> (block) - 8.0f);
                setParameter (*processor, ParamIDs::trim, 0.25f * static_cast<float> (block) - 1.0f);
            }

            // The processor's block in channel buffers of exactly its length, as a host's are.
            HostBlock hostBlock (signal, position, length);
            auto& actual = hostBlock.buffer();
            // The reference gets a plain buffer with the same samples.
            juce::AudioBuffer<float> expected (channels, length);

            for (int c = 0; c < channels; ++c)
                expected.copyFrom (c, 0, signal, c, position, length);

            position += length;
            juce::MidiBuffer midi;
            // Both chains read the same parameter state and neither changes it, so the order of
            // these two calls does not matter.
            processor->processBlock (actual, midi);
            reference.process (expected);

            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < length; ++i)
                {
                    const auto a = actual.getSample (c, i), e = expected.getSample (c, i);
                    // Compares bit patterns, so 0 against -0 and NaN against NaN count as
                    // different, where == would call them equal or unequal the other way round.
                    const auto same = std::memcmp (&a, &e, sizeof (a)) == 0;
                    deviation.largest = std::max (deviation.largest, std::abs (static_cast<double> (a) - e));
                    deviation.differing += same ? 0 : 1;
                    ++deviation.compared;

                    if (exact && !same)
                    {
                        ADD_FAILURE() << chainCase.name << ", " << sampleRate << " Hz, " << channels
                                      << " channel(s), block " << block << " (" << length << " samples), channel " << c
                                      << ", sample " << i << ": " << a << " instead of " << e;
                        // Stops at the first mismatch; the later samples would differ through the
                        // filter states anyway.
                        return deviation;
                    }
                }

            // Same order as ReferenceChain::levels: IN_TUBE, IN_SOLID, OUT_TUBE, OUT_SOLID,
            // OUT_MASTER.
            const char* names[] = { LevelNames::inTube, LevelNames::inSolid, LevelNames::outTube, LevelNames::outSolid,
                                    LevelNames::outMaster };

            for (size_t level = 0; level < 5; ++level)
            {
                const auto a = processor->getLevel (names[level]), e = reference.levels[level];

                // Exact float equality when the same exponential is used; otherwise within 1e-6.
                if (exact)
                    EXPECT_EQ (a, e) << chainCase.name << ", " << names[level] << ", block " << block;
                else
                    EXPECT_NEAR (a, e, 1.0e-6f) << chainCase.name << ", " << names[level] << ", block " << block;
            }
        }

    return deviation;
}

// Setting lists given inline set only the named parameters on top of the processor's own values.
const ChainCase chainCases[] = {
    { "Defaults", {} },
    { "DrivesAtMaximum", namedSettings::settingOf (namedSettings::drivesAtMaximum) },
    { "DrivesAtMinimum", namedSettings::settingOf (namedSettings::drivesAtMinimum) },
    { "LoudestOutput",
      { { ParamIDs::trim, 5.0f },
        { ParamIDs::inputSolid, 20.0f },
        { ParamIDs::gainTube, 10.0f },
        { ParamIDs::gainSolid, 10.0f },
        { ParamIDs::qSolid, 5.0f },
        { ParamIDs::master, 3.16f } } },
    { "BellsCutAndBoostAtTheEnds",
      { { ParamIDs::gainTube, -10.0f },
        { ParamIDs::freqTube, 60.0f },
        { ParamIDs::qTube, 0.3f },
        { ParamIDs::gainSolid, 10.0f },
        { ParamIDs::freqSolid, 12000.0f },
        { ParamIDs::qSolid, 5.0f } } },
    { "BlendAndPathGains",
      { { ParamIDs::mix, 0.3f }, { ParamIDs::outputTube, 0.37f }, { ParamIDs::outputSolid, 0.81f } } },
    { "TubePathSilencedByItsGain", { { ParamIDs::outputTube, 0.0f }, { ParamIDs::gainTube, 6.0f } } },
    { "MixAtBothEnds", { { ParamIDs::mix, 1.0f }, { ParamIDs::master, 2.0f } } },
    { "TubeSolo", { { ParamIDs::tubeSolo, 1.0f }, { ParamIDs::gainTube, 8.0f }, { ParamIDs::mix, 1.0f } } },
    { "SolidSolo", { { ParamIDs::solidSolo, 1.0f }, { ParamIDs::gainSolid, -7.0f }, { ParamIDs::outputSolid, 0.5f } } },
    { "BothSolos", { { ParamIDs::tubeSolo, 1.0f }, { ParamIDs::solidSolo, 1.0f }, { ParamIDs::mix, 0.7f } } },
    { "MasterZero", { { ParamIDs::master, 0.0f } } },
    { "PowerOff", { { ParamIDs::power, 0.0f } } },
};

struct Format
{
    double sampleRate;
    int channels;
};

// Four rates in stereo and one in mono; at 22050 Hz the 12000 Hz bell of BellsCutAndBoostAtTheEnds
// lies above Nyquist and has its frequency limited.
const Format formats[] = { { 48000.0, 2 }, { 44100.0, 2 }, { 96000.0, 2 }, { 22050.0, 2 }, { 48000.0, 1 } };
} // namespace

class ChainEquivalence : public ::testing::TestWithParam<ChainCase>
{
};

// Both variants of the chain's loop: AVX2 where this processor has it, and SSE2.
TEST_P (ChainEquivalence, BitIdenticalToTheStageByStageChainWithTheSameExponential)
{
    // Every format twice, once per loop variant; compare() adds its own failures, so the returned
    // deviation is not needed here.
    for (const auto allowAvx2 : { true, false })
        for (const auto& format : formats)
            compare (GetParam(), format.sampleRate, format.channels, vectorExp, true, allowAvx2);
}

// Measured on x86-64 with Debian 12's C library: 0, not a single sample differs.
TEST_P (ChainEquivalence, WithinOneMillionthOfTheStageByStageChainWithTheLibraryExpf)
{
    for (const auto& format : formats)
    {
        const auto deviation = compare (GetParam(), format.sampleRate, format.channels, libraryExp, false);
        EXPECT_LE (deviation.largest, 1.0e-6) << GetParam().name;
        // Prints the measured deviation for each case and format, even when the test passes.
        std::cout << GetParam().name << ", " << format.sampleRate << " Hz, " << format.channels
                  << " channel(s): largest deviation " << deviation.largest << ", " << deviation.differing << " of "
                  << deviation.compared << " samples differ" << std::endl;
    }
}

// Test names come from ChainCase::name.
INSTANTIATE_TEST_SUITE_P (Processor, ChainEquivalence, ::testing::ValuesIn (chainCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// The vector exponential against the C library's expf over every float in the range the
// solid-state curve meets (its argument is -k * s with k up to about 19), and beyond.
TEST (VectorCurves, ExponentialMatchesTheLibraryExpf)
{
    long compared = 0, differing = 0;
    int largestUlps = 0;

    // For two finite floats of the same sign, the difference of their bit patterns as integers is
    // their distance in ULPs: 1.0f and the next float above it differ by 1.
    const auto check = [&] (float x)
    {
        const auto expected = std::exp (x);
        const auto actual = vectorExp (x);
        juce::int32 a, e;
        std::memcpy (&a, &actual, sizeof (a));
        std::memcpy (&e, &expected, sizeof (e));
        ++compared;

        if (a != e)
        {
            ++differing;
            largestUlps = std::max (largestUlps, std::abs (a - e));
        }
    };

    // Walks every float in [-20, 20) but checks only every 1024th one, which keeps the run short.
    for (auto x = -20.0f; x < 20.0f; x = std::nextafter (x, 30.0f))
        if ((compared++ & 1023) == 0)
            check (x);

    std::mt19937 random (5);
    std::uniform_real_distribution<float> wide (-200.0f, 200.0f);

    for (int i = 0; i < 2000000; ++i)
        check (wide (random));

    // A fixed list: signed zeros, ±1e30, both infinities and a few values above 88 and below -87.
    for (const auto x :
         { 0.0f, -0.0f, 88.7228f, 88.72284f, 88.7229f, 89.0f, 1.0e30f, -87.34f, -103.97f, -103.98f, -104.0f, -1.0e30f,
           std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() })
        check (x);

    // Measured: identical for every value compared.
    EXPECT_LE (largestUlps, 1);
    // At most one differing result per million counted.
    EXPECT_LE (differing, compared / 1000000);
    EXPECT_TRUE (std::isnan (vectorExp (std::numeric_limits<float>::quiet_NaN())));
}

// The four-lane curves give the written values, lane for lane the scalar curves' bits.
TEST (VectorCurves, FourLaneCurvesGiveTheScalarCurvesValues)
{
    // Inputs on both sides of the curve's knee, signed zeros and a huge value.
    const float tubeInputs[] = { 0.5f, 0.7f, 1.0f, 2.0f, -0.1f, -1.0f, -2.0f, 0.6f, -0.05f, -0.0f, 0.0f, 1.0e30f };
    const float tubeWritten[] = { 0.5f,      0.68f, 0.8f,   0.91111f, -0.0975f, -0.525f,
                                  -0.68879f, 0.6f,  -0.05f, -0.0f,    0.0f,     1.0f };

    for (size_t i = 0; i < std::size (tubeInputs); ++i)
    {
        // Lane 0 of the four-lane curve must have the scalar curve's exact bits, checked with
        // memcmp so the sign of zero counts.
        const auto lane = Preamps::tubeCurve (Float4::broadcast (tubeInputs[i])).lane (0);
        const auto scalar = Preamps::tubeCurve (tubeInputs[i]);
        EXPECT_EQ (std::memcmp (&lane, &scalar, sizeof (lane)), 0) << tubeInputs[i];
        EXPECT_NEAR (lane, tubeWritten[i], 1.0e-5f) << tubeInputs[i];
    }

    const float solidInputs[] = { 0.0f, 1.0f, -1.0f, 0.5f, 1.0e6f, -1.0e6f };
    // The written values are tanh of the input: tanh(1) = 0.76159 and tanh(0.5) = 0.46212; ±1e6
    // saturate to ±1.
    const float solidWritten[] = { 0.0f, 0.76159f, -0.76159f, 0.46212f, 1.0f, -1.0f };

    for (size_t i = 0; i < std::size (solidInputs); ++i)
    {
        const auto lane = Preamps::solidCurve (Float4::broadcast (-2.0f), Float4::broadcast (solidInputs[i])).lane (0);
        // Floating-point equality here, so 0 and -0 compare equal.
        EXPECT_EQ (lane, Preamps::solidCurve (2.0f, solidInputs[i])) << solidInputs[i];
        EXPECT_NEAR (lane, solidWritten[i], 1.0e-5f) << solidInputs[i];
    }
}
