/*
 * Draws line and bar charts of measurements into a fixed-size image and saves it as a PNG. Each
 * ChartAxis maps a value to a 0-to-1 proportion, linear or logarithmic, and place turns a data
 * point into pixels inside the plot area. draw lays down the title and subtitle, then the grid,
 * then the data clipped to the plot area, then the legend, each layer painted over the ones
 * before. A series without its own colour takes one from a fixed palette, chosen by its index.
 */
#include "Chart.h"

#include "RenderError.h"

#include "CommonBinaryData.h"
#include "qmx_file_writing.h"

#include <cmath>

namespace varnel12render
{
namespace
{
const juce::Colour background (0xfffbfaf7), ink (0xff26241f), grid (0xffdedad2), minorGrid (0xffefece6);

// Distinct at a glance and for the common colour-vision deficiencies.
const juce::Colour palette[] = {
    juce::Colour (0xff1f5fa8), juce::Colour (0xffd1612a), juce::Colour (0xff2f8f5b), juce::Colour (0xffb8336a),
    juce::Colour (0xff7a5cb8), juce::Colour (0xff8c6d1f), juce::Colour (0xff3a9fb5), juce::Colour (0xff6b6b6b),
};

juce::Colour colourOf (const std::vector<ChartSeries>& all, size_t series)
{
    // A transparent colour means none was chosen. The palette index wraps, so the ninth series
    // reuses the first colour.
    return all[series].colour.isTransparent() ? palette[series % std::size (palette)] : all[series].colour;
}

// The product's own typeface, compiled in, so a machine without fonts draws the same chart.
juce::Font font (float size)
{
    // Static, so the typeface is built once on the first call and then shared.
    static const auto typeface = juce::Typeface::createSystemTypefaceFor (CommonBinaryData::source_sans_pro_otf,
                                                                          (size_t) CommonBinaryData::source_sans_pro_otfSize);
    return juce::Font (typeface).withHeight (size);
}

juce::String frequencyText (double hertz)
{
    return hertz >= 1000.0 ? juce::String (hertz / 1000.0) + "k" : juce::String (hertz);
}
} // namespace

double ChartAxis::proportion (double value) const
{
    // On a 20 to 20000 axis, 200 gives log(10)/log(1000) = 1/3 and about 632 gives 0.5. Both
    // lowest and the value must be positive.
    if (logarithmic)
        return std::log (value / lowest) / std::log (highest / lowest);
    return (value - lowest) / (highest - lowest);
}

ChartAxis frequencyAxis (juce::String title, double lowest, double highest)
{
    ChartAxis axis { std::move (title), lowest, highest, true, {}, {}, frequencyText };
    // Walks the decades 1, 10, 100 and up to highest, multiplying each by the digits 1 to 9.
    // Multiples of 1, 2 and 5 become labelled ticks and the rest become minor grid lines. For 20
    // to 20000, the labelled ticks are 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000 and 20000.
    // The 0.1% slack keeps bounds with rounding error from losing their end ticks.
    for (double decade = 1.0; decade <= highest; decade *= 10.0)
        for (int digit = 1; digit <= 9; ++digit)
        {
            const auto value = decade * digit;
            if (value < lowest * 0.999 || value > highest * 1.001)
                continue;
            (digit == 1 || digit == 2 || digit == 5 ? axis.ticks : axis.minorTicks).push_back (value);
        }
    return axis;
}

ChartAxis linearAxis (juce::String title, double lowest, double highest, double step)
{
    ChartAxis axis { std::move (title), lowest, highest, false, {}, {}, [] (double v) { return juce::String (v); } };
    // The one-millionth-of-a-step slack stops rounding in the repeated addition from dropping the
    // last tick. Values that should be zero are snapped to exactly 0 so they are labelled "0".
    // step must be positive or the loop never ends.
    for (auto value = lowest; value <= highest + step * 1.0e-6; value += step)
        axis.ticks.push_back (std::abs (value) < step * 1.0e-6 ? 0.0 : value);
    return axis;
}

Chart::Chart (juce::String t, juce::String s, ChartAxis xAxis, ChartAxis yAxis)
    : title (std::move (t)), subtitle (std::move (s)), x (std::move (xAxis)), y (std::move (yAxis))
{
}

void Chart::addLine (ChartSeries series)
{
    lines.push_back (std::move (series));
}

void Chart::addBars (ChartSeries series)
{
    bars.push_back (std::move (series));
}

juce::Point<float> Chart::place (juce::Rectangle<float> area, juce::Point<double> point) const
{
    // y is flipped because pixel rows grow downward.
    return { area.getX() + (float) x.proportion (point.x) * area.getWidth(),
             area.getBottom() - (float) y.proportion (point.y) * area.getHeight() };
}

void Chart::drawGrid (juce::Graphics& g, juce::Rectangle<float> area) const
{
    g.setColour (minorGrid);
    // Minor lines are drawn first so the major lines and labels drawn next cover them.
    for (const auto value : x.minorTicks)
        g.drawVerticalLine ((int) place (area, { value, y.lowest }).x, area.getY(), area.getBottom());
    for (const auto value : y.minorTicks)
        g.drawHorizontalLine ((int) place (area, { x.lowest, value }).y, area.getX(), area.getRight());

    g.setFont (font (17.0f));
    for (const auto value : x.ticks)
    {
        const auto px = place (area, { value, y.lowest }).x;
        g.setColour (grid);
        g.drawVerticalLine ((int) px, area.getY(), area.getBottom());
        g.setColour (ink);
        g.drawText (x.tickText (value), juce::Rectangle<float> (px - 50.0f, area.getBottom() + 6.0f, 100.0f, 20.0f),
                    juce::Justification::centredTop);
    }
    for (const auto value : y.ticks)
    {
        const auto py = place (area, { x.lowest, value }).y;
        g.setColour (grid);
        g.drawHorizontalLine ((int) py, area.getX(), area.getRight());
        g.setColour (ink);
        g.drawText (y.tickText (value), juce::Rectangle<float> (area.getX() - 108.0f, py - 10.0f, 100.0f, 20.0f),
                    juce::Justification::centredRight);
    }

    g.setColour (ink);
    g.drawRect (area, 1.5f);

    g.setFont (font (19.0f));
    g.drawText (x.title, juce::Rectangle<float> (area.getX(), area.getBottom() + 32.0f, area.getWidth(), 24.0f),
                juce::Justification::centred);

    juce::Graphics::ScopedSaveState rotated (g);
    // Rotates a quarter turn anticlockwise about the point (30, centre of the plot). The title box
    // is centred on that point, so after rotation the title runs up the left margin. The saved
    // state undoes the rotation when the function returns.
    g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, 30.0f, area.getCentreY()));
    g.drawText (y.title, juce::Rectangle<float> (30.0f - area.getHeight() / 2.0f, area.getCentreY() - 12.0f, area.getHeight(), 24.0f),
                juce::Justification::centred);
}

