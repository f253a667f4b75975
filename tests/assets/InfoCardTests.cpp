#include "InfoCardLinks.h"
#include "PresetBarLayout.h"
#include "QuendrelAssets.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <vector>

// The about card as embedded: its three codes read back with zbar lead to exactly the three
// pages of the configured site, both at the card's size and as the info window shows it; and
// the version caption leaves the window's version box dark and empty.
namespace
{
juce::Image card()
{
    return juce::ImageCache::getFromMemory (QuendrelAssets::info_card_png, QuendrelAssets::info_card_pngSize);
}

// Everything zbarimg reads in a picture, one decoded text per entry, in sorted order.
std::vector<std::string> scan (const juce::Image& picture)
{
    const juce::String path (QUENDREL_ZBARIMG);
    const auto zbarimg = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    if (!zbarimg.existsAsFile())
    {
        ADD_FAILURE() << "zbarimg was not found when the build was configured (" << QUENDREL_ZBARIMG
                      << "): install zbar-tools (tools/install-deps.sh does) and configure again";
        return {};
    }

    juce::TemporaryFile file (".png");
    {
        juce::FileOutputStream out (file.getFile());
        juce::PNGImageFormat png;
        if (!out.openedOk() || !png.writeImageToStream (picture, out))
        {
            ADD_FAILURE() << "could not write " << file.getFile().getFullPathName();
            return {};
        }
    }

    juce::ChildProcess process;
    if (!process.start (
            juce::StringArray{ zbarimg.getFullPathName(), "--quiet", "--raw", file.getFile().getFullPathName() },
            juce::ChildProcess::wantStdOut))
    {
        ADD_FAILURE() << "could not start " << zbarimg.getFullPathName();
        return {};
    }

    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (30000);

    std::vector<std::string> texts;
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.isNotEmpty())
            texts.push_back (line.toStdString());
    std::sort (texts.begin(), texts.end());
    return texts;
}

std::vector<std::string> expectedAddresses()
{
    std::vector<std::string> addresses;
    for (const auto& link : InfoCardLinks::links)
        addresses.push_back (InfoCardLinks::address (link));
    std::sort (addresses.begin(), addresses.end());
    return addresses;
}

// The window shows the card fitted into its 0.4 size, the way an image component draws it.
juce::Image asTheWindowShowsIt (const juce::Image& picture)
{
    const auto scale = PresetBarLayout::infoCardScale;
    juce::Image window (juce::Image::RGB, static_cast<int> (static_cast<float> (picture.getWidth()) * scale),
                        static_cast<int> (static_cast<float> (picture.getHeight()) * scale), true);
    juce::Graphics g (window);
    g.fillAll (juce::Colours::black);
    g.drawImage (picture, window.getBounds().toFloat(), juce::RectanglePlacement::centred);
    return window;
}

TEST (InfoCard, ItsCodesLeadToTheThreePagesOfTheSite)
{
    const auto picture = card();
    ASSERT_TRUE (picture.isValid());
    ASSERT_EQ (picture.getWidth(), 2176);
    ASSERT_EQ (picture.getHeight(), 2692);

    const auto expected = expectedAddresses();
    for (const auto& address : expected)
        EXPECT_EQ (address.rfind (QUENDREL_SITE_URL, 0), 0u) << address;

    EXPECT_EQ (scan (picture), expected) << "redraw the card with `make artwork` after changing QUENDREL_SITE_URL";
    EXPECT_EQ (scan (asTheWindowShowsIt (picture)), expected);
}

// The window writes the version in light grey into a 50 x 50 box at its version position; on
// the card that box must be dark and empty, and the caption must stand just before it.
TEST (InfoCard, TheVersionCaptionLeavesTheVersionBoxEmpty)
{
    const auto picture = card();
    ASSERT_TRUE (picture.isValid());

    const auto scale = PresetBarLayout::infoCardScale;
    EXPECT_FLOAT_EQ (scale, 0.4f);
    EXPECT_EQ (PresetBarLayout::versionPosition, juce::Point<int> (693, 54));
    const auto box = (juce::Rectangle<float> (693.0f, 54.0f, 50.0f, 50.0f) / scale).getSmallestIntegerContainer();

    auto luminance = [] (juce::Colour c)
    { return c.getFloatAlpha() * (0.299f * c.getRed() + 0.587f * c.getGreen() + 0.114f * c.getBlue()); };

    float brightest = 0.0f;
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
            brightest = juce::jmax (brightest, luminance (picture.getPixelAt (x, y)));
    EXPECT_LT (brightest, 30.0f) << "the version box " << box.toString() << " is not dark";

    int caption = 0;
    const auto before = box.withX (box.getX() - 500).withWidth (500);
    for (int y = before.getY(); y < before.getBottom(); ++y)
        for (int x = before.getX(); x < before.getRight(); ++x)
            caption += luminance (picture.getPixelAt (x, y)) > 120.0f ? 1 : 0;
    EXPECT_GT (caption, 1500) << "no caption before the version box";
}
} // namespace
