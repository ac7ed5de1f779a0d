#include "CommandLine.h"

#include "RenderError.h"

#include <charconv>

namespace varnel12render
{
const char* const usageText =
    "usage: varnel12-render IN OUT [options]\n"
    "       varnel12-render IN... --out-dir DIR [--jobs N] [options]\n"
    "       varnel12-render --demo DIR\n"
    "       varnel12-render --list-presets | --list-parameters\n"
    "options:\n"
    "  --preset NAME|INDEX   start from a factory program\n"
    "  --set ID=VALUE        set a parameter: a value from 0 to 1, or a choice text (Tube=Tube B)\n"
    "  --state FILE          load a saved state block\n"
    "  --save-state FILE     write the resulting state block\n"
    "  --block N             block size (default 512)\n"
    "  --float               write 32-bit float (WAV) instead of 24-bit integer\n"
    "  --jobs N              parallel renders with --out-dir (default: one per core)\n"
    "settings apply in the order given; later ones override earlier ones\n";

namespace
{
int parsePositive (const std::string& option, const std::string& text, int maximum)
{
    int value = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars (text.data(), end, value);

    if (error != std::errc() || ptr != end || value < 1 || value > maximum)
        throw RenderError (RenderError::usage, option + " needs a whole number from 1 to " + std::to_string (maximum) + ", not '" + text + "'");

    return value;
}
} // namespace

CommandLine parseCommandLine (const std::vector<std::string>& arguments)
{
    CommandLine result;
    std::vector<std::string> positional;

    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size())
                throw RenderError (RenderError::usage, argument + " needs a value");
            return arguments[++i];
        };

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

    if (result.help || result.listPresets || result.listParameters)
        return result;

    if (! result.demoDir.empty())
    {
        if (! positional.empty() || ! result.outDir.empty())
            throw RenderError (RenderError::usage, "--demo takes no input or output files");
        return result;
    }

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
        throw RenderError (RenderError::usage, positional.size() == 1 ? "no output file given (IN OUT, or IN... --out-dir DIR)"
                                                                      : "several inputs need --out-dir DIR");
    }

    if (result.inputs.empty() && result.saveState.empty())
        throw RenderError (RenderError::usage, "nothing to do (see --help)");

    return result;
}
} // namespace varnel12render
