#pragma once

#include "PluginProcessor.h"

#include <vector>

// Harmonics and aliases of a sine through the processor, measured the way an analyser does:
// a Blackman-Harris window over a power-of-two FFT of a bin-centred sine, bins of about 1 Hz
// at 44.1 and 48 kHz. The fundamental, DC and every harmonic below Nyquist are counted with
// their window's main lobe; every other bin is an image folded back from above Nyquist.
namespace analysis
{
struct Spectrum
{
    double harmonicsDbc; // total of the harmonics below Nyquist, relative to the fundamental
    double aliasesDbc;   // total of everything else but DC
};

// samples.size() must be a power of two; the sine sits at fundamentalBin.
Spectrum analyseSine (const std::vector<float>& samples, int fundamentalBin);

// The settings of the measurements: as shipped, and each path alone at its greatest drive.
enum class Setting
{
    defaults,
    fullTube,
    fullSolid
};
const char* nameOf (Setting setting);

struct SineMeasurement
{
    double frequency; // the bin-centred frequency actually played
    Spectrum spectrum;
};

// A sine at -6 dBFS near `frequency` through a processor prepared at `sampleRate` (stereo,
// blocks of 512), after it has settled.
SineMeasurement measureSine (PluginAudioProcessor& processor, double sampleRate, double frequency, Setting setting,
                             Quality quality);
} // namespace analysis
