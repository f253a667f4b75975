#pragma once

#include "PluginEditor.h"
#include "PresetBarLayout.h"
#include "PresetLibraryFixture.h"
#include "velmora_menuComponent.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bar_testing
{
// Stands in for the desktop: records every dialog, box, page and popup that the bar asks for,
// and lets the test answer them.
class RecordingDesktop : public velmora::BarDesktop
{
public:
    struct Question
    {
        juce::String title, message;
        std::function<void (bool)> answer;
        bool defaultIsNo = false; // Return and Escape answer no
    };

    struct Chooser
    {
        FileRequest request;
        std::function<void (const juce::File&)> choose;
    };

    void launch (juce::FileChooser&, const FileRequest& request,
                 std::function<void (const juce::File&)> chosen) override;
    void askYesNo (const juce::String& title, const juce::String& message,
                   std::function<void (bool)> answered) override;
    void askYesNoDefaultNo (const juce::String& title, const juce::String& message,
                            std::function<void (bool)> answered) override;
    void askOkCancel (const juce::String& title, const juce::String& message,
                      std::function<void (bool)> answered) override;
    void tell (const juce::String& title, const juce::String& message) override;
    void openInBrowser (const juce::URL& page) override;
    void showPopup (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options) override;
    bool placesWindowsOnDesktop() override { return false; }

    std::vector<Chooser> choosers;
    std::vector<Question> yesNoQuestions, okCancelQuestions;
    juce::StringArray told;
    juce::StringArray openedPages;
    std::vector<std::pair<juce::PopupMenu, juce::PopupMenu::Options>> popups;
};

// An environment whose desktop is a recorder and whose site is the given address.
velmora::BarEnvironment recordingEnvironment (std::shared_ptr<RecordingDesktop> desktop,
                                              const juce::String& site = "https://velmora.example/");

// A popup menu on one line: "text" for an item, "text{...}" for a submenu, "(off)" after a
// greyed-out entry.
std::string outlineOf (const juce::PopupMenu& menu);

// Runs the message loop (timers, asynchronous calls) until `done` holds or the time is up.
bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMs);
void pumpMessages (int milliseconds);

// One tick of the bar's timer, as the message loop would give it.
inline void tick (velmora::MenuComponent& bar)
{
    bar.timerCallback();
}

// Threads of this process that carry the update check's name.
int updateCheckThreads();

// Whether every update-check thread is gone. The system removes a joined thread's entry from
// /proc a moment after the join returns, so this waits up to a second for the count to reach 0.
bool noUpdateCheckThreadLeft();

// A preset library on temporary folders, filled on disk, and a bar on it that talks to a
// recording desktop.
class PresetBarTest : public preset_testing::PresetLibraryTest
{
protected:
    // An offer's recorded answer holds the desktop that recorded it; the loop is broken here.
    // Recorded popups go before the bar whose look they use.
    ~PresetBarTest() override
    {
        desktop->popups.clear();
        bar.reset();
        desktop->okCancelQuestions.clear();
        desktop->yesNoQuestions.clear();
        desktop->choosers.clear();
    }

    // Factory: QUENDREL AC GTR (the default, TRIM 1), Acoustic (2), Drums/808 (3), Drums/Kick
    // (4); Artists: Alice/Shine (-1); User: Mine (-2), Warm (-3), Keys/Soft (-4) and an empty
    // folder Empty.
    void addFixtureTree();
    velmora::MenuComponent& openBar();

    juce::Button& button (PresetBarLayout::ButtonIndex index) { return *bar->buttons[index]; }
    void click (PresetBarLayout::ButtonIndex index)
    {
        button (index).triggerClick();
        pumpMessages (0);
    }
    juce::String shownName() const { return bar->nameLabel->textLabel.getText(); }
    // The number as the display draws it: empty when it shows no preset.
    juce::String shownNumber() const { return bar->nameLabel->getNumberText(); }
    velmora::Label::Showing shown() const { return bar->nameLabel->showing; }
    float trim() const;
    void setTrim (float value);

    std::shared_ptr<RecordingDesktop> desktop = std::make_shared<RecordingDesktop>();
    std::unique_ptr<velmora::MenuComponent> bar;
};
} // namespace bar_testing
