// What a host sees of the open editor: loads the built VST3 through JUCE's hosting classes,
// shows its editor in a desktop window, plays silence, a sine and pink noise through the
// plug-in from an audio thread of its own, and prints for each phase:
//  - the CPU time of the host's message thread (which also runs the plug-in's timers and
//    painting, through the host's run loop), of the audio thread and of the whole process;
//  - the areas of the window that the X server saw drawn (X Damage, from a connection of its
//    own, so it counts what reached the screen whichever copy of JUCE drew it).
//
// Usage: xvfb-run -a tools/isolated-run.sh build/tools/quendrel_host_editor_figures
//            [seconds per phase, default 10] [path to Quendrel.vst3] [--no-editor] [--capture <folder>]
//            [--zoom <percent>] [--host-scale <factor>]
// --no-editor shows an empty window of the editor's size instead: what the host itself costs.
// --capture writes the plug-in's window as the X server shows it at the end of the silent and
// the sine phase (both settle on the same picture every run), for comparing two builds.
// --zoom writes the window's zoom into the user's settings file (under the isolated HOME) before
// the editor opens, as if the user had chosen it earlier; --host-scale asks the plug-in's view
// for that content scale, as a host on a display of that scale does.

#include "FiguresApplication.h"
#include "PluginLoader.h"
#include "PresetFolders.h"
#include "TestSignals.h"
#include "ThreadTime.h"
#include "UserSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <sys/resource.h>

// Under valgrind --tool=callgrind each phase is dumped on its own, so its instruction counts
// (which the machine's load does not change) can be read per thread; elsewhere these do nothing.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define QUENDREL_PROFILE_ZERO() CALLGRIND_ZERO_STATS
#define QUENDREL_PROFILE_DUMP(name) CALLGRIND_DUMP_STATS_AT (name)
#else
#define QUENDREL_PROFILE_ZERO()
#define QUENDREL_PROFILE_DUMP(name)
#endif

#include <atomic>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <map>
#include <mutex>
#include <poll.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

