#include "recording_dsp.h"

#include <gtest/gtest.h>

namespace
{
using Index = QMX::Varnel12Processor::ParameterIndex;

juce::MemoryBlock stateOf (QMX::BaseProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

juce::String textOf (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}

// A block as the framework writes it, around any text.
juce::MemoryBlock blockWithText (const juce::String& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.write ("VC2!", 4);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    out.flush();
    return block;
}

std::vector<float> valuesOf (QMX::BaseProcessor& processor)
{
    std::vector<float> values;
    for (int i = 0; i < processor.numParameters; ++i)
        values.push_back (processor.parameterAt (i).getValue());
    return values;
}

const juce::String newInstanceText =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <OK>"
    "<PARAM id=\"Bass\" value=\"0.5\"/><PARAM id=\"Bias\" value=\"1.0\"/><PARAM id=\"Input\" value=\"0.5\"/>"
    "<PARAM id=\"MicLine\" value=\"1.0\"/><PARAM id=\"Mid\" value=\"0.5\"/><PARAM id=\"Mix\" value=\"1.0\"/>"
    "<PARAM id=\"Output  \" value=\"0.5\"/><PARAM id=\"Phase\" value=\"1.0\"/><PARAM id=\"Power\" value=\"1.0\"/>"
    "<PARAM id=\"Treble\" value=\"0.5\"/><PARAM id=\"Tube\" value=\"0.0\"/></OK>";
} // namespace

TEST (State, NewInstanceBlockLayout)
{
    auto processor = makeProcessor();
    const auto block = stateOf (*processor);
    const auto* bytes = static_cast<const unsigned char*> (block.getData());

    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes, 4), "VC2!");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);
    EXPECT_EQ (textOf (block), newInstanceText);
}

TEST (State, RoundTripRestoresEveryParameterButNotTheProgram)
{
    auto processor = makeProcessor();
    processSilentBlock (*processor);
    processor->setCurrentProgram (4);
    const auto saved = stateOf (*processor);
    const auto savedValues = valuesOf (*processor);

    for (int i = 0; i < processor->numParameters; ++i)
        processor->parameterAt (i).setValueNotifyingHost (i % 2 == 0 ? 0.0f : 1.0f);
    processor->setCurrentProgram (7);

    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (valuesOf (*processor), savedValues);
    EXPECT_EQ (processor->getCurrentProgram(), 7);

    auto fresh = makeProcessor();
    fresh->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (valuesOf (*fresh), savedValues);
}

TEST (State, RestoredValuesReachTheEngineAtTheNextBlock)
{
    auto source = makeProcessor();
    source->parameterAt (Index::mid).setValueNotifyingHost (0.25f);
    const auto saved = stateOf (*source);

    RecordingDsp* dsp = nullptr;
    auto processor = makeRecordingProcessor (dsp);
    processor->prepareToPlay (48000.0, 64);
    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    processSilentBlock (*processor);

    using Change = std::pair<int, float>;
    EXPECT_EQ (dsp->changes, (std::vector<Change> { { Index::mid, 0.25f } }));
}

TEST (State, RootNameIsComparedIgnoringCase)
{
    auto processor = makeProcessor();
    auto text = newInstanceText.replace ("<OK>", "<ok>").replace ("</OK>", "</ok>").replace ("\"Bass\" value=\"0.5\"", "\"Bass\" value=\"0.125\"");
    const auto block = blockWithText (text);
    processor->setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (processor->parameterAt (Index::bass).getValue(), 0.125f);
}

TEST (State, BadBlocksChangeNothing)
{
    const auto valid = blockWithText (newInstanceText.replace ("\"Bass\" value=\"0.5\"", "\"Bass\" value=\"0.9\""));

    auto withZeroedMagic = valid;
    std::fill_n (static_cast<char*> (withZeroedMagic.getData()), 4, 0);
    auto withZeroLength = valid;
    std::fill_n (static_cast<char*> (withZeroLength.getData()) + 4, 4, 0);
    auto withNegativeLength = valid;
    std::fill_n (static_cast<char*> (withNegativeLength.getData()) + 4, 4, (char) 0xff);
    const juce::MemoryBlock eightBytes (valid.getData(), 8);

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "other root", blockWithText (newInstanceText.replace ("OK>", "KO>").replace ("\"0.5\"", "\"0.9\"")) },
        { "eight bytes", eightBytes },
        { "zeroed magic", withZeroedMagic },
        { "zero length", withZeroLength },
        { "negative length", withNegativeLength },
        { "not XML", blockWithText ("Bass = 0.9") },
        { "empty text", blockWithText ("") },
        { "truncated XML", juce::MemoryBlock (valid.getData(), valid.getSize() / 2) },
    };

    for (const auto& [what, block] : cases)
    {
        auto processor = makeProcessor();
        const auto before = valuesOf (*processor);
        processor->setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (valuesOf (*processor), before) << what;
        EXPECT_EQ (textOf (stateOf (*processor)), newInstanceText) << what;
    }

    auto processor = makeProcessor();
    processor->setStateInformation (nullptr, 0);
    EXPECT_EQ (textOf (stateOf (*processor)), newInstanceText);
}

TEST (State, PartialAndOddChildren)
{
    auto processor = makeProcessor();
    processor->parameterAt (Index::mix).setValueNotifyingHost (0.3f);

    const auto text = newInstanceText.replace ("<PARAM id=\"Mix\" value=\"1.0\"/>", "")
                          .replace ("<PARAM id=\"Output  \" value=\"0.5\"/>", "<PARAM id=\"Output\" value=\"0.9\"/>")
                          .replace ("\"Treble\" value=\"0.5\"", "\"Treble\" value=\"7\"")
                          .replace ("\"Bass\" value=\"0.5\"", "\"Bass\" value=\"0.2\"");
    const auto block = blockWithText (text);
    processor->setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_FLOAT_EQ (processor->parameterAt (Index::bass).getValue(), 0.2f);
    EXPECT_FLOAT_EQ (processor->parameterAt (Index::mix).getValue(), 0.3f) << "a missing child leaves the value alone";
    EXPECT_FLOAT_EQ (processor->parameterAt (Index::output).getValue(), 0.5f) << "\"Output\" is not \"Output  \"";
    EXPECT_FLOAT_EQ (processor->parameterAt (Index::treble).getValue(), 1.0f) << "out-of-range values are clamped";

    const auto saved = textOf (stateOf (*processor));
    EXPECT_TRUE (saved.contains ("<PARAM id=\"Mix\" value=\"0.300000011920929\"/>")) << saved;
    EXPECT_TRUE (saved.contains ("<PARAM id=\"Output  \" value=\"0.5\"/>")) << saved;
    EXPECT_FALSE (saved.containsChar ('\n'));
}
