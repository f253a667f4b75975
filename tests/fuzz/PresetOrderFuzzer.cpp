#include "velmora_menu.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

// The preset tree orders a folder's entries with velmora::comparator through std::sort, which
// may read outside the array when the order it is given is not a strict weak order. File names
// come from the disk, so any valid UTF-8 can be one. The input is split at newlines into up to
// eight names; every pair and triple must obey the order's rules, and a folder of them must
// come out of the tree's sort in order.
namespace
{
constexpr size_t maxNames = 8;

std::vector<juce::ValueTree> presetsNamedBy (const uint8_t* data, size_t size)
{
    std::vector<juce::ValueTree> presets;
    const auto* const end = data + size;

    while (data < end && presets.size() < maxNames)
    {
        const auto* lineEnd = data;
        while (lineEnd < end && *lineEnd != '\n')
            ++lineEnd;

        const auto* text = reinterpret_cast<const char*> (data);
        const auto length = static_cast<int> (lineEnd - data);
        if (juce::CharPointer_UTF8::isValidString (text, length))
            presets.emplace_back (juce::ValueTree ("preset", { { "name", juce::String::fromUTF8 (text, length) } }));

        data = lineEnd + (lineEnd < end ? 1 : 0);
    }

    return presets;
}

int signOf (int value)
{
    return (value > 0) - (value < 0);
}

[[noreturn]] void fail (const char* rule, std::initializer_list<const juce::ValueTree*> presets)
{
    std::fprintf (stderr, "The preset order breaks the rule: %s\n", rule);
    for (const auto* preset : presets)
        std::fprintf (stderr, "  \"%s\"\n", preset->getProperty ("name").toString().toRawUTF8());
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto presets = presetsNamedBy (data, size);
    velmora::comparator order;
    const auto compare = [&order] (const juce::ValueTree& a, const juce::ValueTree& b)
    { return signOf (order.compareElements (a, b)); };

    for (const auto& a : presets)
    {
        if (compare (a, a) != 0)
            fail ("a name equals itself", { &a });

        for (const auto& b : presets)
        {
            if (compare (a, b) != -compare (b, a))
                fail ("a < b exactly when b > a", { &a, &b });

            for (const auto& c : presets)
            {
                if (compare (a, b) <= 0 && compare (b, c) <= 0 && compare (a, c) > 0)
                    fail ("a <= b and b <= c give a <= c", { &a, &b, &c });
                if (compare (a, b) == 0 && compare (b, c) == 0 && compare (a, c) != 0)
                    fail ("a == b and b == c give a == c", { &a, &b, &c });
            }
        }
    }

    juce::ValueTree folder ("presets");
    for (const auto& preset : presets)
        folder.appendChild (preset.createCopy(), nullptr);
    folder.sort (order, nullptr, false);

    for (int i = 1; i < folder.getNumChildren(); ++i)
        if (compare (folder.getChild (i - 1), folder.getChild (i)) > 0)
            fail ("a sorted folder is in order", { &presets.front() });

    return 0;
}
