#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace velmora
{
// The one rule for a preset's name, which becomes a file name on the user's disk: every name
// that a save writes (the save dialog's, and the one typed into the name display) passes here
// first, and a name that breaks the rule is refused with the reason.
namespace PresetNames
{
inline constexpr const char* extension = ".preset";

// Most file systems take file names of up to 255 bytes, the extension among them.
inline constexpr int longestNameInBytes = 255 - static_cast<int> (std::char_traits<char>::length (extension));

// The preset name a chosen file name stands for: all of it, less one final ".preset" in any
// letter case. "Song.v2" stays "Song.v2".
juce::String fromFileName (const juce::String& fileName);

// The file name a preset of this name is written to.
juce::String toFileName (const juce::String& name);

// Why the name cannot be a preset's, in a short sentence for the user; empty when it can.
// Refused: the empty name, characters that are not printable (controls, tabs, line breaks,
// invisible and direction marks), a leading dot (the file would be hidden), "/" and "\",
// trailing spaces and dots (several systems drop them), and names too long for a file name.
juce::String problemWith (const juce::String& name);
} // namespace PresetNames
} // namespace velmora
