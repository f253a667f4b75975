#pragma once

#include "PresetBarLayout.h"
#include "velmora_label.h"
#include "velmora_menu.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace velmora
{
// Everything the preset bar asks of the desktop: file dialogs, message boxes, the browser, the
// popup menu and its own windows. The plug-in uses the real desktop; tests put a recorder here,
// so that no test opens a dialog, a browser or a window.
class BarDesktop
{
public:
    virtual ~BarDesktop() = default;

    // What a file dialog shows and allows; the bar makes its chooser from the same request.
    struct FileRequest
    {
        juce::String title;
        juce::File folder;
        juce::String patterns;
        int flags = 0;
        // The file name the dialog offers in the folder; empty for none.
        juce::String fileName;
    };

    // Runs the chooser asynchronously; `chosen` gets the chosen file, or the empty file when the
    // user cancelled.
    virtual void launch (juce::FileChooser& chooser, const FileRequest& request,
                         std::function<void (const juce::File&)> chosen);
    virtual void askYesNo (const juce::String& title, const juce::String& message,
                           std::function<void (bool yes)> answered);
    // As askYesNo, but Return and Escape both answer no: for a question whose yes loses data.
    virtual void askYesNoDefaultNo (const juce::String& title, const juce::String& message,
                                    std::function<void (bool yes)> answered);
    virtual void askOkCancel (const juce::String& title, const juce::String& message,
                              std::function<void (bool ok)> answered);
    virtual void tell (const juce::String& title, const juce::String& message);
    virtual void openInBrowser (const juce::URL& page);
    virtual void showPopup (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options);
    // Whether the bar's windows go on the screen, where they are also placed over the bar.
    virtual bool placesWindowsOnDesktop() { return true; }
};

// Where the bar's links and the update service live, and how the bar reaches the desktop.
struct BarEnvironment
{
    // The maker's site as this build knows it, the real desktop, and https only.
    static BarEnvironment standard();

    std::shared_ptr<BarDesktop> desktop;
    juce::URL site;
    int updateTimeoutMs = 3000;
    // Only for tests, whose update service is a plain server on the local machine.
    bool plainHttpAllowed = false;
};

// Asks the maker's update service, on a thread of its own, whether a newer version exists, and
// calls `onUpdateAvailable` on the message thread when the answer is a plain 200 whose body is
// exactly "true"; a redirect or any other status is no offer. The request has a time-out, and
// destroying the check cancels a request in flight and waits for its thread, which then ends at
// once, whatever the network does: no thread of ours may outlive the plug-in.
//
// It talks to libcurl itself rather than through juce::WebInputStream: that stream's cancel()
// cannot wake its own wait for the network, which lasts up to a second, while curl's poll can be
// woken from another thread at any moment. The service's name is looked up before curl runs,
// by a lookup that the thread can walk away from (curl's own cannot be interrupted).
class UpdateCheck : private juce::Thread, private juce::Timer
{
public:
    UpdateCheck (const juce::URL& site, const juce::String& productCode, int timeoutMs, bool plainHttpAllowed,
                 std::function<void()> onUpdateAvailable);
    ~UpdateCheck() override;

    // A site under the reserved ".example" domain has no service to ask, and only https is
    // used unless a test allows its local plain server.
    static bool shouldContact (const juce::URL& site, bool plainHttpAllowed);
    static juce::URL requestAddress (const juce::URL& site);
    static juce::String requestBody (const juce::String& productCode);
    static juce::URL downloadPage (const juce::URL& site, const juce::String& productName);

    static constexpr const char* threadName = "update check";

    // The answer has come, and an offer, if any, was made; or the request failed or was given up.
    bool hasFinished() const { return progress == Progress::finished; }

private:
    enum class Progress
    {
        asking,
        updateAvailable,
        finished
    };

    void run() override;
    void timerCallback() override;
    bool ask();
    std::string lookUpAddresses (const std::string& host);

    const juce::String address;
    const juce::String body;
    const int timeoutMs;
    const bool plainHttpAllowed;
    std::function<void()> onUpdateAvailable;
    std::atomic<Progress> progress{ Progress::asking };
    std::mutex requestLock;
    void* activeRequest = nullptr; // the curl multi handle while the request runs

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateCheck)
};

// The about card with the plug-in's version written over it.
class InfoWindow : public juce::DocumentWindow
{
public:
    using juce::DocumentWindow::DocumentWindow;

    void closeButtonPressed() override;
    void paintOverChildren (juce::Graphics& g) override;

    // Where the card is drawn, in window coordinates: smaller than the card when the window
    // is lower than it (a screen lower than the window), and the version goes with it.
    juce::Rectangle<float> getCardArea() const;

    static constexpr int versionWidth = PresetBarLayout::versionWidth;
    static constexpr int versionHeight = PresetBarLayout::versionHeight;

    std::function<void()> windowCloseButtonPressed = [] {};
    juce::Point<int> versionPosition;
    juce::ImageComponent infoImage;
};

// The strip at the top of the window that drives the preset library: browse, step, load, save
// and delete presets, compare two settings in slots A and B, the power switch, the maker's
// pages and the info window. It shows the library; the library outlives it.
class MenuComponent : public juce::Component,
                      public juce::Button::Listener,
                      public velmora::Label::Listener,
                      public juce::Timer,
                      private Menu::Listener
{
public:
    explicit MenuComponent (Menu& menuToUse, BarEnvironment environment = BarEnvironment::standard());
    ~MenuComponent() override;

    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void labelNameChange (int index, juce::String newName) override;
    void timerCallback() override;

    // Shows the current preset's name when asked; the popup menu is built again only when it
    // is opened, so a click on previous or next costs no walk over every preset.
    void loadMenu (bool updateLabel);

    // The window's zoom: the bar is drawn scaled by it, and so is the info window, as far as it
    // fits on its screen.
    void setZoom (float newZoom);
    float getZoom() const noexcept { return zoom; }

    bool isCheckingForUpdates() const { return updateCheck != nullptr && !updateCheck->hasFinished(); }
    void addMenuItems (juce::PopupMenu& parentMenu, juce::ValueTree folder);

    std::unique_ptr<juce::ImageComponent> background;
    juce::OwnedArray<juce::ImageButton> buttons;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> powerAttachment;
    std::unique_ptr<juce::PopupMenu> popupMenu;
    velmora::LabelLookAndFeel popupLookAndFeel;
    std::unique_ptr<velmora::Label> nameLabel;
    std::unique_ptr<juce::FileChooser> fileChooser;
    std::unique_ptr<InfoWindow> infoWindow;
    Menu& menu;

private:
    void presetLibraryChanged() override;
    void buildPopupMenu();
    void createButtons();
    void openInfoWindow();
    void sizeInfoWindow();
    void chooseFile (const BarDesktop::FileRequest& request, std::function<void (const juce::File&)> chosen);
    void saveAs (const juce::File& file);
    void save (const Menu::SaveTarget& target);
    juce::File saveFolder();
    void confirmDelete();
    void step (int direction);
    void selectSlot (int slot);
    void copyToBothSlots();
    void offerDownload();

    BarEnvironment environment;
    float zoom = 1.0f;
    // Last, so it is the first to go: the request is cancelled before anything it could reach.
    std::unique_ptr<UpdateCheck> updateCheck;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuComponent)
};
} // namespace velmora
