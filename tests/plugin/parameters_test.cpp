/*
 * Checks the plug-in's parameter layer as a host sees it: the eleven parameters, how values print,
 * how typed text is read back, which moves reach the engine, and the input/output link. Most tests
 * get a fresh processor from the ParameterSet fixture and move parameters with
 * setValueNotifyingHost, as a host would. They then read either the other parameter or the
 * RecordingDsp's change list. HostRecorder keeps the order in which a listener hears values and
 * gesture brackets, so a test can compare one whole sequence.
 */
#include "recording_dsp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using Index = QMX::Varnel12Processor::ParameterIndex;

// Records what the host hears: values and gesture brackets, in order.
struct HostRecorder final : juce::AudioProcessorListener
{
    // Values are printed to two decimals, so a normalised 0.25 on index 10 is recorded as "value
    // 10 0.25".
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        events.push_back ("value " + juce::String (index) + " " + juce::String (value, 2));
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.push_back ("begin " + juce::String (index));
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ("end " + juce::String (index));
    }

    // Begin, value and end entries share one list, so their relative order is part of what a test
    // compares.
    std::vector<juce::String> events;
};

struct ParameterSet : ::testing::Test
{
    // Each test builds its own instance through the plug-in factory, so no values or link state
    // carry over between tests.
    std::unique_ptr<QMX::Varnel12Processor> processor = makeProcessor();

    juce::RangedAudioParameter& at (int index) { return processor->parameterAt (index); }
    float value (int index) { return at (index).getValue(); }
    // Uses setValueNotifyingHost, so host listeners and the link react exactly as they would to a
    // host-side move; the value is normalised to 0..1.
    void set (int index, float normalised) { at (index).setValueNotifyingHost (normalised); }
};
} // namespace

TEST_F (ParameterSet, ElevenParametersInIndexOrderWithTheirDefaults)
{
    // The last identifier has two trailing spaces, and the saved state uses that same id.
    const char* ids[] = { "Power", "Phase", "MicLine", "Tube", "Bias", "Mix", "Bass", "Mid", "Treble", "Input", "Output  " };
    const char* defaults[] = { "On", "In", "Line", "Tube A", "High", "100. %", "0.00 dB", "0.00 dB", "0.00 dB", "0.0", "0.0" };

    const auto& hostParameters = processor->getParameters();
    ASSERT_EQ (hostParameters.size(), 11);
    EXPECT_EQ (processor->numParameters, 11);

    for (int i = 0; i < 11; ++i)
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (hostParameters[i]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), ids[i]);
        EXPECT_EQ (parameter->getName (100), ids[i]);
        EXPECT_EQ (processor->parameterIds[(size_t) i], ids[i]);
        EXPECT_EQ (parameter->getCurrentValueAsText(), defaults[i]) << ids[i];
        EXPECT_EQ (parameter->getVersionHint(), 1);
        EXPECT_TRUE (parameter->isAutomatable());
        // Only Input and Output, indices 9 and 10, are meta parameters; they are the pair the
        // input/output link ties together.
        EXPECT_EQ (parameter->isMetaParameter(), i >= Index::input) << ids[i];
        EXPECT_EQ (parameter->getLabel(), "");
        // At construction the last-sent values equal the live ones, which is why a first block
        // with nothing moved sends nothing to the engine.
        EXPECT_EQ (processor->lastParameterValues[(size_t) i], processor->rawParameterValues[(size_t) i]->load()) << ids[i];
    }
}

TEST_F (ParameterSet, ValueTextsFollowTheirFormats)
{
    struct Row
    {
        int index;
        float value;
        const char* text;
    };

    // Mix prints its normalised value as a percentage, so 0.123 gives "12.3 %" and 1.0 gives "100.
    // %". Bass spans -12 to +12 dB, so 0.25 gives -6.0 dB, and Treble 0.49 is -0.24 dB, shown as
    // "-0.2 dB". Input and Output span -15 to +15 with no unit, so 0.4 gives "-3." and 0.9 gives
    // "12.".
    const Row rows[] = {
        { Index::mix, 0.0f, "0.00 %" }, { Index::mix, 0.05f, "5.00 %" }, { Index::mix, 0.123f, "12.3 %" },
        { Index::mix, 0.5f, "50.0 %" }, { Index::mix, 1.0f, "100. %" },
        { Index::bass, 0.0f, "-12. dB" }, { Index::bass, 0.25f, "-6.0 dB" }, { Index::bass, 0.5f, "0.00 dB" },
        { Index::bass, 0.75f, "6.00 dB" }, { Index::bass, 1.0f, "12.0 dB" }, { Index::treble, 0.49f, "-0.2 dB" },
        { Index::input, 0.0f, "-15" }, { Index::input, 0.4f, "-3." }, { Index::input, 0.5f, "0.0" },
        { Index::input, 0.6f, "3.0" }, { Index::input, 0.9f, "12." }, { Index::output, 1.0f, "15." },
        { Index::phase, 1.0f, "In" }, { Index::phase, 0.0f, "Out" }, { Index::tube, 0.5f, "Tube B" },
        { Index::power, 0.0f, "Off" },
    };

    for (const auto& row : rows)
        EXPECT_EQ (at (row.index).getText (row.value, 1024), row.text) << row.index << " at " << row.value;
}

