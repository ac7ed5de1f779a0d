#include "qmx_preset_export.h"

#include "qmx_base_editor.h"
#include "qmx_file_writing.h"
#include "qmx_release.h"

#include <iomanip>
#include <locale>
#include <sstream>

namespace QMX::PresetExport
{
namespace
{
constexpr const char* lineEnd = "\r\n";

juce::String switchLine (const BaseEditor& editor, const Toggle& toggle)
{
    const auto state = toggle.getToggleState() ? 1 : 0;
    // A switch on a parameter without choices, or without a choice at its state, ends with
    // the blank.
    juce::String choiceName;
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (editor.processor.valueTreeState.getParameter (toggle.getComponentID())))
        choiceName = choice->choices[state];
    return toggle.getComponentID() + ": " + juce::String (state) + " " + choiceName;
}
} // namespace

juce::String formatValue (double value)
{
    std::ostringstream text;
    text.imbue (std::locale::classic());
    text << std::setprecision (6) << value;
    return text.str();
}

bool write (const BaseEditor& editor, const juce::File& destination)
{
    // When the old file cannot be replaced it is left as it was: the control lines are not
    // added to someone else's content.
    if (! replaceFileAtomically (destination, juce::String ("Preset for ") + Release::name + lineEnd + lineEnd))
        return false;

    juce::FileOutputStream stream (destination);
    if (! stream.openedOk())
        return false;

    const auto append = [&stream] (const juce::String& line) { stream << line << lineEnd; };
    for (const auto* knob : editor.knobs)
        append (knob->getComponentID() + ": " + formatValue (knob->getValue()));
    for (const auto* toggle : editor.toggles)
        append (switchLine (editor, *toggle));

    stream.flush();
    return stream.getStatus().wasOk();
}
} // namespace QMX::PresetExport
