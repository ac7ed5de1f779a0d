// Any bytes as the renderer's --state file: refused with an error, or applied to finite values.
#include "fuzz_support.h"

#include "PluginSettings.h"
#include "RenderError.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static auto& processor = fuzzing::makeProcessor();
    // The file is created once and overwritten on each run, because the settings take the state as
    // a path rather than as bytes.
    static const juce::TemporaryFile stateFile (".state");

    // An input that cannot be written is skipped, not reported.
    if (! stateFile.getFile().replaceWithData (data, size))
        return 0;

    try
    {
        // Only a RenderError counts as refusal; any other exception escapes the run and ends it as
        // a finding.
        const varnel12render::PluginSettings settings ({ { varnel12render::SettingArgument::Kind::state, stateFile.getFile().getFullPathName().toStdString() } }, processor);
        settings.applyTo (processor);
        // Each parameter reads back normalised, so every value must lie in 0..1.
        for (const auto value : fuzzing::valuesOf (processor))
            fuzzing::require (std::isfinite (value) && value >= 0.0f && value <= 1.0f, "an applied state gives finite values in range");
    }
    catch (const varnel12render::RenderError&)
    {
    }
    return 0;
}