TEST_F (ParameterSet, TextIsReadAsTheNormalisedValue)
{
    struct Row
    {
        int index;
        const char* text;
        float value;
    };

    // Typed text is read as the normalised value itself, not in the displayed unit. "6 dB" reads
    // as 6 and clamps to 1.0, and "  -3" clamps to 0. Leading blanks are skipped, trailing letters
    // are ignored, and text with no number reads as 0. Choice parameters match their choice names
    // instead.
    const Row rows[] = {
        { Index::bass, "0.25", 0.25f }, { Index::bass, "6 dB", 1.0f }, { Index::bass, "abc", 0.0f },
        { Index::mix, "  -3", 0.0f }, { Index::input, " .75xyz", 0.75f }, { Index::output, "1e-1", 0.1f },
        { Index::micLine, "Line", 1.0f }, { Index::micLine, "Mic", 0.0f }, { Index::tube, "Tube C", 1.0f },
    };

    for (const auto& row : rows)
    {
        set (row.index, at (row.index).getValueForText (row.text));
        EXPECT_FLOAT_EQ (value (row.index), row.value) << row.text;
    }

    // Typing 0.25 for Bass then shows -6.0 dB, because 0.25 of the -12..+12 dB span lies 6 dB
    // below the centre.
    set (Index::bass, at (Index::bass).getValueForText ("0.25"));
    EXPECT_EQ (at (Index::bass).getCurrentValueAsText(), "-6.0 dB");
}

// Typed text that does not name a finite number must not become the value, and a text must
// exist for any value a host asks about: both once ran into undefined behaviour.
TEST_F (ParameterSet, NonFiniteTextAndValuesStayDefined)
{
    // Text naming NaN or an infinity, or a number too large for a double, reads as 0. A finite
    // double beyond the float range, such as 1e300, saturates to the largest or lowest float
    // instead. Any count of leading zeros still parses.
    const struct
    {
        const char* text;
        float read;
    } texts[] = {
        { "nan", 0.0f }, { " -NaN", 0.0f }, { "inf", 0.0f }, { "-Infinity", 0.0f }, { "1e999", 0.0f },
        { "1e99999999999999999999", 0.0f }, { "-1e99999999999999999999", 0.0f }, { "1e-99999999999999999999", 0.0f },
        { "1e300", std::numeric_limits<float>::max() }, { "-1e300", std::numeric_limits<float>::lowest() },
        { "00000000000000000000000000000000000000000.5", 0.5f },
    };

    for (const auto& entry : texts)
    {
        EXPECT_EQ (QMX::parameterValueFromText (entry.text), entry.read) << entry.text;
        // Whatever the raw reading, every continuous parameter maps it into 0..1.
        for (int index = Index::mix; index <= Index::output; ++index)
        {
            const auto normalised = at (index).getValueForText (entry.text);
            EXPECT_TRUE (normalised >= 0.0f && normalised <= 1.0f) << entry.text;
        }
    }

    // In these rows NaN prints as zero, while infinite or huge inputs saturate at "1000 %" or
    // "-100 %", keeping the text to its usual width.
    const struct
    {
        double x;
        const char* text;
    } formats[] = {
        { std::nan (""), "0.00 %" }, { HUGE_VAL, "1000 %" }, { -HUGE_VAL, "-100 %" }, { 1.0e300, "1000 %" }, { -1.0e18, "-100 %" },
    };

    for (const auto& entry : formats)
        EXPECT_EQ (QMX::formatParameterValue (entry.x, 2, 4, " %"), entry.text) << entry.x;

    // A host may ask for the text of NaN, and each continuous parameter still gives a non-empty
    // string.
    for (int index = Index::mix; index <= Index::output; ++index)
        EXPECT_FALSE (at (index).getText (std::nanf (""), 1024).isEmpty()) << index;
}

TEST (ParameterDelivery, OnlyMovesOfAtLeastATenThousandthReachTheEngine)
{
    RecordingDsp* dsp = nullptr;
    auto processor = makeRecordingProcessor (dsp);
    processor->prepareToPlay (48000.0, 64);
    processSilentBlock (*processor);
    EXPECT_TRUE (dsp->changes.empty()) << "nothing moved, nothing sent";

    auto& bass = processor->parameterAt (Index::bass);
    // 0.50005 differs from the 0.5 default by 0.00005, under the one ten-thousandth threshold, so
    // the next block sends nothing. 0.5001 then crosses it and is sent as given.
    bass.setValueNotifyingHost (0.50005f);
    processSilentBlock (*processor);
    EXPECT_TRUE (dsp->changes.empty());

    bass.setValueNotifyingHost (0.5001f);
    processSilentBlock (*processor);
    ASSERT_EQ (dsp->changes.size(), 1u);
    EXPECT_EQ (dsp->changes[0], std::make_pair ((int) Index::bass, 0.5001f));

    processor->parameterAt (Index::micLine).setValueNotifyingHost (0.0f);
    // Tube at 0.5 lands on its middle choice, so the engine receives index 1 rather than 0.5;
    // MicLine at 0 arrives as index 0.
    processor->parameterAt (Index::tube).setValueNotifyingHost (0.5f);
    // Cleared before the block, so only this block's sends are compared.
    dsp->changes.clear();
    processSilentBlock (*processor);
    using Change = std::pair<int, float>;
    EXPECT_EQ (dsp->changes, (std::vector<Change> { { Index::micLine, 0.0f }, { Index::tube, 1.0f } }))
        << "choices arrive as their index, in index order";
}

