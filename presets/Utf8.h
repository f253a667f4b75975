#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace velmora
{
// Strict UTF-8, the only text that state blobs and preset folders may hold: no overlong forms,
// no surrogates, nothing past U+10FFFF, and no NUL byte. JUCE decodes other bytes loosely and
// keeps them raw, so such text would not read back as itself.
bool isValidUtf8 (const char* text, size_t numBytes) noexcept;
bool isValidUtf8 (const juce::String& text);
} // namespace velmora
