/*
 * Checks the thirteen factory programs: their names and clamped lookup, the values a program sets,
 * when the engine receives those values, and the rule that drops the first program change after a
 * state restore. runningProcessor gives an instance that has already processed a block, so without
 * a later restore its program changes apply at once. HostValues records which parameter indices a
 * listener hears and counts gesture calls.
 */
#include "recording_dsp.h"

#include <gtest/gtest.h>

namespace
{
using Index = QMX::Varnel12Processor::ParameterIndex;

struct HostValues final : juce::AudioProcessorListener
{
    // Begins and ends are counted together into one total, which must stay 0 for program changes.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { indices.push_back (index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestures; }

    std::vector<int> indices;
    int gestures = 0;
};

// A processor that has run a block, so program changes apply at once.
std::unique_ptr<QMX::Varnel12Processor> runningProcessor()
{
    auto processor = makeProcessor();
    processor->prepareToPlay (48000.0, 64);
    processSilentBlock (*processor);
    return processor;
}
} // namespace

TEST (Programs, ThirteenNamedProgramsWithClampedLookup)
{
    auto processor = makeProcessor();
    const char* names[] = { "Default", "Dense Vocals", "VintageVocals", "Harsh Vocals", "Brass On Top",
                            "Smooth Organ", "Screamy Rhodes", "Fresh Drums", "Crushed Drums", "Grumpy Bass",
                            "Hitville Bass", "Buss Heating", "Buss Revival" };

    ASSERT_EQ (processor->getNumPrograms(), 13);
    for (int i = 0; i < 13; ++i)
    {
        EXPECT_EQ (processor->getProgramName (i), names[i]);
        // Each preset carries its own index and all eleven values.
        EXPECT_EQ (processor->presets[(size_t) i].index, i);
        EXPECT_EQ (processor->presets[(size_t) i].numValues, 11);
    }

    // Name lookup clamps out-of-range indices: 99 gives the last program and -5 gives the first.
    EXPECT_EQ (processor->getProgramName (99), "Buss Revival");
    EXPECT_EQ (processor->getProgramName (-5), "Default");
    // Program names are fixed, so a rename is ignored.
    processor->changeProgramName (3, "x");
    EXPECT_EQ (processor->getProgramName (3), "Harsh Vocals");
    EXPECT_EQ (processor->getCurrentProgram(), 0);
}

TEST (Programs, SelectingAProgramSetsEveryParameter)
{
    auto processor = runningProcessor();
    processor->setCurrentProgram (5);

    EXPECT_EQ (processor->getCurrentProgram(), 5);
    EXPECT_EQ (processor->parameterAt (Index::tube).getCurrentValueAsText(), "Tube C");
    EXPECT_EQ (processor->parameterAt (Index::micLine).getCurrentValueAsText(), "Line");
    EXPECT_FLOAT_EQ (processor->parameterAt (Index::bass).getValue(), 0.340996f);
    EXPECT_FLOAT_EQ (processor->parameterAt (Index::output).getValue(), 0.33582f);

    processor->setCurrentProgram (0);
    EXPECT_EQ (processor->parameterAt (Index::phase).getCurrentValueAsText(), "Out");
    EXPECT_EQ (processor->parameterAt (Index::micLine).getCurrentValueAsText(), "Mic");

    // 40 clamps to 12, the last program, and that program's values are applied.
    processor->setCurrentProgram (40);
    EXPECT_EQ (processor->getCurrentProgram(), 12);
    EXPECT_FLOAT_EQ (processor->parameterAt (Index::treble).getValue(), 0.66582f);
    EXPECT_EQ (processor->parameterAt (Index::tube).getCurrentValueAsText(), "Tube B");
}

// A preset picked on a new instance applies at once, before any block (LV2 hosts prepare on
// creation, and a user picks a preset right after inserting the plug-in).
TEST (Programs, ApplyOnANewInstanceBeforeAnyBlock)
{
    for (const bool prepareFirst : { false, true })
    {
        auto processor = makeProcessor();
        if (prepareFirst)
            processor->prepareToPlay (44100.0, 128);

        // Program 3 sets Bass to 0.343164 whether or not the instance was prepared first.
        processor->setCurrentProgram (3);
        EXPECT_EQ (processor->getCurrentProgram(), 3) << prepareFirst;
        EXPECT_FLOAT_EQ (processor->parameterAt (Index::bass).getValue(), 0.343164f) << prepareFirst;
    }
}

