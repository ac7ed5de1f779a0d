#pragma once

#include "qmx_base_processor.h"

#include <string>

namespace varnel12render
{
// Reads a --set value of the parameter with this index: a choice text, a value in the panel's
// units (marked by its unit or an explicit sign: "-6dB", "-6 dB", "50%", "+3"), or a plain
// number from 0 to 1, the host's own scale. Throws RenderError (usage) naming what the
// parameter takes, in its own units.
float parseParameterValue (QMX::BaseProcessor& processor, int index, const std::string& text);

// The values the parameter takes, in its own units: "-12 dB to +12 dB", "Off | On".
std::string rangeText (QMX::BaseProcessor& processor, int index);

// A normalised value in the parameter's own units, as --set reads it back: "+0 dB", "Tube A".
std::string panelText (QMX::BaseProcessor& processor, int index, float value);
} // namespace varnel12render
