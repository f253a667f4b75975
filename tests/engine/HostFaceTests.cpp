/*
 * Tests the processor's fixed answers to a host: which bus layouts it accepts, its name, MIDI and
 * tail replies, bus names and channel counts, and that the program calls change nothing. Each test
 * builds its own TestProcessor, so no state carries from one test to the next.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;
using Set = juce::AudioChannelSet;

// One layout row: the host-facing name of the case, the single input and output bus sets, and
// whether checkBusesLayoutSupported must accept them.
struct LayoutCase
{
    const char* name;
    Set input;
    Set output;
    bool supported;
};

class BusLayouts : public ::testing::TestWithParam<LayoutCase>
{
};

// Builds a layout with exactly one input bus and one output bus from the row. Only equal mono or
// equal stereo pairs may pass; disabled buses, mismatched counts and any wider set must be
// refused.
TEST_P (BusLayouts, OnlyMatchingMonoOrStereoIsSupported)
{
    const auto& c = GetParam();
    TestProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (c.input);
    layout.outputBuses.add (c.output);
    EXPECT_EQ (processor->checkBusesLayoutSupported (layout), c.supported);
}

// The name lambda turns each row's name into the test name, so a failing layout reports itself by
// name rather than by index.
INSTANTIATE_TEST_SUITE_P (
    HostFace, BusLayouts,
    ::testing::Values (LayoutCase{ "StereoToStereo", Set::stereo(), Set::stereo(), true },
                       LayoutCase{ "MonoToMono", Set::mono(), Set::mono(), true },
                       LayoutCase{ "MonoToStereo", Set::mono(), Set::stereo(), false },
                       LayoutCase{ "StereoToMono", Set::stereo(), Set::mono(), false },
                       LayoutCase{ "DisabledOutput", Set::stereo(), Set::disabled(), false },
                       LayoutCase{ "DisabledInputStereoOutput", Set::disabled(), Set::stereo(), false },
                       LayoutCase{ "ThreeChannels", Set::createLCR(), Set::createLCR(), false },
                       LayoutCase{ "Quadraphonic", Set::quadraphonic(), Set::quadraphonic(), false },
                       LayoutCase{ "Surround51", Set::create5point1(), Set::create5point1(), false }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (HostFace, FixedAnswers)
{
    TestProcessor processor;
    EXPECT_EQ (processor->getName(), "Quendrel");
    EXPECT_FALSE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());
    EXPECT_FALSE (processor->isMidiEffect());
    EXPECT_EQ (processor->getTailLengthSeconds(), 0.0);

    EXPECT_EQ (processor->getBusCount (true), 1);
    EXPECT_EQ (processor->getBusCount (false), 1);
    EXPECT_EQ (processor->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (processor->getMainBusNumOutputChannels(), 2);
}

// TRIM is moved off its default first, so a program call that reset parameters would change the
// captured state and fail the last check.
TEST (HostFace, ProgramCallsAreInert)
{
    TestProcessor processor;
    setParameter (*processor, "TRIM", 2.0f);
    const auto before = stateOf (*processor);

    processor->setCurrentProgram (3);
    processor->changeProgramName (0, "Renamed");

    EXPECT_EQ (processor->getNumPrograms(), 1);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (processor->getProgramName (0), "");
    EXPECT_EQ (stateOf (*processor), before);
}

