// The preset bar, in the order its classes stand here:
// - BarDesktop: the desktop as the bar reaches it (file dialogs, message boxes, browser, popup);
// - BarEnvironment: a bar's site, desktop and update settings;
// - UpdateCheck: what the bar asks the update service and the offer it makes of the answer (the
//   request itself, its thread, name lookup and transfer, is UpdateRequest.cpp);
// - InfoWindow: the about card with the version;
// - MenuComponent: the strip itself, from its construction to its buttons' actions.

#include "velmora_menuComponent.h"

#include "ClippedPaintCache.h"
#include "EmbeddedFiles.h"
#include "PresetBarLayout.h"
#include "PresetFiles.h"
#include "PresetNames.h"
#include "PresetTree.h"
#include "QuendrelAssets.h"

#include <utility>

namespace velmora
{
namespace
{
using PresetTree::folderType;
using PresetTree::nameProperty;
using PresetTree::pathProperty;
using PresetTree::presetType;
using PresetTree::unnamedPresetName;

// What the file dialogs list: preset files.
const auto presetFilePattern = "*" + juce::String (PresetNames::extension);
// What the display shows for settings that name no preset at all.
constexpr const char* noPresetText = "No preset";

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

void BarDesktop::askYesNoDefaultNo (const juce::String& title, const juce::String& message,
                                    std::function<void (bool)> answered)
{
    auto box = std::make_unique<juce::AlertWindow> (title, message, juce::MessageBoxIconType::QuestionIcon);
    box->addButton ("Yes", 1, juce::KeyPress ('y'));
    box->addButton ("No", 0, juce::KeyPress (juce::KeyPress::escapeKey), juce::KeyPress (juce::KeyPress::returnKey));
    box->enterModalState (true,
                          juce::ModalCallbackFunction::create ([answered = std::move (answered)] (int result)
                                                               { answered (result != 0); }),
                          true);
    box.release();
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
    // Without a display there is nowhere to show a menu.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return;

    juce::PopupMenu (menu).showMenuAsync (options);
}

BarEnvironment BarEnvironment::standard()
{
    return { std::make_shared<BarDesktop>(), juce::URL (QUENDREL_SITE_URL) };
}

UpdateCheck::UpdateCheck (const juce::URL& site, const juce::String& productCode, int timeoutMs, bool plainHttpAllowed,
                          std::function<void()> whenUpdateAvailable)
    : onUpdateAvailable (std::move (whenUpdateAvailable))
    , request (requestAddress (site).toString (false), requestBody (productCode), timeoutMs, plainHttpAllowed)
{
    startTimer (50);
}

UpdateCheck::~UpdateCheck()
{
    stopTimer();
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

juce::URL UpdateCheck::downloadPage (const juce::URL& site, const juce::String& productName)
{
    return site.getChildURL ("installers/" + platformSegment() + "/" + productName.toLowerCase());
}

// The request runs on its own thread; the offer is made here, on the message thread.
void UpdateCheck::timerCallback()
{
    const auto answer = request.getAnswer();

    if (answer == UpdateRequest::Answer::pending)
        return;

    stopTimer();
    finished = true;

    if (answer == UpdateRequest::Answer::yes)
        onUpdateAvailable();
}

void InfoWindow::closeButtonPressed()
{
    windowCloseButtonPressed();
}

juce::Rectangle<float> InfoWindow::getCardArea() const
{
    const auto& card = infoImage.getImage();
    const auto shown = infoImage.getLocalBounds().toFloat();
    const auto drawn =
        card.isValid() ? infoImage.getImagePlacement().appliedTo (card.getBounds().toFloat(), shown) : shown;
    return getLocalArea (&infoImage, drawn);
}

// The version's place and size are given for the card at its full size on screen; a card drawn
// smaller takes them along, so the version stays beside its caption.
void InfoWindow::paintOverChildren (juce::Graphics& g)
{
    const auto card = getCardArea();
    const auto fullHeight = static_cast<float> (infoImage.getImage().getHeight()) * PresetBarLayout::infoCardScale;
    const auto scale = infoImage.getImage().isValid() && fullHeight > 0.0f ? card.getHeight() / fullHeight : 1.0f;
    const auto height = infoImage.getImage().isValid() ? card.getHeight() : static_cast<float> (getHeight());

    g.setColour (juce::Colours::lightgrey);
    g.setFont (juce::Font (static_cast<float> (juce::roundToInt (0.025f * height))));
    g.drawText (QUENDREL_VERSION_STRING,
                juce::Rectangle<float> (card.getX() + static_cast<float> (versionPosition.x) * scale,
                                        card.getY() + static_cast<float> (versionPosition.y) * scale,
                                        static_cast<float> (versionWidth) * scale,
                                        static_cast<float> (versionHeight) * scale),
                juce::Justification::centredLeft, true);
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
    menu.addListener (this);

    setSize (backgroundImage.getWidth() / 2, backgroundImage.getHeight() / 2);

    if (UpdateCheck::shouldContact (environment.site, environment.plainHttpAllowed))
        updateCheck = std::make_unique<UpdateCheck> (environment.site, menu.productCode, environment.updateTimeoutMs,
                                                     environment.plainHttpAllowed, [this] { offerDownload(); });

    startTimer (100);
}

MenuComponent::~MenuComponent()
{
    updateCheck.reset();
    menu.removeListener (this);

    if (popupMenu != nullptr)
        popupMenu->setLookAndFeel (nullptr);
}

// Another instance saved or deleted a preset, or a scan found the folders changed: the number
// and name shown may have moved with the tree.
void MenuComponent::presetLibraryChanged()
{
    loadMenu (true);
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
        chooseFile ({ "Load preset file",
                      menu.getDirectory (Menu::DirectoryType::user),
                      presetFilePattern,
                      juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                      {} },
                    [bar = juce::Component::SafePointer<MenuComponent> (this)] (const juce::File& file)
                    {
                        if (bar != nullptr && file.existsAsFile())
                            bar->menu.loadPresetFile (file);
                    });
        break;
    case PresetBarLayout::menuButton:
        menu.refreshPresets();
        buildPopupMenu();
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
        // The dialog lists the presets, so the user sees which names are taken; the question
        // before a preset is replaced is the bar's own, about the file that will be written.
        chooseFile ({ "Save preset file", saveFolder(), presetFilePattern,
                      juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                      menu.pendingPreset.isValid() ? PresetNames::toFileName (menu.pendingPreset[nameProperty])
                                                   : juce::String() },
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

// A typed name is only offered to the next save as; the display keeps it, marked as not yet
// saved, until then or until another preset is chosen.
void MenuComponent::labelNameChange (int, juce::String newName)
{
    if (const auto problem = PresetNames::problemWith (newName); problem.isNotEmpty())
        environment.desktop->tell ("Preset name", problem);
    else
        menu.changeName (newName);

    loadMenu (true);
}

// Follows a state that the host or a slot restored: the preset it names becomes current. A
// state that names no preset of the tree leaves none current, and the display says so rather
// than keep the name of the preset before it.
void MenuComponent::timerCallback()
{
    if (!menu.stateRestored.exchange (false))
        return;

    // Read from a copy taken under the container's lock: the host may be replacing the state.
    const auto path = menu.getStatePath();

    if (auto node = menu.findChildWithPath (menu.presetTree, path); node.isValid())
        menu.currentPreset = node;
    else if (path.isNotEmpty())
        menu.currentPreset =
            juce::ValueTree (presetType, { { nameProperty, PresetFiles::nameOf (path) }, { pathProperty, path } });
    else
        menu.currentPreset = juce::ValueTree (presetType);

    // The settings changed: a name typed for the ones before no longer applies.
    menu.pendingPreset = {};
    loadMenu (true);
}

void MenuComponent::loadMenu (bool updateLabel)
{
    if (updateLabel)
    {
        const auto current = menu.currentPreset;
        const auto currentName = current[nameProperty].toString();

        if (menu.pendingPreset.isValid())
        {
            nameLabel->show (Label::Showing::unsavedName, 0, false, menu.pendingPreset[nameProperty].toString());
        }
        else if (!menu.isInPresetTree (current) && currentName != unnamedPresetName)
        {
            const auto name = PresetNames::fromFileName (currentName);
            nameLabel->show (Label::Showing::noPreset, 0, false, name.isNotEmpty() ? name : noPresetText);
        }
        else
        {
            auto number = 0;

            if (current != menu.getDefaultTree())
                for (const auto& sibling : current.getParent())
                {
                    if (sibling == current)
                        break;

                    if (sibling.hasType (presetType))
                        ++number;
                }

            // Numbered from 0 only in the Factory top folder, as the popup menu numbers them, so
            // a preset in a factory subfolder shows the number its menu entry carries.
            nameLabel->show (Label::Showing::preset, number,
                             current.getParent() == menu.getCategoryTree (Menu::Category::factory),
                             menu.getPresetFile (current).getFileNameWithoutExtension());
        }
    }

    if (popupMenu != nullptr)
        popupMenu->setLookAndFeel (nullptr);

    popupMenu.reset();
}

void MenuComponent::buildPopupMenu()
{
    loadMenu (false);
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
                          child[nameProperty].toString().replace (PresetNames::extension, "");
        // The current preset is ticked, and so is every folder on the way to it.
        submenu.addItem (text, true, child == menu.currentPreset,
                         [bar = juce::Component::SafePointer<MenuComponent> (this), child]
                         {
                             if (bar == nullptr)
                                 return;

                             bar->menu.loadPreset (child);
                             bar->loadMenu (true);
                         });
    }

    if (const auto unlisted = Menu::getUnlistedText (folder); unlisted.isNotEmpty())
        submenu.addItem (unlisted, false, false, nullptr);

    parentMenu.addSubMenu (folder[nameProperty].toString(), submenu, true, juce::Image(),
                           menu.currentPreset.isAChildOf (folder));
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

    infoWindow->infoImage.setSize (
        static_cast<int> (static_cast<float> (card.getWidth()) * PresetBarLayout::infoCardScale * cardScale),
        static_cast<int> (static_cast<float> (card.getHeight()) * PresetBarLayout::infoCardScale * cardScale));
    infoWindow->setContentNonOwned (&infoWindow->infoImage, true);
}

void MenuComponent::chooseFile (const BarDesktop::FileRequest& request, std::function<void (const juce::File&)> chosen)
{
    fileChooser = std::make_unique<juce::FileChooser> (
        request.title, request.fileName.isEmpty() ? request.folder : request.folder.getChildFile (request.fileName),
        request.patterns);
    environment.desktop->launch (*fileChooser, request, std::move (chosen));
}

// The folder the save dialog opens in: the current user preset's, where a save from it goes
// when the user does not choose another; the User folder otherwise.
juce::File MenuComponent::saveFolder()
{
    if (menu.currentPreset.hasType (presetType) &&
        menu.currentPreset.isAChildOf (menu.getCategoryTree (Menu::Category::user)))
        if (const auto file = menu.getPresetFile (menu.currentPreset); file != juce::File())
            return file.getParentDirectory();

    return menu.getDirectory (Menu::DirectoryType::user);
}

// The question names the file that will really be written, and a yes saves to exactly it.
void MenuComponent::saveAs (const juce::File& file)
{
    const auto target = menu.getSaveTarget (file);

    if (target.problem.isNotEmpty())
    {
        environment.desktop->tell ("Save preset", target.problem);
        return;
    }

    if (target.file.isNotEmpty() && juce::File (target.file).existsAsFile())
    {
        const auto folderName = PresetFiles::nameOf (PresetFiles::folderOf (target.file));
        environment.desktop->askYesNoDefaultNo (
            "Replace preset",
            "A preset named \"" + target.name + "\" already exists in the folder \"" + folderName +
                "\". Do you want to replace it?",
            [bar = juce::Component::SafePointer<MenuComponent> (this), target] (bool yes)
            {
                if (bar != nullptr && yes)
                    bar->save (target);
            });
        return;
    }

    save (target);
}

// The library changes nothing (tree, current preset, slots, settings) when a save fails.
void MenuComponent::save (const Menu::SaveTarget& target)
{
    const auto quotedName = "The preset \"" + target.name + "\"";

    switch (menu.saveCurrentPreset (target))
    {
    case Menu::SaveResult::failed:
        environment.desktop->tell ("Save preset", quotedName + " could not be saved.");
        break;
    case Menu::SaveResult::savedButFolderNotSynced:
        environment.desktop->tell ("Save preset", quotedName +
                                                      " was saved, but its folder could not be written to the disk: "
                                                      "if the computer loses power soon, the save may be lost.");
        break;
    case Menu::SaveResult::saved:
        break;
    }

    loadMenu (true);
}

void MenuComponent::confirmDelete()
{
    // Only a user preset that stands for a file: never a folder or the unnamed preset.
    if (!menu.canDeleteCurrentPreset())
        return;

    environment.desktop->askYesNo (
        "Delete preset", "Are you sure you want to delete the current preset?",
        [bar = juce::Component::SafePointer<MenuComponent> (this), asked = menu.currentPreset] (bool yes)
        {
            if (bar == nullptr || !yes)
                return;

            auto& library = bar->menu;

            // A restore or a step while the box was open may have made
            // another preset current: only the one asked about goes.
            if (library.currentPreset != asked || !library.canDeleteCurrentPreset())
                return;

            const auto name = bar->nameLabel->presetName;

            if (!library.deleteCurrentPreset())
                bar->environment.desktop->tell ("Delete preset", "The preset \"" + name + "\" could not be deleted.");

            bar->loadMenu (true);
        });
}

// Presets only, in the menu's order, into and out of folders; no wrap at either end.
void MenuComponent::step (int direction)
{
    menu.refreshPresets();

    if (const auto neighbour = menu.getNeighbourInMenuOrder (menu.currentPreset, direction); neighbour.isValid())
        menu.loadPreset (neighbour);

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
        [desktop = environment.desktop,
         page = UpdateCheck::downloadPage (environment.site, menu.processor->getName())] (bool ok)
        {
            if (ok)
                desktop->openInBrowser (page);
        });
}
} // namespace velmora
