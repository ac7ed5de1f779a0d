/*
 * Provides the host's value texts and the text parsing for the knobs, the panel scale looked up by
 * parameter index, and the processor's parameters, factory programs and Input/Output link. The
 * knobs' text functions pass the 0..1 value through a PanelScale to formatParameterValue. Typed
 * text comes back through parameterValueFromText as the value itself. createPluginFilter builds
 * the processor in a fixed order: engine, then parameters with the link, then the state tree's
 * root, then the programs.
 */
#include "Varnel12Processor.h"

#include "Varnel12Dsp.h"
#include "Varnel12Editor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace QMX
{
juce::String formatParameterValue (double x, int decimals, int width, const char* suffix)
{
    // A host may ask for the text of any float. Not-a-number reads as 0; the bound keeps the
    // integer conversion defined, and only the first `width` characters are shown anyway.
    constexpr double largest = 1.0e15;
    const auto bounded = std::isnan (x) ? 0.0 : std::clamp (x, -largest, largest);
    // Scales to whole units of the last decimal and rounds: 37.5 with 2 decimals gives n = 3750.
    const auto n = (long long) std::round (bounded * std::pow (10.0, decimals));
    // Padding to decimals + 1 digits keeps a digit before the point: n = 5 with 2 decimals pads to
    // 005 and reads 0.05.
    auto digits = juce::String (std::llabs (n)).paddedLeft ('0', decimals + 1);
    auto text = digits.dropLastCharacters (decimals) + "." + digits.getLastCharacters (decimals);

    // The sign comes from n, so a value that rounds to zero shows no minus: -0.004 at 2 decimals
    // gives 0.00.
    if (n < 0)
        text = "-" + text;

    // The cut truncates rather than rounds: -3.25 with width 4 keeps -3.2, so the text reads -3.2
    // dB.
    return text.substring (0, width) + suffix;
}

// The host's length limit is ignored here and in the next two; the scale's own width bounds the
// number.
juce::String percentText (float value, int)
{
    return percentScale.text (value);
}

juce::String twelveDecibelText (float value, int)
{
    return twelveDecibelScale.text (value);
}

juce::String fifteenText (float value, int)
{
    return fifteenScale.text (value);
}

// Bias, unknown and negative indices also fall to default and get nullptr, so callers must check.
const PanelScale* panelScaleOf (int index)
{
    switch (index)
    {
        case Varnel12Processor::mix: return &percentScale;
        case Varnel12Processor::bass:
        case Varnel12Processor::mid:
        case Varnel12Processor::treble: return &twelveDecibelScale;
        case Varnel12Processor::input:
        case Varnel12Processor::output: return &fifteenScale;
        default: return nullptr;
    }
}

float parameterValueFromText (const juce::String& text)
{
    // "nan" and "inf" are not values a user means to type, and a double beyond the float
    // range must not be narrowed unchecked.
    const auto value = readLeadingNumber (text);
    if (! std::isfinite (value))
        return 0.0f;
    return (float) std::clamp (value, (double) std::numeric_limits<float>::lowest(), (double) std::numeric_limits<float>::max());
}

//==============================================================================
Varnel12Processor::Varnel12Processor() = default;

// The link listens to the value tree state, so it goes first.
Varnel12Processor::~Varnel12Processor()
{
    inputOutputLink.reset();
    dsp.reset();
}

juce::AudioProcessorEditor* Varnel12Processor::createEditor()
{
    return new Varnel12Editor (*this);
}

void Varnel12Processor::createParameters()
{
    static const juce::StringArray onOff { "Off", "On" };

    createChoicesParameter (power, "Power", onOff, 1);
    createChoicesParameter (phase, "Phase", { "Out", "In" }, 1);
    createChoicesParameter (micLine, "MicLine", { "Mic", "Line" }, 1);
    createChoicesParameter (tube, "Tube", { "Tube A", "Tube B", "Tube C" }, 0);
    createChoicesParameter (bias, "Bias", { "Low", "High" }, 1);

    // With width 4, Mix at 1.0 formats 100.00 and cuts it to 100. %, while Bass, Mid and Treble at
    // 0.5 read 0.00 dB (-12 + 0.5 * 24).
    createFloatParameter (mix, "Mix", 1.0f, percentText, parameterValueFromText, 0);
    createFloatParameter (bass, "Bass", 0.5f, twelveDecibelText, parameterValueFromText, 0);
    createFloatParameter (mid, "Mid", 0.5f, twelveDecibelText, parameterValueFromText, 0);
    createFloatParameter (treble, "Treble", 0.5f, twelveDecibelText, parameterValueFromText, 0);
    // On fifteenScale, 0.5 reads 0.0 (one decimal, width 3), and 1.0 formats 15.0 and is cut to
    // 15.
    createFloatParameter (input, "Input", 0.5f, fifteenText, parameterValueFromText, 1);
    createFloatParameter (output, "Output  ", 0.5f, fifteenText, parameterValueFromText, 1);

    // Made only after both Input and Output exist, since it is given both their ids.
    inputOutputLink = std::make_unique<ParameterLink> (valueTreeState, parameterIds[input], parameterIds[output],
                                                       ParameterLink::opposite);
}

void Varnel12Processor::createPresets()
{
    // One factory program: a name and a value for each parameter, in ParameterIndex order from
    // power to output.
    struct Row
    {
        const char* name;
        float values[numParameterIndices];
    };

    static const Row rows[] = {
        { "Default", { 1, 0, 0, 0, 1, 1, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f } },
        { "Dense Vocals", { 1, 1, 0, 0, 0, 1, 0.67168f, 0.509063f, 0.675234f, 0.171016f, 0.839516f } },
        { "VintageVocals", { 1, 1, 0, 0.5f, 0, 1, 0.337715f, 0.821289f, 0.164473f, 1, 0.501997f } },
        { "Harsh Vocals", { 1, 1, 0, 0, 1, 1, 0.343164f, 0.340879f, 0.675234f, 0.687187f, 0.324829f } },
        { "Brass On Top", { 1, 1, 0, 0.5f, 1, 1, 0.16102f, 0.664863f, 0.670859f, 0.832813f, 0.164941f } },
        { "Smooth Organ", { 1, 1, 1, 1, 1, 1, 0.340996f, 0.358906f, 0.670859f, 0.832129f, 0.33582f } },
        { "Screamy Rhodes", { 1, 1, 0, 0, 1, 1, 0.5f, 0.358906f, 0.5f, 0.832129f, 0.33582f } },
        { "Fresh Drums", { 1, 1, 0, 0.5f, 0, 1, 0.67168f, 0.509063f, 0.838105f, 0.837637f, 0.324165f } },
        { "Crushed Drums", { 1, 1, 1, 1, 1, 1, 0.501465f, 0.341172f, 0.354824f, 0.174766f, 0.834629f } },
        { "Grumpy Bass", { 1, 1, 0, 0.5f, 1, 1, 0.672428f, 0.357022f, 0.66564f, 0.83482f, 0.169673f } },
        { "Hitville Bass", { 1, 1, 1, 1, 1, 1, 0.664121f, 0.674054f, 0.174038f, 0.500328f, 0.502759f } },
        { "Buss Heating", { 1, 1, 1, 1, 1, 1, 0.410566f, 0.418691f, 0.753789f, 0.346504f, 0.666465f } },
        { "Buss Revival", { 1, 1, 1, 0.5f, 1, 1, 0.68416f, 0.34543f, 0.66582f, 0.830918f, 0.164824f } },
    };

    for (const auto& row : rows)
    {
        // Each program is appended after those already counted in numPrograms and takes that
        // position as its index.
        auto& preset = presets[(size_t) numPrograms];
        preset.index = numPrograms;
        preset.name = row.name;
        std::copy (std::begin (row.values), std::end (row.values), preset.values.begin());
        preset.numValues = numParameterIndices;
        ++numPrograms;
    }
}
} // namespace QMX

// The unique_ptr frees the processor if any step throws before release hands it to the host.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto processor = std::make_unique<QMX::Varnel12Processor>();
    processor->dsp = std::make_unique<QMX::Varnel12Dsp> (processor.get());
    processor->createParameters();
    processor->valueTreeState.state = juce::ValueTree ("OK");
    processor->createPresets();
    return processor.release();
}
