// Prints the editor's timing figures:
//  - createEditor to the first painted frame, into an image (no display needed), on the first
//    opening (images decoded) and on reopening (images from JUCE's image cache);
//  - the same on first opening and the time to close the editor again, with the preset bar's
//    update check pointed at a local service that refuses the connection, one that drops every
//    handshake as an address without a route does, and one that accepts the connection and
//    never answers
//    (with a display, also to the first frame painted in a window);
//  - with a display (run it under `xvfb-run -a`): createEditor to the first frame painted in a
//    window on the desktop, then the message thread's CPU load and the repainted areas while
//    the panel is steady, first in silence and then with a signal running through the processor
//    on an audio thread of its own.
//
// Usage: quendrel_editor_figures [seconds of signal, default 10]

#include "EditorHarness.h"
#include "FiguresApplication.h"
#include "ThreadTime.h"

#include <arpa/inet.h>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace
{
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

// Listens on a free loopback port and returns it.
int listenOnLoopback (int socket, int backlog)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    socklen_t length = sizeof (address);
    bind (socket, reinterpret_cast<sockaddr*> (&address), sizeof (address));
    listen (socket, backlog);
    getsockname (socket, reinterpret_cast<sockaddr*> (&address), &length);
    return ntohs (address.sin_port);
}

// A local service that accepts connections and never answers: the socket listens, the system
// completes each connection and takes the request, and nobody ever reads or replies.
class SilentService
{
public:
    ~SilentService() { close (socket); }

    juce::String address() const { return "http://127.0.0.1:" + juce::String (port) + "/"; }

private:
    int socket = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int port = listenOnLoopback (socket, 16);
};

// A local service that no connection ever reaches, as an address without a route: it listens
// with the smallest backlog, two connections of its own fill that backlog and are never accepted,
// and the system then drops every further handshake, so a client waits for its own time-out.
class UnroutedService
{
public:
    UnroutedService()
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        address.sin_port = htons (static_cast<uint16_t> (port));

        for (auto& filler : backlogFillers)
        {
            filler = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            connect (filler, reinterpret_cast<sockaddr*> (&address), sizeof (address));
        }
        juce::Thread::sleep (50);
    }

    ~UnroutedService()
    {
        for (auto filler : backlogFillers)
            close (filler);
        close (listener);
    }

    juce::String address() const { return "http://127.0.0.1:" + juce::String (port) + "/"; }

private:
    int listener = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int port = listenOnLoopback (listener, 0);
    int backlogFillers[2]{};
};

int closedLocalPort()
{
    SilentService probe;
    return probe.address().fromLastOccurrenceOf (":", false, false).getIntValue();
}

struct ServiceCase
{
    const char* name;
    juce::String site;
};

// The update check is asked for real: a plain local service is allowed, as in the tests.
velmora::BarEnvironment environmentFor (const ServiceCase& service)
{
    auto environment = velmora::BarEnvironment::standard();
    environment.site = juce::URL (service.site);
    environment.plainHttpAllowed = true;
    return environment;
}

std::vector<ServiceCase> serviceCases (const SilentService& silent, const UnroutedService& unrouted)
{
    return { { "no update service (the build's placeholder site)", QUENDREL_SITE_URL },
             { "service refuses the connection", "http://127.0.0.1:" + juce::String (closedLocalPort()) + "/" },
             { "no route to the service", unrouted.address() },
             { "service accepts and never answers", silent.address() } };
}

void printUpdateServiceFigures (PluginAudioProcessor& processor, const std::vector<ServiceCase>& cases)
{
    for (const auto& service : cases)
    {
        juce::ImageCache::releaseUnusedImages();
        const auto start = nowMs();
        auto editor = std::make_unique<PluginAudioProcessorEditor> (processor, environmentFor (service));
        editor_harness::snapshot (*editor);
        const auto painted = nowMs();

        // The request is in flight by now.
        juce::Thread::sleep (300);
        const auto closing = nowMs();
        editor.reset();
        const auto closed = nowMs();

        std::cout << "into an image, first opening, " << service.name << ": to first frame " << painted - start
                  << " ms; closing the editor " << closed - closing << " ms\n";
    }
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
    OnScreenFigures (PluginAudioProcessor& p, int seconds, std::vector<ServiceCase> servicesToOpenWith,
                     std::function<void()> whenDone)
        : processor (p)
        , signalSeconds (seconds)
        , services (std::move (servicesToOpenWith))
        , done (std::move (whenDone))
    {
        // The standard editor, as the host opens it, comes last and stays open.
        std::rotate (services.begin(), services.begin() + 1, services.end());
    }

    void start() { openWithNextService(); }

    void stop()
    {
        signal.stopThread (1000);
        probe.removeFromDesktop();
        editor.reset();
    }

private:
    using Step = void (OnScreenFigures::*)();

    // Each case opens a window as on the first opening (the panel's images decoded again), then
    // closes it while the update check is in flight; the last one stays open for the steady
    // figures.
    void openWithNextService()
    {
        const auto& service = services[serviceIndex];
        juce::ImageCache::releaseUnusedImages();
        probe.firstFrameAt = 0.0;
        openedAt = nowMs();

        if (serviceIndex + 1 == services.size())
            editor.reset (processor.createEditor());
        else
            editor = std::make_unique<PluginAudioProcessorEditor> (processor, environmentFor (service));

        probe.addAndMakeVisible (*editor);
        probe.setSize (editor->getWidth(), editor->getHeight());
        probe.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        probe.setVisible (true);
        waitForFirstFrame();
    }

    void waitForFirstFrame()
    {
        if (probe.firstFrameAt == 0.0)
        {
            juce::Timer::callAfterDelay (1, [this] { waitForFirstFrame(); });
            return;
        }

        std::cout << "on the desktop, first opening, " << services[serviceIndex].name
                  << ": createEditor to first frame " << probe.firstFrameAt - openedAt << " ms\n";

        if (serviceIndex + 1 == services.size())
        {
            after (1000, &OnScreenFigures::measureSilence);
            return;
        }

        after (300, &OnScreenFigures::closeAndOpenNext);
    }

    void closeAndOpenNext()
    {
        const auto closing = nowMs();
        probe.removeFromDesktop();
        editor.reset();
        std::cout << "on the desktop, " << services[serviceIndex].name << ": closing the editor " << nowMs() - closing
                  << " ms\n";
        ++serviceIndex;
        openWithNextService();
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
    std::vector<ServiceCase> services;
    size_t serviceIndex = 0;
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

class EditorFiguresApplication : public FiguresApplication
{
public:
    EditorFiguresApplication()
        : FiguresApplication ("quendrel_editor_figures")
    {
    }

    void initialise (const juce::String& commandLine) override
    {
        const auto signalSeconds = juce::jmax (1, commandLine.getIntValue() > 0 ? commandLine.getIntValue() : 10);
        processor = std::make_unique<scratch::ScratchProcessor> (makePluginEditor);
        printOffscreenFigures (**processor);
        printUpdateServiceFigures (**processor, serviceCases (silentService, unroutedService));

        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        {
            std::cout << "no display: run under xvfb-run -a for the on-screen figures\n";
            juce::MessageManager::callAsync ([] { quit(); });
            return;
        }

        figures = std::make_unique<OnScreenFigures> (**processor, signalSeconds,
                                                     serviceCases (silentService, unroutedService), [] { quit(); });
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
    SilentService silentService;
    UnroutedService unroutedService;
    std::unique_ptr<scratch::ScratchProcessor> processor;
    std::unique_ptr<OnScreenFigures> figures;
};

START_JUCE_APPLICATION (EditorFiguresApplication)
