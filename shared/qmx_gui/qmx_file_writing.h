// Writing a file so that it is either wholly replaced or left as it was.
#pragma once

#include <juce_core/juce_core.h>

namespace QMX
{
// Writes `text` as UTF-8 (no byte-order mark) to a hidden temporary file beside `target` and
// renames it over `target`. Returns false, with `target` untouched, when any step fails.
bool replaceFileAtomically (const juce::File& target, const juce::String& text);
bool replaceFileAtomically (const juce::File& target, const void* data, size_t size);
} // namespace QMX
