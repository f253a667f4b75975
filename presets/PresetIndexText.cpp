#include "PresetIndexText.h"

#include <array>
#include <string_view>

namespace velmora::PresetIndexText
{
namespace
{
constexpr const char* newLine = "\r\n";
constexpr int lineWrapLength = 60;

// The characters JUCE's XML writer writes as they are; every other one becomes an entity or a
// character reference.
constexpr std::array<bool, 128> plainCharacters()
{
    std::array<bool, 128> plain{};

    for (int c = 0; c < 128; ++c)
        plain[static_cast<size_t> (c)] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');

    for (const auto c : std::string_view (" .,;:-()_+=?!$#@[]/|*%~{}'\\"))
        plain[static_cast<size_t> (c)] = true;

    return plain;
}

constexpr auto plain = plainCharacters();

bool isPlain (char byte)
{
    const auto value = static_cast<unsigned char> (byte);
    return value < plain.size() && plain[value];
}

// The bytes JUCE's stream operator writes for a string.
void appendString (std::string& out, const juce::String& text)
{
    out.append (text.toRawUTF8(), juce::CharPointer_UTF8::getBytesRequiredFor (text.getCharPointer()));
}

// An attribute's value; line ends too become references, as in any attribute JUCE writes. Runs of
// plain bytes go in at once; anything else is decoded as JUCE decodes it, from the same place.
void appendEscaped (std::string& out, const juce::String& text)
{
    const auto* bytes = text.toRawUTF8();

    for (;;)
    {
        auto plainEnd = bytes;

        while (isPlain (*plainEnd))
            ++plainEnd;

        out.append (bytes, static_cast<size_t> (plainEnd - bytes));
        juce::CharPointer_UTF8 next (plainEnd);
        const auto character = static_cast<juce::uint32> (next.getAndAdvance());
        bytes = next.getAddress();

        switch (character)
        {
        case 0:
            return;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '<':
            out += "&lt;";
            break;
        default:
            out += "&#" + std::to_string (static_cast<int> (character)) + ";";
            break;
        }
    }
}

// A property as JUCE's createXml makes it an attribute: binary data in base64 under a prefixed
// name, anything else as its text.
void appendAttribute (std::string& out, const juce::Identifier& name, const juce::var& value)
{
    out.push_back (' ');

    if (const auto* data = value.getBinaryData())
    {
        appendString (out, "base64:" + name.toString());
        out += "=\"";
        appendEscaped (out, data->toBase64Encoding());
    }
    else
    {
        appendString (out, name.toString());
        out += "=\"";
        appendEscaped (out, value.toString());
    }

    out.push_back ('"');
}

// Collects the text and hands it on whenever a piece is full. Nothing is appended once the
// consumer asked to stop.
class Output
{
public:
    explicit Output (const Consumer& consumerToUse)
        : consumer (consumerToUse)
    {
        text.reserve (pieceSize + reserve);
    }

    std::string& get() { return text; }

    // Hands the text on once a piece is full; false once the consumer asked to stop.
    bool pass()
    {
        if (text.size() >= pieceSize)
            return flush();

        return going;
    }

    bool flush()
    {
        for (size_t start = 0; going && start < text.size(); start += pieceSize)
            going = consumer (text.data() + start, juce::jmin (pieceSize, text.size() - start));

        text.clear();
        return going;
    }

private:
    static constexpr size_t reserve = 4096;
    const Consumer& consumer;
    std::string text;
    bool going = true;
};

bool appendElement (Output& output, const juce::ValueTree& node, int indent)
{
    auto& out = output.get();
    const auto tag = node.getType().toString();
    out.append (static_cast<size_t> (indent), ' ');
    out.push_back ('<');
    appendString (out, tag);

    const auto attributeIndent = static_cast<size_t> (indent + tag.length() + 1);
    size_t lineLength = 0;

    for (int i = 0; i < node.getNumProperties(); ++i)
    {
        if (lineLength > static_cast<size_t> (lineWrapLength))
        {
            out += newLine;
            out.append (attributeIndent, ' ');
            lineLength = 0;
        }

        const auto start = out.size();
        const auto name = node.getPropertyName (i);
        appendAttribute (out, name, node.getProperty (name));
        lineLength += out.size() - start;
    }

    if (node.getNumChildren() == 0)
    {
        out += "/>";
        return output.pass();
    }

    out.push_back ('>');

    for (const auto& child : node)
    {
        out += newLine;

        if (!output.pass() || !appendElement (output, child, indent + 2))
            return false;
    }

    out += newLine;
    out.append (static_cast<size_t> (indent), ' ');
    out += "</";
    appendString (out, tag);
    out.push_back ('>');
    return output.pass();
}
} // namespace

bool write (const juce::ValueTree& tree, const Consumer& consume)
{
    if (!tree.isValid())
        return true;

    Output output (consume);
    auto& out = output.get();
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    out += newLine;
    out += newLine;

    if (!appendElement (output, tree, 0))
        return false;

    out += newLine;
    return output.flush();
}

std::string of (const juce::ValueTree& tree)
{
    std::string text;
    write (tree,
           [&text] (const char* data, size_t size)
           {
               text.append (data, size);
               return true;
           });
    return text;
}
} // namespace velmora::PresetIndexText
