#pragma once

#include <string>
#include <vector>

namespace varnel12render
{
// One plug-in setting in the order given; later ones override earlier ones.
struct SettingArgument
{
    enum class Kind { preset, set, state };
    Kind kind;
    std::string text; // the preset, "ID=VALUE" or the state file path
};

struct CommandLine
{
    std::vector<std::string> inputs;
    std::string output;
    std::string outDir;
    std::string demoDir;
    std::string plotDir;
    double sampleRate = 48000.0; // of --plot
    double frequency = 1000.0; // of the sine of --plot
    double levelDecibels = -18.0; // of the sine of --plot
    std::string saveState;
    std::vector<SettingArgument> settings;
    int jobs = 0; // 0: one per core
    int blockSize = 512;
    bool floatOutput = false;
    bool listPresets = false;
    bool listParameters = false;
    bool help = false;
};

// Throws RenderError (usage) for anything it cannot make sense of.
CommandLine parseCommandLine (const std::vector<std::string>& arguments);

extern const char* const usageText;
} // namespace varnel12render
