#pragma once

#include "Parameters.h"

#include <array>
#include <initializer_list>
#include <stdexcept>
#include <string_view>
#include <vector>

// Settings that several tests, benchmarks and tools name, written once: each is a list of
// parameters and their plain values, applied in this order over the defaults.
namespace namedSettings
{
struct ParameterValue
{
    const char* id;
    float value;
};

// specOf at compile time: an unknown identifier does not compile.
constexpr const ParameterSpec& rowOf (std::string_view id)
{
    for (const auto& spec : parameterSpecs)
        if (id == spec.id)
            return spec;

    throw std::invalid_argument ("not a parameter identifier");
}

// Trim and both input drives at the top of their ranges: both curves deep in saturation.
inline constexpr std::array<ParameterValue, 3> drivesAtMaximum{ {
    { ParamIDs::trim, rowOf (ParamIDs::trim).end },
    { ParamIDs::inputTube, rowOf (ParamIDs::inputTube).end },
    { ParamIDs::inputSolid, rowOf (ParamIDs::inputSolid).end },
} };

// The same three at the bottom of their ranges: both curves nearly linear.
inline constexpr std::array<ParameterValue, 3> drivesAtMinimum{ {
    { ParamIDs::trim, rowOf (ParamIDs::trim).start },
    { ParamIDs::inputTube, rowOf (ParamIDs::inputTube).start },
    { ParamIDs::inputSolid, rowOf (ParamIDs::inputSolid).start },
} };

// A list of values to apply, as tables of cases hold them.
using Setting = std::vector<ParameterValue>;

// A named setting as such a list, with more values after it.
template <size_t size>
Setting settingOf (const std::array<ParameterValue, size>& named, std::initializer_list<ParameterValue> more = {})
{
    Setting setting (named.begin(), named.end());
    setting.insert (setting.end(), more.begin(), more.end());
    return setting;
}
} // namespace namedSettings
