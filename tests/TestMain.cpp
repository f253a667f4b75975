#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// JUCE's parameter container and timers need the message manager of a GUI application.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
