#include "qmx_menu.h"

#include "qmx_base_editor.h"
#include "qmx_file_writing.h"
#include "qmx_info.h"
#include "qmx_links.h"
#include "qmx_manual.h"
#include "qmx_preset_export.h"
#include "qmx_settings_file.h"

namespace QMX
{
namespace
{
struct Option
{
    MenuChoice choice;
    const char* text;
    // How the choice is spelled in the settings file.
    const char* value;
    // The drag distance in pixels for a sensitivity, the scale factor for a GUI size.
    double amount;
};

// One of the three preferences: its submenu, its member in the settings file, its choices in
// menu order and the one that stands in for anything unknown.
struct Group
{
    const char* title;
    const char* key;
    const Option* options;
    size_t numOptions;
    MenuChoice defaultChoice;

    const Option* begin() const { return options; }
    const Option* end() const { return options + numOptions; }

    const Option& find (MenuChoice choice) const
    {
        for (const auto& option : *this)
            if (option.choice == choice)
                return option;
        return find (defaultChoice);
    }

    // Exact and case-sensitive: a value written by hand in capitals gives the default.
    const Option& find (const std::string& value) const
    {
        for (const auto& option : *this)
            if (value == option.value)
                return option;
        return find (defaultChoice);
    }
};

constexpr Option knobModes[] = {
    { MenuChoice::linear, "Linear", "linear", 0.0 },
    { MenuChoice::circular, "Circular", "circular", 0.0 },
};

constexpr Option sensitivities[] = {
    { MenuChoice::normal, "Normal", "normal", 215.0 },
    { MenuChoice::medium, "Medium", "medium", 290.0 },
    { MenuChoice::low, "Low", "low", 370.0 },
};

constexpr Option uiSizes[] = {
    { MenuChoice::xs, "XS (80%)", "xs", 0.8 },
    { MenuChoice::s, "S (90%)", "s", 0.9 },
    { MenuChoice::m, "M (100%)", "m", 1.0 },
    { MenuChoice::l, "L (110%)", "l", 1.1 },
    { MenuChoice::xl, "XL (150%)", "xl", 1.5 },
    { MenuChoice::xxl, "XXL (200%)", "xxl", 2.0 },
};

constexpr Group knobModeGroup { "Knob Mode", "knob_mode", knobModes, std::size (knobModes), MenuChoice::linear };
constexpr Group sensitivityGroup { "Knob Sensitivity", "knob_sensitivity", sensitivities, std::size (sensitivities), MenuChoice::normal };
constexpr Group uiSizeGroup { "GUI Size", "gui_size", uiSizes, std::size (uiSizes), MenuChoice::m };

juce::PopupMenu submenu (const Group& group, MenuChoice current)
{
    juce::PopupMenu items;
    for (const auto& option : group)
        items.addItem ((int) option.choice, option.text, true, option.choice == current);
    return items;
}

} // namespace

Menu::Menu (BaseEditor& owner)
    : editor (owner),
      settingsPath (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getFullPathName()
                    + "/Quillmarsh/settings.json")
{
}

Menu::~Menu() = default;

void Menu::show()
{
    // The window may close while the menu is open; the choice then goes nowhere.
    createPopupMenu().showMenuAsync (juce::PopupMenu::Options(),
                                     [owner = juce::Component::SafePointer<BaseEditor> (&editor)] (int id)
                                     {
                                         if (owner != nullptr)
                                             owner->menu.menuItemChosen (id);
                                     });
}

juce::PopupMenu Menu::createPopupMenu() const
{
    juce::PopupMenu menu;
    menu.addSubMenu (knobModeGroup.title, submenu (knobModeGroup, knobMode));
    menu.addSubMenu (sensitivityGroup.title, submenu (sensitivityGroup, knobSensitivity));
    menu.addSubMenu (uiSizeGroup.title, submenu (uiSizeGroup, uiSize));
    menu.addSeparator();
    menu.addItem ((int) MenuChoice::checkForUpdates, "Check for Updates...");
    menu.addItem ((int) MenuChoice::openManual, "Open Manual...");
    menu.addItem ((int) MenuChoice::about, "About...");
    menu.addSeparator();
    menu.addItem ((int) MenuChoice::pluginInfo, "Plugin/DAW Info...");
    menu.addItem ((int) MenuChoice::savePreset, "Save Preset...");
    return menu;
}

void Menu::menuItemChosen (int id)
{
    const auto choice = static_cast<MenuChoice> (id);
    switch (choice)
    {
        case MenuChoice::linear:
        case MenuChoice::circular:
            setKnobMode (choice);
            saveSettings();
            break;
        case MenuChoice::normal:
        case MenuChoice::medium:
        case MenuChoice::low:
            setKnobSensitivity (choice);
            saveSettings();
            break;
        case MenuChoice::xs:
        case MenuChoice::s:
        case MenuChoice::m:
        case MenuChoice::l:
        case MenuChoice::xl:
        case MenuChoice::xxl:
            setUiSize (choice);
            saveSettings();
            break;
        case MenuChoice::checkForUpdates:
            juce::URL (Links::updates()).launchInDefaultBrowser();
            break;
        case MenuChoice::openManual:
            Manual::open();
            break;
        case MenuChoice::about:
            editor.about.open();
            break;
        case MenuChoice::pluginInfo:
            Info::show (editor);
            break;
        case MenuChoice::savePreset:
            savePreset();
            break;
    }
}

void Menu::setKnobMode (MenuChoice mode)
{
    const auto& option = knobModeGroup.find (mode);
    knobMode = option.choice;
    const auto style = knobMode == MenuChoice::circular ? juce::Slider::Rotary : juce::Slider::RotaryHorizontalVerticalDrag;
    // A vertical fader stays a fader whichever way the knobs turn.
    for (auto* knob : editor.knobs)
        if (knob->getSliderStyle() != juce::Slider::LinearVertical)
            knob->setSliderStyle (style);
    settings->setProperty (knobModeGroup.key, option.value);
}

void Menu::setKnobSensitivity (MenuChoice sensitivity)
{
    const auto& option = sensitivityGroup.find (sensitivity);
    knobSensitivity = option.choice;
    for (auto* knob : editor.knobs)
        knob->setMouseDragSensitivity ((int) option.amount);
    settings->setProperty (sensitivityGroup.key, option.value);
}

void Menu::setUiSize (MenuChoice size)
{
    const auto& option = uiSizeGroup.find (size);
    uiSize = option.choice;
    // Scales every window of the plug-in in this process, all open editors included.
    juce::Desktop::getInstance().setGlobalScaleFactor ((float) option.amount);
    settings->setProperty (uiSizeGroup.key, option.value);
}

void Menu::loadSettings()
{
    // A member that is missing, or a file that is not a JSON object, reads as "" and so gives
    // the default; so does every value that is not one of ours.
    const auto strings = SettingsFile::read (settingsPath);
    const auto read = [&strings] (const Group& group)
    {
        const auto member = strings.find (group.key);
        return group.find (member != strings.end() ? member->second : std::string()).choice;
    };
    setKnobMode (read (knobModeGroup));
    setKnobSensitivity (read (sensitivityGroup));
    setUiSize (read (uiSizeGroup));
}

void Menu::saveSettings()
{
    if (! juce::File::isAbsolutePath (settingsPath))
        return;

    const juce::File file (settingsPath);
    const auto folder = file.getParentDirectory();
    if (! folder.isDirectory())
    {
        folder.deleteFile();
        folder.createDirectory();
    }

    // Written beside the old file and renamed over it, so that a failed write (a full disk,
    // a crash) leaves the settings of every plug-in of the maker as they were.
    replaceFileAtomically (file, juce::JSON::toString (juce::var (settings.get())));
}

void Menu::savePreset()
{
    presetDialog = std::make_unique<juce::FileChooser> ("Save Preset...",
                                                        juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
                                                        "*.h");
    constexpr auto flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                         | juce::FileBrowserComponent::warnAboutOverwriting;
    // The dialog belongs to this menu, so it cannot call back into a closed editor.
    presetDialog->launchAsync (flags,
                               [this] (const juce::FileChooser& dialog)
                               {
                                   const auto file = dialog.getResult();
                                   if (file != juce::File())
                                       PresetExport::write (editor, file);
                               });
}
} // namespace QMX
