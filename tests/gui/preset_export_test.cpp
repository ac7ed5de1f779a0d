// The plain-text export of the editor's settings.
#include "gui_helpers.h"

#include "../plugin/recording_dsp.h"

#include <qmx_preset_export.h>

#include <gtest/gtest.h>

namespace
{
using Index = QMX::Varnel12Processor::ParameterIndex;

// Each test gets its own scratch folder for export files, and a fresh processor and editor.
struct PresetExportTest : testing::Test
{
    ScratchFolder scratch;
    std::unique_ptr<QMX::Varnel12Processor> processor = makeProcessor();
    std::unique_ptr<QMX::Varnel12Editor> editor = std::make_unique<QMX::Varnel12Editor> (*processor);

    // Tube C, Bias Low, knobs at values that need each kind of notation, Power on, Phase out,
    // Mic.
    void setKnownState()
    {
        // These are plain values: choice indices for Tube, Bias and the switches, and 0 to 1 for
        // the rest, so that Tube 2 is C and Bias 0 is Low.
        const std::pair<int, float> values[] = {
            { Index::power, 1.0f }, { Index::phase, 0.0f }, { Index::micLine, 0.0f }, { Index::tube, 2.0f },
            { Index::bias, 0.0f },  { Index::mix, 0.5f },   { Index::bass, 1.0f / 3.0f }, { Index::mid, 1.0e-7f },
            { Index::treble, 1.0f }, { Index::input, 0.0f }, { Index::output, 0.25f },
        };
        for (const auto& [index, value] : values)
            setPlain (*processor, index, value);
    }

    // Reads the bytes without any text decoding, so the CRLF line ends are compared exactly as
    // written.
    static juce::String fileBytes (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes.toString();
    }
};

// The float parameters hold floats: a third and 1e-7 reach the knob rounded to float.
const char* const knownStateExport = "Preset for Varnel-12\r\n"
                                     "\r\n"
                                     "Tube: 2\r\n"
                                     "Bias: 0\r\n"
                                     "Mix: 0.5\r\n"
                                     "Bass: 0.333333\r\n"
                                     "Mid: 1e-07\r\n"
                                     "Treble: 1\r\n"
                                     "Input: 0\r\n"
                                     "Output  : 0.25\r\n"
                                     "Power: 1 On\r\n"
                                     "Phase: 0 Out\r\n"
                                     "MicLine: 0 Mic\r\n";
} // namespace

// Formats like printf's %g: six significant digits with trailing zeros dropped, and an exponent
// below 1e-4 or once the value rounds to 1e6 or more, so 999999.5 becomes 1e+06 while 0.0001 stays
// fixed.
TEST (PresetExport, WritesValuesWithSixSignificantDigitsInGeneralNotation)
{
    const std::pair<double, const char*> cases[] = {
        { 0.5, "0.5" },          { 10.0, "10" },          { -12.5, "-12.5" },       { 1.0 / 3.0, "0.333333" },
        { 1.0e-7, "1e-07" },     { 0.0, "0" },            { 0.0001, "0.0001" },     { 0.00001234, "1.234e-05" },
        { 123456.0, "123456" },  { 999999.5, "1e+06" },   { 1234567.0, "1.23457e+06" }, { 2.0 / 3.0, "0.666667" },
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ (QMX::PresetExport::formatValue (value), text) << value;
}

TEST_F (PresetExportTest, WritesTheHeaderThenEveryKnobAndSwitchInRegistrationOrder)
{
    setKnownState();
    // The ".h" name shows that any name is taken as given.
    const auto file = scratch.folder.getChildFile ("Vocal.h");
    EXPECT_TRUE (QMX::PresetExport::write (*editor, file));
    EXPECT_EQ (fileBytes (file), knownStateExport);
}

// An older, longer file is replaced entirely, with no bytes left past the new end.
TEST_F (PresetExportTest, ReplacesAnExistingFileAndTakesTheNameAsItIs)
{
    setKnownState();
    // The name has no extension, and none is added to it.
    const auto file = scratch.folder.getChildFile ("vocal take");
    ASSERT_TRUE (file.replaceWithText (juce::String::repeatedString ("an older and much longer file\n", 100)));

    EXPECT_TRUE (QMX::PresetExport::write (*editor, file));
    EXPECT_EQ (fileBytes (file), knownStateExport);
    // Only the one file remains: no backup or temporary file is left in the folder.
    EXPECT_EQ (scratch.folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 1);
}

TEST_F (PresetExportTest, AFileThatCannotBeReplacedKeepsItsContent)
{
    const auto file = scratch.folder.getChildFile ("small.h");
    ASSERT_TRUE (file.replaceWithText ("mine"));
    {
        // Room for the control lines after the old content, none for the new file.
        const ScopedFileSizeLimit limit (20);
        // The write reports failure instead of leaving a cut-off file.
        EXPECT_FALSE (QMX::PresetExport::write (*editor, file));
    }
    // The old content is still there, unchanged.
    EXPECT_EQ (fileBytes (file), "mine");
}

// A switch on a parameter with no choice names still gets its value followed by a space, with
// nothing after it.
TEST (PresetExport, ASwitchOnAParameterWithoutChoicesEndsWithTheBlank)
{
    auto processor = makeProcessor();
    QMX::BaseEditor editor (*processor);
    // Only this one toggle is registered with the bare editor, so the export holds just the header
    // and the Mix line.
    editor.addToggle (new QMX::Toggle ("SwitchPower_png", { 0, 0, 44, 44 }), Index::mix);

    ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("bare.h");
    EXPECT_TRUE (QMX::PresetExport::write (editor, file));
    EXPECT_EQ (file.loadFileAsString(), "Preset for Varnel-12\r\n\r\nMix: 1 \r\n");
}
