// The Varnel-12 processor: its parameter set, factory programs and the Input/Output link.
#pragma once

#include "qmx_base_processor.h"

namespace QMX
{
class Varnel12Processor final : public BaseProcessor
{
public:
    // Parameter indices, as the engine, the programs and the editor address them.
    enum ParameterIndex
    {
        power, phase, micLine, tube, bias, mix, bass, mid, treble, input, output, numParameterIndices
    };

    Varnel12Processor();
    ~Varnel12Processor() override;

    void createParameters() override;
    void createPresets() override;
    juce::AudioProcessorEditor* createEditor() override;

    std::unique_ptr<ParameterLink> inputOutputLink;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Varnel12Processor)
};

// The value texts the host shows: x = the displayed number, decimals d, at most `width`
// characters (the cut falls on the last decimals), then the suffix.
juce::String formatParameterValue (double x, int decimals, int width, const char* suffix);

// The panel's scale of a knob: the displayed number runs linearly from `lowest` at the value 0
// to `highest` at 1, and the host's text of it has `decimals`, `width` and `suffix`.
struct PanelScale
{
    double lowest, highest;
    int decimals, width;
    const char* suffix;

    double toPanel (float value) const { return lowest + (double) value * (highest - lowest); }
    double toValue (double panel) const { return (panel - lowest) / (highest - lowest); }
    juce::String text (float value) const { return formatParameterValue (toPanel (value), decimals, width, suffix); }
};

inline constexpr PanelScale percentScale { 0.0, 100.0, 2, 4, " %" };
inline constexpr PanelScale twelveDecibelScale { -12.0, 12.0, 2, 4, " dB" };
inline constexpr PanelScale fifteenScale { -15.0, 15.0, 1, 3, "" };

// The scale of a knob by parameter index; nullptr for the switches and the tube selector.
const PanelScale* panelScaleOf (int index);

juce::String percentText (float value, int maximumLength);
juce::String twelveDecibelText (float value, int maximumLength);
juce::String fifteenText (float value, int maximumLength);
// Reads the leading number of a text as the 0..1 value itself; no number reads as 0.
float parameterValueFromText (const juce::String& text);
} // namespace QMX