double processCpuSeconds()
{
    rusage usage{};
    getrusage (RUSAGE_SELF, &usage);
    const auto seconds = [] (const timeval& t)
    { return static_cast<double> (t.tv_sec) + static_cast<double> (t.tv_usec) * 1.0e-6; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

// The calling thread's user and system CPU time and how often it blocked and woke again: a
// message thread that wakes for every timer pays for each wake-up in the kernel.
struct ThreadUsage
{
    double userSeconds = 0.0;
    double systemSeconds = 0.0;
    long wakeUps = 0;

    static ThreadUsage now()
    {
        rusage usage{};
        getrusage (RUSAGE_THREAD, &usage);
        const auto seconds = [] (const timeval& t)
        { return static_cast<double> (t.tv_sec) + static_cast<double> (t.tv_usec) * 1.0e-6; };
        return { seconds (usage.ru_utime), seconds (usage.ru_stime), usage.ru_nvcsw };
    }
};

double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

enum class Signal
{
    silence,
    sine,
    pinkNoise
};

// Plays blocks through the plug-in in real time, as a host's audio thread would.
class AudioThread : public juce::Thread
{
public:
    explicit AudioThread (juce::AudioPluginInstance& p)
        : juce::Thread ("host audio")
        , plugin (p)
        , pinkNoise (testSignals::pinkNoise (static_cast<int> (sampleRate) * 4, 0x5eed, -12.0))
    {
    }

    void play (Signal s) { signal = s; }
    double cpuSeconds() const { return cpu.load(); }

    void run() override
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto blockMs = 1000.0 * blockSize / sampleRate;
        auto deadline = nowMs();
        juce::int64 position = 0;

        while (!threadShouldExit())
        {
            fill (buffer, position);
            plugin.processBlock (buffer, midi);
            position += blockSize;
            cpu = threadCpuSeconds();

            deadline += blockMs;
            const auto wait = static_cast<int> (deadline - nowMs());
            if (wait > 0)
                juce::Thread::sleep (wait);
        }
    }

private:
    void fill (juce::AudioBuffer<float>& buffer, juce::int64 position) const
    {
        const auto current = signal.load();

        if (current == Signal::sine)
        {
            testSignals::fillSine (buffer, 440.0, sampleRate, 0.5f, position);
            return;
        }

        for (int i = 0; i < blockSize; ++i)
        {
            const auto n = position + i;
            auto sample = 0.0f;

            if (current == Signal::pinkNoise)
                sample = pinkNoise[static_cast<size_t> (n % static_cast<juce::int64> (pinkNoise.size()))];

            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                buffer.setSample (channel, i, sample);
        }
    }

    juce::AudioPluginInstance& plugin;
    const std::vector<float> pinkNoise;
    std::atomic<Signal> signal{ Signal::silence };
    std::atomic<double> cpu{ 0.0 };
};

// Counts the rectangles that the X server reports drawn in the innermost windows of the host's
// window (the plug-in's own window among them), in the host window's coordinates.
class DamageWatcher : public juce::Thread
{
public:
    DamageWatcher()
        : juce::Thread ("damage watcher")
    {
    }

    ~DamageWatcher() override
    {
        stopThread (2000);
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool watch (unsigned long hostWindow)
    {
        display = XOpenDisplay (nullptr);
        int errorBase = 0;

        if (display == nullptr || !XDamageQueryExtension (display, &damageEventBase, &errorBase))
            return false;

        watchTree (static_cast<Window> (hostWindow), static_cast<Window> (hostWindow));
        XFlush (display);
        startThread();
        return true;
    }

    struct Figures
    {
        std::map<std::string, int> areas; // "x y w h" to the number of times it was drawn
        double pixels = 0.0;
        int rectangles = 0;
    };

    void startCounting()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        figures = {};
        counting = true;
    }

    Figures stopCounting()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        counting = false;
        return figures;
    }

    // The innermost window with the largest area (the plug-in's), as the X server shows it now.
    juce::Image captureLargestWindow() const
    {
        auto largest = offsets.end();
        for (auto it = offsets.begin(); it != offsets.end(); ++it)
            if (largest == offsets.end() || it->second.w * it->second.h > largest->second.w * largest->second.h)
                largest = it;

        auto* connection = largest != offsets.end() ? XOpenDisplay (nullptr) : nullptr;
        if (connection == nullptr)
            return {};

        juce::Image image;
        const auto& placement = largest->second;

        if (auto* pixels = XGetImage (connection, largest->first, 0, 0, static_cast<unsigned int> (placement.w),
                                      static_cast<unsigned int> (placement.h), AllPlanes, ZPixmap))
        {
            image = juce::Image (juce::Image::RGB, placement.w, placement.h, false);

            for (int y = 0; y < placement.h; ++y)
                for (int x = 0; x < placement.w; ++x)
                    image.setPixelAt (x, y,
                                      juce::Colour (static_cast<juce::uint32> (XGetPixel (pixels, x, y)))
                                          .withAlpha (static_cast<juce::uint8> (255)));

            XDestroyImage (pixels);
        }

        XCloseDisplay (connection);
        return image;
    }

    juce::String describeWindows() const
    {
        juce::StringArray lines;
        for (const auto& [window, offset] : offsets)
            lines.add ("    window 0x" + juce::String::toHexString (static_cast<juce::int64> (window)) + " at " +
                       juce::String (offset.x) + " " + juce::String (offset.y) + ", " + juce::String (offset.w) +
                       " x " + juce::String (offset.h));
        return lines.joinIntoString ("\n");
    }

    void run() override
    {
        pollfd connection{ ConnectionNumber (display), POLLIN, 0 };

        while (!threadShouldExit())
        {
            while (XPending (display) > 0)
            {
                XEvent event;
                XNextEvent (display, &event);

                if (event.type == damageEventBase + XDamageNotify)
                    record (*reinterpret_cast<XDamageNotifyEvent*> (&event));
            }

            poll (&connection, 1, 20);
        }
    }

private:
    struct Placement
    {
        int x, y, w, h;
    };

    void watchTree (Window window, Window hostWindow)
    {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates (display, window, hostWindow, 0, 0, &x, &y, &child);
        XWindowAttributes attributes{};
        XGetWindowAttributes (display, window, &attributes);
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int numChildren = 0;

        if (XQueryTree (display, window, &root, &parent, &children, &numChildren) == 0)
            return;

        for (unsigned int i = 0; i < numChildren; ++i)
            watchTree (children[i], hostWindow);

        if (children != nullptr)
            XFree (children);

        // A window's damage includes what is drawn in the windows inside it: watching only the
        // innermost ones counts each drawing once.
        if (numChildren == 0)
        {
            offsets[window] = { x, y, attributes.width, attributes.height };
            XDamageCreate (display, window, XDamageReportRawRectangles);
        }
    }

    void record (const XDamageNotifyEvent& damage)
    {
        const auto found = offsets.find (damage.drawable);
        const auto offset = found != offsets.end() ? found->second : Placement{ 0, 0, 0, 0 };
        const std::lock_guard<std::mutex> lock (mutex);

        if (!counting)
            return;

        const auto key = juce::String (damage.area.x + offset.x) + " " + juce::String (damage.area.y + offset.y) + " " +
                         juce::String (damage.area.width) + " " + juce::String (damage.area.height) + " (window 0x" +
                         juce::String::toHexString (static_cast<juce::int64> (damage.drawable)) + ")";
        ++figures.areas[key.toStdString()];
        figures.pixels += static_cast<double> (damage.area.width) * damage.area.height;
        ++figures.rectangles;
    }

    Display* display = nullptr;
    int damageEventBase = 0;
    std::map<Window, Placement> offsets;
    std::mutex mutex;
    bool counting = false;
    Figures figures;
};

