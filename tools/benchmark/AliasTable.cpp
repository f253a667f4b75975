// Harmonics and aliases of sines at -6 dBFS through Standard and High quality, side by side,
// for each setting, host rate and sine frequency the quality targets name.
#include "AliasMeasurement.h"
#include "ScratchProcessor.h"

#include <chrono>
#include <cstdio>

int main()
{
    // Keeps JUCE initialised for the whole run, so the processors and oversamplers made below can
    // use its classes.
    juce::ScopedJuceInitialiser_GUI juce;

    struct Row
    {
        analysis::Setting setting;
        double frequency;
    };

    // Each row pairs a setting with a sine frequency. Every row is measured at each of the three
    // rates below, so 11 rows give 33 printed lines, each with a Standard and a High measurement.
    const Row rows[] = {
        { analysis::Setting::defaults, 7000.0 },  { analysis::Setting::fullTube, 2100.0 },
        { analysis::Setting::fullTube, 2900.0 },  { analysis::Setting::fullTube, 3000.0 },
        { analysis::Setting::fullTube, 6100.0 },  { analysis::Setting::fullTube, 7000.0 },
        { analysis::Setting::fullTube, 7500.0 },  { analysis::Setting::fullTube, 7900.0 },
        { analysis::Setting::fullSolid, 6100.0 }, { analysis::Setting::fullSolid, 7000.0 },
        { analysis::Setting::fullSolid, 7900.0 },
    };

    std::printf ("%-10s %8s %9s | %-19s | %-19s\n", "setting", "rate", "sine", "Standard THD/alias", "High THD/alias");

    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto& row : rows)
        {
            analysis::SineMeasurement figures[2];

            for (const auto quality : { Quality::standard, Quality::high })
            {
                // A fresh processor for each quality, so the High measurement starts from no state
                // that the Standard one left behind.
                scratch::ScratchProcessor processor;
                // The print below reads figures[0] as Standard and figures[1] as High, so this
                // indexing relies on those two enumerators converting to 0 and 1.
                figures[static_cast<int> (quality)] =
                    analysis::measureSine (*processor, rate, row.frequency, row.setting, quality);
            }

            // The sine column prints the frequency the Standard measurement reports, not
            // row.frequency.
            std::printf ("%-10s %8.0f %9.1f | %7.1f %7.1f dBc | %7.1f %7.1f dBc\n", analysis::nameOf (row.setting),
                         rate, figures[0].frequency, figures[0].spectrum.harmonicsDbc, figures[0].spectrum.aliasesDbc,
                         figures[1].spectrum.harmonicsDbc, figures[1].spectrum.aliasesDbc);
        }
    }

    std::printf ("\nHigh quality: oversampling and latency per host rate\n");

    for (const auto rate :
         { 8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
    {
        // A new object per rate, so the timed prepare builds everything for that rate from
        // nothing.
        OversampledPreamps oversampled;
        const auto start = std::chrono::steady_clock::now();
        oversampled.prepare (rate);
        const std::chrono::duration<double, std::micro> preparation = std::chrono::steady_clock::now() - start;
        // Latency in milliseconds is 1000 × samples / rate; for example, 48 samples at 48000 Hz
        // print as 1.000 ms.
        std::printf (
            "%8.0f Hz: %2dx, delay %.2f samples, latency %d samples (%.3f ms), prepared in %.0f us, last step %s\n",
            rate, oversampled.getFactor(), oversampled.getDelay(), oversampled.getLatencySamples(),
            1000.0 * oversampled.getLatencySamples() / rate, preparation.count(),
            oversampled.lastStepRunsAsAllpassPair() ? "as two allpass chains" : "as sections");
    }

    return 0;
}
