#include "StateBlob.h"

namespace
{
// Mirrors the consumption of ValueTree::readFromStream and var::readFromStream exactly,
// rejecting anything the real reader would take on trust.
class StructureWalker
{
public:
    StructureWalker (const void* data, size_t size)
        : bytes (static_cast<const juce::uint8*> (data))
        , end (size)
    {
    }

    bool walkTree (int depth)
    {
        if (depth > StateBlob::maximumNestingDepth)
            return false;

        size_t typeLength = 0;

        if (!skipString (typeLength) || typeLength == 0)
            return false;

        juce::int64 numProperties = 0;

        if (!readCompressedInt (numProperties) || numProperties < 0 || !fitsInRemaining (numProperties))
            return false;

        for (juce::int64 i = 0; i < numProperties; ++i)
        {
            size_t nameLength = 0;

            // The reader skips a property with an empty name but still reads its value.
            if (!skipString (nameLength) || !walkVar (depth + 1))
                return false;
        }

        juce::int64 numChildren = 0;

        if (!readCompressedInt (numChildren) || !fitsInRemaining (numChildren))
            return false;

        for (juce::int64 i = 0; i < numChildren; ++i)
            if (!walkTree (depth + 1))
                return false;

        return true;
    }

private:
    enum Marker
    {
        intMarker = 1,
        boolTrueMarker = 2,
        boolFalseMarker = 3,
        doubleMarker = 4,
        stringMarker = 5,
        int64Marker = 6,
        arrayMarker = 7,
        binaryMarker = 8
    };

    size_t remaining() const noexcept { return end - position; }

    // Every element that a count announces takes at least one byte of the stream.
    bool fitsInRemaining (juce::int64 count) const noexcept
    {
        return count <= 0 || static_cast<juce::uint64> (count) <= remaining();
    }

    bool skip (juce::int64 numBytes) noexcept
    {
        if (numBytes < 0 || static_cast<juce::uint64> (numBytes) > remaining())
            return false;

        position += static_cast<size_t> (numBytes);
        return true;
    }

    bool skipString (size_t& length) noexcept
    {
        for (auto i = position; i < end; ++i)
        {
            if (bytes[i] == 0)
            {
                length = i - position;
                position = i + 1;
                return true;
            }
        }

        return false;
    }

    bool readCompressedInt (juce::int64& value) noexcept
    {
        if (remaining() < 1)
            return false;

        const auto sizeByte = bytes[position++];
        const auto numBytes = static_cast<size_t> (sizeByte & 0x7f);

        if (numBytes > 4 || numBytes > remaining())
            return false;

        juce::uint32 magnitude = 0;

        for (size_t i = 0; i < numBytes; ++i)
            magnitude |= static_cast<juce::uint32> (bytes[position + i]) << (8 * i);

        position += numBytes;

        // The reader converts the four bytes to int and negates: INT_MIN cannot be negated.
        if (magnitude > static_cast<juce::uint32> (std::numeric_limits<int>::max()))
            return false;

        value = (sizeByte & 0x80) != 0 ? -static_cast<juce::int64> (magnitude) : static_cast<juce::int64> (magnitude);
        return true;
    }

    bool walkVar (int depth)
    {
        if (depth > StateBlob::maximumNestingDepth)
            return false;

        juce::int64 numBytes = 0;

        if (!readCompressedInt (numBytes))
            return false;

        if (numBytes <= 0)
            return true;

        if (remaining() < 1)
            return false;

        switch (bytes[position++])
        {
        case intMarker:
            return skip (4);
        case int64Marker:
            return skip (8);
        case doubleMarker:
            return skip (8);
        case boolTrueMarker:
        case boolFalseMarker:
            return true;
        case stringMarker:
        case binaryMarker:
            return skip (numBytes - 1);

        case arrayMarker:
        {
            juce::int64 numElements = 0;

            if (!readCompressedInt (numElements) || !fitsInRemaining (numElements))
                return false;

            for (juce::int64 i = 0; i < numElements; ++i)
                if (!walkVar (depth + 1))
                    return false;

            return true;
        }

        default:
            return skip (numBytes - 1);
        }
    }

    const juce::uint8* bytes;
    size_t end;
    size_t position = 0;
};
} // namespace

bool StateBlob::isWellFormed (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return false;

    return StructureWalker (data, numBytes).walkTree (0);
}

juce::ValueTree StateBlob::read (const void* data, size_t numBytes)
{
    if (!isWellFormed (data, numBytes))
        return {};

    juce::MemoryInputStream stream (data, numBytes, false);
    return juce::ValueTree::readFromStream (stream);
}
