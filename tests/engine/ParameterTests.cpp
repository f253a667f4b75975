/*
 * Checks the parameter set a host sees against one expected table: order, IDs, names, kinds,
 * ranges, defaults and automatability. It also checks that the shared parameterSpecs table lists
 * the same IDs in the same order, and that plain values are snapped to each range's interval grid
 * and clamped to its ends. A fresh instance must start with power on and no solo, and its state
 * tree has no undo manager.
 */
#include "Parameters.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
// The parameter class the host must see for an entry: a ranged float, a bool, or a choice.
enum class Kind
{
    number,
    toggle,
    choice
};

// One expected parameter; start, end and interval describe the normalisable range, and
// defaultValue is in plain units, not 0 to 1.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    Kind kind;
    float start, end, interval, defaultValue;
};

// Short aliases so the table rows stay narrow; choice has no alias and is written in full.
constexpr auto number = Kind::number;
constexpr auto toggle = Kind::toggle;

// The parameter set as a host must see it, in host order.
const ExpectedParameter expectedParameters[] = {
    { "TUBE_SOLO", "Tube Solo", toggle, 0, 1, 1, 0 },
    { "SOLID_SOLO", "Solid Solo", toggle, 0, 1, 1, 0 },
    { "TRIM", "Trim", number, -10, 5, 0.01f, 0.3f },
    { "INPUT_TUBE", "Input Tube", number, -20, 20, 0.01f, 0 },
    { "FREQ_TUBE", "Freq Tube", number, 60, 3000, 1, 1530 },
    { "Q_TUBE", "Q Tube", number, 0.3f, 5, 0.01f, 2.66f },
    { "GAIN_TUBE", "Gain Tube", number, -10, 10, 0.01f, 0 },
    { "OUTPUT_TUBE", "Output Tube", number, 0, 1, 0.01f, 1 },
    { "INPUT_SOLID", "Input Solid", number, -20, 20, 0.01f, 0 },
    { "FREQ_SOLID", "Freq Solid", number, 2000, 12000, 1, 7000 },
    { "Q_SOLID", "Q Solid", number, 0.3f, 5, 0.01f, 2.66f },
    { "GAIN_SOLID", "Gain Solid", number, -10, 10, 0.01f, 0 },
    { "OUTPUT_SOLID", "Output Solid", number, 0, 1, 0.01f, 1 },
    { "MASTER", "Master", number, 0, 3.16f, 0.01f, 1 },
    { "MIX", "Mix", number, 0, 1, 0.01f, 0.5f },
    { "POWER", "Power", toggle, 0, 1, 1, 1 },
    // Added after the panel's sixteen, so their indices stay; a choice of Standard and High.
    { "QUALITY", "Quality", Kind::choice, 0, 1, 1, 0 },
};
} // namespace

// The size is asserted before the loop, so indexing expectedParameters by the host's index can
// never run past the table.
TEST (Parameters, HostSeesTheSixteenAndQualityInOrderWithNamesRangesAndDefaults)
{
    TestProcessor processor;
    const auto& parameters = processor->getParameters();
    ASSERT_EQ (parameters.size(), static_cast<int> (std::size (expectedParameters)));

    for (int index = 0; index < parameters.size(); ++index)
    {
        const auto& expected = expectedParameters[index];
        SCOPED_TRACE (expected.id);
        auto* parameter = parameters[index];
        // Every parameter must be a RangedAudioParameter; the assert stops this entry before the
        // ID and range checks would dereference null.
        auto* withId = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (withId, nullptr);

        EXPECT_EQ (withId->getParameterID(), expected.id);
        EXPECT_EQ (withId->getVersionHint(), 1);
        EXPECT_EQ (parameter->getName (100), expected.name);
        // The host index must equal the table position, which is what keeps saved automation
        // pointing at the same control.
        EXPECT_EQ (parameter->getParameterIndex(), index);
        EXPECT_EQ (parameter->getLabel(), "");
        EXPECT_EQ (parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_EQ (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr, expected.kind == toggle);
        EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice*> (parameter) != nullptr, expected.kind == Kind::choice);
        // A choice of quality is a setting of the engine, not part of the music.
        EXPECT_EQ (parameter->isAutomatable(), expected.kind != Kind::choice);
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
        {
            EXPECT_EQ (choice->choices, juce::StringArray ({ "Standard", "High" }));
        }

        const auto& range = withId->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, expected.start);
        EXPECT_FLOAT_EQ (range.end, expected.end);
        EXPECT_FLOAT_EQ (range.interval, expected.interval);
        EXPECT_FLOAT_EQ (range.skew, 1.0f);
        EXPECT_FALSE (range.symmetricSkew);
        // Defaults are snapped to the interval grid counted from the start, in single precision.
        EXPECT_NEAR (withId->convertFrom0to1 (withId->getDefaultValue()), expected.defaultValue, 1.0e-5f);
        // The raw value read through the state tree must agree with the parameter's own default,
        // so both views start in step.
        EXPECT_NEAR (*processor->apvts.getRawParameterValue (expected.id), expected.defaultValue, 1.0e-5f);
    }
}

