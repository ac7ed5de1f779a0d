/*
 * Checks saving and restoring the state block, which holds a four-byte magic, a little-endian
 * length, the XML text and a closing zero byte. The helpers build blocks around any text, read a
 * block's text back, and list every parameter value. newInstanceText is the exact text a new
 * instance saves, so an unchanged saved text shows that a restore applied nothing. The tests cover
 * the layout, round trips, host notification, rejected and hostile blocks, XML variants that must
 * still be read, and non-finite values.
 */
#include "recording_dsp.h"

#include "qmx_state_block.h"

#include <gtest/gtest.h>

#include <map>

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
    // Skips the 8-byte header of magic and length and drops the trailing zero byte, hence the size
    // minus 9.
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}

// A block as the framework writes it, around any text.
juce::MemoryBlock blockWithText (const juce::String& text)
{
    juce::MemoryBlock block;
    // writeInt writes little-endian, matching the length field the processor reads and writes.
    juce::MemoryOutputStream out (block, false);
    out.write ("VC2!", 4);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    // The zero byte follows the text and is not counted in the length.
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

// Children are ordered by id, with Output and its two trailing spaces placed after Mix. Values are
// written as 0.5, 1.0 or 0.0, with no line breaks.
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
    // The length field equals the size minus the 9 bytes of header and terminator.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);
    EXPECT_EQ (textOf (block), newInstanceText);
}

TEST (State, RoundTripRestoresEveryParameterButNotTheProgram)
{
    auto processor = makeProcessor();
    processSilentBlock (*processor);
    // Program 4 applies at once because a block has already run.
    processor->setCurrentProgram (4);
    const auto saved = stateOf (*processor);
    const auto savedValues = valuesOf (*processor);

    for (int i = 0; i < processor->numParameters; ++i)
        processor->parameterAt (i).setValueNotifyingHost (i % 2 == 0 ? 0.0f : 1.0f);
    // Every value and the program are changed, so the restore has something to undo.
    processor->setCurrentProgram (7);

    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (valuesOf (*processor), savedValues);
    // A restore sets values only, so the current program stays 7.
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
    // Only Mid differs from the defaults, so it is the one change sent at the next block.
    EXPECT_EQ (dsp->changes, (std::vector<Change> { { Index::mid, 0.25f } }));
}

// Hosts that learn values only from the plug-in's notifications (LV2) must hear every value
// after a restore, also those it left as they were, and every value of a new LV2 instance.
TEST (State, TheHostHearsEveryValueAfterARestoreAndOnANewLv2Instance)
{
    struct HostValues final : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { heard[index] = value; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        std::map<int, float> heard;
    };

    auto source = makeProcessor();
    source->parameterAt (Index::mid).setValueNotifyingHost (0.25f);
    const auto saved = stateOf (*source);

    auto processor = makeProcessor();
    HostValues host;
    processor->addListener (&host);
    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    processor->removeListener (&host);
    // A restore notifies all eleven values, including those it left unchanged, such as Tube at 0
    // and Mix at 1.
    ASSERT_EQ (host.heard.size(), 11u);
    EXPECT_EQ (host.heard[Index::mid], 0.25f);
    EXPECT_EQ (host.heard[Index::tube], 0.0f);
    EXPECT_EQ (host.heard[Index::mix], 1.0f);

    for (const auto type : { juce::AudioProcessor::wrapperType_LV2, juce::AudioProcessor::wrapperType_VST3 })
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
        auto instance = makeProcessor();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        HostValues prepared;
        instance->addListener (&prepared);
        // prepareToPlay on a new LV2 instance announces all eleven values, while a VST3 instance
        // announces none.
        instance->prepareToPlay (48000.0, 64);
        instance->removeListener (&prepared);
        // A VST3 host reads a new instance's values itself; announcing them there would look
        // like edits.
        EXPECT_EQ (prepared.heard.size(), type == juce::AudioProcessor::wrapperType_LV2 ? 11u : 0u);
    }
}

TEST (State, RootNameIsComparedIgnoringCase)
{
    auto processor = makeProcessor();
    // Both tags are lower-cased and Bass is set to 0.125, so the restored value proves the root
    // was accepted.
    auto text = newInstanceText.replace ("<OK>", "<ok>").replace ("</OK>", "</ok>").replace ("\"Bass\" value=\"0.5\"", "\"Bass\" value=\"0.125\"");
    const auto block = blockWithText (text);
    processor->setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (processor->parameterAt (Index::bass).getValue(), 0.125f);
}

