#pragma once

#include "Chart.h"
#include "PluginSettings.h"

namespace varnel12render
{
struct PlotOptions
{
    double sampleRate = 48000.0;
    double frequency = 1000.0; // of the sine for the harmonics and THD
    double levelDecibels = -18.0; // peak dBFS of the sine for the harmonics

    // THD is measured at input levels from `lowest` to `highest` dBFS.
    static constexpr double lowestLevel = -40.0, highestLevel = 6.0, levelStep = 2.0;
    // The response runs over this band.
    static constexpr double lowestFrequency = 10.0, highestFrequency = 20000.0;
};

// Measures the plug-in at the given settings and writes, into `folder`, each with `prefix`:
// response.png/.csv (small-signal frequency response), harmonics.png/.csv (harmonics 2 to 10
// of a sine below its fundamental) and thd.png/.csv (THD against input level). `name` heads
// every chart. Throws RenderError.
void writeSoundPlots (QMX::BaseProcessor& processor, const PluginSettings& settings, const PlotOptions& options,
                      const juce::File& folder, const juce::String& prefix, const juce::String& name);

// The charts' axes, for other charts of the same measurements. The gain axis covers the
// gains in steps of 6 dB, with `headroom` dB more above them for a legend.
ChartAxis gainAxis (const std::vector<double>& gains, double headroom);
ChartAxis harmonicAxis (double fundamental);
ChartAxis belowFundamentalAxis (double lowest);
ChartAxis thdAxis (double lowestPercent);

// A distortion figure to three significant digits: "1.37 %", "0.0123 %".
juce::String percentText (double percent);

// The settings a processor holds, in the panel's units: "Tube A, Bias High, ... Mix 100 %".
juce::String describeSettings (QMX::BaseProcessor& processor);
} // namespace varnel12render
