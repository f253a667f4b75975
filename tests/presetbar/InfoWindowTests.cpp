/*
 * Tests the about window that the bar's info button opens: how it looks, where the version is
 * drawn over the card at several screen heights and zooms, how it is replaced, closed and
 * destroyed with the bar, and the buttons that open pages through the recording desktop. Most
 * checks paint only the window's overlay onto a black image. They then count bright pixels inside
 * and outside the box where the version belongs, so nothing but what paintOverChildren draws can
 * count.
 */
#include "PresetBarFixture.h"

#include <gtest/gtest.h>

namespace
{
using namespace bar_testing;

class InfoAndLinks : public PresetBarTest
{
protected:
    InfoAndLinks() { openBar(); }

    // Clicks the info button and returns a safe pointer, which reads null once its window is
    // deleted; later tests rely on that to see a window go away.
    juce::Component::SafePointer<velmora::InfoWindow> openInfo()
    {
        click (PresetBarLayout::infoButton);
        return bar->infoWindow.get();
    }
};

TEST_F (InfoAndLinks, TheInfoButtonOpensTheAboutCardWithTheVersion)
{
    const auto window = openInfo();
    ASSERT_NE (window, nullptr);

    EXPECT_EQ (window->getName(), "Info");
    EXPECT_TRUE (window->isVisible());
    EXPECT_TRUE (window->isAlwaysOnTop());
    EXPECT_TRUE (window->isUsingNativeTitleBar());
    EXPECT_EQ (window->getBackgroundColour(), juce::Colours::black);
    EXPECT_EQ (window->getContentComponent(), &window->infoImage);
    // The picture is 2176 x 2692 pixels and is shown in an 870 x 1076 component, about four tenths
    // of its size.
    EXPECT_EQ (window->infoImage.getImage().getWidth(), 2176);
    EXPECT_EQ (window->infoImage.getImage().getHeight(), 2692);
    EXPECT_EQ (window->infoImage.getWidth(), 870);
    EXPECT_EQ (window->infoImage.getHeight(), 1076);
    EXPECT_EQ (window->versionPosition, juce::Point<int> (693, 54));
}

TEST_F (InfoAndLinks, TheVersionIsWrittenInLightGreyAtItsPosition)
{
    const auto window = openInfo();
    ASSERT_NE (window, nullptr);

    juce::Image image (juce::Image::ARGB, window->getWidth(), window->getHeight(), true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        window->paintOverChildren (g);
    }

    // Nothing but the version's box is drawn over the picture, and it holds the whole version
    // in light grey.
    int greyInBox = 0, drawnOutsideBox = 0;
    // The box is the version's position with the window's declared version width and height; a
    // pixel counts as drawn when its brightness passes 0.5 against the black fill.
    const juce::Rectangle<int> box (693, 54, velmora::InfoWindow::versionWidth, velmora::InfoWindow::versionHeight);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (const auto c = image.getPixelAt (x, y); c.getBrightness() > 0.5f)
                ++(box.contains (x, y) ? greyInBox : drawnOutsideBox);

    EXPECT_GT (greyInBox, 30);
    EXPECT_EQ (drawnOutsideBox, 0);

    const juce::Font font (27.0f);
    // The version font's height is 2.5 percent of the window's: 0.025 x 1076 = 26.9, rounded to
    // 27, and a five-character version at that size must fit the box's width.
    EXPECT_EQ (juce::roundToInt (0.025 * window->getHeight()), 27);
    EXPECT_LE (font.getStringWidth ("1.2.1"), velmora::InfoWindow::versionWidth);
}

// A screen lower than the window (every 1366 x 768 laptop) shrinks the window, and the card is
// drawn smaller inside it: the version goes with the card, beside its caption.
TEST_F (InfoAndLinks, OnALowScreenTheVersionStaysBesideItsCaption)
{
    for (const auto height : { 1076, 700, 560 })
    {
        const auto window = openInfo();
        ASSERT_NE (window, nullptr);
        window->setSize (870, height);

        const auto card = window->getCardArea();
        // The card's scale follows from its drawn height: at 560 it is about 0.52, which puts the
        // version about 360 pixels into the card instead of 693.
        const auto scale = card.getHeight() / 1076.0f;
        EXPECT_NEAR (card.getHeight(), static_cast<float> (height), 1.0f) << height;
        // Grown by a pixel and rounded, so antialiased edges of the scaled glyphs still fall
        // inside the box.
        const auto box = juce::Rectangle<float> (card.getX() + 693.0f * scale, card.getY() + 54.0f * scale,
                                                 velmora::InfoWindow::versionWidth * scale,
                                                 velmora::InfoWindow::versionHeight * scale)
                             .expanded (1.0f)
                             .toNearestInt();

        juce::Image image (juce::Image::ARGB, window->getWidth(), window->getHeight(), true);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colours::black);
            window->paintOverChildren (g);
        }

