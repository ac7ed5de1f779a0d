// The renderer's reading of --set values in the panel's units, and its texts of them.
#include "ParameterValue.h"
#include "RenderError.h"
#include "Varnel12Processor.h"

#include <gtest/gtest.h>

// The plug-in's factory; the fixture takes ownership of the instance it returns.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
using Index = QMX::Varnel12Processor::ParameterIndex;

// Each test gets a fresh plug-in instance, so values parsed in one test never carry over into
// another.
class ParameterValue : public ::testing::Test
{
protected:
    std::unique_ptr<QMX::BaseProcessor> processor { dynamic_cast<QMX::BaseProcessor*> (createPluginFilter()) };
};
} // namespace

TEST_F (ParameterValue, ReadsPanelUnitsChoicesAndTheHostScale)
{
    // One case: a parameter, the text given to --set, and the host's 0 to 1 value it must read as.
    struct Row
    {
        int index;
        const char* text;
        float value;
    };

    // Panel values map linearly onto the host's 0 to 1 scale. Bass spans -12 to +12 dB, so -6 dB
    // gives (-6 + 12) / 24 = 0.25 and -0.5 dB gives 11.5 / 24. Input spans -15 to +15, so +3 gives
    // 18 / 30 = 0.6 and -3. gives 12 / 30 = 0.4. Spaces are optional and the unit's case is
    // ignored. Choice names match regardless of case, as tube c does. Input's 0 is the bottom of
    // the host's scale, while +0 is the panel's middle, 0.5.
    const Row rows[] = {
        { Index::bass, "-6dB", 0.25f }, { Index::mid, "-6 dB", 0.25f }, { Index::treble, " +12 dB ", 1.0f },
        { Index::bass, "-12dB", 0.0f }, { Index::bass, "6DB", 0.75f }, { Index::bass, "+6", 0.75f },
        { Index::bass, "-0.5 dB", 11.5f / 24.0f },
        { Index::mix, "50%", 0.5f }, { Index::mix, "50 %", 0.5f }, { Index::mix, "100%", 1.0f }, { Index::mix, "0 %", 0.0f },
        { Index::input, "+3", 0.6f }, { Index::input, "-15", 0.0f }, { Index::input, "+0", 0.5f },
        { Index::input, "-7.5", 0.25f }, { Index::output, "+15", 1.0f },
        // The host's own texts, where they carry a unit or a sign.
        { Index::mix, "100. %", 1.0f }, { Index::bass, "-12. dB", 0.0f }, { Index::treble, "0.00 dB", 0.5f },
        { Index::input, "-3.", 0.4f },
        // Unsigned numbers without a unit keep the host's meaning.
        { Index::bass, "0.25", 0.25f }, { Index::input, "0", 0.0f }, { Index::input, "1", 1.0f }, { Index::mix, "0.8", 0.8f },
        { Index::tube, "tube c", 1.0f }, { Index::tube, "0.5", 0.5f }, { Index::micLine, "Mic", 0.0f },
    };

    // The text is streamed on failure so that the failing row is named.
    for (const auto& row : rows)
        EXPECT_FLOAT_EQ (varnel12render::parseParameterValue (*processor, row.index, row.text), row.value) << row.text;
}

