/*
 * Converts a --set value into a parameter's host value from 0 to 1, and formats panel values and
 * ranges for listings and messages. The text is first read as an optional sign, a number and an
 * optional unit. An unsigned number without a unit is taken as the host value, while a signed
 * number, or one carrying the scale's unit, goes through the parameter's panel scale. A parameter
 * without a panel scale is matched by choice name instead. Ranges and error messages use the same
 * panel formatting, so they agree with each other.
 */
#include "ParameterValue.h"

#include "RenderError.h"
#include "Varnel12Processor.h"

#include <charconv>
#include <optional>

namespace varnel12render
{
namespace
{
// A number as written: an optional sign, the digits, then an optional unit after any blanks.
struct Reading
{
    double number = 0.0;
    // Whether a sign was written, which decides between the host scale and the panel scale.
    bool signed_ = false;
    std::string unit;
};

std::optional<Reading> read (const std::string& text)
{
    const auto trimmed = juce::String (text).trim().toStdString();
    const auto* begin = trimmed.data();
    const auto* end = begin + trimmed.size();

    Reading reading;
    bool negative = false;
    if (begin != end && (*begin == '+' || *begin == '-'))
    {
        reading.signed_ = true;
        negative = *begin++ == '-';
    }
    // A second sign ("+-3") or a sign alone is rejected, so from_chars never sees a sign.
    if (begin == end || *begin == '+' || *begin == '-')
        return std::nullopt;

    // Whatever follows the number stays at ptr and becomes the unit: "-6dB" reads as -6 with unit
    // "dB". Text that does not start with a number, such as "Tube A", gives nullopt and is left to
    // the choice names.
    const auto [ptr, error] = std::from_chars (begin, end, reading.number);
    if (error != std::errc())
        return std::nullopt;

    reading.number = negative ? -reading.number : reading.number;
    reading.unit = juce::String (ptr, (size_t) (end - ptr)).trimStart().toStdString();
    return reading;
}

juce::String unitOf (const QMX::PanelScale& scale)
{
    // Trimmed so that a suffix such as " dB" compares equal to the unit the user wrote.
    return juce::String (scale.suffix).trim();
}

// At most two decimals; scales that reach below zero always show the sign, since an unsigned
// number means the host's 0 to 1 scale.
std::string panelNumber (const QMX::PanelScale& scale, double x)
{
    // Two decimals, then trailing zeros and point are dropped: 2.5 gives "2.5", 12 gives "12", and
    // -0.001 gives "-0", which the next line turns into "0".
    auto text = juce::String (x, 2).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    if (text == "-0")
        text = "0";
    // On a scale such as -12 to +12 dB, 6 becomes "+6 dB".
    if (scale.lowest < 0.0 && ! text.startsWithChar ('-'))
        text = "+" + text;

    const auto unit = unitOf (scale);
    return (unit.isEmpty() ? text : text + " " + unit).toStdString();
}

std::string expectedText (QMX::BaseProcessor& processor, int index)
{
    const auto* scale = QMX::panelScaleOf (index);
    if (scale == nullptr)
        return "one of: " + processor.parameterAt (index).getAllValueStrings().joinIntoString (", ").toStdString() + ", or a number from 0 to 1";

    // A scale with no unit is described as signed, because only a sign tells its numbers apart
    // from the host's scale.
    const auto kind = unitOf (*scale).isEmpty() ? "a signed value" : "a value";
    return std::string (kind) + " from " + rangeText (processor, index) + " or a number from 0 to 1";
}
} // namespace

float parseParameterValue (QMX::BaseProcessor& processor, int index, const std::string& text)
{
    auto& parameter = processor.parameterAt (index);
    const auto* scale = QMX::panelScaleOf (index);
    const auto reading = read (text);

    // An unsigned number without a unit never tries the panel scale: "Mix=50" fails here and needs
    // "50%", while "Bass=0.25" is the host value.
    if (reading && ! reading->signed_ && reading->unit.empty())
    {
        if (reading->number >= 0.0 && reading->number <= 1.0)
            return (float) reading->number;
    }
    else if (reading && scale != nullptr && (reading->unit.empty() || juce::String (reading->unit).equalsIgnoreCase (unitOf (*scale))))
    {
        if (reading->number >= scale->lowest && reading->number <= scale->highest)
            return (float) std::clamp (scale->toValue (reading->number), 0.0, 1.0);
    }

    const auto choices = parameter.getAllValueStrings();
    // Choice names apply only to parameters without a panel scale; they are matched against the
    // trimmed text ignoring case, and the index is converted to the host scale.
    if (scale == nullptr)
        for (int i = 0; i < choices.size(); ++i)
            if (choices[i].equalsIgnoreCase (juce::String (text).trim()))
                return parameter.convertTo0to1 ((float) i);

    throw RenderError (RenderError::usage, parameter.getParameterID().trimEnd().toStdString() + ": '" + text + "' is not "
                                               + expectedText (processor, index));
}

std::string rangeText (QMX::BaseProcessor& processor, int index)
{
    if (const auto* scale = QMX::panelScaleOf (index))
        return panelNumber (*scale, scale->lowest) + " to " + panelNumber (*scale, scale->highest);

    return processor.parameterAt (index).getAllValueStrings().joinIntoString (" | ").toStdString();
}

std::string panelText (QMX::BaseProcessor& processor, int index, float value)
{
    if (const auto* scale = QMX::panelScaleOf (index))
        return panelNumber (*scale, scale->toPanel (value));

    // A parameter without a panel scale shows the parameter's own text for the value.
    return processor.parameterAt (index).getText (value, 1024).toStdString();
}
} // namespace varnel12render
