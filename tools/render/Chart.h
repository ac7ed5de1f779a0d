#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace varnel12render
{
struct ChartAxis
{
    juce::String title; // with its unit: "Frequency (Hz)"
    double lowest = 0.0, highest = 1.0;
    bool logarithmic = false;
    std::vector<double> ticks; // labelled grid lines
    std::vector<double> minorTicks; // unlabelled ones
    std::function<juce::String (double)> tickText;

    // Where a value falls along the axis, 0 at `lowest` and 1 at `highest`.
    double proportion (double value) const;
};

struct ChartSeries
{
    juce::String name; // shown in the legend unless empty
    std::vector<juce::Point<double>> points;
    juce::Colour colour {}; // transparent: the next of the chart's own colours
};

// A chart drawn with the framework's graphics into an image, without any window or display:
// lines over two axes, or bars grouped by category, where category i sits at x = i and the
// bars rise from the bottom of the y axis.
class Chart
{
public:
    Chart (juce::String title, juce::String subtitle, ChartAxis x, ChartAxis y);

    void addLine (ChartSeries series);
    void addBars (ChartSeries series);

    static constexpr int width = 1200, height = 675;
    juce::Image draw() const;

    // Throws RenderError when the file cannot be written; never leaves half a file.
    void writePng (const juce::File& file) const;

private:
    void drawGrid (juce::Graphics& g, juce::Rectangle<float> area) const;
    void drawData (juce::Graphics& g, juce::Rectangle<float> area) const;
    void drawLegend (juce::Graphics& g, juce::Rectangle<float> area) const;
    juce::Point<float> place (juce::Rectangle<float> area, juce::Point<double> point) const;
    juce::Rectangle<float> bar (juce::Rectangle<float> area, size_t series, juce::Point<double> point) const;
    int dataUnder (juce::Rectangle<float> area, juce::Rectangle<float> box) const;

    juce::String title, subtitle;
    ChartAxis x, y;
    std::vector<ChartSeries> lines, bars;
};

// Grid lines for a logarithmic frequency axis: 1, 2, 5 per decade labelled, the rest minor.
ChartAxis frequencyAxis (juce::String title, double lowest, double highest);
// Evenly spaced labelled lines every `step` from `lowest` to `highest`.
ChartAxis linearAxis (juce::String title, double lowest, double highest, double step);
} // namespace varnel12render
