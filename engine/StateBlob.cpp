#include "StateBlob.h"

#include "Utf8.h"

#include <cstring>
#include <limits>
#include <string_view>

// The rules of JUCE 7.0.5's ValueTree::readFromStream and var::readFromStream, and which of
// them this reader follows.
//
// Followed, because they are deterministic and cost nothing:
// - After a property with an empty name no value is read, and nothing is set.
// - A repeated property name goes through the same NamedValueSet::set: it keeps the earlier
//   place and takes the later value, unless var's loose comparison calls the two equal.
// - A child whose type name is empty (a lone zero byte) ends its parent's list of children: the
//   parent keeps the children before it, and reading goes on with the next sibling of the
//   parent. At the root it means no tree.
// - An int, int64, double or bool is read at its own width; the size in front of it is unused.
// - A string is the bytes of its size up to the first zero; the rest of its size is skipped.
// - A value of size 0 is void; an unknown marker (9 among them, which JUCE writes for an
//   undefined var) skips its size and reads as void.
// - Compressed integers written with more bytes than needed, and "minus zero" (0x80).
// - Bytes after the root tree are ignored.
//
// Refused, although JUCE reads on:
// - Anything that runs past the end of the bytes. JUCE then reads zeros and empty strings and
//   returns the part of the tree it got, with made-up values (a cut double reads 0.0): a cut
//   preset file or project would set parameters to values nobody saved.
// - A negative count or size (JUCE keeps a tree cut at a negative property count), a compressed
//   integer of more than four bytes (JUCE reads 0 and goes on at the next byte) or beyond the
//   range of int (JUCE negates INT_MIN). JUCE's writer makes none of these.
// - A count beyond the bytes that remain (every element takes at least one byte) or beyond the
//   limits in StateBlob.h, and a blob larger than its limit.
// - Type names, property names and strings that are not strict UTF-8: JUCE measures such a
//   string by decoding it but keeps its raw bytes, so it saves a blob that reads back as
//   something else, or not at all. The one exception is a root "path" that is a string: it is
//   left out and the rest is taken (StateBlob::LeftOut).
//
// Changed, although JUCE keeps them: names other than StateBlob's five (StateBlob.h says why).
namespace
{
enum Marker : juce::uint8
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

class Reader
{
public:
    Reader (const void* data, size_t size)
        : bytes (static_cast<const juce::uint8*> (data))
        , end (size)
    {
    }

    // False when the bytes are refused. Otherwise `tree` is what JUCE would read, without what
    // carries an unknown name: invalid when the type name is an empty string. A tree that is
    // not kept is read and checked all the same, and `tree` is then left invalid.
    bool readTree (int depth, bool keep, juce::ValueTree& tree)
    {
        std::string_view typeName;

        if (!readName (typeName))
            return false;

        if (typeName.empty())
        {
            tree = {};
            return true;
        }

        if (depth > StateBlob::maximumNestingDepth || ++numTrees > StateBlob::maximumTrees)
            return false;

        const auto isRoot = depth == 0;
        const auto* type = knownName (typeName);

        if (type == nullptr && isRoot)
            type = &StateBlob::stateType;

        keep = keep && type != nullptr;
        juce::ValueTree result;

        if (keep)
            result = juce::ValueTree (*type);

        int numProperties = 0;

        if (!readCount (numProperties, StateBlob::maximumPropertiesPerTree))
            return false;

        propertiesLeft -= numProperties;

        if (propertiesLeft < 0)
            return false;

        for (int i = 0; i < numProperties; ++i)
        {
            std::string_view propertyName;

            if (!readName (propertyName))
                return false;

            if (propertyName.empty())
                continue;

            const auto* name = keep ? knownName (propertyName) : nullptr;
            const auto isPath = isRoot && name == &StateBlob::pathProperty;
            juce::var value;
            bool textIsUtf8 = true;

            if (!readVar (depth + 1, value, isPath ? &textIsUtf8 : nullptr))
                return false;

            if (!textIsUtf8)
                pathLeftOut = true;
            else if (name != nullptr)
                result.setProperty (*name, value, nullptr);
        }

        if (isRoot && pathLeftOut)
            result.removeProperty (StateBlob::pathProperty, nullptr);

        int numChildren = 0;

        if (!readCount (numChildren, StateBlob::maximumTrees))
            return false;

        for (int i = 0; i < numChildren; ++i)
        {
            juce::ValueTree child;
            const auto treesBefore = numTrees;

            if (!readTree (depth + 1, keep, child))
                return false;

            // An empty type name ends the list; a child that is left out does not.
            if (numTrees == treesBefore)
                break;

            if (child.isValid())
                result.appendChild (child, nullptr);
        }

        tree = result;
        return true;
    }

    bool leftOutPath() const noexcept { return pathLeftOut; }

private:
    size_t remaining() const noexcept { return end - position; }

    bool readByte (juce::uint8& value) noexcept
    {
        if (remaining() < 1)
            return false;

        value = bytes[position++];
        return true;
    }

    const juce::uint8* take (size_t numBytes) noexcept
    {
        if (remaining() < numBytes)
            return nullptr;

        const auto* start = bytes + position;
        position += numBytes;
        return start;
    }