TEST_F (ParameterSet, LinkIsCreatedDisabled)
{
    // The link exists from construction but is off, so moving Input leaves Output at its 0.5
    // default.
    ASSERT_NE (processor->inputOutputLink, nullptr);
    EXPECT_FALSE (processor->inputOutputLink->enabled.load());
    set (Index::input, 0.8f);
    EXPECT_FLOAT_EQ (value (Index::output), 0.5f);
}

TEST_F (ParameterSet, LinkMovesTheOtherKnobTheOppositeWay)
{
    // enabled is an atomic flag that is checked on each move, so turning it on affects the next
    // move.
    processor->inputOutputLink->enabled = true;

    // Input 0.5 to 0.6 is +0.1, so Output falls from 0.5 to 0.4. Input 0.7 then takes Output to
    // 0.3, and moving Output back to 0.5 (+0.2) brings Input from 0.7 to 0.5.
    set (Index::input, 0.6f);
    EXPECT_NEAR (value (Index::output), 0.4f, 1e-6f);
    set (Index::input, 0.7f);
    EXPECT_NEAR (value (Index::output), 0.3f, 1e-6f);
    set (Index::output, 0.5f);
    EXPECT_NEAR (value (Index::input), 0.5f, 1e-6f);
}

TEST_F (ParameterSet, LinkClampsAndKeepsMeasuringFromTheLatestValue)
{
    set (Index::output, 0.05f);
    processor->inputOutputLink->enabled = true;

    // Input +0.1 would take Output from 0.05 to -0.05, so Output clamps to 0. Input -0.1 then
    // lifts Output from that clamped 0 to 0.1, not to 0.15.
    set (Index::input, 0.6f);
    EXPECT_EQ (value (Index::output), 0.0f);
    set (Index::input, 0.5f);
    EXPECT_NEAR (value (Index::output), 0.1f, 1e-6f);

    // The move made while the link is off is not passed on, yet the next move is measured from
    // 0.9: going from 0.9 to 0.8 raises Output from 0.1 to 0.2.
    processor->inputOutputLink->enabled = false;
    set (Index::input, 0.9f);
    EXPECT_NEAR (value (Index::output), 0.1f, 1e-6f);
    processor->inputOutputLink->enabled = true;
    set (Index::input, 0.8f);
    EXPECT_NEAR (value (Index::output), 0.2f, 1e-6f) << "measured from 0.9, not from the value when it was enabled";
}

TEST (ParameterLinkModes, FollowAndSameDirection)
{
    struct Case
    {
        int mode;
        float expectedBass;
    };

    // Bass starts at 0.2 and Mid moves from 0.5 to 0.6. follow copies Mid's new value into Bass,
    // giving 0.6, while sameDirection adds the same +0.1, giving 0.3.
    for (const auto& c : { Case { QMX::ParameterLink::follow, 0.6f }, Case { QMX::ParameterLink::sameDirection, 0.3f } })
    {
        auto processor = makeProcessor();
        QMX::ParameterLink link (processor->valueTreeState, "Bass", "Mid", c.mode);
        processor->parameterAt (Index::bass).setValueNotifyingHost (0.2f);
        link.enabled = true;

        processor->parameterAt (Index::mid).setValueNotifyingHost (0.6f);
        EXPECT_NEAR (processor->parameterAt (Index::bass).getValue(), c.expectedBass, 1e-6f) << c.mode;
    }
}

TEST_F (ParameterSet, EachLinkedMoveReachesTheHostAsOneGesture)
{
    HostRecorder host;
    processor->addListener (&host);
    processor->inputOutputLink->enabled = true;

    set (Index::input, 0.75f);
    // Input moves from 0.5 to 0.75, so Output goes to 0.25 inside its own gesture. The host hears
    // that linked move before Input's own value, and Input gets no gesture because the set helper
    // does not open one.
    EXPECT_EQ (host.events, (std::vector<juce::String> { "begin 10", "value 10 0.25", "end 10", "value 9 0.75" }));

    host.events.clear();
    // setParameterValue brackets its single change in a begin and end of its own, unlike the plain
    // set helper.
    processor->setParameterValue (Index::mix, 0.5f);
    EXPECT_EQ (host.events, (std::vector<juce::String> { "begin 5", "value 5 0.50", "end 5" }));
    // The recorder is a local that dies at the end of the test body, while the fixture's processor
    // outlives it, so it must be removed here.
    processor->removeListener (&host);
}
