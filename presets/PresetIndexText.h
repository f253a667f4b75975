#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <functional>
#include <string>

namespace velmora
{
// The index file's text for a tree: byte for byte what JUCE writes for
// `tree.createXml()->writeTo (stream)` with its default format (the XML header, "\r\n" line
// ends, two spaces of indent per level, attributes wrapped after 60 characters, every character
// outside JUCE's plain set written as a character reference), made straight from the tree. The
// library compares it with the file at every scan: building the XML elements first and writing
// them a byte at a time cost a large library more than its scan.
namespace PresetIndexText
{
// The text in order, in pieces of at most `pieceSize` bytes, so that it can be compared with the
// file as it is made: a whole index in memory is megabytes of pages fresh from the system, which
// cost more to touch than making the text. `consume` returns false to stop early; so does this.
// Thread: any; it reads only the tree.
inline constexpr size_t pieceSize = 64 * 1024;
using Consumer = std::function<bool (const char* data, size_t size)>;
bool write (const juce::ValueTree& tree, const Consumer& consume);

// The whole text at once.
// Thread: any; it reads only the tree.
std::string of (const juce::ValueTree& tree);
} // namespace PresetIndexText
} // namespace velmora
