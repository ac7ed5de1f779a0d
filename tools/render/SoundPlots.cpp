/*
 * Runs three measurements on one SoundMeasurement and writes each as a CSV file and a PNG chart
 * named from a common base. writeSoundPlots builds the measurement, then runs the response, the
 * harmonics and THD in that order on the same processor. Each writer fills its CSV text and chart
 * series in one loop over the data, then writes the CSV before drawing the chart. The axis
 * builders choose their ranges from the measured data, rounded to their tick steps, and
 * percentText and number format the printed figures.
 */
#include "SoundPlots.h"

#include "Chart.h"
#include "ParameterValue.h"
#include "RenderError.h"
#include "SoundMeasurement.h"

#include "qmx_file_writing.h"

#include <cmath>

namespace varnel12render
{
namespace
{
void writeCsv (const juce::File& file, const juce::String& text)
{
    // A false return from replaceFileAtomically becomes a failure naming the full path.
    if (! QMX::replaceFileAtomically (file, text))
        throw RenderError (RenderError::failure, "cannot write " + file.getFullPathName().toStdString());
}

// Without a minus sign on what rounds to zero.
juce::String number (double value, int decimals)
{
    // A value smaller than half the last printed decimal would print as "-0.000" and is printed as
    // 0: -0.0004 with 3 decimals gives "0.000".
    return juce::String (std::abs (value) < 0.5 * std::pow (10.0, -decimals) ? 0.0 : value, decimals);
}

juce::String rateText (double sampleRate)
{
    return juce::String (sampleRate / 1000.0) + " kHz";
}

void writeResponse (SoundMeasurement& measurement, const juce::File& base, const juce::String& name, const juce::String& caption)
{
    // 12 points per octave across the plot band.
    const auto points = measurement.frequencyResponse (PlotOptions::lowestFrequency, PlotOptions::highestFrequency, 12);

    juce::String csv = "frequency_hz,gain_db\n";
    ChartSeries series;
    std::vector<double> gains;
    for (const auto& point : points)
    {
        csv << number (point.frequency, 3) << "," << number (point.gainDecibels, 4) << "\n";
        series.points.push_back ({ point.frequency, point.gainDecibels });
        gains.push_back (point.gainDecibels);
    }
    writeCsv (base.withFileExtension ("csv"), csv);

    Chart chart (name + ": frequency response",
                 caption + "; sine at " + juce::String (SoundMeasurement::smallSignalDecibels) + " dBFS",
                 frequencyAxis ("Frequency (Hz)", PlotOptions::lowestFrequency, PlotOptions::highestFrequency),
                 gainAxis (gains, 0.0));
    chart.addLine (std::move (series));
    chart.writePng (base.withFileExtension ("png"));
}

void writeHarmonics (SoundMeasurement& measurement, const PlotOptions& options, const juce::File& base,
                     const juce::String& name, const juce::String& caption)
{
    const auto spectrum = measurement.spectrum (options.frequency, options.levelDecibels);

    juce::String csv = "harmonic,frequency_hz,level_dbfs,below_fundamental_db\n";
    ChartSeries series;
    // Starts at 0 dB as an upper bound; belowFundamentalAxis then clamps the bottom.
    double lowest = 0.0;
    for (int k = 1; k <= Spectrum::numHarmonics; ++k)
    {
        csv << k << "," << number (spectrum.frequency * k, 3) << "," << number (spectrum.decibels[(size_t) k], 3) << ","
            << number (spectrum.belowFundamental (k), 3) << "\n";
        // The fundamental is left out of the chart because it sits at 0 dB below itself by
        // definition; the CSV keeps all ten harmonics.
        if (k >= 2)
        {
            series.points.push_back ({ (double) k, spectrum.belowFundamental (k) });
            lowest = std::min (lowest, spectrum.belowFundamental (k));
        }
    }
    writeCsv (base.withFileExtension ("csv"), csv);


    Chart chart (name + ": harmonics, THD " + percentText (spectrum.thdPercent()),
                 caption + "; sine of " + number (spectrum.frequency, 0) + " Hz at " + number (options.levelDecibels, 1) + " dBFS",
                 harmonicAxis (spectrum.frequency), belowFundamentalAxis (lowest));
    chart.addBars (std::move (series));
    chart.writePng (base.withFileExtension ("png"));
}

void writeThd (SoundMeasurement& measurement, const PlotOptions& options, const juce::File& base,
               const juce::String& name, const juce::String& caption)
{
    juce::String csv = "input_dbfs,output_dbfs,thd_percent,thd_db\n";
    ChartSeries series;
    // Starts at 100 %, the top of the THD axis.
    double lowest = 100.0;
    // With -40 to +6 in steps of 2 this gives 24 levels. The small tolerance guards the last level
    // against rounding in the repeated addition.
    for (auto level = PlotOptions::lowestLevel; level <= PlotOptions::highestLevel + 1.0e-9; level += PlotOptions::levelStep)
    {
        const auto spectrum = measurement.spectrum (options.frequency, level);
        const auto thd = spectrum.thdPercent();
        csv << number (level, 1) << "," << number (spectrum.decibels[1], 3) << "," << number (thd, 6) << ","
            << number (juce::Decibels::gainToDecibels (thd / 100.0, -300.0), 3) << "\n";
        // The chart's log axis cannot show zero, so THD is floored at 1e-6 %; the CSV keeps the
        // measured value.
        series.points.push_back ({ level, std::max (thd, 1.0e-6) });
        lowest = std::min (lowest, thd);
    }
    writeCsv (base.withFileExtension ("csv"), csv);

    Chart chart (name + ": THD against level", caption + "; sine of " + number (options.frequency, 0) + " Hz, harmonics 2 to 10",
                 linearAxis ("Input level (dBFS, sine peak)", PlotOptions::lowestLevel, PlotOptions::highestLevel, 10.0),
                 thdAxis (lowest));
    chart.addLine (std::move (series));
    chart.writePng (base.withFileExtension ("png"));
}
} // namespace

// A text that already contains its parameter's ID is used as is. Otherwise the ID is put in front
// of it: ID "Bias" with text "High" gives "Bias High".
juce::String describeSettings (QMX::BaseProcessor& processor)
{
    juce::StringArray parts;
    for (int i = 0; i < processor.numParameters; ++i)
    {
        const auto id = processor.parameterIds[(size_t) i].trimEnd();
        const juce::String text (panelText (processor, i, processor.parameterAt (i).getValue()));
        parts.add (text.containsIgnoreCase (id) ? text : id + " " + text);
    }
    return parts.joinIntoString (", ");
}

void writeSoundPlots (QMX::BaseProcessor& processor, const PluginSettings& settings, const PlotOptions& options,
                      const juce::File& folder, const juce::String& prefix, const juce::String& name)
{
    // The measurement is built first because its constructor prepares the processor with these
    // settings; the caption then reads the values it holds.
    SoundMeasurement measurement (processor, settings, options.sampleRate);
    const auto caption = describeSettings (processor) + "; " + rateText (options.sampleRate);

    writeResponse (measurement, folder.getChildFile (prefix + "response"), name, caption);
    writeHarmonics (measurement, options, folder.getChildFile (prefix + "harmonics"), name, caption);
    writeThd (measurement, options, folder.getChildFile (prefix + "thd"), name, caption);
}

ChartAxis gainAxis (const std::vector<double>& gains, double headroom)
{
    const auto [lowest, highest] = std::minmax_element (gains.begin(), gains.end());
    auto bottom = 6.0 * std::floor ((std::max (*lowest, -150.0) - 1.0) / 6.0);
    auto top = 6.0 * std::ceil ((*highest + 1.0 + headroom) / 6.0);
    // The loop raises the top each time and lowers the bottom only while the span is still short,
    // until the span reaches 24 dB.
    while (top - bottom < 24.0)
    {
        top += 6.0;
        bottom -= 6.0 * (top - bottom < 24.0);
    }
    // Ticks every 12 dB once the span exceeds 72 dB, otherwise every 6 dB.
    return linearAxis ("Gain (dB)", bottom, top, top - bottom > 72.0 ? 12.0 : 6.0);
}

ChartAxis harmonicAxis (double fundamental)
{
    // The range 1.5 to 10.5 puts each bar from 2 to 10 half a unit from its neighbours and the
    // edges.
    auto axis = linearAxis ("Harmonic", 1.5, 10.5, 1.0);
    axis.ticks = { 2, 3, 4, 5, 6, 7, 8, 9, 10 };
    // Each label adds the harmonic's frequency in kHz: k = 3 of 1000 Hz reads "3 (3.0k)".
    axis.tickText = [fundamental] (double k) { return juce::String ((int) k) + " (" + juce::String (fundamental * k / 1000.0, 1) + "k)"; };
    return axis;
}

ChartAxis belowFundamentalAxis (double lowest)
{
    // The lowest level is floored to a multiple of 20 dB and kept between -200 and -120: -87 gives
    // -120, and -143 gives -160.
    const auto bottom = std::min (-120.0, std::max (-200.0, 20.0 * std::floor (lowest / 20.0)));
    return linearAxis ("Level below the fundamental (dB)", bottom, 0.0, 20.0);
}

// Decades of percent, from the lowest decade the data reaches (at least 0.0001 %) to 100 %.
ChartAxis thdAxis (double lowestPercent)
{
    // The bottom is the decade at or below the lowest value: 0.0032 % gives 0.001 %. Zero or less
    // gives 0.0001 %.
    const auto bottom = std::pow (10.0, std::floor (std::log10 (std::max (lowestPercent, 1.0e-4))));
    ChartAxis axis { "THD (%)", bottom, 100.0, true, {}, {}, [] (double value) {
                        // Decimals are -floor(log10 v), at least 0: 0.001 prints as "0.001 %" and
                        // 10 as "10 %". The offset keeps an exact power of ten from losing a digit
                        // to rounding.
                        return juce::String (value, std::max (0, (int) -std::floor (std::log10 (value) + 1.0e-9))) + " %";
                    } };
    // The 1.001 factor lets 100 % through despite rounding in the repeated multiply. Minor ticks 2
    // to 9 are added for every decade below 100 % and not for the last.
    for (auto decade = bottom; decade <= 100.0 * 1.001; decade *= 10.0)
    {
        axis.ticks.push_back (decade);
        for (int digit = 2; digit <= 9 && decade < 99.0; ++digit)
            axis.minorTicks.push_back (decade * digit);
    }
    return axis;
}

juce::String percentText (double percent)
{
    // Gives three significant digits for values below 1 %: 1.37 is magnitude 0, so 2 decimals,
    // "1.37 %"; 0.0123 is magnitude -2, so 4 decimals, "0.0123 %". Values of 10 % and more keep 2
    // decimals. Zero prints with 2.
    const auto magnitude = percent > 0.0 ? (int) std::floor (std::log10 (percent)) : 0;
    return number (percent, std::clamp (2 - magnitude, 2, 6)) + " %";
}
} // namespace varnel12render
