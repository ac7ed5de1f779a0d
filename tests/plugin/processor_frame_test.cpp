/*
 * Checks the processor's outer frame: its fixed answers to the host, latency reporting, when
 * prepareToPlay forces a resend of every parameter, and how processBlock and processBlockBypassed
 * hand buffers to the engine. Most tests swap in a RecordingDsp and read back what it received.
 * The latency test uses the plug-in's own engine and the bypass-delay test uses the real engine.
 * LatencyListener and changedIndices reduce the recordings to the numbers each test compares.
 */
#include "recording_dsp.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
struct LatencyListener final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // Counts only notifications flagged as latency changes, so other processor-changed calls
        // do not raise the count.
        latencyChanges += details.latencyChanged ? 1 : 0;
    }

    int latencyChanges = 0;
};

// Keeps only the indices of the recorded changes, in the order the engine received them.
std::vector<int> changedIndices (const RecordingDsp& dsp)
{
    std::vector<int> indices;
    for (const auto& change : dsp.changes)
        indices.push_back (change.first);
    return indices;
}

// Every parameter index, 0 to 10, in the order a forced update must send them.
const std::vector<int> allIndices { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
} // namespace

TEST (ProcessorFrame, GivesTheFixedAnswers)
{
    auto processor = makeProcessor();
    EXPECT_EQ (processor->getName(), "Varnel-12");
    EXPECT_FALSE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());
    EXPECT_FALSE (processor->isMidiEffect());
    EXPECT_EQ (processor->getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor->supportsDoublePrecisionProcessing());
    EXPECT_TRUE (processor->hasEditor());
    EXPECT_EQ (processor->getBusCount (true), 1);
    EXPECT_EQ (processor->getBusCount (false), 1);
    EXPECT_EQ (processor->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor->getBus (false, 0)->getName(), "Output");
    // The default layout is one stereo input bus and one stereo output bus, so two channels each
    // way.
    EXPECT_EQ (processor->getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor->getTotalNumOutputChannels(), 2);
}

TEST (ProcessorFrame, ReportsTheEngineLatencyAfterPreparation)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        auto processor = makeProcessor();
        LatencyListener listener;
        processor->addListener (&listener);
        // Latency stays 0 until preparation takes it from the engine.
        EXPECT_EQ (processor->getLatencySamples(), 0);

        processor->prepareToPlay (rate, 512);
        // The engine reports 32 samples at every tested rate, and listeners hear the latency
        // change exactly once per instance.
        EXPECT_EQ (processor->getLatencySamples(), 32) << rate;
        EXPECT_EQ (listener.latencyChanges, 1) << rate;
        processor->removeListener (&listener);
    }
}

TEST (ProcessorFrame, ReleasingResourcesLeavesTheEngineAlone)
{
    RecordingDsp* dsp = nullptr;
    auto processor = makeRecordingProcessor (dsp);
    processor->prepareToPlay (48000.0, 512);
    processor->releaseResources();
    // releaseResources does not reach the engine's own release, and the engine keeps its single
    // preparation.
    EXPECT_EQ (dsp->releases, 0);
    EXPECT_EQ (dsp->prepares.size(), 1u);
}

TEST (ProcessorFrame, ChangedSettingsResendEveryParameterInIndexOrder)
{
    struct Case
    {
        const char* what;
        double rate;
        int block;
        bool mono;
        bool forces;
    };

    // Only a sample-rate change beyond a relative epsilon, or a change in channel totals, forces a
    // full resend. A rate one epsilon above 48000 or a new block size does not. The engine is
    // still prepared again with the new settings in every case.
    const Case cases[] = {
        { "identical", 48000.0, 512, false, false },
        { "rate within a relative epsilon", 48000.0 * (1.0 + std::numeric_limits<double>::epsilon()), 512, false, false },
        { "block size", 48000.0, 256, false, false },
        { "rate", 44100.0, 512, false, true },
        { "channel totals", 48000.0, 512, true, true },
    };

    for (const auto& c : cases)
    {
        RecordingDsp* dsp = nullptr;
        auto processor = makeRecordingProcessor (dsp);
        processor->prepareToPlay (48000.0, 512);
        processSilentBlock (*processor);
        // Cleared after the first block, so only sends caused by the second preparation are
        // counted.
        dsp->changes.clear();

        if (c.mono)
        {
            const auto mono = juce::AudioChannelSet::mono();
            // Mono in and mono out change the channel totals from 2 and 2 to 1 and 1.
            ASSERT_TRUE (processor->setBusesLayout ({ { mono }, { mono } }));
        }

        processor->prepareToPlay (c.rate, c.block);
        // prepareToPlay raises the flag, and the next block sends the values and lowers it again.
        EXPECT_EQ (processor->forceParameterUpdate.load(), c.forces) << c.what;
        EXPECT_FALSE (processor->suppressProgramChange.load()) << c.what;

        processSilentBlock (*processor);
        // A forced update sends all eleven indices in order even though no value moved; otherwise
        // identical values send nothing.
        EXPECT_EQ (changedIndices (*dsp), c.forces ? allIndices : std::vector<int>()) << c.what;
        EXPECT_FALSE (processor->forceParameterUpdate.load()) << c.what;

        const auto& prepared = dsp->prepares.back();
        EXPECT_EQ (prepared.sampleRate, c.rate) << c.what;
        EXPECT_EQ (prepared.blockSize, c.block) << c.what;
        EXPECT_EQ (prepared.numInputs, c.mono ? 1 : 2) << c.what;
        EXPECT_EQ (prepared.numOutputs, c.mono ? 1 : 2) << c.what;
    }
}