TEST_F (ParameterValue, RejectsValuesOutsideTheRangeNamingItInTheParametersUnits)
{
    // message only has to appear somewhere in what(), so a row may give just part of the text.
    struct Row
    {
        int index;
        const char* text;
        const char* message;
    };

    // These are the phrases shared by the Bass and Input rows. The Mix and Output rows show that
    // the parameter's name and the quoted text lead the message.
    const char* const bassTakes = "is not a value from -12 dB to +12 dB or a number from 0 to 1";
    const char* const inputTakes = "is not a signed value from -15 to +15 or a number from 0 to 1";

    // The rejected texts are values past either end, a unit the parameter does not use (% for
    // Bass, dB for Mix or Input), doubled signs, nan, infinity, trailing letters, a bare unit and
    // the empty text. A choice takes a plain 0 to 1 number but not a signed one, so Tube refuses
    // +1.
    const Row rows[] = {
        { Index::bass, "+13dB", bassTakes }, { Index::bass, "-12.5 dB", bassTakes }, { Index::bass, "50%", bassTakes },
        { Index::bass, "1.5", bassTakes }, { Index::bass, "abc", bassTakes }, { Index::bass, "", bassTakes },
        { Index::bass, "--6", bassTakes }, { Index::bass, "+-6", bassTakes }, { Index::bass, "nan", bassTakes },
        { Index::bass, "+inf dB", bassTakes }, { Index::bass, "6 dBx", bassTakes }, { Index::bass, "dB", bassTakes },
        { Index::mix, "150%", "Mix: '150%' is not a value from 0 % to 100 % or a number from 0 to 1" },
        { Index::mix, "-1%", "from 0 % to 100 %" }, { Index::mix, "50 dB", "from 0 % to 100 %" },
        // The mistake the sign guards against: 3 on the host's scale is not +3 on the panel.
        { Index::input, "3", inputTakes }, { Index::input, "+16", inputTakes }, { Index::input, "+3dB", inputTakes },
        { Index::output, "-20", "Output: '-20' is not a signed value from -15 to +15" },
        { Index::bias, "Medium", "Bias: 'Medium' is not one of: Low, High, or a number from 0 to 1" },
        { Index::tube, "+1", "one of: Tube A, Tube B, Tube C" },
    };

    for (const auto& row : rows)
    {
        // A row passes only when parsing throws a RenderError. Any other exception leaves the loop
        // and fails the whole test.
        try
        {
            varnel12render::parseParameterValue (*processor, row.index, row.text);
            ADD_FAILURE() << "'" << row.text << "' was accepted";
        }
        catch (const varnel12render::RenderError& e)
        {
            // Every rejection must carry the usage exit code.
            EXPECT_EQ (e.exitCode, varnel12render::RenderError::usage) << row.text;
            EXPECT_NE (std::string (e.what()).find (row.message), std::string::npos) << row.text << ": " << e.what();
        }
    }
}

TEST_F (ParameterValue, TextsInTheParametersUnitsReadBackAsTheSameValue)
{
    using varnel12render::panelText;
    using varnel12render::rangeText;

    // rangeText gives a span in panel units, or a choice parameter's names joined by " | ".
    EXPECT_EQ (rangeText (*processor, Index::bass), "-12 dB to +12 dB");
    EXPECT_EQ (rangeText (*processor, Index::mix), "0 % to 100 %");
    EXPECT_EQ (rangeText (*processor, Index::output), "-15 to +15");
    EXPECT_EQ (rangeText (*processor, Index::tube), "Tube A | Tube B | Tube C");

    // panelText rounds. Treble at 0.66582 is 0.66582 × 24 - 12 = 3.97968 dB, written +3.98 dB.
    // Input at 0.1 is 0.1 × 30 - 15 = -12.
    EXPECT_EQ (panelText (*processor, Index::bass, 0.5f), "+0 dB");
    EXPECT_EQ (panelText (*processor, Index::treble, 0.66582f), "+3.98 dB");
    EXPECT_EQ (panelText (*processor, Index::mix, 1.0f), "100 %");
    EXPECT_EQ (panelText (*processor, Index::input, 0.5f), "+0");
    EXPECT_EQ (panelText (*processor, Index::input, 0.1f), "-12");
    EXPECT_EQ (panelText (*processor, Index::power, 1.0f), "On");

    // The round trip covers every parameter, choices and switches included. Because panelText
    // rounds, the parsed value need not equal the original, so the check compares the host's own
    // texts of the two values instead.
    for (int index = 0; index < processor->numParameters; ++index)
        for (const float value : { 0.0f, 0.171016f, 0.5f, 0.839516f, 1.0f })
        {
            const auto text = panelText (*processor, index, value);
            const auto back = varnel12render::parseParameterValue (*processor, index, text);
            EXPECT_EQ (processor->parameterAt (index).getText (back, 1024), processor->parameterAt (index).getText (value, 1024))
                << index << ": " << text;
        }
}
