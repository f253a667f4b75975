#include "UserSettings.h"

#include "PresetFiles.h"
#include "Utf8.h"

#include <juce_data_structures/juce_data_structures.h>

namespace velmora::UserSettings
{
std::optional<int> readInteger (const juce::File& file, const char* key)
{
    if (file == juce::File())
        return std::nullopt;

    const auto bytes = PresetFiles::readRegularFile (file.getFullPathName(), largestFileSize);

    if (!bytes.has_value() || !isValidUtf8 (static_cast<const char*> (bytes->getData()), bytes->getSize()))
        return std::nullopt;

    // What PropertiesFile writes here holds no declarations and no entities. JUCE's parser
    // expands entities without a bound on their nesting, so a file that declares any is refused
    // before it is parsed.
    const auto text = bytes->toString();

    if (text.contains ("<!") || text.containsChar ('&'))
        return std::nullopt;

    const auto settings = juce::parseXMLIfTagMatches (text, "PROPERTIES");

    if (settings == nullptr)
        return std::nullopt;

    for (const auto* value : settings->getChildWithTagNameIterator ("VALUE"))
        if (value->getStringAttribute ("name") == key)
        {
            // As PropertiesFile writes a whole number: decimal digits and nothing else.
            const auto number = value->getStringAttribute ("val");

            if (number.isEmpty() || number.length() > 3 || !number.containsOnly ("0123456789"))
                return std::nullopt;

            return number.getIntValue();
        }

    return std::nullopt;
}

bool writeInteger (const juce::File& file, const char* key, int value)
{
    if (file == juce::File() || file.isDirectory() || !file.getParentDirectory().createDirectory())
        return false;

    // A name that nothing uses yet: PropertiesFile reads the file it is given first, and the
    // old settings file may hold anything.
    const juce::TemporaryFile fresh (file);

    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        options.millisecondsBeforeSaving = -1; // saved below, once, and never by a timer
        juce::PropertiesFile settings (fresh.getFile(), options);
        settings.setValue (key, value);

        if (!settings.save())
            return false;
    }

    return fresh.overwriteTargetFileWithTemporary();
}
} // namespace velmora::UserSettings
