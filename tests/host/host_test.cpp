// Loads the built VST3 and LV2 binaries through JUCE's own plug-in hosting, as a DAW would.
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace
{
enum class Format { vst3, lv2 };

std::string formatName (const ::testing::TestParamInfo<Format>& info)
{
    return info.param == Format::vst3 ? "VST3" : "LV2";
}

void PrintTo (Format format, std::ostream* os)
{
    *os << (format == Format::vst3 ? "VST3" : "LV2");
}

std::unique_ptr<juce::AudioPluginInstance> load (Format format, double sampleRate = 44100.0, int blockSize = 512)
{
    juce::OwnedArray<juce::PluginDescription> types;
    juce::String error;
    std::unique_ptr<juce::AudioPluginInstance> instance;

    if (format == Format::vst3)
    {
        juce::VST3PluginFormat vst3;
        // The binary sits in Varnel-12.vst3/Contents/<architecture>/; hosts are given the bundle.
        const auto bundle = juce::File (VARNEL12_VST3_BINARY_DIR).getParentDirectory().getParentDirectory();
        vst3.findAllTypesForFile (types, bundle.getFullPathName());
        if (! types.isEmpty())
            instance = vst3.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
    }
    else
    {
        juce::LV2PluginFormat lv2;
        const auto folder = juce::File (VARNEL12_LV2_BUNDLE).getParentDirectory();
        lv2.searchPathsForPlugins (juce::FileSearchPath (folder.getFullPathName()), true, false);
        lv2.findAllTypesForFile (types, VARNEL12_LV2_URI);
        if (! types.isEmpty())
            instance = lv2.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
    }

    EXPECT_EQ (types.size(), 1);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

const char* const ids[] = { "Power", "Phase", "MicLine", "Tube", "Bias", "Mix", "Bass", "Mid", "Treble", "Input", "Output  " };

juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (100) == name)
            return parameter;
    return nullptr;
}

// Plug-ins report some changes asynchronously: a VST3 tells its host about the new latency from
// the message thread, an LV2 writes its latency and restored parameter values while it runs.
void settle (juce::AudioPluginInstance& instance)
{
    instance.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    instance.processBlock (buffer, midi);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    instance.processBlock (buffer, midi);
}

class HostedPlugin : public ::testing::TestWithParam<Format>
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> instance = load (GetParam());
};
} // namespace

TEST_P (HostedPlugin, PresentsItsIdentity)
{
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getName(), "Varnel-12");
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_EQ (instance->getTotalNumInputChannels(), 2);
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);

    const auto& parameters = instance->getParameters();
    juce::StringArray names;
    for (auto* parameter : parameters)
        names.add (parameter->getName (100));

    if (GetParam() == Format::vst3)
    {
        // The index order is what the host shows; the wrapper adds its own bypass and program
        // parameters after ours.
        ASSERT_EQ (names.size(), 13) << names.joinIntoString (", ").toStdString();
        for (int i = 0; i < 11; ++i)
            EXPECT_EQ (names[i], ids[i]) << i;
        EXPECT_EQ (parameterNamed (*instance, "Bass")->getText (0.25f, 100), "-6.0 dB");
        EXPECT_EQ (parameterNamed (*instance, "Mix")->getText (1.0f, 100), "100. %");
        EXPECT_EQ (parameterNamed (*instance, "Input")->getText (0.4f, 100), "-3.");
    }
    else
    {
        // LV2 parameters are known by URI and carry no index: the host lists them its own way.
        for (const auto* id : ids)
            EXPECT_TRUE (names.contains (id)) << id;
        EXPECT_EQ (names.size(), 12) << names.joinIntoString (", ").toStdString();
        for (const auto* id : { "Power", "Phase", "MicLine", "Bias" })
            EXPECT_TRUE (parameterNamed (*instance, id)->isBoolean()) << id;
    }

    // The LV2 host names a choice from the description's scale points, the VST3 host asks the
    // plug-in: both must show the choice that the value selects.
    auto* tube = parameterNamed (*instance, "Tube");
    EXPECT_EQ (tube->getText (0.0f, 100), "Tube A");
    EXPECT_EQ (tube->getText (0.5f, 100), "Tube B");
    EXPECT_EQ (tube->getText (1.0f, 100), "Tube C");

    EXPECT_EQ (parameterNamed (*instance, "Tube")->getNumSteps(), 3);
    EXPECT_FLOAT_EQ (parameterNamed (*instance, "Mix")->getDefaultValue(), 1.0f);
    EXPECT_FLOAT_EQ (parameterNamed (*instance, "Output  ")->getDefaultValue(), 0.5f);
}

TEST_P (HostedPlugin, ListsTheThirteenPrograms)
{
    ASSERT_NE (instance, nullptr);
    juce::StringArray names;
    for (int i = 0; i < instance->getNumPrograms(); ++i)
        names.add (instance->getProgramName (i));

    const juce::StringArray expected { "Default", "Dense Vocals", "VintageVocals", "Harsh Vocals", "Brass On Top",
                                       "Smooth Organ", "Screamy Rhodes", "Fresh Drums", "Crushed Drums", "Grumpy Bass",
                                       "Hitville Bass", "Buss Heating", "Buss Revival" };
    if (GetParam() == Format::lv2)
    {
        // LV2 hosts list presets by their URIs, not in program order.
        names.sort (false);
        auto sorted = expected;
        sorted.sort (false);
        EXPECT_EQ (names, sorted);
    }
    else
    {
        EXPECT_EQ (names, expected);
    }
}

