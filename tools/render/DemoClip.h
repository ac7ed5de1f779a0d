#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace varnel12render
{
// A few seconds of varied stereo material made in code: a plucked chord, a bass line, kick,
// snare and hi-hat transients. Deterministic, so every demo run renders the same clip.
juce::AudioBuffer<float> makeDemoClip (double sampleRate);
} // namespace varnel12render
