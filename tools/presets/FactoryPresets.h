#pragma once

#include "Parameters.h"

#include <vector>

// The presets that ship with the plug-in. The build turns each row into a ".preset" file by
// setting these values on a real processor and saving its state, so every file is a state
// blob the plug-in itself wrote. A parameter that a row does not mention keeps its default.
// Values lie on their parameter's grid, so a loaded preset reads back exactly what is written
// here.
namespace FactoryPresets
{
enum class Category
{
    factory,
    artists
};

inline const char* folderName (Category category)
{
    return category == Category::factory ? "Factory" : "Artists";
}

struct Setting
{
    const char* id;
    float value;
};

struct Preset
{
    const char* name;
    Category category;
    const char* subfolder; // empty: the category's own folder
    std::vector<Setting> settings;
};

using namespace ParamIDs;

// clang-format off
inline const std::vector<Preset> all {
    // The preset the plug-in starts with: a steel-string acoustic with the boom taken out of
    // the body and a little air on the strings.
    { "QUENDREL AC GTR", Category::factory, "",
      { { trim, 0.0f },
        { inputTube, 3.0f }, { freqTube, 220.0f }, { qTube, 1.4f }, { gainTube, -3.5f },
        { inputSolid, 2.0f }, { freqSolid, 10500.0f }, { qSolid, 0.8f }, { gainSolid, 3.0f },
        { mix, 0.45f } } },

    // Every control at its default: a neutral place to start from.
    { "Flat Start", Category::factory, "", {} },

    // Mud out around 280 Hz, presence lifted for a lead vocal to sit on top of a mix.
    { "Lead Vocal Presence", Category::factory, "",
      { { inputTube, 4.0f }, { freqTube, 280.0f }, { qTube, 1.2f }, { gainTube, -2.0f },
        { inputSolid, 1.5f }, { freqSolid, 4800.0f }, { qSolid, 1.1f }, { gainSolid, 3.5f },
        { mix, 0.55f } } },

    // A broad top-end shelf-like lift for breathy vocals and backing harmonies.
    { "Vocal Air", Category::factory, "",
      { { inputTube, 2.0f }, { freqTube, 1200.0f }, { qTube, 0.9f }, { gainTube, 1.0f },
        { freqSolid, 12000.0f }, { qSolid, 0.5f }, { gainSolid, 5.0f },
        { mix, 0.65f } } },

    // Tube drive and low end for a DI bass, with a touch of pluck from the solid-state path.
    { "Bass DI Warmth", Category::factory, "",
      { { trim, 1.0f },
        { inputTube, 6.0f }, { freqTube, 90.0f }, { qTube, 1.0f }, { gainTube, 4.0f },
        { inputSolid, 3.0f }, { freqSolid, 2500.0f }, { qSolid, 1.6f }, { gainSolid, 2.0f }, { outputSolid, 0.8f },
        { mix, 0.3f } } },

    // Driven mids for strummed electric guitar, harsh upper mids taken down.
    { "Electric Rhythm Grit", Category::factory, "",
      { { inputTube, 12.0f }, { freqTube, 800.0f }, { qTube, 1.8f }, { gainTube, 3.0f }, { outputTube, 0.7f },
        { inputSolid, 6.0f }, { freqSolid, 3500.0f }, { qSolid, 2.0f }, { gainSolid, -2.0f },
        { mix, 0.4f }, { master, 0.85f } } },

    // Boxiness out of the low mids, clarity on the hammers.
    { "Piano Clarity", Category::factory, "",
      { { inputTube, 1.0f }, { freqTube, 350.0f }, { qTube, 1.5f }, { gainTube, -2.5f },
        { freqSolid, 6500.0f }, { qSolid, 0.9f }, { gainSolid, 2.5f },
        { mix, 0.5f } } },

    // The tube path alone, overdriven into a narrow honky peak: a small broken radio.
    { "Lo-Fi Crunch", Category::factory, "",
      { { trim, 3.0f },
        { inputTube, 18.0f }, { freqTube, 1400.0f }, { qTube, 3.5f }, { gainTube, 7.0f }, { outputTube, 0.45f },
        { tubeSolo, 1.0f }, { master, 0.9f } } },

    // Both paths pushed for density on a drum bus, weight below and snap above.
    { "Drum Bus Glue", Category::factory, "Mix Bus",
      { { inputTube, 6.0f }, { freqTube, 80.0f }, { qTube, 0.8f }, { gainTube, 2.0f },
        { inputSolid, 5.0f }, { freqSolid, 8000.0f }, { qSolid, 0.7f }, { gainSolid, 2.5f },
        { mix, 0.5f }, { master, 0.8f } } },

    // Gentle colour across a finished mix: wide, small moves at both ends.
    { "Mastering Glue", Category::factory, "Mix Bus",
      { { trim, -1.0f },
        { inputTube, 2.0f }, { freqTube, 60.0f }, { qTube, 0.7f }, { gainTube, 1.0f },
        { inputSolid, 1.5f }, { freqSolid, 11000.0f }, { qSolid, 0.5f }, { gainSolid, 1.5f },
        { mix, 0.5f }, { master, 0.95f } } },

    // Mostly tube: low-mid warmth and a slightly softened top for a mix bus.
    { "Mix Bus Warmth", Category::factory, "Mix Bus",
      { { inputTube, 4.0f }, { freqTube, 150.0f }, { qTube, 0.6f }, { gainTube, 1.5f },
        { freqSolid, 9000.0f }, { qSolid, 0.6f }, { gainSolid, -1.0f },
        { mix, 0.25f }, { master, 0.9f } } },

    // The solid-state path alone, driven, with crack at 5 kHz for a snare.
    { "Solid Snare Snap", Category::factory, "Drums",
      { { inputSolid, 8.0f }, { freqSolid, 5000.0f }, { qSolid, 1.8f }, { gainSolid, 4.0f },
        { solidSolo, 1.0f }, { master, 0.85f } } },

    // Low thump for a kick drum, beater click from the solid-state path.
    { "Kick Thump", Category::factory, "Drums",
      { { inputTube, 5.0f }, { freqTube, 65.0f }, { qTube, 1.3f }, { gainTube, 5.0f },
        { freqSolid, 4000.0f }, { qSolid, 1.5f }, { gainSolid, 2.0f },
        { mix, 0.35f }, { master, 0.85f } } },

    // A close, warm vocal for quiet songs.
    { "Edda Varn Intimate Vocal", Category::artists, "",
      { { inputTube, 5.0f }, { freqTube, 240.0f }, { qTube, 1.0f }, { gainTube, 1.5f },
        { inputSolid, 2.0f }, { freqSolid, 7500.0f }, { qSolid, 0.8f }, { gainSolid, 2.0f },
        { mix, 0.4f } } },

    // Nylon-string guitar: less body resonance, more string detail.
    { "Tomas Quill Nylon Guitar", Category::artists, "",
      { { trim, -0.5f },
        { inputTube, 2.5f }, { freqTube, 180.0f }, { qTube, 1.1f }, { gainTube, -2.0f },
        { freqSolid, 9500.0f }, { qSolid, 0.7f }, { gainSolid, 2.5f },
        { mix, 0.5f } } },

    // A bass that growls: the tube path driven hard and blended under the clean one.
    { "Nilo Brask Bass Drive", Category::artists, "",
      { { trim, 2.0f },
        { inputTube, 14.0f }, { freqTube, 110.0f }, { qTube, 1.2f }, { gainTube, 3.0f }, { outputTube, 0.6f },
        { inputSolid, 4.0f }, { freqSolid, 2200.0f }, { qSolid, 1.4f }, { gainSolid, 3.0f },
        { mix, 0.35f }, { master, 0.8f } } },

    // Drums as if bounced to tape: saturated, round, the top rolled off.
    { "Sefa Lund Tape Drums", Category::artists, "",
      { { trim, 1.5f },
        { inputTube, 10.0f }, { freqTube, 100.0f }, { qTube, 0.9f }, { gainTube, 2.5f },
        { inputSolid, 4.0f }, { freqSolid, 6000.0f }, { qSolid, 1.0f }, { gainSolid, -3.0f },
        { mix, 0.3f }, { master, 0.75f } } },

    // Final polish for a master: a little weight and a wide, high air band.
    { "Irix Moll Master Sheen", Category::artists, "",
      { { inputTube, 1.0f }, { freqTube, 70.0f }, { qTube, 0.6f }, { gainTube, 0.8f },
        { inputSolid, 1.0f }, { freqSolid, 12000.0f }, { qSolid, 0.4f }, { gainSolid, 2.2f },
        { mix, 0.55f }, { master, 0.95f } } },
};
// clang-format on
} // namespace FactoryPresets
