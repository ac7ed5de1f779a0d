// Any text typed into a host's parameter field, for every parameter: the value read is a
// normalised value, and the text shown for it exists.
#include "fuzz_support.h"

#include "qmx_utf8.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static auto& processor = fuzzing::makeProcessor();

    // Hosts hand over text as Unicode; bytes that are not UTF-8 never reach a parameter.
    const std::string_view bytes (reinterpret_cast<const char*> (data), size);
    if (! QMX::isValidUtf8 (bytes) || bytes.find ('\0') != std::string_view::npos)
        return 0;

    const auto text = juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
    for (int i = 0; i < processor.numParameters; ++i)
    {
        auto& parameter = processor.parameterAt (i);
        const auto value = parameter.getValueForText (text);
        fuzzing::require (std::isfinite (value) && value >= 0.0f && value <= 1.0f, "typed text gives a normalised value");
        fuzzing::require (parameter.getText (value, 1024).isNotEmpty(), "every value has a text");
    }

    fuzzing::require (std::isfinite (QMX::parameterValueFromText (text)), "typed text reads as a finite number");
    return 0;
}
