/*
 * Measures how much of a sine's distortion in a plugin processor is harmonics and how much is
 * aliasing. measureSine sets the chosen parameters and quality, prepares the processor, and plays
 * a bin-centred sine through it block by block. It then drops the settling samples and hands
 * exactly fftLength samples of the left channel to analyseSine. analyseSine windows them, runs the
 * in-place fft, and sorts each bin below Nyquist into DC, fundamental, harmonic or alias before
 * summing power per kind.
 */
#include "AliasMeasurement.h"

#include <cmath>
#include <complex>

namespace analysis
{
namespace
{
constexpr int fftLength = 1 << 16;
constexpr int settleSamples = 1 << 14;
constexpr int blockSize = 512;
// The 4-term Blackman-Harris window's main lobe reaches 4 bins either side; one more keeps the
// count clear of where its skirt is still high.
constexpr int lobeBins = 5;

// Iterative radix-2 transform in place with the forward sign; a.size() must be a power of two. The
// first loop applies the bit-reversal permutation, and the butterflies then double the span from 2
// up to n.
void fft (std::vector<std::complex<double>>& a)
{
    const auto n = a.size();

    // j holds the bit-reversed i and is stepped like a counter running from the top bit down. With
    // n = 8, i = 1 gives j = 4 and i = 3 gives j = 6, so those pairs swap.
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        auto bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (a[i], a[j]);
    }

    for (size_t length = 2; length <= n; length <<= 1)
    {
        const auto angle = -2.0 * juce::MathConstants<double>::pi / static_cast<double> (length);
        const std::complex<double> unit (std::cos (angle), std::sin (angle));

        for (size_t i = 0; i < n; i += length)
        {
            // The twiddle starts at 1 and turns by unit once per butterfly, reaching
            // e^(-2πi·j/length).
            std::complex<double> w (1.0, 0.0);

            for (size_t j = 0; j < length / 2; ++j)
            {
                const auto u = a[i + j];
                const auto v = a[i + j + length / 2] * w;
                a[i + j] = u + v;
                a[i + j + length / 2] = u - v;
                w *= unit;
            }
        }
    }
}

void setPlain (PluginAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
} // namespace

Spectrum analyseSine (const std::vector<float>& samples, int fundamentalBin)
{
    const auto n = samples.size();
    std::vector<std::complex<double>> bins (n);

    for (size_t i = 0; i < n; ++i)
    {
        const auto t = 2.0 * juce::MathConstants<double>::pi * static_cast<double> (i) / static_cast<double> (n);
        const auto window = 0.35875 - 0.48829 * std::cos (t) + 0.14128 * std::cos (2 * t) - 0.01168 * std::cos (3 * t);
        bins[i] = static_cast<double> (samples[i]) * window;
    }

    fft (bins);

    // The enumerators index powers[] directly, so their order and count must match the array of
    // four.
    enum Kind
    {
        alias,
        fundamental,
        harmonic,
        dc
    };

    const auto half = static_cast<int> (n / 2);
    std::vector<Kind> kinds (static_cast<size_t> (half + 1), alias);
    const auto mark = [&] (int centre, Kind kind)
    {
        for (int i = juce::jmax (0, centre - lobeBins); i <= juce::jmin (half, centre + lobeBins); ++i)
            kinds[static_cast<size_t> (i)] = kind;
    };

    // Marking order settles overlaps: the fundamental's lobe is marked last and wins over a nearby
    // harmonic's, and DC is marked first so a low harmonic can overwrite it.
    mark (0, dc);
    // Only multiples strictly below half are harmonics; an image at exactly half stays counted as
    // alias.
    for (int h = 2; h * fundamentalBin < half; ++h)
        mark (h * fundamentalBin, harmonic);
    mark (fundamentalBin, fundamental);

    double powers[4] = {};
    for (int i = 0; i <= half; ++i)
        powers[kinds[static_cast<size_t> (i)]] += std::norm (bins[static_cast<size_t> (i)]);

    // The 1e-30 keeps the log finite when a kind has no power, bottoming out near -300 dBc.
    const auto dbc = [&] (double power) { return 10.0 * std::log10 (power / powers[fundamental] + 1.0e-30); };
    return { dbc (powers[harmonic]), dbc (powers[alias]) };
}

const char* nameOf (Setting setting)
{
    switch (setting)
    {
    case Setting::defaults:
        return "defaults";
    case Setting::fullTube:
        return "full tube";
    case Setting::fullSolid:
        return "full solid";
    }

    return "";
}

SineMeasurement measureSine (PluginAudioProcessor& processor, double sampleRate, double frequency, Setting setting,
                             Quality quality)
{
    // defaults leaves trim, the input drives and mix at whatever values the processor already
    // holds.
    if (setting != Setting::defaults)
    {
        const auto tube = setting == Setting::fullTube;
        setPlain (processor, ParamIDs::trim, 5.0f);
        setPlain (processor, tube ? ParamIDs::inputTube : ParamIDs::inputSolid, 20.0f);
        setPlain (processor, ParamIDs::mix, tube ? 0.0f : 1.0f);
    }

    // Parameters are set before prepareToPlay so the processor is prepared with them in place.
    setPlain (processor, ParamIDs::quality, static_cast<float> (quality));
    processor.prepareToPlay (sampleRate, blockSize);

    // An odd bin: no image of a harmonic can land on a harmonic's bin.
    auto bin = static_cast<int> (std::lround (frequency * fftLength / sampleRate)) | 1;
    // At 44.1 kHz, 1000 Hz gives 1486.08, rounding to 1486 and odd to 1487, so played is about
    // 1000.62 Hz.
    const auto played = bin * sampleRate / fftLength;

    std::vector<float> output;
    output.reserve (settleSamples + fftLength);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const auto step = 2.0 * juce::MathConstants<double>::pi * played / sampleRate;

    // 16384 + 65536 samples make exactly 160 blocks of 512, so no partial block is needed.
    for (int start = 0; start < settleSamples + fftLength; start += blockSize)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            // The phase is taken modulo the period in bins, so it stays exact over the run.
            const auto index = static_cast<long long> (start + i) * bin % fftLength;
            // step / bin equals 2π / fftLength, so the argument is 2π·index / fftLength. The
            // 64-bit product keeps (start + i)·bin from overflowing before the modulo.
            const auto value = static_cast<float> (0.5 * std::sin (step / bin * static_cast<double> (index)));
            buffer.setSample (0, i, value);
            buffer.setSample (1, i, value);
        }

        processor.processBlock (buffer, midi);
        output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
    }

    // What remains is exactly fftLength samples, the power of two analyseSine requires.
    output.erase (output.begin(), output.begin() + settleSamples);
    return { played, analyseSine (output, bin) };
}
} // namespace analysis
