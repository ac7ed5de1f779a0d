#pragma once

#include "CommandLine.h"

#include "Varnel12Processor.h"

namespace varnel12render
{
// The settings of a command line, checked against the plug-in's own programs and parameters
// once, then applied in order to any number of instances.
class PluginSettings
{
public:
    // Throws RenderError naming the first setting that cannot be carried out.
    PluginSettings (const std::vector<SettingArgument>& arguments, QMX::BaseProcessor& probe);

    // Applies the settings in the order given: a preset after a state applies too.
    void applyTo (QMX::BaseProcessor& processor) const;

    // The factory program the settings start from, the last one given; -1 for none.
    int lastProgram() const;

    static std::string listPresets (QMX::BaseProcessor& processor);
    static std::string listParameters (QMX::BaseProcessor& processor);

private:
    struct Setting
    {
        SettingArgument::Kind kind = SettingArgument::Kind::set;
        int index = 0;
        float normalisedValue = 0.0f;
        juce::MemoryBlock state;
    };

    std::vector<Setting> settings;
};
} // namespace varnel12render
