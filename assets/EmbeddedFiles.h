#pragma once

#include "QuendrelAssets.h"

#include <cstring>

// The embedded copy of a file of assets/, found by the file's name as images.txt lists it.
namespace EmbeddedFiles
{
struct Bytes
{
    const char* data = nullptr; // nullptr when no such file is embedded
    int size = 0;
};

inline Bytes find (const char* fileName)
{
    for (int i = 0; i < QuendrelAssets::namedResourceListSize; ++i)
        if (std::strcmp (QuendrelAssets::originalFilenames[i], fileName) == 0)
        {
            Bytes bytes;
            bytes.data = QuendrelAssets::getNamedResource (QuendrelAssets::namedResourceList[i], bytes.size);
            return bytes;
        }

    return {};
}
} // namespace EmbeddedFiles
