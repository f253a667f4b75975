#include "PresetNames.h"

#include "Utf8.h"

#include <array>

namespace velmora::PresetNames
{
namespace
{
struct CodeRange
{
    juce::juce_wchar first, last;
};

// Characters that print nothing of their own: controls, and the format characters that
// reorder, join or hide text (a right-to-left mark makes "evil.preset" read as another name),
// the line and paragraph separators, and code points that are not characters at all.
constexpr std::array<CodeRange, 13> unprintable{ {
    { 0x0000, 0x001f },   // C0 controls, tab and line ends among them
    { 0x007f, 0x009f },   // delete and the C1 controls
    { 0x00ad, 0x00ad },   // soft hyphen
    { 0x061c, 0x061c },   // Arabic letter mark
    { 0x180e, 0x180e },   // Mongolian vowel separator
    { 0x200b, 0x200f },   // zero-width space and joiners, left-to-right and right-to-left marks
    { 0x2028, 0x202e },   // line and paragraph separators, direction embeddings and overrides
    { 0x2060, 0x206f },   // word joiner, invisible operators, direction isolates
    { 0xd800, 0xdfff },   // surrogates
    { 0xfdd0, 0xfdef },   // non-characters
    { 0xfeff, 0xfeff },   // zero-width no-break space (byte order mark)
    { 0xfff9, 0xfffb },   // interlinear annotation marks
    { 0xe0000, 0xe007f }, // tags
} };

bool isPrintable (juce::juce_wchar c)
{
    for (const auto& range : unprintable)
        if (c >= range.first && c <= range.last)
            return false;

    return (c & 0xfffe) != 0xfffe; // the last two code points of every plane are non-characters
}
} // namespace

juce::String fromFileName (const juce::String& fileName)
{
    return fileName.endsWithIgnoreCase (extension) ? fileName.dropLastCharacters (juce::String (extension).length())
                                                   : fileName;
}

juce::String toFileName (const juce::String& name)
{
    return name + extension;
}

juce::String problemWith (const juce::String& name)
{
    if (name.isEmpty())
        return "A preset needs a name.";

    if (!isValidUtf8 (name))
        return "The name holds characters that cannot be written.";

    for (auto p = name.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (c == '/' || c == '\\')
            return "A preset name cannot hold \"/\" or \"\\\".";

        if (!isPrintable (c))
            return "A preset name cannot hold tabs, line breaks or invisible characters.";
    }

    if (name.startsWithChar ('.'))
        return "A preset name cannot start with a dot: the file would be hidden.";

    if (name.endsWithChar (' ') || name.endsWithChar ('.'))
        return "A preset name cannot end with a space or a dot.";

    if (static_cast<int> (name.getNumBytesAsUTF8()) > longestNameInBytes)
        return "The name is too long for a file name.";

    return {};
}
} // namespace velmora::PresetNames
