/*
 * Builds a product's three standard locations from JUCE's special folders plus the maker and
 * product names, and derives the Factory and Artists category folders and the index file from the
 * application-data folder. Every derived path goes through childOf, so a struct whose
 * application-data folder is left empty yields empty files instead of paths resolved against the
 * root.
 */
#include "PresetFolders.h"

namespace velmora
{
PresetFolders PresetFolders::standard (const juce::String& maker, const juce::String& product)
{
    return { juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory)
                 .getChildFile ("Application Support")
                 .getChildFile (maker)
                 .getChildFile (product),
             juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                 .getChildFile ("Audio")
                 .getChildFile ("Presets")
                 .getChildFile (maker)
                 .getChildFile (product)
                 .getChildFile ("User"),
             juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                 .getChildFile (maker)
                 .getChildFile (product)
                 .getChildFile (product + ".settings") };
}

// An unset folder stays unset instead of turning the relative child path into a path below the
// root of the file system.
static juce::File childOf (const juce::File& folder, const char* path)
{
    return folder == juce::File() ? juce::File() : folder.getChildFile (path);
}

juce::File PresetFolders::factory() const
{
    return childOf (applicationData, "Presets/Factory");
}

juce::File PresetFolders::artists() const
{
    return childOf (applicationData, "Presets/Artists");
}

juce::File PresetFolders::index() const
{
    return childOf (applicationData, "files.xml");
}
} // namespace velmora
