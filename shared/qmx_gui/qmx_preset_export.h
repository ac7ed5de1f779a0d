// The plain-text export of the editor's current settings: one line per knob and per switch,
// naming the parameter and its value. Nothing reads such a file back.
#pragma once

#include <juce_core/juce_core.h>

namespace QMX
{
class BaseEditor;

namespace PresetExport
{
// A knob's value in general notation with six significant digits ("0.5", "10", "1e-07"),
// whatever the host's locale.
juce::String formatValue (double value);

// Replaces `destination` with the header, then appends the knobs' and the switches' lines in
// registration order, each ended by CR LF. Returns false when a piece could not be written.
bool write (const BaseEditor& editor, const juce::File& destination);
} // namespace PresetExport
} // namespace QMX
