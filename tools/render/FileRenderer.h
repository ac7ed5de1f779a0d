#pragma once

#include "PluginSettings.h"
#include "ProgressBar.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace varnel12render
{
// Peak and RMS level over all channels and samples.
class LevelStats
{
public:
    void add (double sample) noexcept
    {
        peak = std::max (peak, std::abs (sample));
        sumOfSquares += sample * sample;
        ++count;
    }

    double peakDecibels() const { return juce::Decibels::gainToDecibels (peak, -200.0); }
    double rmsDecibels() const { return juce::Decibels::gainToDecibels (count > 0 ? std::sqrt (sumOfSquares / (double) count) : 0.0, -200.0); }

private:
    double peak = 0.0;
    double sumOfSquares = 0.0;
    int64_t count = 0;
};

struct RenderStats
{
    LevelStats levels;
    double audioSeconds = 0.0;
    double renderSeconds = 0.0;
};

// Renders audio files through one processor offline, the way a DAW with delay compensation
// prints a track: the output is aligned with the input and exactly as long.
class FileRenderer
{
public:
    FileRenderer (QMX::BaseProcessor& processor, const PluginSettings& settings, int blockSize, bool floatOutput);

    // Throws RenderError; a failed render leaves no file behind.
    RenderStats render (const juce::File& input, const juce::File& output, ProgressBar& progress);

    // Samples of an input file, or 0 if it cannot be read (for sizing the progress bar).
    static int64_t lengthOf (const juce::File& input);

private:
    void prepare (double sampleRate, int numChannels);

    QMX::BaseProcessor& processor;
    const PluginSettings& settings;
    const int blockSize;
    const bool floatOutput;
    juce::AudioFormatManager formats;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};
} // namespace varnel12render