    bool readCompressedInt (int& value) noexcept
    {
        juce::uint8 sizeByte = 0;

        if (!readByte (sizeByte))
            return false;

        const auto numBytes = static_cast<size_t> (sizeByte & 0x7f);

        if (numBytes > 4)
            return false;

        const auto* digits = take (numBytes);

        if (digits == nullptr)
            return false;

        juce::uint32 magnitude = 0;

        for (size_t i = 0; i < numBytes; ++i)
            magnitude |= static_cast<juce::uint32> (digits[i]) << (8 * i);

        if (magnitude > static_cast<juce::uint32> (std::numeric_limits<int>::max()))
            return false;

        value = (sizeByte & 0x80) != 0 ? -static_cast<int> (magnitude) : static_cast<int> (magnitude);
        return true;
    }

    bool readCount (int& count, int limit) noexcept
    {
        return readCompressedInt (count) && count >= 0 && count <= limit && static_cast<size_t> (count) <= remaining();
    }

    // A zero-terminated string, as InputStream::readString reads it, seen in place.
    bool readName (std::string_view& name)
    {
        const auto* start = bytes + position;
        const auto* terminator = static_cast<const juce::uint8*> (std::memchr (start, 0, remaining()));

        if (terminator == nullptr)
            return false;

        const auto length = static_cast<size_t> (terminator - start);
        position += length + 1;
        name = { reinterpret_cast<const char*> (start), length };
        return velmora::isValidUtf8 (name.data(), name.size());
    }

    static const juce::Identifier* knownName (std::string_view name)
    {
        for (const auto* known : { &StateBlob::stateType, &StateBlob::parameterType, &StateBlob::idProperty,
                                   &StateBlob::valueProperty, &StateBlob::pathProperty })
            if (name == known->getCharPointer().getAddress())
                return known;

        return nullptr;
    }

    static bool makeText (const juce::uint8* start, size_t length, juce::String& text)
    {
        if (!velmora::isValidUtf8 (reinterpret_cast<const char*> (start), length))
            return false;

        text = juce::String::fromUTF8 (reinterpret_cast<const char*> (start), static_cast<int> (length));
        return true;
    }

    // `depth` is the level that the value takes if it is an array. With `textIsUtf8`, a string
    // that is not UTF-8 is read as void and said so there, rather than refused.
    bool readVar (int depth, juce::var& value, bool* textIsUtf8 = nullptr)
    {
        int numBytes = 0;

        if (!readCompressedInt (numBytes) || numBytes < 0)
            return false;

        value = juce::var();

        if (numBytes == 0)
            return true;

        juce::uint8 marker = 0;

        if (!readByte (marker))
            return false;

        const auto payloadSize = static_cast<size_t> (numBytes - 1);

        switch (marker)
        {
        case intMarker:
        {
            const auto* digits = take (4);

            if (digits == nullptr)
                return false;

            value = static_cast<int> (juce::ByteOrder::littleEndianInt (digits));
            return true;
        }

        case int64Marker:
        case doubleMarker:
        {
            const auto* digits = take (8);

            if (digits == nullptr)
                return false;

            const auto bits = static_cast<juce::int64> (juce::ByteOrder::littleEndianInt64 (digits));

            if (marker == int64Marker)
            {
                value = bits;
            }
            else
            {
                double number = 0.0;
                std::memcpy (&number, &bits, sizeof (number));
                value = number;
            }

            return true;
        }

        case boolTrueMarker:
            value = true;
            return true;

        case boolFalseMarker:
            value = false;
            return true;

        case stringMarker:
        {
            const auto* payload = take (payloadSize);

            if (payload == nullptr)
                return false;

            const auto* terminator = static_cast<const juce::uint8*> (std::memchr (payload, 0, payloadSize));
            const auto length = terminator != nullptr ? static_cast<size_t> (terminator - payload) : payloadSize;
            juce::String text;

            if (makeText (payload, length, text))
                value = text;
            else if (textIsUtf8 != nullptr)
                *textIsUtf8 = false;
            else
                return false;

            return true;
        }

        case binaryMarker:
        {
            const auto* payload = take (payloadSize);

            if (payload == nullptr)
                return false;

            value = juce::MemoryBlock (payload, payloadSize);
            return true;
        }

        case arrayMarker:
            return readArray (depth, value);

        default:
            return take (payloadSize) != nullptr;
        }
    }

    bool readArray (int depth, juce::var& value)
    {
        int numElements = 0;

        if (depth > StateBlob::maximumNestingDepth || !readCount (numElements, arrayElementsLeft))
            return false;

        arrayElementsLeft -= numElements;
        juce::Array<juce::var> elements;
        elements.ensureStorageAllocated (numElements);

        for (int i = 0; i < numElements; ++i)
        {
            juce::var element;

            if (!readVar (depth + 1, element))
                return false;

            elements.add (std::move (element));
        }

        value = std::move (elements);
        return true;
    }

    const juce::uint8* bytes;
    size_t end;
    size_t position = 0;
    int numTrees = 0;
    int propertiesLeft = StateBlob::maximumProperties;
    int arrayElementsLeft = StateBlob::maximumArrayElements;
    bool pathLeftOut = false;
};
} // namespace

juce::ValueTree StateBlob::read (const void* data, size_t numBytes, LeftOut* leftOut)
{
    if (data == nullptr || numBytes == 0 || numBytes > maximumBlobBytes)
        return {};

    juce::ValueTree tree;
    Reader reader (data, numBytes);

    if (!reader.readTree (0, true, tree))
        return {};

    if (leftOut != nullptr)
        *leftOut = { tree.isValid() && reader.leftOutPath() };

    return tree;
}