class HostWindow : public juce::DocumentWindow
{
public:
    explicit HostWindow (juce::Component& content)
        : juce::DocumentWindow ("Quendrel host", juce::Colours::black, 0, true)
    {
        setUsingNativeTitleBar (true);
        setContentNonOwned (&content, true);
        setTopLeftPosition (40, 40);
        setVisible (true);
    }

    void closeButtonPressed() override {}
};

struct Phase
{
    const char* name;
    Signal signal;
    const char* captureName; // what the window shows at the end, when it is the same every run
};

constexpr Phase phases[]{ { "silence", Signal::silence, "host-silence.png" },
                          { "sine 440 Hz, peak 0.5", Signal::sine, "host-sine.png" },
                          { "pink noise, -12 dBFS RMS", Signal::pinkNoise, nullptr },
                          { "silence again", Signal::silence, nullptr } };

// Runs on the message loop: loads the plug-in, opens its editor and measures one phase after
// another. CPU times read here, on the message thread, are the message thread's.
class HostedEditorFigures
{
public:
    HostedEditorFigures (const juce::String& bundle, int seconds, const juce::File& captures, bool withoutEditor,
                         float scaleOfHost, std::function<void()> whenDone)
        : bundlePath (bundle)
        , phaseSeconds (seconds)
        , captureFolder (captures)
        , showEditor (!withoutEditor)
        , hostScale (scaleOfHost)
        , done (std::move (whenDone))
    {
    }

    ~HostedEditorFigures()
    {
        damage.reset();
        window.reset();
        editor.reset();

        if (audio != nullptr)
            audio->stopThread (2000);

        audio.reset();

        if (plugin != nullptr)
            plugin->releaseResources();
    }

