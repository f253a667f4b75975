#pragma once

#include "Parameters.h"

// Parameter changes between blocks that walk every route and stage of the chain: solos, power,
// the blend's ends, master off and at its top, the filters' coefficient renewal, and both
// qualities, switched while audio runs (with POWER off in High too). The real-time tests play
// them both on the processor itself and through the built plug-ins.
namespace automation_steps
{
struct Step
{
    const char* id;
    float value; // plain value, in the parameter's own unit
};

inline constexpr Step steps[] = {
    { ParamIDs::gainTube, 6.0f }, { ParamIDs::freqSolid, 11000.0f }, { ParamIDs::tubeSolo, 1.0f },
    { ParamIDs::quality, 1.0f },  { ParamIDs::mix, 0.0f },           { ParamIDs::solidSolo, 1.0f },
    { ParamIDs::tubeSolo, 0.0f }, { ParamIDs::inputSolid, 20.0f },   { ParamIDs::power, 0.0f },
    { ParamIDs::power, 1.0f },    { ParamIDs::quality, 0.0f },       { ParamIDs::solidSolo, 0.0f },
    { ParamIDs::master, 0.0f },   { ParamIDs::quality, 1.0f },       { ParamIDs::master, 3.16f },
    { ParamIDs::trim, -10.0f },   { ParamIDs::qTube, 0.3f },         { ParamIDs::outputTube, 0.0f },
    { ParamIDs::quality, 0.0f },
};
} // namespace automation_steps
