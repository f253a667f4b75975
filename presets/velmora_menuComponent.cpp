#include "velmora_menuComponent.h"

#include "ClippedPaintCache.h"
#include "EmbeddedFiles.h"
#include "PluginProcessor.h"
#include "PresetBarLayout.h"
#include "QuendrelAssets.h"

#include <curl/curl.h>
#include <string>

namespace velmora
{
namespace
{
const juce::Identifier folderType ("presets");
const juce::Identifier presetType ("preset");
const juce::Identifier nameProperty ("name");

// The embedded picture that was made from this file of assets/.
juce::Image embeddedPicture (const char* fileName)
{
    const auto bytes = EmbeddedFiles::find (fileName);
    return bytes.data != nullptr ? juce::ImageCache::getFromMemory (bytes.data, bytes.size) : juce::Image();
}

juce::String platformSegment()
{
#if JUCE_MAC
    return "mac";
#elif JUCE_WINDOWS
    return "windows";
#else
    return "linux";
#endif
}
} // namespace

void BarDesktop::launch (juce::FileChooser& chooser, const FileRequest& request,
                         std::function<void (const juce::File&)> chosen)
{
    chooser.launchAsync (request.flags,
                         [chosen = std::move (chosen)] (const juce::FileChooser& done) { chosen (done.getResult()); });
}

void BarDesktop::askYesNo (const juce::String& title, const juce::String& message, std::function<void (bool)> answered)
{
    juce::NativeMessageBox::showYesNoBox (
        juce::MessageBoxIconType::NoIcon, title, message, nullptr,
        juce::ModalCallbackFunction::create ([answered = std::move (answered)] (int result)
                                             { answered (result != 0); }));
}

void BarDesktop::askOkCancel (const juce::String& title, const juce::String& message,
                              std::function<void (bool)> answered)
{
    juce::NativeMessageBox::showOkCancelBox (
        juce::MessageBoxIconType::QuestionIcon, title, message, nullptr,
        juce::ModalCallbackFunction::create ([answered = std::move (answered)] (int result)
                                             { answered (result != 0); }));
}

void BarDesktop::tell (const juce::String& title, const juce::String& message)
{
    juce::NativeMessageBox::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
}

void BarDesktop::openInBrowser (const juce::URL& page)
{
    page.launchInDefaultBrowser();
}

void BarDesktop::showPopup (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options)
{
    juce::PopupMenu (menu).showMenuAsync (options);
}

BarEnvironment BarEnvironment::standard()
{
    return { std::make_shared<BarDesktop>(), juce::URL (QUENDREL_SITE_URL) };
}

UpdateCheck::UpdateCheck (const juce::URL& site, const juce::String& productCode, int timeoutMsToUse,
                          bool plainHttpAllowedToUse, std::function<void()> whenUpdateAvailable)
    : juce::Thread (threadName)
    , address (requestAddress (site).toString (false))
    , body (requestBody (productCode))
    , timeoutMs (timeoutMsToUse)
    , plainHttpAllowed (plainHttpAllowedToUse)
    , onUpdateAvailable (std::move (whenUpdateAvailable))
{
    startThread();
    startTimer (50);
}

UpdateCheck::~UpdateCheck()
{
    stopTimer();
    signalThreadShouldExit();

    {
        const std::scoped_lock lock (requestLock);

        if (activeRequest != nullptr)
            curl_multi_wakeup (activeRequest);
    }

    stopThread (-1);
}

bool UpdateCheck::shouldContact (const juce::URL& site, bool plainHttpAllowed)
{
    const auto scheme = site.getScheme().toLowerCase();
    const auto host = site.getDomain().toLowerCase();

    if (scheme != "https" && !(plainHttpAllowed && scheme == "http"))
        return false;

    return host.isNotEmpty() && host != "example" && !host.endsWith (".example");
}

juce::URL UpdateCheck::requestAddress (const juce::URL& site)
{
    return site.getChildURL ("installers/update/");
}

juce::String UpdateCheck::requestBody (const juce::String& productCode)
{
    auto* request = new juce::DynamicObject();
    request->setProperty ("code", productCode);
    request->setProperty ("version", QUENDREL_VERSION_STRING);
    return juce::JSON::toString (juce::var (request));
}

juce::URL UpdateCheck::downloadPage (const juce::URL& site)
{
    const auto downloadName = juce::String (PluginAudioProcessor::pluginName).toLowerCase();
    return site.getChildURL ("installers/" + platformSegment() + "/" + downloadName);
}

void UpdateCheck::run()
{
    progress = ask() && !threadShouldExit() ? Progress::updateAvailable : Progress::finished;
}

bool UpdateCheck::ask()
{
    struct Reply
    {
        std::string body;
        static size_t collect (char* data, size_t size, size_t count, void* reply)
        {
            // "true" and one byte more tell the answer; a longer body stops the transfer.
            auto& text = static_cast<Reply*> (reply)->body;
            const auto length = size * count;

            if (text.size() + length > 5)
                return 0;

            text.append (data, length);
            return length;
        }
    } reply;

    const auto protocols = plainHttpAllowed ? "http,https" : "https";
    auto* headers = curl_slist_append (nullptr, "Content-Type: application/json; charset=utf-8");
    auto* request = curl_easy_init();
    auto* multi = curl_multi_init();
    const auto postData = body.toStdString();
    bool answered = false;

    if (headers != nullptr && request != nullptr && multi != nullptr &&
        curl_easy_setopt (request, CURLOPT_URL, address.toRawUTF8()) == CURLE_OK &&
        curl_easy_setopt (request, CURLOPT_PROTOCOLS_STR, protocols) == CURLE_OK &&
        curl_easy_setopt (request, CURLOPT_REDIR_PROTOCOLS_STR, protocols) == CURLE_OK &&
        curl_easy_setopt (request, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
        curl_easy_setopt (request, CURLOPT_MAXREDIRS, 5L) == CURLE_OK &&
        curl_easy_setopt (request, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
        curl_easy_setopt (request, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long> (timeoutMs)) == CURLE_OK &&
        curl_easy_setopt (request, CURLOPT_TIMEOUT_MS, 2L * timeoutMs) == CURLE_OK &&
        curl_easy_setopt (request, CURLOPT_HTTPHEADER, headers) == CURLE_OK &&
        curl_easy_setopt (request, CURLOPT_POSTFIELDSIZE, static_cast<long> (postData.size())) == CURLE_OK &&
        curl_easy_setopt (request, CURLOPT_POSTFIELDS, postData.c_str()) == CURLE_OK &&
        curl_easy_setopt (request, CURLOPT_WRITEFUNCTION, &Reply::collect) == CURLE_OK &&
        curl_easy_setopt (request, CURLOPT_WRITEDATA, &reply) == CURLE_OK &&
        curl_multi_add_handle (multi, request) == CURLM_OK)
    {
        {
            const std::scoped_lock lock (requestLock);
            activeRequest = multi;
        }

        int running = 1;

        while (running > 0 && !threadShouldExit())
            if (curl_multi_perform (multi, &running) != CURLM_OK ||
                (running > 0 && curl_multi_poll (multi, nullptr, 0, 1000, nullptr) != CURLM_OK))
                break;

        {
            const std::scoped_lock lock (requestLock);
            activeRequest = nullptr;
        }

        int messages = 0;

        while (auto* message = curl_multi_info_read (multi, &messages))
            if (message->msg == CURLMSG_DONE && message->easy_handle == request)
                answered = message->data.result == CURLE_OK;

        curl_multi_remove_handle (multi, request);
    }

    curl_multi_cleanup (multi);
    curl_easy_cleanup (request);
    curl_slist_free_all (headers);
    return answered && reply.body == "true";
}

// The request runs on its own thread; the offer is made here, on the message thread.
void UpdateCheck::timerCallback()
{
    if (progress == Progress::asking)
        return;

    stopTimer();

    if (progress.exchange (Progress::finished) == Progress::updateAvailable)
        onUpdateAvailable();
}

void InfoWindow::closeButtonPressed()
{
    windowCloseButtonPressed();
}

void InfoWindow::paintOverChildren (juce::Graphics& g)
{
    g.setColour (juce::Colours::lightgrey);
    g.setFont (juce::Font (static_cast<float> (juce::roundToInt (0.025 * getHeight()))));
    const auto scaled = [this] (int length) { return juce::roundToInt (static_cast<float> (length) * cardScale); };
    g.drawText (QUENDREL_VERSION_STRING, scaled (versionPosition.x), scaled (versionPosition.y), scaled (versionWidth),
                scaled (versionHeight), juce::Justification::centredLeft, true);
}

MenuComponent::MenuComponent (Menu& menuToUse, BarEnvironment environmentToUse)
    : menu (menuToUse)
    , environment (std::move (environmentToUse))
{
    const auto backgroundImage = juce::ImageCache::getFromMemory (QuendrelAssets::presetbar_background_png,
                                                                  QuendrelAssets::presetbar_background_pngSize);
    background = std::make_unique<juce::ImageComponent>();
    background->setImage (backgroundImage, juce::RectanglePlacement::stretchToFit);
    // Painted once at the bar's size, so a button's repaint copies the pixels under it instead
    // of resampling the whole background.
    ClippedPaintCache::attachTo (*background);
    addAndMakeVisible (*background);

    createButtons();

    powerAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        *menu.processorState, menu.powerParameterId, *buttons[PresetBarLayout::powerButton]);

    buttons[menu.activeSlot == 0 ? PresetBarLayout::slotAButton : PresetBarLayout::slotBButton]->setToggleState (
        true, juce::dontSendNotification);

    nameLabel = std::make_unique<velmora::Label>();
    nameLabel->addListener (this);
    addAndMakeVisible (*nameLabel);

    loadMenu (true);

    setSize (backgroundImage.getWidth() / 2, backgroundImage.getHeight() / 2);

    if (UpdateCheck::shouldContact (environment.site, environment.plainHttpAllowed))
        updateCheck = std::make_unique<UpdateCheck> (environment.site, menu.productCode, environment.updateTimeoutMs,
                                                     environment.plainHttpAllowed, [this] { offerDownload(); });

    startTimer (100);
}

MenuComponent::~MenuComponent()
{
    updateCheck.reset();
    popupMenu->setLookAndFeel (nullptr);
}

void MenuComponent::createButtons()
{
    for (const auto& row : PresetBarLayout::buttons)
    {
        const auto isToggle = row.kind == PresetBarLayout::ButtonKind::toggle;
        const auto normal = embeddedPicture (row.normalPicture);
        const auto highlight = embeddedPicture (row.highlightPicture);

        auto* button = buttons.add (std::make_unique<juce::ImageButton>());
        button->setImages (true, true, true, normal, 1.0f, {}, isToggle ? juce::Image() : highlight, 1.0f, {},
                           highlight, 1.0f, {}, 0.0f);
        button->setClickingTogglesState (isToggle);
        button->setComponentID (row.name);
        button->addListener (this);
        button->setTransform (juce::AffineTransform::scale (0.5f));
        addAndMakeVisible (button);
    }
}

void MenuComponent::resized()
{
    background->setBounds (getLocalBounds());

    for (size_t i = 0; i < PresetBarLayout::buttons.size(); ++i)
        buttons[static_cast<int> (i)]->setBounds (PresetBarLayout::buttons[i].bounds);

    nameLabel->setBounds (PresetBarLayout::nameLabelBounds);
}

void MenuComponent::buttonClicked (juce::Button* button)
{
    switch (buttons.indexOf (static_cast<juce::ImageButton*> (button)))
    {
    case PresetBarLayout::siteButton:
        environment.desktop->openInBrowser (environment.site);
        break;
    case PresetBarLayout::infoButton:
        openInfoWindow();
        break;
    case PresetBarLayout::manualsButton:
        environment.desktop->openInBrowser (environment.site.getChildURL ("pages/plug-in-manuals"));
        break;
    case PresetBarLayout::loadButton:
        chooseFile ({ "Load preset file", menu.getDirectory (Menu::DirectoryType::user), "*.preset",
                      juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles },
                    [bar = juce::Component::SafePointer<MenuComponent> (this)] (const juce::File& file)
                    {
                        if (bar != nullptr && file.existsAsFile())
                            bar->menu.loadPresetFile (file);
                    });
        break;
    case PresetBarLayout::menuButton:
        loadMenu (false);
        environment.desktop->showPopup (*popupMenu, juce::PopupMenu::Options()
                                                        .withTargetComponent (nameLabel.get())
                                                        .withMinimumWidth (nameLabel->getWidth())
                                                        .withStandardItemHeight (50));
        break;
    case PresetBarLayout::previousButton:
        step (-1);
        break;
    case PresetBarLayout::nextButton:
        step (1);
        break;
    case PresetBarLayout::saveButton:
        chooseFile ({ "Save preset file", menu.getDirectory (Menu::DirectoryType::user), "*.preset",
                      juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting },
                    [bar = juce::Component::SafePointer<MenuComponent> (this)] (const juce::File& file)
                    {
                        if (bar != nullptr && file.getFullPathName().isNotEmpty())
                            bar->saveAs (file);
                    });
        break;
    case PresetBarLayout::deleteButton:
        confirmDelete();
        break;
    case PresetBarLayout::slotAButton:
        selectSlot (0);
        break;
    case PresetBarLayout::copyButton:
        copyToBothSlots();
        break;
    case PresetBarLayout::slotBButton:
        selectSlot (1);
        break;
    default:
        break;
    }
}

void MenuComponent::labelNameChange (int, juce::String newName)
{
    menu.changeName (newName);
}

// Follows a state that the host or a slot restored: the preset it names becomes current.
void MenuComponent::timerCallback()
{
    if (!menu.stateRestored.exchange (false))
        return;

    // Read from a copy taken under the container's lock: the host may be replacing the state.
    const auto path = menu.getStatePath();

    if (auto node = menu.findChildWithPath (menu.presetTree, path); node.isValid())
    {
        menu.currentPreset = node;
        loadMenu (true);
    }
}

void MenuComponent::loadMenu (bool updateLabel)
{
    if (updateLabel)
    {
        const auto current = menu.currentPreset;
        auto number = 0;

        if (current != menu.getDefaultTree())
            for (const auto& sibling : current.getParent())
            {
                if (sibling == current)
                    break;

                if (sibling.hasType (presetType))
                    ++number;
            }

        nameLabel->presetIndex = number;
        nameLabel->presetName = menu.getPresetFile (current).getFileNameWithoutExtension();
        // Numbered from 0 only in the Factory top folder, as the popup menu numbers them, so a
        // preset in a factory subfolder shows the number its menu entry carries.
        nameLabel->isFactoryPreset = current.getParent() == menu.getCategoryTree (Menu::Category::factory);
        nameLabel->textLabel.setText (nameLabel->presetName, juce::dontSendNotification);
        nameLabel->resized();
        nameLabel->repaint();
    }

    if (popupMenu != nullptr)
        popupMenu->setLookAndFeel (nullptr);

    popupMenu = std::make_unique<juce::PopupMenu>();
    popupMenu->setLookAndFeel (&popupLookAndFeel);

    for (const auto category : { Menu::Category::factory, Menu::Category::artists, Menu::Category::user })
        addMenuItems (*popupMenu, menu.getCategoryTree (category));
}

void MenuComponent::addMenuItems (juce::PopupMenu& parentMenu, juce::ValueTree folder)
{
    juce::PopupMenu submenu;

    for (const auto& child : folder)
        if (child.hasType (folderType))
            addMenuItems (submenu, child);

    const auto folderIsFactoryTop = folder == menu.getCategoryTree (Menu::Category::factory);
    auto index = 0;

    for (const auto& child : folder)
    {
        if (child.hasType (folderType))
            continue;

        // The digital font's full stop takes no room of its own; the space keeps it off the name.
        const auto text = velmora::Label::getIndexString (index++, folderIsFactoryTop) + " " +
                          child[nameProperty].toString().replace (".preset", "");
        submenu.addItem (text,
                         [bar = juce::Component::SafePointer<MenuComponent> (this), child]
                         {
                             if (bar == nullptr)
                                 return;

                             bar->menu.loadPreset (child);
                             bar->loadMenu (true);
                         });
    }

    parentMenu.addSubMenu (folder[nameProperty].toString(), submenu, true);
}

void MenuComponent::openInfoWindow()
{
    auto window = std::make_unique<InfoWindow> (
        "Info", juce::Colours::black, juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton,
        environment.desktop->placesWindowsOnDesktop());
    window->setUsingNativeTitleBar (true);

    window->infoImage.setImage (embeddedPicture (PresetBarLayout::infoCardPicture));

    infoWindow = std::move (window);
    sizeInfoWindow();
    infoWindow->setVisible (true);
    if (environment.desktop->placesWindowsOnDesktop())
    {
        infoWindow->centreAroundComponent (this, infoWindow->getWidth(), infoWindow->getHeight());

        if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds()))
            infoWindow->setBounds (infoWindow->getBounds().constrainedWithin (display->userArea));
    }
    infoWindow->setAlwaysOnTop (true);
    infoWindow->versionPosition = PresetBarLayout::versionPosition;
    infoWindow->windowCloseButtonPressed = [bar = juce::Component::SafePointer<MenuComponent> (this)]
    {
        if (bar != nullptr)
            bar->infoWindow.reset();
    };
}