    bool start()
    {
        loader =
            std::make_unique<hosting::PluginLoader> (hosting::Format::vst3, juce::File (bundlePath), juce::String());
        plugin = loader->load (sampleRate, blockSize);

        if (plugin == nullptr)
        {
            std::cerr << "cannot load " << bundlePath << ": " << loader->lastError << "\n";
            return false;
        }

        plugin->setPlayConfigDetails (2, 2, sampleRate, blockSize);
        plugin->prepareToPlay (sampleRate, blockSize);
        audio = std::make_unique<AudioThread> (*plugin);
        audio->startThread (juce::Thread::Priority::high);

        const auto openingStarted = nowMs();
        editor.reset (plugin->createEditorIfNeeded());

        if (editor == nullptr)
        {
            std::cerr << "the plug-in gave no editor\n";
            return false;
        }

        if (hostScale != 1.0f)
            editor->setScaleFactor (hostScale);

        const auto editorMade = nowMs();

        std::cout << std::fixed << std::setprecision (2) << (showEditor ? "the editor, " : "an empty window, ")
                  << editor->getWidth() << " x " << editor->getHeight() << ", on the desktop; " << phaseSeconds
                  << " s per phase\n";

        if (showEditor)
        {
            window = std::make_unique<HostWindow> (*editor);
            std::cout << "editor made in " << editorMade - openingStarted << " ms, on the desktop "
                      << nowMs() - editorMade << " ms later; the window is " << window->getWidth() << " x "
                      << window->getHeight() << "\n";
        }
        else
        {
            standIn.setSize (editor->getWidth(), editor->getHeight());
            standIn.setOpaque (true);
            editor.reset();
            window = std::make_unique<HostWindow> (standIn);
        }
        after (2000, [this] { watchDamage(); });
        return true;
    }

private:
    void after (int milliseconds, std::function<void()> step)
    {
        juce::Timer::callAfterDelay (milliseconds, std::move (step));
    }

    void watchDamage()
    {
        damage = std::make_unique<DamageWatcher>();

        if (auto* peer = window->getPeer(); peer == nullptr || !damage->watch ((unsigned long)peer->getNativeHandle()))
        {
            std::cout << "no X Damage here: repainted areas not counted\n";
            damage.reset();
        }
        else
        {
            std::cout << "watching the innermost windows of the host window:\n" << damage->describeWindows() << "\n";
        }

        startPhase (0);
    }

    // Each signal plays for a second before counting starts, so the lamps have settled on it.
    void startPhase (size_t index)
    {
        if (index == std::size (phases))
        {
            done();
            return;
        }

        audio->play (phases[index].signal);
        after (1000,
               [this, index]
               {
                   if (damage != nullptr)
                       damage->startCounting();

                   QUENDREL_PROFILE_ZERO();
                   wallAtStart = nowMs();
                   messageCpuAtStart = threadCpuSeconds();
                   messageUsageAtStart = ThreadUsage::now();
                   processCpuAtStart = processCpuSeconds();
                   audioCpuAtStart = audio->cpuSeconds();
                   after (phaseSeconds * 1000, [this, index] { report (index); });
               });
    }

    void report (size_t index)
    {
        QUENDREL_PROFILE_DUMP (phases[index].name);
        const auto seconds = (nowMs() - wallAtStart) / 1000.0;
        const auto messageMs = 1000.0 * (threadCpuSeconds() - messageCpuAtStart) / seconds;
        const auto usage = ThreadUsage::now();
        const auto processPercent = 100.0 * (processCpuSeconds() - processCpuAtStart) / seconds;
        const auto audioPercent = 100.0 * (audio->cpuSeconds() - audioCpuAtStart) / seconds;

        std::cout << phases[index].name << ", " << seconds << " s:\n"
                  << "  message thread " << messageMs << " ms of CPU per second (" << messageMs / 10.0
                  << " % of one core); audio thread " << audioPercent << " %; whole process " << processPercent
                  << " %\n"
                  << "  message thread: user "
                  << 1000.0 * (usage.userSeconds - messageUsageAtStart.userSeconds) / seconds << " ms/s, system "
                  << 1000.0 * (usage.systemSeconds - messageUsageAtStart.systemSeconds) / seconds << " ms/s, "
                  << static_cast<double> (usage.wakeUps - messageUsageAtStart.wakeUps) / seconds << " wake-ups/s\n";

        if (damage != nullptr)
        {
            const auto figures = damage->stopCounting();
            std::cout << "  drawn on screen: " << figures.rectangles / seconds << " rectangles, "
                      << figures.pixels / seconds << " pixels per second; by area (x y w h in the host window: "
                      << "times per second):\n";

            for (const auto& [area, count] : figures.areas)
                std::cout << "    " << area << ": " << count / seconds << "\n";

            if (captureFolder != juce::File() && phases[index].captureName != nullptr)
                writeCapture (damage->captureLargestWindow(), captureFolder.getChildFile (phases[index].captureName));
        }

        startPhase (index + 1);
    }

