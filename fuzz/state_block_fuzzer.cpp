// Any bytes as a host's state block. Whatever is restored must be finite and in range, and
// must save and restore again to the same values.
#include "fuzz_support.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static auto& processor = fuzzing::makeProcessor();
    static auto& again = fuzzing::makeProcessor();
    static const auto defaults = []
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }();

    processor.setStateInformation (defaults.getData(), (int) defaults.getSize());
    processor.setStateInformation (data, (int) size);

    const auto restored = fuzzing::valuesOf (processor);
    for (const auto value : restored)
        fuzzing::require (std::isfinite (value) && value >= 0.0f && value <= 1.0f, "restored values are finite and in range");

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    again.setStateInformation (defaults.getData(), (int) defaults.getSize());
    again.setStateInformation (saved.getData(), (int) saved.getSize());
    fuzzing::require (fuzzing::valuesOf (again) == restored, "a saved state restores to the same values");
    return 0;
}