void MenuComponent::setZoom (float newZoom)
{
    zoom = newZoom;
    setTransform (zoom == 1.0f ? juce::AffineTransform() : juce::AffineTransform::scale (zoom));

    if (infoWindow != nullptr)
        sizeInfoWindow();
}

// The card grows with the window's zoom, but never past the screen that shows the bar: a card
// taller than the screen would hide its own title bar.
void MenuComponent::sizeInfoWindow()
{
    const auto card = infoWindow->infoImage.getImage();
    auto cardScale = zoom;

    if (environment.desktop->placesWindowsOnDesktop() && card.isValid())
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds()))
        {
            auto frame = juce::BorderSize<int>();
            if (auto* peer = infoWindow->getPeer())
                if (const auto known = peer->getFrameSizeIfPresent())
                    frame = *known;

            const auto room = frame.subtractedFrom (display->userArea).toFloat();
            const auto stockWidth = static_cast<float> (card.getWidth()) * PresetBarLayout::infoCardScale;
            const auto stockHeight = static_cast<float> (card.getHeight()) * PresetBarLayout::infoCardScale;
            cardScale = juce::jmin (cardScale, room.getWidth() / stockWidth, room.getHeight() / stockHeight);
        }

    infoWindow->cardScale = cardScale;
    infoWindow->infoImage.setSize (
        static_cast<int> (static_cast<float> (card.getWidth()) * PresetBarLayout::infoCardScale * cardScale),
        static_cast<int> (static_cast<float> (card.getHeight()) * PresetBarLayout::infoCardScale * cardScale));
    infoWindow->setContentNonOwned (&infoWindow->infoImage, true);
}

