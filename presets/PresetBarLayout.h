#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// The preset bar's layout in the pixels of its full-size artwork, in one table shared by the
// bar and the artwork generator: the bar places each button and the name display at these
// bounds (drawn at half size), and the generator prints the background's boxes, cells and
// name field under the same rectangles.
namespace PresetBarLayout
{
enum class ButtonKind
{
    push,
    toggle
};

struct ButtonRow
{
    const char* name;
    ButtonKind kind;
    juce::Rectangle<int> bounds;
    const char* normalPicture;    // grey or black
    const char* highlightPicture; // orange
};

// In the bar's button order: the index is the button's place in the bar's list.
inline const std::array<ButtonRow, 13> buttons{ {
    { "power", ButtonKind::toggle, { 20, 28, 46, 46 }, "bar_power_normal.png", "bar_power_highlight.png" },
    { "site", ButtonKind::push, { 102, 28, 46, 46 }, "bar_site_normal.png", "bar_site_highlight.png" },
    { "info", ButtonKind::push, { 158, 25, 45, 45 }, "bar_info_normal.png", "bar_info_highlight.png" },
    { "manuals", ButtonKind::push, { 210, 25, 56, 56 }, "bar_manuals_normal.png", "bar_manuals_highlight.png" },
    { "load", ButtonKind::push, { 620, 26, 44, 44 }, "bar_load_normal.png", "bar_load_highlight.png" },
    { "menu", ButtonKind::push, { 710, 26, 44, 44 }, "bar_menu_normal.png", "bar_menu_highlight.png" },
    { "previous", ButtonKind::push, { 795, 29, 40, 40 }, "bar_previous_normal.png", "bar_previous_highlight.png" },
    { "next", ButtonKind::push, { 1490, 29, 40, 40 }, "bar_next_normal.png", "bar_next_highlight.png" },
    { "save", ButtonKind::push, { 1578, 29, 40, 40 }, "bar_save_normal.png", "bar_save_highlight.png" },
    { "delete", ButtonKind::push, { 1667, 26, 44, 44 }, "bar_delete_normal.png", "bar_delete_highlight.png" },
    { "slotA", ButtonKind::toggle, { 1755, 32, 35, 35 }, "bar_slot_a_normal.png", "bar_slot_a_highlight.png" },
    { "copy", ButtonKind::push, { 1810, 30, 35, 35 }, "bar_copy_normal.png", "bar_copy_highlight.png" },
    { "slotB", ButtonKind::toggle, { 1865, 32, 35, 35 }, "bar_slot_b_normal.png", "bar_slot_b_highlight.png" },
} };

enum ButtonIndex
{
    powerButton,
    siteButton,
    infoButton,
    manualsButton,
    loadButton,
    menuButton,
    previousButton,
    nextButton,
    saveButton,
    deleteButton,
    slotAButton,
    copyButton,
    slotBButton
};

inline const juce::Rectangle<int> nameLabelBounds{ 856, 31, 608, 40 };

// The background's three raised boxes (x ranges) and the black name field between the
// previous and next buttons; the buttons' cells sit inside the boxes.
struct Span
{
    int left, right;
};

inline constexpr std::array<Span, 3> boxes{ { { 90, 290 }, { 594, 1730 }, { 1745, 1906 } } };
inline constexpr Span nameField{ 848, 1478 };

// The embedded about card shown by the info window, and where its version caption leaves
// room for the version text (window coordinates at 0.4 times the card's size).
inline constexpr const char* infoCardPicture = "info_card.png";
inline constexpr float infoCardScale = 0.4f;
inline constexpr juce::Point<int> versionPosition{ 693, 54 };
} // namespace PresetBarLayout