    static void writeCapture (const juce::Image& image, const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat png;

        const auto written = image.isValid() && stream.openedOk() && png.writeImageToStream (image, stream);
        stream.flush(); // a failed write shows only once the stream has flushed

        if (written && stream.getStatus().wasOk())
            std::cout << "  the window as shown: " << file.getFullPathName() << "\n";
        else
            std::cout << "  cannot write " << file.getFullPathName() << "\n";
    }

    // Stands for the editor in the baseline run: what the host's own window costs.
    struct StandIn : public juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    };

    juce::String bundlePath;
    int phaseSeconds;
    juce::File captureFolder;
    bool showEditor;
    float hostScale;
    StandIn standIn;
    std::function<void()> done;
    std::unique_ptr<hosting::PluginLoader> loader; // outlives the instance it made
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<AudioThread> audio;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<HostWindow> window;
    std::unique_ptr<DamageWatcher> damage;
    double wallAtStart = 0.0, messageCpuAtStart = 0.0, processCpuAtStart = 0.0, audioCpuAtStart = 0.0;
    ThreadUsage messageUsageAtStart;
};
} // namespace

class HostEditorFiguresApplication : public FiguresApplication
{
public:
    HostEditorFiguresApplication()
        : FiguresApplication ("quendrel_host_editor_figures")
    {
    }

    void initialise (const juce::String& commandLine) override
    {
        auto seconds = 10;
        juce::String bundle (QUENDREL_VST3_BUNDLE);
        juce::File captures;
        auto withoutEditor = false;
        auto hostScale = 1.0f;
        auto zoom = 0;
        const auto arguments = juce::StringArray::fromTokens (commandLine, true);

        for (int i = 0; i < arguments.size(); ++i)
        {
            const auto argument = arguments[i].unquoted();

            if (argument == "--no-editor")
                withoutEditor = true;
            else if (argument == "--capture" && i + 1 < arguments.size())
                captures = juce::File::getCurrentWorkingDirectory().getChildFile (arguments[++i].unquoted());
            else if (argument == "--zoom" && i + 1 < arguments.size())
                zoom = arguments[++i].getIntValue();
            else if (argument == "--host-scale" && i + 1 < arguments.size())
                hostScale = arguments[++i].getFloatValue();
            else if (argument.containsOnly ("0123456789") && argument.getIntValue() > 0)
                seconds = argument.getIntValue();
            else
                bundle = argument;
        }

        if (!hosting::isIsolated())
            return fail ("run this program through tools/isolated-run.sh");

        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
            return fail ("no display: run it under xvfb-run -a");

        if (!(hostScale >= 1.0f && hostScale <= 4.0f))
            return fail ("--host-scale takes a factor from 1 to 4");

        // Only under the isolated HOME: the user's real settings are never touched.
        if (zoom != 0 &&
            !velmora::UserSettings::writeInteger (velmora::PresetFolders::standard ("Velmora", "Quendrel").userSettings,
                                                  velmora::UserSettings::zoomKey, zoom))
            return fail ("cannot write the zoom into the settings file");

        figures = std::make_unique<HostedEditorFigures> (bundle, seconds, captures, withoutEditor, hostScale,
                                                         [this] { quit(); });

        if (!figures->start())
            return fail ("");
    }

    void shutdown() override { figures.reset(); }

private:
    std::unique_ptr<HostedEditorFigures> figures;
};

START_JUCE_APPLICATION (HostEditorFiguresApplication)
