#pragma once

#include "PluginSettings.h"

#include <array>
#include <vector>

namespace varnel12render
{
struct ResponsePoint
{
    double frequency;
    double gainDecibels; // output level over input level
};

// The steady response to one sine: harmonic k's level in dBFS at `decibels[k]` (1 to 10).
struct Spectrum
{
    static constexpr int numHarmonics = 10;

    double frequency = 0.0;
    std::array<double, numHarmonics + 1> decibels {};

    double belowFundamental (int harmonic) const { return decibels[(size_t) harmonic] - decibels[1]; }
    // Total harmonic distortion of harmonics 2 to 10 against the fundamental, in percent.
    double thdPercent() const;
};

// Measures the plug-in at given settings with steady sines, mono, in double precision. Each
// sine plays until the engine has settled, then for a whole number of its periods, so that
// every harmonic falls exactly on a bin of the transform and no window is needed.
class SoundMeasurement
{
public:
    SoundMeasurement (QMX::BaseProcessor& processor, const PluginSettings& settings, double sampleRate);

    // Small-signal magnitude response at `pointsPerOctave` frequencies per octave from
    // `lowest` to `highest` Hz.
    std::vector<ResponsePoint> frequencyResponse (double lowest, double highest, int pointsPerOctave);

    // The harmonics of a sine of this frequency and peak level in dBFS.
    Spectrum spectrum (double frequency, double levelDecibels);

    // The level below which the response is taken as small-signal.
    static constexpr double smallSignalDecibels = -60.0;

private:
    Spectrum measure (double frequency, double amplitude, double settleSeconds, int harmonics);

    QMX::BaseProcessor& processor;
    const double sampleRate;
    static constexpr int blockSize = 512;
    juce::AudioBuffer<double> buffer { 1, blockSize };
    juce::MidiBuffer midi;
};
} // namespace varnel12render