juce::Rectangle<float> Chart::bar (juce::Rectangle<float> area, size_t series, juce::Point<double> point) const
{
    // slot is the width of one x unit in pixels, and the bars share its central 80%. For a width
    // of 800 over x from 0 to 10 with two series, slot is 80 and each bar is 32 wide. Series 0
    // starts at x - 32 and series 1 at x, each inset 1 pixel on both sides.
    const auto slot = area.getWidth() / (float) (x.highest - x.lowest);
    const auto barWidth = slot * 0.8f / (float) bars.size();
    const auto top = place (area, point);
    const auto left = top.x - slot * 0.4f + barWidth * (float) series;
    return { left + 1.0f, top.y, barWidth - 2.0f, area.getBottom() - top.y };
}

// How much of the data a legend box at this place would hide.
int Chart::dataUnder (juce::Rectangle<float> area, juce::Rectangle<float> box) const
{
    int count = 0;
    for (const auto& series : lines)
        for (const auto& point : series.points)
            count += box.contains (place (area, point));
    for (size_t s = 0; s < bars.size(); ++s)
        for (const auto& point : bars[s].points)
            count += box.intersects (bar (area, s, point));
    return count;
}

void Chart::drawData (juce::Graphics& g, juce::Rectangle<float> area) const
{
    juce::Graphics::ScopedSaveState clipped (g);
    // Clipping keeps points beyond the axis ranges off the margins and labels.
    g.reduceClipRegion (area.toNearestInt());

    // Bars are drawn before lines so the lines stay visible on top of them.
    for (size_t s = 0; s < bars.size(); ++s)
    {
        g.setColour (colourOf (bars, s));
        for (const auto& point : bars[s].points)
            g.fillRect (bar (area, s, point));
    }

    for (size_t s = 0; s < lines.size(); ++s)
    {
        juce::Path path;
        for (const auto& point : lines[s].points)
        {
            // Detects the first point by its address rather than its value, so a later point equal
            // to the first still continues the path.
            if (&point == &lines[s].points.front())
                path.startNewSubPath (place (area, point));
            else
                path.lineTo (place (area, point));
        }
        g.setColour (colourOf (lines, s));
        g.strokePath (path, juce::PathStrokeType (2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        // Sparse measurements show where they were taken.
        if (lines[s].points.size() <= 40)
            for (const auto& point : lines[s].points)
                g.fillEllipse (juce::Rectangle<float> (7.0f, 7.0f).withCentre (place (area, point)));
    }
}

void Chart::drawLegend (juce::Graphics& g, juce::Rectangle<float> area) const
{
    // The legend lists the bars when there are any, otherwise the lines. Unnamed series get no
    // row.
    const auto& named = bars.empty() ? lines : bars;
    std::vector<size_t> shown;
    for (size_t s = 0; s < named.size(); ++s)
        if (named[s].name.isNotEmpty())
            shown.push_back (s);
    if (shown.empty())
        return;

    g.setFont (font (16.0f));
    float textWidth = 0.0f;
    for (const auto s : shown)
        textWidth = std::max (textWidth, g.getCurrentFont().getStringWidthFloat (named[s].name));

    // In whichever corner hides the least of the data, the top right if none is free.
    const auto size = juce::Rectangle<float> (textWidth + 46.0f, 22.0f * (float) shown.size() + 10.0f);
    const auto inside = area.reduced (10.0f);
    const juce::Rectangle<float> corners[] = {
        size.withPosition (inside.getRight() - size.getWidth(), inside.getY()),
        size.withPosition (inside.getX(), inside.getY()),
        size.withPosition (inside.getRight() - size.getWidth(), inside.getBottom() - size.getHeight()),
        size.withPosition (inside.getX(), inside.getBottom() - size.getHeight()),
    };
    // min_element keeps the first of equal counts, so ties resolve in the order top right, top
    // left, bottom right, bottom left.
    const auto box = *std::min_element (std::begin (corners), std::end (corners), [&] (const auto& a, const auto& b) {
        return dataUnder (area, a) < dataUnder (area, b);
    });
    g.setColour (background.withAlpha (0.92f));
    g.fillRect (box);
    g.setColour (grid);
    g.drawRect (box, 1.0f);

    auto row = box.reduced (8.0f, 5.0f).withHeight (22.0f);
    for (const auto s : shown)
    {
        g.setColour (colourOf (named, s));
        // Line series get a thin 3-pixel swatch and bar series a 12-pixel block.
        g.fillRect (row.withWidth (20.0f).withSizeKeepingCentre (20.0f, bars.empty() ? 3.0f : 12.0f));
        g.setColour (ink);
        g.drawText (named[s].name, row.withTrimmedLeft (28.0f), juce::Justification::centredLeft);
        row.translate (0.0f, 22.0f);
    }
}

juce::Image Chart::draw() const
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (background);

    g.setColour (ink);
    g.setFont (font (28.0f));
    g.drawText (title, juce::Rectangle<int> (24, 12, width - 48, 34), juce::Justification::centredLeft);
    g.setFont (font (17.0f));
    g.setColour (ink.withAlpha (0.75f));
    g.drawFittedText (subtitle, juce::Rectangle<int> (24, 46, width - 48, 22), juce::Justification::centredLeft, 1, 0.8f);

    // The margins leave 118 pixels on the left for y labels and the rotated title, 88 at the top
    // for the title and subtitle, and 78 at the bottom for the x labels and title.
    const auto area = juce::Rectangle<float> (118.0f, 88.0f, (float) width - 150.0f, (float) height - 88.0f - 78.0f);
    drawGrid (g, area);
    drawData (g, area);
    drawLegend (g, area);
    return image;
}

void Chart::writePng (const juce::File& file) const
{
    juce::MemoryOutputStream stream;
    // The PNG is encoded in memory first, so the file is handed to replaceFileAtomically only once
    // the whole image exists. Either failure throws.
    if (! juce::PNGImageFormat().writeImageToStream (draw(), stream)
        || ! QMX::replaceFileAtomically (file, stream.getData(), stream.getDataSize()))
        throw RenderError (RenderError::failure, "cannot write " + file.getFullPathName().toStdString());
}
} // namespace varnel12render