TEST (State, BadBlocksChangeNothing)
{
    // Each bad block derives from this valid one with Bass at 0.9, so a block accepted by mistake
    // would show as a changed value.
    const auto valid = blockWithText (newInstanceText.replace ("\"Bass\" value=\"0.5\"", "\"Bass\" value=\"0.9\""));

    auto withZeroedMagic = valid;
    std::fill_n (static_cast<char*> (withZeroedMagic.getData()), 4, 0);
    auto withZeroLength = valid;
    std::fill_n (static_cast<char*> (withZeroLength.getData()) + 4, 4, 0);
    auto withNegativeLength = valid;
    // All four length bytes are 0xff, which reads as a negative length.
    std::fill_n (static_cast<char*> (withNegativeLength.getData()) + 4, 4, (char) 0xff);
    // Only the header, with no text at all.
    const juce::MemoryBlock eightBytes (valid.getData(), 8);

    // Other root has its 0.9 values rejected along with it. The truncated case keeps the full
    // length in its header over half the data; a length beyond the data alone is accepted by the
    // variants test, so here the cut-off XML is what fails.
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
        // A rejected block also leaves the saved text exactly as on a new instance.
        EXPECT_EQ (textOf (stateOf (*processor)), newInstanceText) << what;
    }

    auto processor = makeProcessor();
    // Null data with size 0 is ignored as well.
    processor->setStateInformation (nullptr, 0);
    EXPECT_EQ (textOf (stateOf (*processor)), newInstanceText);
}

TEST (State, PartialAndOddChildren)
{
    auto processor = makeProcessor();
    processor->parameterAt (Index::mix).setValueNotifyingHost (0.3f);

    // Four edits: Mix is removed, Output is written without its two spaces and at 0.9, Treble is
    // set to 7, and Bass is set to 0.2.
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
    // Mix, set as the float 0.3, is saved as its double value to fifteen significant digits.
    EXPECT_TRUE (saved.contains ("<PARAM id=\"Mix\" value=\"0.300000011920929\"/>")) << saved;
    EXPECT_TRUE (saved.contains ("<PARAM id=\"Output  \" value=\"0.5\"/>")) << saved;
    // The saved text stays on one line.
    EXPECT_FALSE (saved.containsChar ('\n'));
}

namespace
{
juce::MemoryBlock fromHex (const char* hex)
{
    juce::MemoryBlock block;
    block.loadFromHexString (hex);
    return block;
}

// Bytes as they are, malformed UTF-8 included, in a block.
juce::MemoryBlock rawBlock (const std::string& text)
{
    juce::MemoryBlock block ("VC2!", 4);
    // The length is stored little-endian whatever the host's byte order.
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) text.size());
    block.append (&length, 4);
    // Appends text.size() + 1 bytes, so the string's closing zero becomes the block's terminator,
    // and every byte is copied as given.
    block.append (text.data(), text.size() + 1);
    return block;
}

juce::MemoryBlock withBass (const juce::String& bassElement, const juce::String& around = "<OK>%</OK>")
{
    // Puts bassElement where % stands in the root template, after the XML declaration.
    return blockWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> " + around.replace ("%", bassElement));
}
} // namespace