TEST_P (HostedPlugin, ReportsItsLatencyAfterPreparation)
{
    ASSERT_NE (instance, nullptr);
    settle (*instance);
    EXPECT_EQ (instance->getLatencySamples(), 32);
    instance->releaseResources();
}

TEST_P (HostedPlugin, StateRoundTripsThroughTheHost)
{
    ASSERT_NE (instance, nullptr);
    auto* bass = parameterNamed (*instance, "Bass");
    auto* tube = parameterNamed (*instance, "Tube");

    const auto stateOf = [] (juce::AudioPluginInstance& plugin) {
        juce::MemoryBlock block;
        plugin.getStateInformation (block);
        return block;
    };

    bass->setValueNotifyingHost (0.25f);
    tube->setValueNotifyingHost (1.0f);
    settle (*instance);
    const auto saved = stateOf (*instance);

    bass->setValueNotifyingHost (0.75f);
    tube->setValueNotifyingHost (0.0f);
    settle (*instance);
    EXPECT_NE (stateOf (*instance), saved);

    // An LV2 host learns restored values only through the plug-in's state, so the state it
    // saves next is what proves the restore.
    instance->setStateInformation (saved.getData(), (int) saved.getSize());
    settle (*instance);
    EXPECT_EQ (stateOf (*instance), saved);

    auto other = load (GetParam());
    ASSERT_NE (other, nullptr);
    other->setStateInformation (saved.getData(), (int) saved.getSize());
    settle (*other);
    EXPECT_EQ (stateOf (*other), saved);

    if (GetParam() == Format::vst3)
    {
        EXPECT_NEAR (bass->getValue(), 0.25f, 1e-6f);
        EXPECT_NEAR (tube->getValue(), 1.0f, 1e-6f);
        EXPECT_NEAR (parameterNamed (*other, "Bass")->getValue(), 0.25f, 1e-6f);
    }
}

TEST_P (HostedPlugin, PowerOffDelaysTheInputByTheLatency)
{
    ASSERT_NE (instance, nullptr);
    constexpr int blockSize = 480;
    constexpr int numBlocks = 200;
    instance->prepareToPlay (48000.0, blockSize);
    parameterNamed (*instance, "Power")->setValueNotifyingHost (0.0f);

    std::vector<float> input (blockSize * numBlocks), output (input.size());
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = (float) (0.5 * std::sin (0.003 * (double) i) + 0.1 * std::sin (0.31 * (double) i));

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int b = 0; b < numBlocks; ++b)
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, input.data() + b * blockSize, blockSize);
        instance->processBlock (buffer, midi);
        std::copy_n (buffer.getReadPointer (1), blockSize, output.data() + b * blockSize);
    }

    // A second lets the power crossfade settle far below the float resolution.
    for (size_t i = 48000; i < output.size(); ++i)
        ASSERT_NEAR (output[i], input[i - 32], 1e-6f) << i;

    instance->releaseResources();
}

namespace
{
int programNamed (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (int i = 0; i < instance.getNumPrograms(); ++i)
        if (instance.getProgramName (i) == name)
            return i;
    return -1;
}

// What the host shows for Tube, MicLine, Bass and Output: normalised, as its controls hold them.
std::vector<float> hostValues (juce::AudioPluginInstance& instance)
{
    std::vector<float> values;
    for (const auto* id : { "Tube", "MicLine", "Bass", "Output  " })
        values.push_back (parameterNamed (instance, id)->getValue());
    return values;
}

const std::vector<float> smoothOrgan { 1.0f, 1.0f, 0.340996f, 0.33582f };

void expectHostValues (juce::AudioPluginInstance& instance, const std::vector<float>& expected, const char* what)
{
    const auto values = hostValues (instance);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (values[i], expected[i], 1e-5f) << what << ", value " << i;
}
} // namespace

// A preset picked right after inserting the plug-in, before it has run, applies, and the host
// sees its values; so does one picked while it runs.
TEST_P (HostedPlugin, APresetAppliesAndTheHostSeesItsValues)
{
    ASSERT_NE (instance, nullptr);
    const auto program = programNamed (*instance, "Smooth Organ");
    ASSERT_GE (program, 0);

    instance->setCurrentProgram (program);
    settle (*instance);
    expectHostValues (*instance, smoothOrgan, "picked on a new instance");

    auto running = load (GetParam());
    ASSERT_NE (running, nullptr);
    settle (*running);
    running->setCurrentProgram (programNamed (*running, "Smooth Organ"));
    settle (*running);
    expectHostValues (*running, smoothOrgan, "picked while running");
}

// A host reopening a session restores the state; the host sees every restored value, and a
// VST3 host's program call that follows does not overwrite them.
TEST_P (HostedPlugin, TheHostSeesRestoredValues)
{
    ASSERT_NE (instance, nullptr);
    const auto program = programNamed (*instance, "Smooth Organ");
    instance->setCurrentProgram (program);
    settle (*instance);
    juce::MemoryBlock saved;
    instance->getStateInformation (saved);

    auto reopened = load (GetParam());
    ASSERT_NE (reopened, nullptr);
    reopened->setStateInformation (saved.getData(), (int) saved.getSize());
    if (GetParam() == Format::vst3)
        reopened->setCurrentProgram (programNamed (*reopened, "Default"));
    settle (*reopened);
    expectHostValues (*reopened, smoothOrgan, "reopened");
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, ::testing::Values (Format::vst3, Format::lv2), formatName);