void MenuComponent::chooseFile (const BarDesktop::FileRequest& request, std::function<void (const juce::File&)> chosen)
{
    fileChooser = std::make_unique<juce::FileChooser> (request.title, request.folder, request.patterns);
    environment.desktop->launch (*fileChooser, request, std::move (chosen));
}

// The library changes nothing (tree, current preset, slots, settings) when a save fails.
void MenuComponent::saveAs (const juce::File& file)
{
    if (!menu.saveCurrentPresetAs (file))
    {
        environment.desktop->tell ("Save preset",
                                   "The preset \"" + file.getFileNameWithoutExtension() + "\" could not be saved.");
    }

    loadMenu (true);
}

void MenuComponent::confirmDelete()
{
    if (menu.getCategoryOfValueTree (menu.currentPreset) != Menu::Category::user)
        return;

    environment.desktop->askYesNo (
        "Delete preset", "Are you sure you want to delete the current preset?",
        [bar = juce::Component::SafePointer<MenuComponent> (this)] (bool yes)
        {
            if (bar == nullptr || !yes)
                return;

            auto& library = bar->menu;

            // The preset may have changed while the box was open.
            if (library.getCategoryOfValueTree (library.currentPreset) != Menu::Category::user)
                return;

            const auto name = bar->nameLabel->presetName;

            if (!library.deleteCurrentPreset())
                bar->environment.desktop->tell ("Delete preset", "The preset \"" + name + "\" could not be deleted.");

            bar->loadMenu (true);
        });
}

