// Prints the editor's timing figures:
//  - createEditor to the first painted frame, into an image (no display needed), on the first
//    opening (images decoded) and on reopening (images from JUCE's image cache);
//  - with a display (run it under `xvfb-run -a`): createEditor to the first frame painted in a
//    window on the desktop, then the message thread's CPU load and the repainted areas while
//    the panel is steady, first in silence and then with a signal running through the processor
//    on an audio thread of its own.
//
// Usage: quendrel_editor_figures [seconds of signal, default 10]

#include "EditorHarness.h"

#include <ctime>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>

namespace
{
double threadCpuSeconds()
{
    timespec now{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + static_cast<double> (now.tv_nsec) * 1.0e-9;
}

double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

void printOffscreenFigures (PluginAudioProcessor& processor)
{
    juce::ImageCache::releaseUnusedImages();
    constexpr int reopenings = 20;
    std::vector<double> createMs, firstFrameMs;

    for (int i = 0; i <= reopenings; ++i)
    {
        const auto start = nowMs();
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        const auto created = nowMs();
        editor_harness::snapshot (*editor);
        const auto painted = nowMs();
        createMs.push_back (created - start);
        firstFrameMs.push_back (painted - start);
    }

    const auto median = [] (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        return values[values.size() / 2];
    };

    std::cout << std::fixed << std::setprecision (2) << "into an image, first opening:   createEditor "
              << createMs.front() << " ms, to first frame " << firstFrameMs.front() << " ms\n"
              << "into an image, reopening (median of " << reopenings << "): createEditor "
              << median ({ createMs.begin() + 1, createMs.end() }) << " ms, to first frame "
              << median ({ firstFrameMs.begin() + 1, firstFrameMs.end() }) << " ms\n";
}

// The window's content: records when each frame is painted and which area it covers.
class FrameProbe : public juce::Component
{
public:
    void paintOverChildren (juce::Graphics& g) override
    {
        if (firstFrameAt == 0.0)
            firstFrameAt = nowMs();

        if (counting)
            ++repaintedAreas[g.getClipBounds().toString().toStdString()];
    }

    double firstFrameAt = 0.0;
    bool counting = false;
    std::map<std::string, int> repaintedAreas;
};

// Plays a sine through the processor in real time, block by block, as a host's audio thread would.
class SignalThread : public juce::Thread
{
public:
    explicit SignalThread (PluginAudioProcessor& p)
        : juce::Thread ("signal")
        , processor (p)
    {
    }

    void run() override
    {
        juce::AudioBuffer<float> buffer (2, editor_harness::blockSize);
        const auto blockMs = 1000.0 * editor_harness::blockSize / editor_harness::sampleRate;
        auto deadline = nowMs();
        juce::int64 position = 0;
        const auto cpuStart = threadCpuSeconds();
        const auto wallStart = nowMs();

        while (!threadShouldExit())
        {
            position = editor_harness::processSineBlock (processor, buffer, 0.5f, position);
            deadline += blockMs;
            const auto wait = static_cast<int> (deadline - nowMs());
            if (wait > 0)
                juce::Thread::sleep (wait);
        }

        cpuPercent = 100.0 * (threadCpuSeconds() - cpuStart) / ((nowMs() - wallStart) / 1000.0);
    }

    double cpuPercent = 0.0;

private:
    PluginAudioProcessor& processor;
};

// Runs on the message loop: opens the window, then measures a silent and a signal phase.
class OnScreenFigures
{
public:
    OnScreenFigures (PluginAudioProcessor& p, int seconds, std::function<void()> whenDone)
        : processor (p)
        , signalSeconds (seconds)
        , done (std::move (whenDone))
    {
    }

    void start()
    {
        // As on the first opening: the panel's images are decoded again.
        juce::ImageCache::releaseUnusedImages();
        openedAt = nowMs();
        editor.reset (processor.createEditor());
        probe.addAndMakeVisible (*editor);
        probe.setSize (editor->getWidth(), editor->getHeight());
        probe.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        probe.setVisible (true);
        waitForFirstFrame();
    }

    void stop()
    {
        signal.stopThread (1000);
        probe.removeFromDesktop();
        editor.reset();
    }

private:
    using Step = void (OnScreenFigures::*)();

    void waitForFirstFrame()
    {
        if (probe.firstFrameAt == 0.0)
        {
            juce::Timer::callAfterDelay (1, [this] { waitForFirstFrame(); });
            return;
        }

        std::cout << "on the desktop, first opening: createEditor to first frame " << probe.firstFrameAt - openedAt
                  << " ms\n";
        after (1000, &OnScreenFigures::measureSilence);
    }

    void measureSilence() { measure ("silence", 5, &OnScreenFigures::startSignal); }

    // The lamps light during the first blocks; the panel is steady after that.
    void startSignal()
    {
        processor.prepareToPlay (editor_harness::sampleRate, editor_harness::blockSize);
        signal.startThread();
        after (1000, &OnScreenFigures::measureSignal);
    }

    void measureSignal() { measure ("signal", signalSeconds, &OnScreenFigures::finish); }

    void finish()
    {
        signal.stopThread (1000);
        std::cout << "audio thread (the processor, not the editor): " << signal.cpuPercent << " % of one core\n";
        done();
    }

    void after (int milliseconds, Step step)
    {
        juce::Timer::callAfterDelay (milliseconds, [this, step] { (this->*step)(); });
    }

    void measure (const char* phase, int seconds, Step next)
    {
        probe.repaintedAreas.clear();
        probe.counting = true;
        phaseName = phase;
        cpuAtStart = threadCpuSeconds();
        wallAtStart = nowMs();
        nextStep = next;
        after (seconds * 1000, &OnScreenFigures::report);
    }

    void report()
    {
        probe.counting = false;
        const auto wallSeconds = (nowMs() - wallAtStart) / 1000.0;
        const auto cpuPercent = 100.0 * (threadCpuSeconds() - cpuAtStart) / wallSeconds;
        std::cout << phaseName << ": message thread " << cpuPercent << " % of one core over " << wallSeconds
                  << " s; repainted areas (x y w h in the window: frames per second):\n";

        for (const auto& [area, frames] : probe.repaintedAreas)
            std::cout << "    " << area << ": " << frames / wallSeconds << "\n";

        (this->*nextStep)();
    }

    PluginAudioProcessor& processor;
    int signalSeconds;
    std::function<void()> done;
    double openedAt = 0.0;
    const char* phaseName = "";
    double cpuAtStart = 0.0;
    double wallAtStart = 0.0;
    Step nextStep = nullptr;
    FrameProbe probe;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    SignalThread signal{ processor };
};
} // namespace

// A JUCE application, as the standalone plug-in is: JUCE then sets X up for threads and handles
// X errors the same way.
class EditorFiguresApplication : public juce::JUCEApplicationBase
{
public:
    const juce::String getApplicationName() override { return "quendrel_editor_figures"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}
    void suspended() override {}
    void resumed() override {}
    void systemRequestedQuit() override { quit(); }
    void unhandledException (const std::exception*, const juce::String&, int) override {}

    void initialise (const juce::String& commandLine) override
    {
        const auto signalSeconds = juce::jmax (1, commandLine.getIntValue() > 0 ? commandLine.getIntValue() : 10);
        processor = std::make_unique<scratch::ScratchProcessor> (makePluginEditor);
        printOffscreenFigures (**processor);

        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        {
            std::cout << "no display: run under xvfb-run -a for the on-screen figures\n";
            juce::MessageManager::callAsync ([] { quit(); });
            return;
        }

        figures = std::make_unique<OnScreenFigures> (**processor, signalSeconds, [] { quit(); });
        figures->start();
    }

    void shutdown() override
    {
        if (figures != nullptr)
            figures->stop();

        figures.reset();
        processor.reset();
    }

private:
    std::unique_ptr<scratch::ScratchProcessor> processor;
    std::unique_ptr<OnScreenFigures> figures;
};

START_JUCE_APPLICATION (EditorFiguresApplication)
