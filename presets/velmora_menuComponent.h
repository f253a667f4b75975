#pragma once

#include "PresetBarLayout.h"
#include "UpdateRequest.h"
#include "velmora_label.h"
#include "velmora_menu.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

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
    // Thread: message thread.
    virtual void launch (juce::FileChooser& chooser, const FileRequest& request,
                         std::function<void (const juce::File&)> chosen);
    // Thread: message thread.
    virtual void askYesNo (const juce::String& title, const juce::String& message,
                           std::function<void (bool yes)> answered);
    // As askYesNo, but Return and Escape both answer no: for a question whose yes loses data.
    // Thread: message thread.
    virtual void askYesNoDefaultNo (const juce::String& title, const juce::String& message,
                                    std::function<void (bool yes)> answered);
    // Thread: message thread.
    virtual void askOkCancel (const juce::String& title, const juce::String& message,
                              std::function<void (bool ok)> answered);
    // Thread: message thread.
    virtual void tell (const juce::String& title, const juce::String& message);
    // Thread: message thread.
    virtual void openInBrowser (const juce::URL& page);
    // Thread: message thread.
    virtual void showPopup (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options);
    // Whether the bar's windows go on the screen, where they are also placed over the bar.
    // Thread: any.
    virtual bool placesWindowsOnDesktop() { return true; }
};

// Where the bar's links and the update service live, and how the bar reaches the desktop.
struct BarEnvironment
{
    // The maker's site as this build knows it, the real desktop, and https only.
    // Thread: any.
    static BarEnvironment standard();

    std::shared_ptr<BarDesktop> desktop;
    juce::URL site;
    int updateTimeoutMs = 3000;
    // Only for tests, whose update service is a plain server on the local machine.
    bool plainHttpAllowed = false;
};

// Asks the maker's update service whether a newer version exists (the request and its thread:
// UpdateRequest), and calls `onUpdateAvailable` on the message thread when the answer is yes.
// Destroying the check cancels a request in flight and waits for its thread, which then ends at
// once.
class UpdateCheck : private juce::Timer
{
public:
    // Thread: message thread, which its timer needs.
    UpdateCheck (const juce::URL& site, const juce::String& productCode, int timeoutMs, bool plainHttpAllowed,
                 std::function<void()> onUpdateAvailable);
    // Thread: message thread.
    ~UpdateCheck() override;

    // A site under the reserved ".example" domain has no service to ask, and only https is
    // used unless a test allows its local plain server.
    // Thread: any.
    static bool shouldContact (const juce::URL& site, bool plainHttpAllowed);
    // Thread: any.
    static juce::URL requestAddress (const juce::URL& site);
    // Thread: any.
    static juce::String requestBody (const juce::String& productCode);
    // Thread: any.
    static juce::URL downloadPage (const juce::URL& site, const juce::String& productName);

    static constexpr const char* threadName = UpdateRequest::threadName;

    // The answer has come, and an offer, if any, was made; or the request failed or was given up.
    // Thread: message thread.
    bool hasFinished() const { return finished; }

private:
    void timerCallback() override;

    std::function<void()> onUpdateAvailable;
    bool finished = false;
    UpdateRequest request;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateCheck)
};

// The about card with the plug-in's version written over it.
class InfoWindow : public juce::DocumentWindow
{
public:
    using juce::DocumentWindow::DocumentWindow;

    // Thread: message thread.
    void closeButtonPressed() override;
    // Thread: message thread.
    void paintOverChildren (juce::Graphics& g) override;

    // Where the card is drawn, in window coordinates: smaller than the card when the window
    // is lower than it (a screen lower than the window), and the version goes with it.
    // Thread: message thread.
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
    // Thread: message thread.
    explicit MenuComponent (Menu& menuToUse, BarEnvironment environment = BarEnvironment::standard());
    // Thread: message thread.
    ~MenuComponent() override;

    // Thread: message thread.
    void resized() override;
    // Thread: message thread.
    void buttonClicked (juce::Button* button) override;
    // Thread: message thread.
    void labelNameChange (int index, juce::String newName) override;
    // Thread: message thread.
    void timerCallback() override;

    // Shows the current preset's name when asked; the popup menu is built again only when it
    // is opened, so a click on previous or next costs no walk over every preset.
    // Thread: message thread.
    void loadMenu (bool updateLabel);

    // The window's zoom: the bar is drawn scaled by it, and so is the info window, as far as it
    // fits on its screen.
    // Thread: message thread.
    void setZoom (float newZoom);
    // Thread: message thread.
    float getZoom() const noexcept { return zoom; }

    // Thread: message thread.
    bool isCheckingForUpdates() const { return updateCheck != nullptr && !updateCheck->hasFinished(); }
    // Thread: message thread.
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