// A host reopening a session restores the state and may then set the program it stored;
// that first program call must not overwrite the restored values. Anything else applies.
TEST (Programs, TheFirstChangeAfterARestoreBeforeAnyBlockIsDropped)
{
    auto source = makeProcessor();
    source->parameterAt (Index::bass).setValueNotifyingHost (0.125f);
    juce::MemoryBlock saved;
    source->getStateInformation (saved);
    const auto restore = [&saved] (QMX::BaseProcessor& p) { p.setStateInformation (saved.getData(), (int) saved.getSize()); };

    {
        auto processor = makeProcessor();
        processor->prepareToPlay (48000.0, 64);
        // Prepared and then restored, with no block run, so the next program call is the one that
        // gets dropped.
        restore (*processor);
        processor->setCurrentProgram (3);
        // The program number stays 0 and Bass keeps the restored 0.125.
        EXPECT_EQ (processor->getCurrentProgram(), 0);
        EXPECT_FLOAT_EQ (processor->parameterAt (Index::bass).getValue(), 0.125f);

        // The suppression covers a single call, so the second call applies program 3.
        processor->setCurrentProgram (3);
        EXPECT_FLOAT_EQ (processor->parameterAt (Index::bass).getValue(), 0.343164f) << "the next call applies";
    }
    {
        auto processor = runningProcessor();
        restore (*processor);
        // A block after the restore ends the suppression, so the program applies.
        processSilentBlock (*processor);
        processor->setCurrentProgram (3);
        EXPECT_FLOAT_EQ (processor->parameterAt (Index::bass).getValue(), 0.343164f) << "a block ends the protection";
    }
    {
        auto processor = makeProcessor();
        // The magic is followed by a zero length, which is rejected as a bad block, so no
        // suppression starts.
        const char bad[] = "VC2!\0\0\0\0<OK/>";
        processor->setStateInformation (bad, (int) sizeof (bad));
        processor->setCurrentProgram (3);
        EXPECT_FLOAT_EQ (processor->parameterAt (Index::bass).getValue(), 0.343164f) << "an ignored block protects nothing";
    }
    {
        // LV2 has no host program parameter: a program call after a restore is the user's pick.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
        auto processor = makeProcessor();
        // Reset at once, so only this one instance is created as LV2.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        restore (*processor);
        processor->setCurrentProgram (3);
        EXPECT_FLOAT_EQ (processor->parameterAt (Index::bass).getValue(), 0.343164f) << "LV2";
    }
}

TEST (Programs, HostHearsEveryValueInIndexOrderWithoutGestures)
{
    auto processor = runningProcessor();
    HostValues host;
    processor->addListener (&host);

    processor->setCurrentProgram (1);
    // All eleven indices, in order, with no gesture brackets around them.
    EXPECT_EQ (host.indices, (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }));
    EXPECT_EQ (host.gestures, 0);
    processor->removeListener (&host);
}

TEST (Programs, ReachTheEngineAtTheNextBlock)
{
    RecordingDsp* dsp = nullptr;
    auto processor = makeRecordingProcessor (dsp);
    processor->prepareToPlay (48000.0, 64);
    processSilentBlock (*processor);

    processor->setCurrentProgram (2);
    // setCurrentProgram changes the parameters but sends nothing to the engine; the values arrive
    // in the next block.
    EXPECT_TRUE (dsp->changes.empty());
    processSilentBlock (*processor);

    using Change = std::pair<int, float>;
    // Power, Phase and Mix are absent, so program 2 must keep them within a ten-thousandth of
    // their current values. Choices arrive as indices, such as Tube 1.0, and the other parameters
    // as normalised values.
    const std::vector<Change> expected { { Index::micLine, 0.0f }, { Index::tube, 1.0f },
                                         { Index::bias, 0.0f }, { Index::bass, 0.337715f }, { Index::mid, 0.821289f },
                                         { Index::treble, 0.164473f }, { Index::input, 1.0f }, { Index::output, 0.501997f } };
    EXPECT_EQ (dsp->changes, expected);
}
