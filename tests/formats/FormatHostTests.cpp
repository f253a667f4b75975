#include "Parameters.h"
#include "PluginLoader.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

// The built VST3 and LV2, loaded through JUCE's own hosting classes as a host would load them.
// The program runs under tools/isolated-run.sh: HOME is a fresh folder and /opt is private, so
// the plug-ins' preset libraries only ever see empty temporary folders.
using namespace testing_support;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

using hosting::Format;

std::unique_ptr<hosting::PluginLoader> makeHost (Format format)
{
    return std::make_unique<hosting::PluginLoader> (format, hosting::builtBundle (format));
}

float normalised (const char* id, float plainValue)
{
    return normalisedValue (specOf (id), plainValue);
}

// Hosts see a parameter by its display name and its normalised value.
juce::AudioProcessorParameter& hosted (juce::AudioPluginInstance& instance, const char* id)
{
    if (auto* parameter = hosting::parameterNamed (instance, specOf (id).name))
        return *parameter;

    throw std::runtime_error (std::string ("the host does not see ") + id);
}

void setHosted (juce::AudioPluginInstance& instance, const char* id, float plainValue)
{
    if (!hosting::setHostedParameter (instance, id, plainValue))
        throw std::runtime_error (std::string ("the host does not see ") + id);
}

void processSine (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer, int block)
{
    juce::MidiBuffer midi;
    fillSine (buffer, 440.0, sampleRate, 0.8f, block * blockSize);
    buffer.applyGain (1, 0, blockSize, -0.3f);
    processor.processBlock (buffer, midi);
}
} // namespace

// Plays the same sine through a hosted plug-in and the processor called directly.
static void expectTheSameSound (juce::AudioPluginInstance& hosted, juce::AudioProcessor& direct, int numBlocks)
{
    hosted.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    hosted.prepareToPlay (sampleRate, blockSize);
    direct.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> fromHost (2, blockSize), expected (2, blockSize);

    for (int block = 0; block < numBlocks; ++block)
    {
        processSine (hosted, fromHost, block);
        processSine (direct, expected, block);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_NEAR (fromHost.getSample (c, i), expected.getSample (c, i), 1.0e-6f)
                    << "block " << block << " channel " << c << " sample " << i;
    }

    EXPECT_GT (fromHost.getMagnitude (0, blockSize), 0.1f);
    hosted.releaseResources();
}

class HostedPlugin : public ::testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (hosting::isIsolated()) << "run this program through tools/isolated-run.sh";
        host = makeHost (GetParam());
        instance = host->load (sampleRate, blockSize);
        ASSERT_NE (instance, nullptr) << hosting::nameOf (GetParam()) << ": " << host->lastError;
    }

    // The format outlives every instance it made.
    std::unique_ptr<hosting::PluginLoader> host;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

TEST_P (HostedPlugin, ShowsTheSixteenParametersAndQualityWithTheirNamesAndDefaults)
{
    EXPECT_EQ (instance->getName(), "Quendrel");
    juce::StringArray seen;

    for (auto* parameter : instance->getParameters())
        seen.add (parameter->getName (100));

    for (const auto& spec : parameterSpecs)
        EXPECT_TRUE (seen.contains (spec.name)) << spec.name;

    // Anything else is the wrapper's own bypass switch, not ours.
    EXPECT_EQ (seen.size(), static_cast<int> (parameterSpecs.size()) + 1);
    EXPECT_TRUE (seen.contains ("Bypass"));
    EXPECT_NEAR (hosted (*instance, ParamIDs::trim).getValue(), normalised (ParamIDs::trim, 0.3f), 1.0e-5f);
    EXPECT_EQ (hosted (*instance, ParamIDs::power).getValue(), 1.0f);
    // Quality: Standard, which the host shows by name. VST3 carries "not automatable" to the
    // host; JUCE's LV2 wrapper describes no such property.
    EXPECT_EQ (hosted (*instance, ParamIDs::quality).getValue(), 0.0f);
    EXPECT_EQ (hosted (*instance, ParamIDs::quality).getCurrentValueAsText(), "Standard");
    if (GetParam() == Format::vst3)
    {
        EXPECT_FALSE (hosted (*instance, ParamIDs::quality).isAutomatable());
    }
}

