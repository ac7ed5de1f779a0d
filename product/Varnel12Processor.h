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
juce::String percentText (float value, int maximumLength);
juce::String twelveDecibelText (float value, int maximumLength);
juce::String fifteenText (float value, int maximumLength);
// Reads the leading number of a text as the 0..1 value itself; no number reads as 0.
float parameterValueFromText (const juce::String& text);
} // namespace QMX