// Only the IDs are compared here; names, ranges and defaults are checked through the processor in
// the test above.
TEST (Parameters, OneTableFeedsTheLayout)
{
    ASSERT_EQ (parameterSpecs.size(), std::size (expectedParameters));
    for (size_t i = 0; i < parameterSpecs.size(); ++i)
        EXPECT_STREQ (parameterSpecs[i].id, expectedParameters[i].id);
}

// One snapping case: a plain value sent to a parameter and the plain value it must hold
// afterwards.
struct SnapCase
{
    const char* id;
    float requested;
    float expected;
};

class Snapping : public ::testing::TestWithParam<SnapCase>
{
};

// The requested plain value is normalised by the parameter itself, then read back in plain units,
// so the check covers rounding to the interval and clamping to the range.
TEST_P (Snapping, PlainValuesLieOnTheIntervalGridInsideTheRange)
{
    const auto& c = GetParam();
    TestProcessor processor;
    auto* parameter = processor->apvts.getParameter (c.id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (c.requested));
    EXPECT_NEAR (*processor->apvts.getRawParameterValue (c.id), c.expected, 1.0e-5f);
}

// FREQ_TUBE 1530.6 rounds up to 1531 on its step of 1, and FREQ_SOLID 7000.4 rounds down to 7000.
// Q_TUBE 0.1 clamps up to its start of 0.3, and GAIN_SOLID 12 clamps down to its end of 10. MASTER
// is tried at both of its ends.
INSTANTIATE_TEST_SUITE_P (Parameters, Snapping,
                          ::testing::Values (SnapCase{ "FREQ_TUBE", 1530.6f, 1531.0f },
                                             SnapCase{ "FREQ_SOLID", 7000.4f, 7000.0f },
                                             SnapCase{ "TRIM", 0.304f, 0.3f }, SnapCase{ "MASTER", 3.16f, 3.16f },
                                             SnapCase{ "MASTER", 0.0f, 0.0f }, SnapCase{ "Q_TUBE", 0.1f, 0.3f },
                                             SnapCase{ "GAIN_SOLID", 12.0f, 10.0f }));

TEST (Parameters, FreshInstanceHasPowerOnAndNoSolo)
{
    TestProcessor processor;
    EXPECT_EQ (*processor->apvts.getRawParameterValue ("POWER"), 1.0f);
    EXPECT_EQ (*processor->apvts.getRawParameterValue ("TUBE_SOLO"), 0.0f);
    EXPECT_EQ (*processor->apvts.getRawParameterValue ("SOLID_SOLO"), 0.0f);
    // The processor's state accessor must hand back the member tree itself, compared by address,
    // not a copy.
    EXPECT_EQ (&processor->getProcessorState(), &processor->apvts);
    EXPECT_EQ (processor->apvts.state.getType().toString(), "Parameters");
    EXPECT_EQ (processor->apvts.undoManager, nullptr);
}