void MenuComponent::step (int direction)
{
    const auto parent = menu.currentPreset.getParent();

    if (parent.isValid())
        if (const auto sibling = parent.getChild (parent.indexOf (menu.currentPreset) + direction); sibling.isValid())
            menu.loadPreset (sibling);

    loadMenu (true);
}

void MenuComponent::selectSlot (int slot)
{
    auto& button = *buttons[slot == 0 ? PresetBarLayout::slotAButton : PresetBarLayout::slotBButton];
    auto& otherButton = *buttons[slot == 0 ? PresetBarLayout::slotBButton : PresetBarLayout::slotAButton];

    // A click on the lit slot would turn it off; a slot stays lit until the other is chosen.
    if (!button.getToggleState())
    {
        button.setToggleState (true, juce::dontSendNotification);
        return;
    }

    otherButton.setToggleState (false, juce::dontSendNotification);

    if (menu.activeSlot == slot)
        return;

    auto& thisBlock = slot == 0 ? menu.slotA : menu.slotB;
    auto& otherBlock = slot == 0 ? menu.slotB : menu.slotA;
    otherBlock.reset();
    menu.processor->getStateInformation (otherBlock);
    menu.processor->setStateInformation (thisBlock.getData(), static_cast<int> (thisBlock.getSize()));
    menu.activeSlot = slot;
}

void MenuComponent::copyToBothSlots()
{
    for (auto* slot : { &menu.slotA, &menu.slotB })
    {
        slot->reset();
        menu.processor->getStateInformation (*slot);
    }

    if (!buttons[PresetBarLayout::slotAButton]->getToggleState())
        buttons[PresetBarLayout::slotAButton]->triggerClick();
    else
        buttons[PresetBarLayout::slotBButton]->triggerClick();
}

// The box outlives the bar: its answer needs only the desktop and the page.
void MenuComponent::offerDownload()
{
    environment.desktop->askOkCancel (
        "New plugin update", "Click Ok to download",
        [desktop = environment.desktop, page = UpdateCheck::downloadPage (environment.site)] (bool ok)
        {
            if (ok)
                desktop->openInBrowser (page);
        });
}
} // namespace velmora
