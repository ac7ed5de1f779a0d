// The plug-in and host information box: who this instance is, what it runs on and in, and how
// the host last prepared it.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace QMX
{
class BaseEditor;
class BaseProcessor;

namespace Info
{
// The framework's name of a plug-in format ("VST3", "LV2", "Standalone", ...); empty for a
// wrapper type it does not know.
juce::String formatName (juce::AudioProcessor::WrapperType wrapperType);

// The box's text, from the values the processor recorded when it was last prepared.
juce::String text (const BaseProcessor& processor);

// Shows the text in the system's message box and returns at once.
void show (BaseEditor& editor);
} // namespace Info
} // namespace QMX
