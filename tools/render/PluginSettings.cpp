/*
 * Turns the command line's preset, --set and state arguments into settings checked against a probe
 * processor, then replays them on any number of processors. The constructor resolves each argument
 * once. A preset is found by index or name, a --set by parameter ID and parsed value, and a state
 * by reading and checking its file. Any mismatch throws RenderError before anything is rendered.
 * applyTo then applies the stored settings in their original order, so a later setting overrides
 * an earlier one. The two list functions format the probe's programs and parameters as text for
 * the user.
 */
#include "PluginSettings.h"

#include "ParameterValue.h"
#include "RenderError.h"

#include "qmx_state_block.h"

#include <charconv>
#include <cmath>

namespace varnel12render
{
namespace
{
// Accepts only text that from_chars consumes entirely as one number: "3x", " 3" and an empty
// string give nullopt, and so does a leading '+', which from_chars does not take.
std::optional<double> parseNumber (const std::string& text)
{
    double value = 0.0;
    const auto* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars (text.data(), end, value);
    if (text.empty() || error != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

// A preset is first taken as a whole-number index in range, so "3" or "3.0" picks program 3.
// Otherwise, including an out-of-range number such as "99", it is matched case-insensitively
// against the program names, and the first matching name wins.
int findProgram (QMX::BaseProcessor& processor, const std::string& text)
{
    if (const auto number = parseNumber (text); number && *number == std::floor (*number)
                                                && *number >= 0 && *number < processor.getNumPrograms())
        return (int) *number;

    for (int i = 0; i < processor.getNumPrograms(); ++i)
        if (processor.getProgramName (i).equalsIgnoreCase (juce::String (text)))
            return i;

    // On no match, the error lists every program as "index name", so the user can pick either
    // form.
    juce::StringArray names;
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        names.add (juce::String (i) + " " + processor.getProgramName (i));

    throw RenderError (RenderError::usage, "unknown preset '" + text + "'; the presets are: " + names.joinIntoString (", ").toStdString());
}

// The ID as the host knows it, or without trailing blanks ("Output" for "Output  ").
int findParameter (QMX::BaseProcessor& processor, const std::string& id)
{
    // Pass 0 accepts only exact IDs, and pass 1 also compares with trailing blanks trimmed. An
    // exact match anywhere therefore beats a trimmed match at an earlier index.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < processor.numParameters; ++i)
        {
            const auto& known = processor.parameterIds[(size_t) i];
            if (known == juce::String (id) || (pass == 1 && known.trimEnd() == juce::String (id)))
                return i;
        }

    // The listed IDs are trimmed, the form a user would type.
    juce::StringArray ids;
    for (int i = 0; i < processor.numParameters; ++i)
        ids.add (processor.parameterIds[(size_t) i].trimEnd());

    throw RenderError (RenderError::usage, "unknown parameter '" + id + "'; the parameters are: " + ids.joinIntoString (", ").toStdString());
}

// Resolves the path against the working directory. The size is checked before loading, so an
// oversized file is never read into memory.
juce::MemoryBlock readState (const std::string& path)
{
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (path));
    juce::MemoryBlock block;

    if (! file.existsAsFile())
        throw RenderError (RenderError::failure, "cannot read state file " + path);
    if (file.getSize() > (juce::int64) QMX::StateBlock::maxSize)
        throw RenderError (RenderError::failure, path + " is too large to be a Varnel-12 state block");
    if (! file.loadFileAsData (block))
        throw RenderError (RenderError::failure, "cannot read state file " + path);

    const auto tree = QMX::StateBlock::read (block.getData(), block.getSize());
    // The block must parse as a valid tree whose type is "OK", ignoring case.
    if (! tree.isValid() || ! tree.getType().toString().equalsIgnoreCase ("OK"))
        throw RenderError (RenderError::failure, path + " is not a Varnel-12 state block");

    // Returns the raw bytes rather than the tree, so applyTo hands the file's exact content to
    // setStateInformation.
    return block;
}
} // namespace

// Each argument becomes one Setting, in the same order. Only the fields its kind needs are filled,
// and the rest keep their defaults. A failing argument throws, and no settings are kept.
PluginSettings::PluginSettings (const std::vector<SettingArgument>& arguments, QMX::BaseProcessor& probe)
{
    for (const auto& argument : arguments)
    {
        Setting setting;
        setting.kind = argument.kind;

        switch (argument.kind)
        {
            case SettingArgument::Kind::preset:
                setting.index = findProgram (probe, argument.text);
                break;

            case SettingArgument::Kind::set:
            {
                // Splits at the first '=', so the value may contain '=' but the ID may not:
                // "Bass=-6dB" gives ID "Bass" and value "-6dB".
                const auto equals = argument.text.find ('=');
                if (equals == std::string::npos)
                    throw RenderError (RenderError::usage, "--set needs ID=VALUE, not '" + argument.text + "'");

                setting.index = findParameter (probe, argument.text.substr (0, equals));
                setting.normalisedValue = parseParameterValue (probe, setting.index, argument.text.substr (equals + 1));
                break;
            }

            case SettingArgument::Kind::state:
                setting.state = readState (argument.text);
                break;
        }

        settings.push_back (std::move (setting));
    }
}

void PluginSettings::applyTo (QMX::BaseProcessor& processor) const
{
    for (const auto& setting : settings)
    {
        switch (setting.kind)
        {
            case SettingArgument::Kind::preset:
                // A restored state protects itself from a host's program call that follows it;
                // here the order is the user's own.
                processor.suppressProgramChange.store (false);
                processor.setCurrentProgram (setting.index);
                break;
            case SettingArgument::Kind::set:
                // The value is already normalised to 0 to 1 by parseParameterValue in the
                // constructor.
                processor.parameterAt (setting.index).setValueNotifyingHost (setting.normalisedValue);
                break;
            case SettingArgument::Kind::state:
                processor.setStateInformation (setting.state.getData(), (int) setting.state.getSize());
                break;
        }
    }
}

// Keeps the index of the last preset among all settings, so "--preset 1 --preset 4" gives 4.
// States or --set values given after it do not change the result.
int PluginSettings::lastProgram() const
{
    int program = -1;
    for (const auto& setting : settings)
        if (setting.kind == SettingArgument::Kind::preset)
            program = setting.index;
    return program;
}

std::string PluginSettings::listPresets (QMX::BaseProcessor& processor)
{
    std::string text;
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        text += juce::String (i).paddedLeft (' ', 2).toStdString() + "  " + processor.getProgramName (i).toStdString() + "\n";
    return text;
}

// Columns are padded to widths matching the header, and longer entries push later columns right
// instead of being cut. The default is shown twice: in the panel's units through panelText, and as
// the parameter's own getText.
std::string PluginSettings::listParameters (QMX::BaseProcessor& processor)
{
    std::string text = "index  id          range                      default    host shows\n";

    for (int i = 0; i < processor.numParameters; ++i)
    {
        auto& parameter = processor.parameterAt (i);
        const auto defaultValue = parameter.getDefaultValue();

        text += juce::String (i).paddedLeft (' ', 5).toStdString() + "  "
              + ("\"" + parameter.getParameterID() + "\"").paddedRight (' ', 10).toStdString() + "  "
              + juce::String (rangeText (processor, i)).paddedRight (' ', 25).toStdString() + "  "
              + juce::String (panelText (processor, i, defaultValue)).paddedRight (' ', 9).toStdString() + "  "
              + parameter.getText (defaultValue, 1024).toStdString() + "\n";
    }

    return text + "--set ID=VALUE takes a choice text, a value in the units above marked by its unit or sign\n"
                  "(Bass=-6dB, Mix=50%, Input=+3), or a plain number from 0 to 1, the host's scale (Bass=0.25).\n";
}
} // namespace varnel12render
