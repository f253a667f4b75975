#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Reading state blobs from host projects and preset files, which are outside input.
// JUCE's ValueTree::readFromStream takes every count and size in the bytes on trust, so a few
// hostile bytes can exhaust the stack or the heap. The blob's structure is walked first,
// without allocating, and parsed only when every count and size fits in the bytes that
// remain and the nesting stays shallow. Loading n bytes then costs time and memory in
// proportion to n.
namespace StateBlob
{
// Deeper than any tree the plug-in writes (two levels) or is likely to meet, and far below
// what the recursive reader's stack can take.
inline constexpr int maximumNestingDepth = 64;

// True when the bytes hold one complete value tree (trailing bytes are ignored) whose type
// name is not empty and whose every count and size fits in the bytes.
bool isWellFormed (const void* data, size_t numBytes);

// The tree in the bytes, or an invalid tree when they are not well-formed.
juce::ValueTree read (const void* data, size_t numBytes);
} // namespace StateBlob
