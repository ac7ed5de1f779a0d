/*
 * Turns the argument list into a CommandLine in one pass: --preset, --set and --state are appended
 * to the ordered settings list, numeric options are parsed and range-checked as soon as they are
 * read, and bare words collect as positional arguments. After the loop the mode is checked. Help
 * and list requests return at once. --demo and --plot refuse files and need the sine below a
 * twentieth of the rate. Otherwise the positionals become one input with one output, or several
 * inputs for --out-dir. Every problem throws RenderError of the usage kind.
 */
#include "CommandLine.h"

#include "RenderError.h"

#include <juce_core/juce_core.h>

#include <charconv>

namespace varnel12render
{
// The ranges written here match the limits passed to parseNumber and parsePositive in
// parseCommandLine. The cap of 9600 Hz on --frequency is a twentieth of the highest rate, 192000.
const char* const usageText =
    "usage: varnel12-render IN OUT [options]\n"
    "       varnel12-render IN... --out-dir DIR [--jobs N] [options]\n"
    "       varnel12-render --demo DIR\n"
    "       varnel12-render --plot DIR [--rate HZ] [--frequency HZ] [--level DBFS] [options]\n"
    "       varnel12-render --list-presets | --list-parameters\n"
    "options:\n"
    "  --preset NAME|INDEX   start from a factory program\n"
    "  --set ID=VALUE        set a parameter in the panel's units: Bass=-6dB, Mid=\"+3 dB\", Mix=50%,\n"
    "                        Input=+3 (the -15 to +15 scale of Input and Output needs its sign),\n"
    "                        Tube=\"Tube B\"; a plain number is the host's 0 to 1 scale (Bass=0.25);\n"
    "                        --list-parameters shows every range\n"
    "  --state FILE          load a saved state block\n"
    "  --save-state FILE     write the resulting state block\n"
    "  --block N             block size (default 512)\n"
    "  --float               write 32-bit float (WAV) instead of 24-bit integer\n"
    "  --jobs N              parallel renders with --out-dir (default: one per core)\n"
    "  --plot DIR            measure the settings and write PNG charts with their numbers as CSV:\n"
    "                        response (small-signal, 10 Hz to 20 kHz), harmonics (2 to 10 of a\n"
    "                        sine, below its fundamental) and thd (against input level)\n"
    "  --rate HZ             sample rate of --plot, 44100 to 192000 (default 48000)\n"
    "  --frequency HZ        sine of the harmonics and THD, 20 Hz up to a twentieth of the rate\n"
    "                        (default 1000)\n"
    "  --level DBFS          peak level of the sine of the harmonics, -60 to +12 (default -18)\n"
    "settings apply in the order given; later ones override earlier ones\n";

namespace
{
// Takes only digits that fill the whole text, so "4x", " 4" and "+4" all fail. So do an empty text
// and anything below 1 or above the maximum. "8" gives 8, and "-3" is read but then fails the
// lower bound.
int parsePositive (const std::string& option, const std::string& text, int maximum)
{
    int value = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars (text.data(), end, value);

    if (error != std::errc() || ptr != end || value < 1 || value > maximum)
        throw RenderError (RenderError::usage, option + " needs a whole number from 1 to " + std::to_string (maximum) + ", not '" + text + "'");

    return value;
}
// std::from_chars does not take a leading '+', so one is skipped here: "+6" is read as 6. A sign
// alone, or "+-3", is left whole and fails.
double parseNumber (const std::string& option, const std::string& text, double lowest, double highest, const char* unit)
{
    double value = 0.0;
    const auto* begin = text.data() + (text.size() > 1 && text[0] == '+' && text[1] != '-');
    const auto* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars (begin, end, value);

    // Written as a negated range test so that a "nan" read by from_chars also fails; "inf" fails
    // the bounds. Trailing text such as "48k" fails through ptr != end.
    if (text.empty() || error != std::errc() || ptr != end || ! (value >= lowest && value <= highest))
        throw RenderError (RenderError::usage, option + " needs a number from " + juce::String (lowest).toStdString() + " to "
                                                   + juce::String (highest).toStdString() + " " + unit + ", not '" + text + "'");
    return value;
}
} // namespace

CommandLine parseCommandLine (const std::vector<std::string>& arguments)
{
    CommandLine result;
    std::vector<std::string> positional;

    // A lone "-" is not taken as an option, because an option needs more than one character, so it
    // ends up as a positional argument.
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        // Takes the next argument as the option's value by advancing i, so the loop skips it. The
        // value is taken even if it starts with '-': "--set --float" sets "--float". An option
        // given last, with nothing after it, throws.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size())
                throw RenderError (RenderError::usage, argument + " needs a value");
            return arguments[++i];
        };