        int inBox = 0, outside = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.5f)
                    ++(box.contains (x, y) ? inBox : outside);

        EXPECT_GT (inBox, 20) << height;
        EXPECT_EQ (outside, 0) << height;
    }
}

// One zoom's expected card size, and the box that must hold every drawn pixel of the version; at
// 0.75 the card is 870 x 0.75 = 652 wide and the version's corner lies near 693 x 0.75, about 520.
struct ZoomedCardRow
{
    float zoom;
    int width, height;
    juce::Rectangle<int> versionBox;
};

// The card grows with the window's zoom, and the version stays in its caption.
const ZoomedCardRow zoomedCardRows[]{
    { 0.75f, 652, 807, { 520, 40, 90, 38 } },
    { 1.5f, 1305, 1615, { 1040, 81, 180, 75 } },
    { 2.0f, 1740, 2153, { 1386, 108, 240, 100 } },
};

class ZoomedInfoCard : public InfoAndLinks, public ::testing::WithParamInterface<ZoomedCardRow>
{
};

TEST_P (ZoomedInfoCard, ScalesWithTheZoomWhenOpenedAndWhenTheZoomChanges)
{
    const auto& row = GetParam();

    // Both orders are tried, zoom set before opening and zoom changed while open; the zoom returns
    // to 1 first so each pass starts from the same size.
    for (const auto openFirst : { false, true })
    {
        bar->setZoom (1.0f);
        if (!openFirst)
            bar->setZoom (row.zoom);
        const auto window = openInfo();
        ASSERT_NE (window, nullptr);
        if (openFirst)
            bar->setZoom (row.zoom);

        EXPECT_EQ (window->infoImage.getWidth(), row.width);
        EXPECT_EQ (window->infoImage.getHeight(), row.height);
        EXPECT_EQ (window->getContentComponent(), &window->infoImage);

        // No fill here: the image starts transparent, so only the overlay's bright pixels are
        // found, and their bounding rectangle is grown one pixel at a time.
        juce::Image image (juce::Image::ARGB, window->infoImage.getWidth(), window->infoImage.getHeight(), true);
        {
            juce::Graphics g (image);
            window->paintOverChildren (g);
        }

        juce::Rectangle<int> drawn;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.5f)
                    drawn = drawn.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : drawn.getUnion ({ x, y, 1, 1 });

        EXPECT_TRUE (row.versionBox.contains (drawn)) << drawn.toString();
        // The drawn version must also be tall enough for the zoom: more than 8 pixels at 0.75,
        // more than 20 at 2.
        EXPECT_GT (drawn.getHeight(), juce::roundToInt (10.0f * row.zoom)) << drawn.toString();
    }
}

INSTANTIATE_TEST_SUITE_P (Zooms, ZoomedInfoCard, ::testing::ValuesIn (zoomedCardRows),
                          [] (const auto& testInfo)
                          { return std::to_string (juce::roundToInt (testInfo.param.zoom * 100.0f)); });

// A second click deletes the first window, so its safe pointer reads null, and the bar holds the
// second.
TEST_F (InfoAndLinks, ASecondClickReplacesTheWindow)
{
    const auto first = openInfo();
    const auto second = openInfo();

    EXPECT_EQ (first, nullptr);
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (bar->infoWindow.get(), second.getComponent());
}

TEST_F (InfoAndLinks, TheCloseButtonDestroysTheWindowAndTheButtonOpensANewOne)
{
    // Closing through the window's own button deletes it and clears the bar's pointer; the info
    // button can still open a new one.
    auto window = openInfo();
    window->closeButtonPressed();
    EXPECT_EQ (window, nullptr);
    EXPECT_EQ (bar->infoWindow, nullptr);

    EXPECT_NE (openInfo(), nullptr);
}

TEST_F (InfoAndLinks, TheBarsDestructionDestroysTheWindow)
{
    const auto window = openInfo();
    bar.reset();
    EXPECT_EQ (window, nullptr);
}

TEST (InfoWindow, IgnoresItsCloseButtonUntilGivenAnAction)
{
    // A window built directly, outside the bar, has no close action yet: pressing close must not
    // throw, and its version position stays at the origin.
    velmora::InfoWindow window ("Info", juce::Colours::black, juce::DocumentWindow::closeButton, false);
    EXPECT_NO_THROW (window.closeButtonPressed());
    EXPECT_EQ (window.versionPosition, juce::Point<int> (0, 0));
}

TEST_F (InfoAndLinks, TheMakersPagesOpenInTheBrowser)
{
    // Each page goes through the recording desktop, which keeps the addresses in the order of the
    // clicks.
    click (PresetBarLayout::siteButton);
    click (PresetBarLayout::manualsButton);
    EXPECT_EQ (desktop->openedPages,
               juce::StringArray ({ "https://velmora.example/", "https://velmora.example/pages/plug-in-manuals" }));
}
} // namespace
