#include "qmx_info.h"

#include "qmx_base_editor.h"
#include "qmx_release.h"

namespace QMX::Info
{
juce::String formatName (juce::AudioProcessor::WrapperType wrapperType)
{
    // In the order of the framework's wrapper types.
    static constexpr const char* names[] = { "Undefined", "VST", "VST3", "AU", "AUv3", "AAX", "Standalone", "Unity", "LV2" };
    const auto index = (size_t) wrapperType;
    return index < std::size (names) ? names[index] : "";
}

juce::String text (const BaseProcessor& processor)
{
    // The framework names the system and the processor: on macOS as "Mac OSX <version>" with
    // the CPU's brand string and vendor, elsewhere as the system reports them.
    const auto system = juce::SystemStats::getOperatingSystemName() + " (" + juce::SystemStats::getCpuModel() + " "
                      + juce::SystemStats::getCpuVendor() + ")";
    const auto sampleRate = (juce::int64) processor.lastSampleRate.load();

    return juce::String ("Plugin: ") + Release::name
         + "\nVersion: " + Release::version + " BUILD " + Release::build
         + "\nFormat: " + formatName (processor.wrapperType)
         + "\n\nOS: " + system
         + "\n\nHost: " + juce::PluginHostType().getHostDescription()
         + "\n\nChannel Config: " + juce::String (processor.lastNumInputs.load()) + "-" + juce::String (processor.lastNumOutputs.load())
         + "\nBlocksize: " + juce::String (processor.lastBlockSize.load()) + " Samples"
         + "\nSamplerate: " + juce::String (sampleRate) + " Hz";
}

void show (BaseEditor& editor)
{
    juce::NativeMessageBox::showAsync (juce::MessageBoxOptions()
                                           .withIconType (juce::MessageBoxIconType::NoIcon)
                                           .withTitle (Release::name)
                                           .withMessage (text (editor.processor))
                                           .withButton ("OK")
                                           .withAssociatedComponent (&editor),
                                       nullptr);
}
} // namespace QMX::Info
