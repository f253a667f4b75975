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

// The bar's buttons, one row each, in the bar's order: the enumerator naming the button's
// place in the bar's list, its component ID, its kind, its bounds (x, y, w, h) and its two
// pictures, the grey or black one and the orange one. Adding a button is one row here.
// clang-format off
#define QUENDREL_BAR_BUTTONS(ROW)                                                                                       \
    ROW (powerButton,    "power",    toggle, 20,   28, 46, 46, "bar_power_normal.png",    "bar_power_highlight.png")    \
    ROW (siteButton,     "site",     push,   102,  28, 46, 46, "bar_site_normal.png",     "bar_site_highlight.png")     \
    ROW (infoButton,     "info",     push,   158,  25, 45, 45, "bar_info_normal.png",     "bar_info_highlight.png")     \
    ROW (manualsButton,  "manuals",  push,   210,  25, 56, 56, "bar_manuals_normal.png",  "bar_manuals_highlight.png")  \
    ROW (loadButton,     "load",     push,   620,  26, 44, 44, "bar_load_normal.png",     "bar_load_highlight.png")     \
    ROW (menuButton,     "menu",     push,   710,  26, 44, 44, "bar_menu_normal.png",     "bar_menu_highlight.png")     \
    ROW (previousButton, "previous", push,   795,  29, 40, 40, "bar_previous_normal.png", "bar_previous_highlight.png") \
    ROW (nextButton,     "next",     push,   1490, 29, 40, 40, "bar_next_normal.png",     "bar_next_highlight.png")     \
    ROW (saveButton,     "save",     push,   1578, 29, 40, 40, "bar_save_normal.png",     "bar_save_highlight.png")     \
    ROW (deleteButton,   "delete",   push,   1667, 26, 44, 44, "bar_delete_normal.png",   "bar_delete_highlight.png")   \
    ROW (slotAButton,    "slotA",    toggle, 1755, 32, 35, 35, "bar_slot_a_normal.png",   "bar_slot_a_highlight.png")   \
    ROW (copyButton,     "copy",     push,   1810, 30, 35, 35, "bar_copy_normal.png",     "bar_copy_highlight.png")     \
    ROW (slotBButton,    "slotB",    toggle, 1865, 32, 35, 35, "bar_slot_b_normal.png",   "bar_slot_b_highlight.png")
// clang-format on

enum ButtonIndex
{
#define QUENDREL_BAR_BUTTON_ENUMERATOR(index, ...) index,
    QUENDREL_BAR_BUTTONS (QUENDREL_BAR_BUTTON_ENUMERATOR)
#undef QUENDREL_BAR_BUTTON_ENUMERATOR
};

inline const std::array buttons{
#define QUENDREL_BAR_BUTTON_ROW(index, name, kind, x, y, w, h, normal, highlight)                                      \
    ButtonRow{ name, ButtonKind::kind, { x, y, w, h }, normal, highlight },
    QUENDREL_BAR_BUTTONS (QUENDREL_BAR_BUTTON_ROW)
#undef QUENDREL_BAR_BUTTON_ROW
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
// The version's box there. At 0.025 of the window's height the default sans-serif face makes
// "1.2.1" about 70 pixels wide: a 50-pixel box would show "1..." instead.
inline constexpr int versionWidth = 120;
inline constexpr int versionHeight = 50;
} // namespace PresetBarLayout