TEST (ProcessorFrame, HandsTheHostBufferToTheEngineInPlace)
{
    RecordingDsp* dsp = nullptr;
    auto processor = makeRecordingProcessor (dsp);
    processor->prepareToPlay (48000.0, 512);

    // The float and double buffers have different lengths, so numSamples tells the recorded calls
    // apart.
    juce::AudioBuffer<float> floats (2, 300);
    juce::AudioBuffer<double> doubles (2, 200);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 10);

    processor->processBlock (floats, midi);
    processor->processBlock (doubles, midi);
    processor->processBlockBypassed (floats, midi);
    processor->processBlockBypassed (doubles, midi);

    ASSERT_EQ (dsp->processes.size(), 4u);
    const std::pair<bool, bool> kinds[] = { { false, false }, { false, true }, { true, false }, { true, true } };
    for (size_t i = 0; i < 4; ++i)
    {
        const auto& call = dsp->processes[i];
        const bool isDouble = kinds[i].second;
        EXPECT_EQ (call.bypassed, kinds[i].first) << i;
        EXPECT_EQ (call.isDouble, isDouble) << i;
        EXPECT_EQ (call.numSamples, isDouble ? 200 : 300) << i;
        // The engine gets the host buffer's own channel pointers as both input and output, so it
        // works in place on that buffer.
        EXPECT_EQ (call.inputs, call.outputs) << i;
        EXPECT_EQ (call.outputs, isDouble ? (const void*) doubles.getArrayOfWritePointers()
                                          : (const void*) floats.getArrayOfWritePointers()) << i;
    }

    // MIDI passes through untouched: the note is still the only event after four blocks.
    ASSERT_EQ (midi.getNumEvents(), 1);
    EXPECT_TRUE ((*midi.begin()).getMessage().isNoteOn());
}

TEST (ProcessorFrame, BypassedBlocksNeitherUpdateParametersNorClearTheSuppression)
{
    RecordingDsp* dsp = nullptr;
    auto processor = makeRecordingProcessor (dsp);
    processor->prepareToPlay (48000.0, 512);
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    // Restoring a state raises the suppression of the next program change.
    processor->setStateInformation (state.getData(), (int) state.getSize());
    processor->parameterAt (6).setValueNotifyingHost (0.9f);

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    // A bypassed block sends no parameter changes and keeps the suppression. The next normal block
    // sends only the Bass change at index 6, the one value that differs from the last one sent.
    processor->processBlockBypassed (buffer, midi);
    EXPECT_TRUE (dsp->changes.empty());
    EXPECT_TRUE (processor->suppressProgramChange.load());

    processor->processBlock (buffer, midi);
    ASSERT_EQ (dsp->changes.size(), 1u);
    EXPECT_EQ (dsp->changes[0].first, 6);
}

TEST (ProcessorFrame, BypassWithoutLatencyClearsOnlyTheChannelsBeyondTheInputs)
{
    RecordingDsp* dsp = nullptr;
    auto processor = makeRecordingProcessor (dsp);
    // With zero engine latency the bypass needs no delay, so the engine's bypass path is not
    // called at all.
    dsp->latencySamples = 0;
    const auto mono = juce::AudioChannelSet::mono();
    ASSERT_TRUE (processor->setBusesLayout ({ { mono }, { mono } }));
    processor->prepareToPlay (48000.0, 64);

    juce::AudioBuffer<float> buffer (1, 64);
    buffer.clear();
    buffer.setSample (0, 3, 0.5f);
    juce::MidiBuffer midi;
    processor->processBlockBypassed (buffer, midi);

    EXPECT_TRUE (dsp->processes.empty());
    // Mono in and out leave no channel beyond the inputs, so the input sample stays where it was.
    EXPECT_EQ (buffer.getSample (0, 3), 0.5f);
}

TEST (ProcessorFrame, BypassDelaysByTheLatencyWithTheRealEngine)
{
    auto processor = makeProcessor();
    processor->prepareToPlay (44100.0, 128);

    juce::AudioBuffer<float> buffer (2, 128);
    // A ramp of 1 to 128, negated on the right channel, so any delay or channel swap shows in the
    // output.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 128; ++i)
            buffer.setSample (c, i, (float) (i + 1) * (c == 0 ? 1.0f : -1.0f));

    juce::MidiBuffer midi;
    processor->processBlockBypassed (buffer, midi);

    // Bypass delays by the 32-sample latency. The first 32 outputs are zero, and output sample 32
    // carries input sample 0, whose value is 1.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 128; ++i)
            EXPECT_EQ (buffer.getSample (c, i), i < 32 ? 0.0f : (float) (i - 31) * (c == 0 ? 1.0f : -1.0f)) << c << " " << i;
}
