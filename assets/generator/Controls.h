// The filmstrips of the knobs and the lever switches.
#pragma once

#include "Artwork.h"

namespace Artwork
{
enum class KnobCap
{
    aluminium,
    red
};

// A fluted bakelite knob with a metal cap whose pointer sweeps 300 degrees over `numFrames`
// frames of `frameSize` pixels; frame 0 points at the minimum.
juce::Image flutedKnob (int frameSize, int numFrames, KnobCap cap);

// A chicken-head pointer knob with one frame per angle in `angles` (degrees from noon).
juce::Image pointerKnob (int frameSize, const juce::Array<double>& angles);

// A bat-handle toggle: frame 0 with the lever down, frame 1 with the lever up.
juce::Image leverSwitch (int frameSize);
} // namespace Artwork
