#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string_view>

// Every parameter identifier and level name of the plug-in, declared once. Other files use
// these names, never the string literals.
namespace ParamIDs
{
inline constexpr const char* tubeSolo = "TUBE_SOLO";
inline constexpr const char* solidSolo = "SOLID_SOLO";
inline constexpr const char* trim = "TRIM";
inline constexpr const char* inputTube = "INPUT_TUBE";
inline constexpr const char* freqTube = "FREQ_TUBE";
inline constexpr const char* qTube = "Q_TUBE";
inline constexpr const char* gainTube = "GAIN_TUBE";
inline constexpr const char* outputTube = "OUTPUT_TUBE";
inline constexpr const char* inputSolid = "INPUT_SOLID";
inline constexpr const char* freqSolid = "FREQ_SOLID";
inline constexpr const char* qSolid = "Q_SOLID";
inline constexpr const char* gainSolid = "GAIN_SOLID";
inline constexpr const char* outputSolid = "OUTPUT_SOLID";
inline constexpr const char* master = "MASTER";
inline constexpr const char* mix = "MIX";
inline constexpr const char* power = "POWER";
inline constexpr const char* quality = "QUALITY";
} // namespace ParamIDs

namespace LevelNames
{
inline constexpr const char* inTube = "IN_TUBE";
inline constexpr const char* inSolid = "IN_SOLID";
inline constexpr const char* outTube = "OUT_TUBE";
inline constexpr const char* outSolid = "OUT_SOLID";
inline constexpr const char* outMaster = "OUT_MASTER";
} // namespace LevelNames

// The five measuring points of the signal chain, in the order of the level cells.
enum class LevelIndex
{
    inTube,
    inSolid,
    outTube,
    outSolid,
    outMaster
};

struct LevelSpec
{
    const char* name;
    LevelIndex index;
};

// The processor's lookup of a level by name and the meters' cells both come from this table.
inline constexpr std::array<LevelSpec, 5> levelSpecs{ {
    { LevelNames::inTube, LevelIndex::inTube },
    { LevelNames::inSolid, LevelIndex::inSolid },
    { LevelNames::outTube, LevelIndex::outTube },
    { LevelNames::outSolid, LevelIndex::outSolid },
    { LevelNames::outMaster, LevelIndex::outMaster },
} };

// The cell of a level name; a name that is not in the table reads the final output level.
constexpr LevelIndex levelIndexOf (std::string_view name) noexcept
{
    for (const auto& spec : levelSpecs)
        if (name == spec.name)
            return spec.index;

    return LevelIndex::outMaster;
}

// The choices of "QUALITY", in the order of their values 0, 1, ...
enum class Quality
{
    standard,
    high
};
inline constexpr std::array<const char*, 2> qualityChoiceNames{ { "Standard", "High" } };

// One row per parameter, in host order. The parameter layout, the tests and the artwork
// generator's dial scales all read this table, so ranges can never drift apart. A row with
// choice names is a choice whose values are the indices 0 to end; choices are settings of the
// engine rather than of the sound, and hosts do not automate them.
struct ParameterSpec
{
    const char* id;
    const char* name;
    bool isSwitch;
    float start;
    float end;
    float interval;
    float defaultValue;
    const char* const* choiceNames = nullptr;

    constexpr bool isChoice() const noexcept { return choiceNames != nullptr; }
};

// The sixteen parameters of the panel keep their host indices 0 to 15; later additions follow.
inline constexpr std::array<ParameterSpec, 17> parameterSpecs{ {
    { ParamIDs::tubeSolo, "Tube Solo", true, 0.0f, 1.0f, 1.0f, 0.0f },
    { ParamIDs::solidSolo, "Solid Solo", true, 0.0f, 1.0f, 1.0f, 0.0f },
    { ParamIDs::trim, "Trim", false, -10.0f, 5.0f, 0.01f, 0.3f },
    { ParamIDs::inputTube, "Input Tube", false, -20.0f, 20.0f, 0.01f, 0.0f },
    { ParamIDs::freqTube, "Freq Tube", false, 60.0f, 3000.0f, 1.0f, 1530.0f },
    { ParamIDs::qTube, "Q Tube", false, 0.3f, 5.0f, 0.01f, 2.66f },
    { ParamIDs::gainTube, "Gain Tube", false, -10.0f, 10.0f, 0.01f, 0.0f },
    { ParamIDs::outputTube, "Output Tube", false, 0.0f, 1.0f, 0.01f, 1.0f },
    { ParamIDs::inputSolid, "Input Solid", false, -20.0f, 20.0f, 0.01f, 0.0f },
    { ParamIDs::freqSolid, "Freq Solid", false, 2000.0f, 12000.0f, 1.0f, 7000.0f },
    { ParamIDs::qSolid, "Q Solid", false, 0.3f, 5.0f, 0.01f, 2.66f },
    { ParamIDs::gainSolid, "Gain Solid", false, -10.0f, 10.0f, 0.01f, 0.0f },
    { ParamIDs::outputSolid, "Output Solid", false, 0.0f, 1.0f, 0.01f, 1.0f },
    { ParamIDs::master, "Master", false, 0.0f, 3.16f, 0.01f, 1.0f },
    { ParamIDs::mix, "Mix", false, 0.0f, 1.0f, 0.01f, 0.5f },
    { ParamIDs::power, "Power", true, 0.0f, 1.0f, 1.0f, 1.0f },
    { ParamIDs::quality, "Quality", false, 0.0f, 1.0f, 1.0f, 0.0f, qualityChoiceNames.data() },
} };

// The row of a parameter identifier. Every identifier that code names is in the table, so an
// unknown one is a programming error.
inline const ParameterSpec& specOf (std::string_view id)
{
    for (const auto& spec : parameterSpecs)
        if (id == spec.id)
            return spec;

    throw std::invalid_argument ("not a parameter identifier");
}

// A plain value as the normalised value (0 to 1 over the range) through which hosts set it.
constexpr float normalisedValue (const ParameterSpec& spec, float plainValue) noexcept
{
    return (plainValue - spec.start) / (spec.end - spec.start);
}

// The first parameter version hint; a later version that adds parameters uses a higher one.
inline constexpr int parameterVersionHint = 1;
