#pragma once

#include <juce_data_structures/juce_data_structures.h>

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
// Thread: any; it reads only the tree.
std::string of (const juce::ValueTree& tree);
} // namespace PresetIndexText
} // namespace velmora
