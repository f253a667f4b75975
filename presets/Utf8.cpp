/*
 * Checks that a byte range is well-formed UTF-8 with no zero byte in it. Each lead byte sets how
 * many continuation bytes follow and which range the second byte must fall in. The juce::String
 * overload runs the same check on the string's UTF-8 bytes.
 */
#include "Utf8.h"

namespace velmora
{
namespace
{
bool isContinuation (unsigned char byte) noexcept
{
    return (byte & 0xc0) == 0x80;
}
} // namespace

bool isValidUtf8 (const char* text, size_t numBytes) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);
    size_t i = 0;

    while (i < numBytes)
    {
        const auto lead = bytes[i];

        // A zero byte fails the check, although UTF-8 allows it.
        if (lead == 0)
            return false;

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        // The range of the second byte is what rules out overlong forms, surrogates and code
        // points past U+10FFFF.
        int continuations;
        unsigned char low = 0x80, high = 0xbf;

        // 0xc0 and 0xc1 could only start overlong two-byte forms, so they fall to the final
        // refusal.
        if (lead >= 0xc2 && lead <= 0xdf)
            continuations = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            continuations = 2;
            low = lead == 0xe0 ? 0xa0 : 0x80;
            high = lead == 0xed ? 0x9f : 0xbf;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            continuations = 3;
            low = lead == 0xf0 ? 0x90 : 0x80;
            high = lead == 0xf4 ? 0x8f : 0xbf;
        }
        else
            return false;

        // The lead and all its continuations must fit: a three-byte lead at i = 5 of 8 bytes
        // leaves 3, which passes.
        if (numBytes - i <= static_cast<size_t> (continuations))
            return false;

        if (bytes[i + 1] < low || bytes[i + 1] > high)
            return false;

        // Starts at 2 because the second byte was checked against its narrower range above.
        for (int k = 2; k <= continuations; ++k)
            if (!isContinuation (bytes[i + static_cast<size_t> (k)]))
                return false;

        i += static_cast<size_t> (continuations) + 1;
    }

    return true;
}

bool isValidUtf8 (const juce::String& text)
{
    return isValidUtf8 (text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace velmora
