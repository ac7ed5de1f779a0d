// What the fuzz targets share: the framework set up once, a processor as a host creates it,
// and a check that stops the run with a message when a property fails.
#pragma once

#include "Varnel12Processor.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace fuzzing
{
// The value tree state runs a timer, so the framework's message manager must exist. It and
// the processors live until the process ends: libFuzzer exits from within a run, where an
// orderly shutdown of the framework would tear objects down twice.
inline QMX::Varnel12Processor& makeProcessor()
{
    static const bool initialised = (juce::initialiseJuce_GUI(), true);
    juce::ignoreUnused (initialised);
    return *dynamic_cast<QMX::Varnel12Processor*> (createPluginFilter());
}

inline std::vector<float> valuesOf (QMX::BaseProcessor& processor)
{
    std::vector<float> values;
    for (int i = 0; i < processor.numParameters; ++i)
        values.push_back (processor.parameterAt (i).getValue());
    return values;
}

// A property violation is a finding like a crash: libFuzzer keeps the input that caused it.
inline void require (bool condition, const char* property)
{
    if (! condition)
    {
        std::fprintf (stderr, "property violated: %s\n", property);
        std::abort();
    }
}
} // namespace fuzzing
