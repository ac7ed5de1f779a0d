// Where the host's audio thread meets the message thread: blocks run and the host automates a
// parameter from the audio thread, as the VST3 and LV2 clients do, while the message thread
// moves parameters (with and without the Input/Output link), selects programs, saves and
// restores the state, opens and closes the editor and feeds its meter. Under the thread
// sanitizer (scripts/sanitize) any unsynchronised access on these paths fails the run; the
// ordinary run checks that the processor comes out of it sound and consistent.
#include "gui_helpers.h"

#include "../plugin/recording_dsp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

// The framework's own step of its message loop; the plug-in is built without modal loops,
// so runDispatchLoopUntil is not available to its tests.
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
using Index = QMX::Varnel12Processor::ParameterIndex;

constexpr int blockSize = 256;

// Delivers what the audio thread's parameter changes queued for the message thread (the
// attachments' and the value tree state's updates); bounded, since the audio thread keeps
// queueing more.
void dispatchPendingMessages()
{
    for (int i = 0; i < 64 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

// The host's audio thread: noise through the processor in float, double and bypassed blocks,
// with Mix automated before every block. Counts blocks and any output that is not finite.
class AudioThread
{
public:
    explicit AudioThread (QMX::BaseProcessor& p) : processor (p), thread ([this] { run(); }) {}

    ~AudioThread()
    {
        stop.store (true);
        thread.join();
    }

    std::atomic<int> blocks { 0 };
    std::atomic<int> nonFiniteBlocks { 0 };

private:
    template <typename Sample>
    void fill (juce::AudioBuffer<Sample>& buffer)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, (Sample) (random.nextDouble() - 0.5));
    }

    template <typename Sample>
    static bool isFinite (const juce::AudioBuffer<Sample>& buffer)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                    return false;
        return true;
    }

    void run()
    {
        auto& mix = processor.parameterAt (Index::mix);

        for (int n = 0; ! stop.load(); ++n)
        {
            mix.setValueNotifyingHost (random.nextFloat());

            bool finite = true;
            if (n % 3 == 1)
            {
                fill (doubles);
                processor.processBlock (doubles, midi);
                finite = isFinite (doubles);
            }
            else
            {
                fill (floats);
                if (n % 5 == 4)
                    processor.processBlockBypassed (floats, midi);
                else
                    processor.processBlock (floats, midi);
                finite = isFinite (floats);
            }

            if (! finite)
                ++nonFiniteBlocks;
            ++blocks;
        }
    }

    QMX::BaseProcessor& processor;
    juce::AudioBuffer<float> floats { 2, blockSize };
    juce::AudioBuffer<double> doubles { 2, blockSize };
    juce::MidiBuffer midi;
    juce::Random random { 12 };
    std::atomic<bool> stop { false };
    std::thread thread;
};

std::vector<float> valuesOf (QMX::BaseProcessor& processor)
{
    std::vector<float> values;
    for (int index = 0; index < Index::numParameterIndices; ++index)
        values.push_back (processor.parameterAt (index).getValue());
    return values;
}
} // namespace

TEST (Threads, AudioRunsWhileTheMessageThreadChangesParametersProgramsStateAndTheEditor)
{
    auto processor = makeProcessor();
    processor->prepareToPlay (48000.0, blockSize);
    juce::Random random (7);

    {
        AudioThread audio (*processor);

        for (int round = 0; round < 240; ++round)
        {
            processor->inputOutputLink->enabled = round % 4 == 0;
            processor->setParameterValue (1 + round % (Index::numParameterIndices - 1), random.nextFloat());
            processor->setCurrentProgram (round % processor->getNumPrograms());

            juce::MemoryBlock state;
            processor->getStateInformation (state);
            processor->setStateInformation (state.getData(), (int) state.getSize());

            if (round % 40 == 0)
            {
                std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
                ASSERT_NE (editor, nullptr);
                editor->addToDesktop (0);
                editor->setVisible (true);
                for (int tick = 0; tick < 5; ++tick)
                {
                    dynamic_cast<QMX::BaseEditor&> (*editor).timerCallback();
                    dispatchPendingMessages();
                }
            }

            dispatchPendingMessages();
        }

        processor->inputOutputLink->enabled = false;
        EXPECT_GT (audio.blocks.load(), 0);
        EXPECT_EQ (audio.nonFiniteBlocks.load(), 0);
    }

    EXPECT_EQ (processor->getActiveEditor(), nullptr);

    // With the audio stopped, what is saved restores exactly into a fresh instance.
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    auto restored = makeProcessor();
    restored->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (valuesOf (*restored), valuesOf (*processor));
}
