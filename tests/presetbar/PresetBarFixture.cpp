/*
 * Implements the recording desktop, which keeps every chooser, question, message, page and popup
 * with its callback so a test can answer it later. Alongside it are helpers that run the message
 * loop, count update-check threads, write a popup menu as one line, fill the preset library and
 * open a bar. openBar starts the processor on demand before building the bar.
 */
#include "PresetBarFixture.h"

#include "Parameters.h"

#include <thread>

namespace bar_testing
{
// Nothing is shown: the request and callback wait in choosers until a test calls choose.
void RecordingDesktop::launch (juce::FileChooser&, const FileRequest& request,
                               std::function<void (const juce::File&)> chosen)
{
    choosers.push_back ({ request, std::move (chosen) });
}

void RecordingDesktop::askYesNo (const juce::String& title, const juce::String& message,
                                 std::function<void (bool)> answered)
{
    yesNoQuestions.push_back ({ title, message, std::move (answered) });
}

void RecordingDesktop::askYesNoDefaultNo (const juce::String& title, const juce::String& message,
                                          std::function<void (bool)> answered)
{
    // Goes to the same list as askYesNo, with defaultIsNo set.
    yesNoQuestions.push_back ({ title, message, std::move (answered), true });
}

void RecordingDesktop::askOkCancel (const juce::String& title, const juce::String& message,
                                    std::function<void (bool)> answered)
{
    okCancelQuestions.push_back ({ title, message, std::move (answered) });
}

void RecordingDesktop::tell (const juce::String& title, const juce::String& message)
{
    // Kept as title, colon and message in one string.
    told.add (title + ": " + message);
}

void RecordingDesktop::openInBrowser (const juce::URL& page)
{
    openedPages.add (page.toString (false));
}

void RecordingDesktop::showPopup (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options)
{
    popups.emplace_back (menu, options);
}

velmora::BarEnvironment recordingEnvironment (std::shared_ptr<RecordingDesktop> desktop, const juce::String& site)
{
    return { std::move (desktop), juce::URL (site) };
}

// Messages are dispatched before the first check, so even a timeout of 0 gives one pass; later
// passes come 2 ms apart until done holds or the deadline passes.
bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    for (;;)
    {
        testing_support::dispatchPendingMessages();

        if (done())
            return true;

        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
}

void pumpMessages (int milliseconds)
{
    // The condition never holds, so this always runs the whole time; pumpMessages (0) gives
    // exactly one pass.
    pumpMessagesUntil ([] { return false; }, milliseconds);
}

int updateCheckThreads()
{
    int count = 0;

    // Each directory under /proc/self/task is one thread of this process, and its comm file holds
    // that thread's name.
    for (const auto& task :
         juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*", juce::File::findDirectories))
        if (task.getFile().getChildFile ("comm").loadFileAsString().trim() == velmora::UpdateCheck::threadName)
            ++count;

    return count;
}

bool noUpdateCheckThreadLeft()
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 1000.0;

    // Polls every 2 ms, for up to a second.
    while (updateCheckThreads() != 0)
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;

        juce::Thread::sleep (2);
    }

    return true;
}

std::string outlineOf (const juce::PopupMenu& menu)
{
    juce::StringArray entries;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        auto text = item.text;

        // Submenus recurse inside braces, so an empty greyed-out folder comes out as Empty{}(off).
        if (item.subMenu != nullptr)
            text << "{" << outlineOf (*item.subMenu) << "}";

        if (!item.isEnabled)
            text << "(off)";

        entries.add (text);
    }

    return entries.joinIntoString ("|").toStdString();
}

void PresetBarTest::addFixtureTree()
{
    addPreset (factoryFolder(), "QUENDREL AC GTR.preset", 1.0f);
    addPreset (factoryFolder(), "Acoustic.preset", 2.0f);
    addPreset (factoryFolder(), "Drums/808.preset", 3.0f);
    addPreset (factoryFolder(), "Drums/Kick.preset", 4.0f);
    addPreset (artistsFolder(), "Alice/Shine.preset", -1.0f);
    addPreset (userFolder(), "Mine.preset", -2.0f);
    addPreset (userFolder(), "Warm.preset", -3.0f);
    addPreset (userFolder(), "Keys/Soft.preset", -4.0f);
    // A folder with no preset, which the menu lists greyed out.
    userFolder().getChildFile ("Empty").createDirectory();
}

velmora::MenuComponent& PresetBarTest::openBar()
{
    if (processor == nullptr)
        start();

    // Replaces and so destroys any earlier bar; the new one records on the same desktop.
    bar = std::make_unique<velmora::MenuComponent> (menu(), recordingEnvironment (desktop));
    return *bar;
}

float PresetBarTest::trim() const
{
    return testing_support::getParameter (*processor, ParamIDs::trim);
}

void PresetBarTest::setTrim (float value)
{
    testing_support::setParameter (*processor, ParamIDs::trim, value);
}
} // namespace bar_testing
