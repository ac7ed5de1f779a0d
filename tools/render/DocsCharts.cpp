// varnel12-docs-charts FOLDER: the README's charts of the sound, measured like --plot:
// tone-stack.png, the response with each tone knob at both ends of its range, and tubes.png,
// the harmonics of the three tubes at both biases.
#include "Chart.h"
#include "RenderError.h"
#include "SoundMeasurement.h"
#include "SoundPlots.h"

#include <iostream>

// The plug-in's factory function, declared here so the tool can create processor instances
// directly.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace varnel12render
{
namespace
{
// Every measurement runs at this rate, which is the 48 kHz named in both subtitles.
constexpr double sampleRate = 48000.0;

struct Setting
{
    const char* name;
    std::vector<const char*> sets; // --set arguments
    // An ARGB value as juce::Colour takes it, so 0xff means opaque.
    juce::uint32 colour;
};

// Each call makes a new instance, so no setting or engine state carries from one measurement into
// the next.
std::unique_ptr<QMX::BaseProcessor> makeProcessor()
{
    return std::unique_ptr<QMX::BaseProcessor> (dynamic_cast<QMX::BaseProcessor*> (createPluginFilter()));
}

// Turns a row into the same --set arguments the command line would produce, in the order listed,
// so the texts go through the tool's normal parsing.
PluginSettings settingsOf (const Setting& setting, QMX::BaseProcessor& probe)
{
    std::vector<SettingArgument> arguments;
    for (const auto* text : setting.sets)
        arguments.push_back ({ SettingArgument::Kind::set, text });
    return PluginSettings (arguments, probe);
}

void writeToneStack (const juce::File& folder, QMX::BaseProcessor& probe)
{
    // The "All at 0 dB" row has no sets, so it measures a new instance as it comes.
    const Setting settings[] = {
        { "Bass +12 dB", { "Bass=+12dB" }, 0xff1f5fa8 }, { "Bass -12 dB", { "Bass=-12dB" }, 0xff86b4e3 },
        { "Mid +12 dB", { "Mid=+12dB" }, 0xffc4541c }, { "Mid -12 dB", { "Mid=-12dB" }, 0xfff0aa7c },
        { "Treble +12 dB", { "Treble=+12dB" }, 0xff23804f }, { "Treble -12 dB", { "Treble=-12dB" }, 0xff8fd0a8 },
        { "All at 0 dB", {}, 0xff26241f }, // drawn last, on top
    };

    std::vector<ChartSeries> curves;
    // Gains are pooled across every curve so that one gain axis fits them all; the chart is
    // therefore built only after all measurements.
    std::vector<double> gains;
    for (const auto& setting : settings)
    {
        auto processor = makeProcessor();
        SoundMeasurement measurement (*processor, settingsOf (setting, probe), sampleRate);
        ChartSeries curve { setting.name, {}, juce::Colour (setting.colour) };
        // Each point becomes (frequency, gain in dB), matching the logarithmic frequency x axis.
        for (const auto& point : measurement.frequencyResponse (PlotOptions::lowestFrequency, PlotOptions::highestFrequency, 12))
        {
            curve.points.push_back ({ point.frequency, point.gainDecibels });
            gains.push_back (point.gainDecibels);
        }
        curves.push_back (std::move (curve));
    }

    Chart chart ("Varnel-12: the tone stack at its extremes",
                 "Small-signal frequency response (sine at -60 dBFS), each knob alone at either end; the rest as a new "
                 "instance: Tube A, High bias, Line, Input and Output +0; 48 kHz",
                 frequencyAxis ("Frequency (Hz)", PlotOptions::lowestFrequency, PlotOptions::highestFrequency), gainAxis (gains, 12.0));
    for (auto& curve : curves)
        chart.addLine (std::move (curve));
    chart.writePng (folder.getChildFile ("tone-stack.png"));
}

void writeTubes (const juce::File& folder, QMX::BaseProcessor& probe)
{
    const Setting settings[] = {
        { "Tube A, Low bias", { "Tube=Tube A", "Bias=Low" }, 0xff86b4e3 }, { "Tube A, High bias", { "Tube=Tube A", "Bias=High" }, 0xff1f5fa8 },
        { "Tube B, Low bias", { "Tube=Tube B", "Bias=Low" }, 0xfff0aa7c }, { "Tube B, High bias", { "Tube=Tube B", "Bias=High" }, 0xffc4541c },
        { "Tube C, Low bias", { "Tube=Tube C", "Bias=Low" }, 0xff8fd0a8 }, { "Tube C, High bias", { "Tube=Tube C", "Bias=High" }, 0xff23804f },
    };
    // The default options supply the sine's frequency and level, which the subtitle states as 1
    // kHz at -18 dBFS.
    const PlotOptions options;

    Chart chart ("Varnel-12: harmonics of the three tubes",
                 "Harmonics 2 to 10 of a sine of 1 kHz at -18 dBFS peak; the rest as a new instance: Line, tone stack flat, "
                 "Input and Output +0; 48 kHz",
                 harmonicAxis (options.frequency), belowFundamentalAxis (-120.0));
    for (const auto& setting : settings)
    {
        // A new processor for each tube and bias, as in the tone-stack chart.
        auto processor = makeProcessor();
        SoundMeasurement measurement (*processor, settingsOf (setting, probe), sampleRate);
        const auto spectrum = measurement.spectrum (options.frequency, options.levelDecibels);

        // The legend carries each setting's total harmonic distortion next to its name.
        ChartSeries bars { juce::String (setting.name) + ": THD " + percentText (spectrum.thdPercent()), {},
                           juce::Colour (setting.colour) };
        // Harmonic k sits at x = k, so each harmonic is a category holding one bar per setting.
        for (int k = 2; k <= Spectrum::numHarmonics; ++k)
            bars.points.push_back ({ (double) k, spectrum.belowFundamental (k) });
        chart.addBars (std::move (bars));
    }
    chart.writePng (folder.getChildFile ("tubes.png"));
}
} // namespace
} // namespace varnel12render

// Exits with 2 on a wrong argument count; other failures exit with the RenderError's own code.
// Only RenderError is caught here.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: varnel12-docs-charts FOLDER\n";
        return 2;
    }

    // Kept alive for the whole run, because the charts are drawn with the framework's graphics.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    // A relative folder is taken from the working directory.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    try
    {
        // A missing folder is reported as a usage error, so it gets the usage exit code.
        if (! folder.isDirectory())
            throw varnel12render::RenderError (varnel12render::RenderError::usage, "no folder " + folder.getFullPathName().toStdString());

        // One probe serves both charts for reading settings; the measurements use their own
        // instances.
        const auto probe = varnel12render::makeProcessor();
        varnel12render::writeToneStack (folder, *probe);
        varnel12render::writeTubes (folder, *probe);
        return 0;
    }
    catch (const varnel12render::RenderError& e)
    {
        std::cerr << "varnel12-docs-charts: " << e.what() << "\n";
        return e.exitCode;
    }
}