        // Settings keep their command-line order so later ones override earlier ones. Any other
        // option given twice simply keeps its last value. --jobs is capped at 256 and --block at
        // 65536.
        if (argument == "--preset")
            result.settings.push_back ({ SettingArgument::Kind::preset, value() });
        else if (argument == "--set")
            result.settings.push_back ({ SettingArgument::Kind::set, value() });
        else if (argument == "--state")
            result.settings.push_back ({ SettingArgument::Kind::state, value() });
        else if (argument == "--save-state")
            result.saveState = value();
        else if (argument == "--out-dir")
            result.outDir = value();
        else if (argument == "--demo")
            result.demoDir = value();
        else if (argument == "--plot")
            result.plotDir = value();
        else if (argument == "--rate")
            result.sampleRate = parseNumber (argument, value(), 44100.0, 192000.0, "Hz");
        else if (argument == "--frequency")
            result.frequency = parseNumber (argument, value(), 20.0, 9600.0, "Hz");
        else if (argument == "--level")
            result.levelDecibels = parseNumber (argument, value(), -60.0, 12.0, "dBFS");
        else if (argument == "--jobs")
            result.jobs = parsePositive (argument, value(), 256);
        else if (argument == "--block")
            result.blockSize = parsePositive (argument, value(), 65536);
        else if (argument == "--float")
            result.floatOutput = true;
        else if (argument == "--list-presets")
            result.listPresets = true;
        else if (argument == "--list-parameters")
            result.listParameters = true;
        else if (argument == "--help" || argument == "-h")
            result.help = true;
        else if (argument.size() > 1 && argument[0] == '-')
            throw RenderError (RenderError::usage, "unknown option " + argument + " (see --help)");
        else
            positional.push_back (argument);
    }

    // Help and the lists need no mode, so stray positionals are ignored here. Unknown options have
    // already thrown in the loop.
    if (result.help || result.listPresets || result.listParameters)
        return result;

    if (! result.demoDir.empty() || ! result.plotDir.empty())
    {
        // Names the option for the error message; when both --demo and --plot are given, it is
        // "--demo".
        const auto option = result.demoDir.empty() ? "--plot" : "--demo";
        if (! positional.empty() || ! result.outDir.empty() || (! result.demoDir.empty() && ! result.plotDir.empty()))
            throw RenderError (RenderError::usage, std::string (option) + " takes no input or output files");
        // Checked after the loop because --rate may come after --frequency. At the default 48000
        // Hz the sine must stay below 2400 Hz, since 2400 × 20 = 48000 is rejected.
        if (result.frequency * 20.0 >= result.sampleRate)
            throw RenderError (RenderError::usage, "--frequency " + juce::String (result.frequency).toStdString()
                                                       + " Hz is not below a twentieth of the rate: its tenth harmonic would reach half the rate");
        return result;
    }

    // With --out-dir every positional is an input, possibly none; the check at the end catches
    // that case unless --save-state is given.
    if (! result.outDir.empty())
    {
        result.inputs = positional;
    }
    else if (positional.size() == 2)
    {
        result.inputs = { positional[0] };
        result.output = positional[1];
    }
    else if (positional.size() == 1 || positional.size() > 2)
    {
        // One positional lacks an output, and three or more lack --out-dir. Zero positionals fall
        // through to the final check.
        throw RenderError (RenderError::usage, positional.size() == 1 ? "no output file given (IN OUT, or IN... --out-dir DIR)"
                                                                      : "several inputs need --out-dir DIR");
    }

    // No inputs is still valid when the only job is writing the resulting state block.
    if (result.inputs.empty() && result.saveState.empty())
        throw RenderError (RenderError::usage, "nothing to do (see --help)");

    return result;
}
} // namespace varnel12render
