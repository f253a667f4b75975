/*
 * Checks the solo switch, which wraps an image button bound to one solo parameter. Clicks, held
 * presses and host changes of the parameter are driven through test helpers. The parameter value,
 * the button's toggle state and the picture it draws are then compared with the cached on and off
 * assets. Each switch drives only its own parameter, takes the parameter's state when built, and
 * still toggles with no pictures set.
 */
#include "ButtonsSolo.h"
#include "EditorTestSupport.h"
#include "Parameters.h"
#include "QuendrelAssets.h"

#include <gtest/gtest.h>

namespace
{
// The two solo switches with their pictures, at their stock size.
class SoloButtons
{
protected:
    // Sets the switches' stock pictures and size. The size gives the button a centre to press and
    // an area to draw into.
    SoloButtons()
    {
        tube.setButtonImages (QuendrelAssets::solo_tube_off_png, QuendrelAssets::solo_tube_off_pngSize,
                              QuendrelAssets::solo_tube_on_png, QuendrelAssets::solo_tube_on_pngSize);
        solid.setButtonImages (QuendrelAssets::solo_solid_off_png, QuendrelAssets::solo_solid_off_pngSize,
                               QuendrelAssets::solo_solid_on_png, QuendrelAssets::solo_solid_on_pngSize);
        tube.setSize (47, 30);
        solid.setSize (47, 30);
    }

    static juce::ImageButton& buttonOf (ButtonsSolo& solo)
    {
        // Takes the first child to be the image button. The dynamic_cast throws std::bad_cast
        // otherwise.
        return dynamic_cast<juce::ImageButton&> (*solo.getChildComponent (0));
    }

    // The picture that the button paints now.
    static juce::ImagePixelData* shownPicture (juce::ImageButton& button)
    {
        const auto drawn = editor_testing::imagesDrawnBy (button);
        // Anything other than exactly one drawn image gives null, so no image, or two images,
        // fails the comparison with the expected picture.
        return drawn.size() == 1 ? drawn.front().image.getPixelData() : nullptr;
    }

    // Any nonzero parameter value counts as on.
    bool isOn (const char* id) { return testing_support::getParameter (*processor, id) != 0.0f; }

    testing_support::TestProcessor processor;
    ButtonsSolo tube{ *processor, ParamIDs::tubeSolo };
    // These are declared after the processor, so they are built after it, since each keeps a
    // reference to it.
    ButtonsSolo solid{ *processor, ParamIDs::solidSolo };
};

struct ClickRow
{
    // Each click flips only its own switch. For example, "TST" turns tube on, then solid on, then
    // tube off again, leaving tube off and solid on.
    const char* clicks; // 'T' clicks the tube switch, 'S' the solid-state switch
    bool tubeOn;
    bool solidOn;
};

const ClickRow clickRows[]{
    { "T", true, false },   { "S", false, true },   { "TS", true, true },
    { "TT", false, false }, { "TST", false, true }, { "STS", true, false },
};

class SoloClicks : public SoloButtons, public ::testing::TestWithParam<ClickRow>
{
};

TEST_P (SoloClicks, ToggleTheirOwnParameterOnly)
{
    for (const auto* c = GetParam().clicks; *c != 0; ++c)
        editor_testing::click (buttonOf (*c == 'T' ? tube : solid));

    EXPECT_EQ (isOn (ParamIDs::tubeSolo), GetParam().tubeOn);
    EXPECT_EQ (isOn (ParamIDs::solidSolo), GetParam().solidOn);
    EXPECT_EQ (buttonOf (tube).getToggleState(), GetParam().tubeOn);
    EXPECT_EQ (buttonOf (solid).getToggleState(), GetParam().solidOn);
}

// The click string becomes the test's name, so the strings must be unique and made of letters
// only.
INSTANTIATE_TEST_SUITE_P (Sequences, SoloClicks, ::testing::ValuesIn (clickRows),
                          [] (const auto& testInfo) { return std::string (testInfo.param.clicks); });

class SoloButtonDisplay : public SoloButtons, public ::testing::Test
{
protected:
    static juce::Image tubeOn()
    {
        return editor_testing::cachedImage (QuendrelAssets::solo_tube_on_png, QuendrelAssets::solo_tube_on_pngSize);
    }
    static juce::Image tubeOff()
    {
        return editor_testing::cachedImage (QuendrelAssets::solo_tube_off_png, QuendrelAssets::solo_tube_off_pngSize);
    }
};

// The parameter is set as the host would set it, with no click and no tick, and the button's state
// and picture must follow it at once.
TEST_F (SoloButtonDisplay, FollowsHostChangesOfItsParameter)
{
    testing_support::setParameter (*processor, ParamIDs::tubeSolo, 1.0f);
    EXPECT_TRUE (buttonOf (tube).getToggleState());
    EXPECT_EQ (shownPicture (buttonOf (tube)), tubeOn().getPixelData());
    EXPECT_FALSE (buttonOf (solid).getToggleState());

    testing_support::setParameter (*processor, ParamIDs::tubeSolo, 0.0f);
    EXPECT_FALSE (buttonOf (tube).getToggleState());
    EXPECT_EQ (shownPicture (buttonOf (tube)), tubeOff().getPixelData());
}

TEST_F (SoloButtonDisplay, TakesTheParameterStateWhenCreated)
{
    testing_support::setParameter (*processor, ParamIDs::solidSolo, 1.0f);
    // The switch is built after the parameter is already on.
    ButtonsSolo reopened (*processor, ParamIDs::solidSolo);

    EXPECT_TRUE (buttonOf (reopened).getToggleState());
}

TEST_F (SoloButtonDisplay, ShowsTheLitPictureWhileHeldAndChangesNothingWhenReleasedAway)
{
    auto& button = buttonOf (tube);
    const auto centre = button.getLocalBounds().getCentre().toFloat();
    // This point lies outside the 47 × 30 button, so the release does not count as a click.
    const juce::Point<float> away (-20.0f, -20.0f);

    // While the mouse is held, the on picture shows even though the parameter is still off.
    editor_testing::mouseDown (button, centre);
    EXPECT_EQ (shownPicture (button), tubeOn().getPixelData());

    editor_testing::mouseDrag (button, away);
    editor_testing::mouseUp (button, away);
    EXPECT_FALSE (isOn (ParamIDs::tubeSolo));
    EXPECT_EQ (shownPicture (button), tubeOff().getPixelData());
}

TEST (SoloButtonWithoutPictures, StillTogglesItsParameter)
{
    testing_support::TestProcessor processor;
    ButtonsSolo solo (*processor, ParamIDs::solidSolo);
    solo.setSize (47, 30);

    // The child is clicked as a plain component, with no cast, since no pictures are set.
    editor_testing::click (*solo.getChildComponent (0));

    EXPECT_EQ (testing_support::getParameter (*processor, ParamIDs::solidSolo), 1.0f);
}
} // namespace