// VST3 hosts list parameters by index: ours come first, in host order.
TEST (HostOrder, Vst3ListsTheParametersInHostOrder)
{
    ASSERT_TRUE (hosting::isIsolated()) << "run this program through tools/isolated-run.sh";
    const auto host = makeHost (Format::vst3);
    auto instance = host->load (sampleRate, blockSize);
    ASSERT_NE (instance, nullptr) << host->lastError;

    for (size_t i = 0; i < parameterSpecs.size(); ++i)
        EXPECT_EQ (instance->getParameters()[(int)i]->getName (100), parameterSpecs[i].name) << i;
}

// LV2 hosts take the order from the plug-in's description, which lists the parameters in
// host order (JUCE's own LV2 host sorts them by identifier, so the file is what is checked).
TEST (HostOrder, Lv2DescriptionListsTheParametersInHostOrder)
{
    const auto description = juce::File (QUENDREL_LV2_BUNDLE).getChildFile ("dsp.ttl").loadFileAsString();
    const auto writable =
        description.fromFirstOccurrenceOf ("patch:writable", false, false).upToFirstOccurrenceOf (";", false, false);
    juce::StringArray listed;
    listed.addTokens (writable, ", \t\r\n", "");
    listed.removeEmptyStrings();

    ASSERT_EQ (listed.size(), (int)parameterSpecs.size());
    for (size_t i = 0; i < parameterSpecs.size(); ++i)
        EXPECT_EQ (listed[(int)i], juce::String ("plug:") + parameterSpecs[i].id) << i;
}

TEST_P (HostedPlugin, ProcessesASineLikeTheProcessorCalledDirectly)
{
    TestProcessor direct;
    setHosted (*instance, ParamIDs::trim, 4.0f);
    setHosted (*instance, ParamIDs::mix, 0.25f);
    setParameter (*direct, ParamIDs::trim, 4.0f);
    setParameter (*direct, ParamIDs::mix, 0.25f);

    expectTheSameSound (*instance, *direct, 8);
}

TEST_P (HostedPlugin, AFreshInstanceRestoresTheStateSavedFromAnother)
{
    const std::pair<const char*, float> settings[] = { { ParamIDs::trim, -4.25f },
                                                       { ParamIDs::freqSolid, 9876.0f },
                                                       { ParamIDs::gainSolid, 7.5f },
                                                       { ParamIDs::solidSolo, 1.0f },
                                                       { ParamIDs::master, 2.5f } };
    TestProcessor direct;

    for (const auto& [id, value] : settings)
    {
        setHosted (*instance, id, value);
        setParameter (*direct, id, value);
    }

    // JUCE's LV2 host hands parameter changes to the plug-in while it processes a block.
    instance->setPlayConfigDetails (2, 2, sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    processSine (*instance, buffer, 0);
    instance->releaseResources();

    juce::MemoryBlock saved;
    instance->getStateInformation (saved);
    ASSERT_GT (saved.getSize(), 0u);

    auto fresh = host->load (sampleRate, blockSize);
    ASSERT_NE (fresh, nullptr);
    juce::MemoryBlock defaults;
    fresh->getStateInformation (defaults);
    ASSERT_NE (defaults, saved);

    // The plug-in's own state, read back through the format, is the saved one.
    fresh->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    juce::MemoryBlock readBack;
    fresh->getStateInformation (readBack);
    EXPECT_EQ (readBack, saved) << hosting::nameOf (GetParam());

    // JUCE's LV2 host keeps its own copy of every parameter value and sends it to the plug-in
    // while processing, which would undo any restore it hosts; the sound and the host's view
    // of the parameters are checked through VST3.
    if (GetParam() == Format::lv2)
        return;

    expectTheSameSound (*fresh, *direct, 4);

    for (const auto& [id, value] : settings)
        EXPECT_NEAR (hosted (*fresh, id).getValue(), normalised (id, value), 1.0e-5f) << id;
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, ::testing::Values (Format::vst3, Format::lv2),
                          [] (const auto& testInfo) { return hosting::nameOf (testInfo.param).toStdString(); });
