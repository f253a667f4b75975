#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <string_view>

// Writes value-tree stream elements by hand, to build blobs that JUCE's writer never makes.
// Strings go out byte for byte, so a test can write bytes that are not UTF-8.
struct BlobWriter
{
    juce::MemoryOutputStream out;

    BlobWriter& raw (std::string_view bytes)
    {
        out.write (bytes.data(), bytes.size());
        return *this;
    }
    BlobWriter& string (std::string_view text) { return raw (text).byte (0); }
    BlobWriter& count (int value)
    {
        out.writeCompressedInt (value);
        return *this;
    }
    BlobWriter& byte (int value)
    {
        out.writeByte (static_cast<char> (value));
        return *this;
    }
    BlobWriter& rawCount (std::initializer_list<int> bytes)
    {
        for (auto b : bytes)
            byte (b);
        return *this;
    }

    // Values laid out as JUCE's writer lays them out.
    BlobWriter& stringValue (std::string_view text)
    {
        return count (static_cast<int> (text.size()) + 2).byte (5).string (text);
    }
    BlobWriter& doubleValue (double value)
    {
        count (9).byte (4);
        out.writeDouble (value);
        return *this;
    }
    BlobWriter& voidValue() { return count (0); }

    juce::MemoryBlock block() const { return out.getMemoryBlock(); }
};