// Damaged project files must never hang, crash or over-read: these blocks froze or killed
// hosts through the framework's XML reader. Each is ignored and leaves the instance as it was.
TEST (State, HostileBlocksAreIgnored)
{
    const auto bass = juce::String ("<PARAM id=\"Bass\" value=\"0.9\"/>");
    // A comment of maxSize characters pushes the whole block past StateBlock::maxSize.
    juce::MemoryBlock oversized = withBass (bass, "<OK>%<!--" + juce::String::repeatedString ("x", (int) QMX::StateBlock::maxSize) + "--></OK>");
    juce::String manyAttributes = "<PARAM id=\"Bass\" value=\"0.9\"";
    // With id and value this gives maxAttributes + 2 attributes on one element.
    for (int i = 0; i < QMX::StateBlock::maxAttributes; ++i)
        manyAttributes << " a" << i << "=\"\"";

    // Most cases hold a well-formed Bass 0.9 child ahead of the damage, so a partial apply would
    // change the saved text. The first two cases are raw bytes given in hex. One level too deep
    // means the root plus maxDepth nested elements, one level more than the deepest case the
    // variants test accepts.
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "over-read on a bad lead byte", fromHex ("564332217c00003c3c523eff") },
        { "over-read in a declaration", fromHex ("564332217c0100003c3fffffffffffffffffff653f3e") },
        { "hang", blockWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<OK><PARAM id=\"Power\"uj=\"2\"/><PARAM id=\"Bass\" value=\"0.9\"/>&#x") },
        { "200,000 levels", blockWithText ("<OK>" + juce::String::repeatedString ("<a>", 200000)) },
        { "200,000 closed levels", withBass (bass, "<OK>%" + juce::String::repeatedString ("<a>", 200000) + juce::String::repeatedString ("</a>", 200000) + "</OK>") },
        { "one level too deep", withBass (bass, "<OK>%" + juce::String::repeatedString ("<a>", QMX::StateBlock::maxDepth) + juce::String::repeatedString ("</a>", QMX::StateBlock::maxDepth) + "</OK>") },
        { "document type", withBass (bass, "<!DOCTYPE OK [<!ENTITY e \"&e;&e;\">]><OK>%</OK>") },
        { "unknown entity", withBass ("<PARAM id=\"Bass\" value=\"0.9&e;\"/>") },
        { "reference to U+0000", withBass ("<PARAM id=\"Bass\" value=\"0.9&#0;\"/>") },
        { "reference beyond Unicode", withBass ("<PARAM id=\"Bass\" value=\"0.9&#x110000;\"/>") },
        { "reference to a surrogate", withBass ("<PARAM id=\"Bass\" value=\"0.9&#xD800;\"/>") },
        { "unterminated reference", withBass ("<PARAM id=\"Bass\" value=\"0.9\"/>&#x") },
        { "overlong UTF-8", rawBlock ("<OK><PARAM id=\"Bass\" value=\"0.9\"/>\xc0\xaf</OK>") },
        { "UTF-8 surrogate", rawBlock ("<OK><PARAM id=\"Bass\" value=\"0.9\"/>\xed\xa0\x80</OK>") },
        { "UTF-8 beyond Unicode", rawBlock ("<OK><PARAM id=\"Bass\" value=\"0.9\"/>\xf5\x80\x80\x80</OK>") },
        { "cut UTF-8 sequence", rawBlock ("<OK><PARAM id=\"Bass\" value=\"0.9\"/>\xe2\x82</OK>") },
        { "end tag of another element", withBass (bass, "<OK>%</KO>") },
        { "unterminated comment", withBass (bass, "<OK>%<!-- </OK>") },
        { "repeated attribute", withBass ("<PARAM id=\"Bass\" value=\"0.9\" value=\"0.8\"/>") },
        { "too many attributes", withBass (manyAttributes + "/>") },
        { "'<' in a value", withBass ("<PARAM id=\"Bass\" value=\"<0.9\"/>") },
        { "larger than a state block can be", oversized },
    };

    for (const auto& [what, block] : cases)
    {
        auto processor = makeProcessor();
        processor->setStateInformation (block.getData(), (int) block.getSize());
        // The saved text must stay exactly that of a new instance, so nothing from the block, the
        // Bass child included, was applied.
        EXPECT_EQ (textOf (stateOf (*processor)), newInstanceText) << what;
    }
}

// What the framework's writer and hand-edited files may hold is read as before.
TEST (State, PlainXmlVariantsAreRestored)
{
    // Each case must restore Bass to 0.9, whatever blanks, comments, instructions, quotes,
    // references or extra attributes surround it. The deepest case nests maxDepth - 1 levels under
    // the root. Text after the closing root tag is ignored. Byte 5 is the length's second
    // little-endian byte, so setting it to 1 adds 256, beyond the data, and the text is still
    // read.
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "no declaration", blockWithText ("<OK><PARAM id=\"Bass\" value=\"0.9\"/></OK>") },
        { "blanks, comments and instructions", withBass ("\n\t<!-- x -->\r\n<PARAM\n id = 'Bass'\tvalue=\"0.9\" />", "<!-- a -->\n<?pi?>\n<OK >%<?pi x?></OK >") },
        { "text, CDATA and references", withBass ("<PARAM id=\"B&#x61;&#115;s\" value=\"&#48;.9\">a &amp; b<![CDATA[<x>]]>&LT;</PARAM>") },
        { "attributes without blanks between them", withBass ("<PARAM id=\"Power\"uj=\"2\"/><PARAM id=\"Bass\"value=\"0.9\"/>") },
        { "valid UTF-8", rawBlock ("<OK><PARAM id=\"Bass\" value=\"0.9\" note=\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\x9b\"/></OK>") },
        { "children at the deepest level", withBass ("<PARAM id=\"Bass\" value=\"0.9\"/>" + juce::String::repeatedString ("<a>", QMX::StateBlock::maxDepth - 1) + juce::String::repeatedString ("</a>", QMX::StateBlock::maxDepth - 1)) },
        { "anything after the root", withBass ("<PARAM id=\"Bass\" value=\"0.9\"/>", "<OK>%</OK><oops") },
        { "a length beyond the data", [] { auto b = withBass ("<PARAM id=\"Bass\" value=\"0.9\"/>"); static_cast<char*> (b.getData())[5] = 1; return b; }() },
    };

    for (const auto& [what, block] : cases)
    {
        auto processor = makeProcessor();
        processor->setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_FLOAT_EQ (processor->parameterAt (Index::bass).getValue(), 0.9f) << what;
    }

    auto processor = makeProcessor();
    // References resolve before ids are compared, so the two encoded spaces give "Output  " and
    // match.
    const auto spaced = withBass ("<PARAM id=\"Output&#32;&#x20;\" value=\"0.75\"/>");
    processor->setStateInformation (spaced.getData(), (int) spaced.getSize());
    EXPECT_FLOAT_EQ (processor->parameterAt (Index::output).getValue(), 0.75f);
}

// A value that is not finite keeps the current one, any other is clamped, and whatever is
// restored saves and restores again to the same, finite values.
TEST (State, RestoredValuesAreFinite)
{
    const struct
    {
        const char* value;
        // NaN and infinities in any case, and numbers beyond double range, keep the previous 0.3.
        // 1e300 clamps to 1 and -1e300 to 0, and text with no number reads as 0.
        float mix;
    } cases[] = {
        { "nan", 0.3f }, { "-NAN", 0.3f }, { "inf", 0.3f }, { "-inf", 0.3f }, { "1e999", 0.3f },
        { "1e99999999999999999999", 0.3f }, { "1e300", 1.0f }, { "-1e300", 0.0f }, { "0.5e0", 0.5f }, { "abc", 0.0f },
    };

    for (const auto& entry : cases)
    {
        auto processor = makeProcessor();
        processor->parameterAt (Index::mix).setValueNotifyingHost (0.3f);
        const auto block = blockWithText (juce::String ("<OK><PARAM id=\"Mix\" value=\"") + entry.value + "\"/></OK>");
        processor->setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_FLOAT_EQ (processor->parameterAt (Index::mix).getValue(), entry.mix) << entry.value;

        const auto saved = stateOf (*processor);
        // A saved value is never written as NaN, as infinity, or with a positive exponent.
        for (const char* word : { "nan", "inf", "e+" })
            EXPECT_FALSE (textOf (saved).containsIgnoreCase (word)) << entry.value << ": " << textOf (saved);

        auto again = makeProcessor();
        again->setStateInformation (saved.getData(), (int) saved.getSize());
        // Restoring the saved block into a new instance gives the same values again.
        EXPECT_EQ (valuesOf (*again), valuesOf (*processor)) << entry.value;
    }

    auto processor = makeProcessor();
    // A block given as hex bytes; once restored, every value must match a new instance and Mix
    // must be saved as 1.0.
    const auto reported = fromHex ("56433221260000003c4f4b3e3c504152414d2069643d224d6978222076616c75653d226e616e222f3e3c2f4f4b3e");
    processor->setStateInformation (reported.getData(), (int) reported.getSize());
    EXPECT_EQ (valuesOf (*processor), valuesOf (*makeProcessor()));
    EXPECT_TRUE (textOf (stateOf (*processor)).contains ("<PARAM id=\"Mix\" value=\"1.0\"/>"));
}
