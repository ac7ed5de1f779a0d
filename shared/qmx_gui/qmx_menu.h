// The editor's pop-up menu and the three user preferences behind it (knob mode, knob
// sensitivity, GUI size), which are kept in a small JSON file shared by all of the maker's
// plug-ins and applied whenever an editor opens.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace QMX
{
class BaseEditor;

// The menu's item ids.
enum class MenuChoice
{
    linear = 1,
    circular,
    normal,
    medium,
    low,
    xs,
    s,
    m,
    l,
    xl,
    xxl,
    checkForUpdates,
    openManual,
    about,
    pluginInfo,
    savePreset
};

class Menu
{
public:
    explicit Menu (BaseEditor& owner);
    virtual ~Menu();

    // Opens the menu at the mouse; returns at once.
    void show();
    // A fresh menu with the current choices ticked.
    juce::PopupMenu createPopupMenu() const;
    // What the menu does with the id the user picked; 0 (dismissed) and unknown ids do nothing.
    void menuItemChosen (int id);

    // Each applies its choice to the editor and records it; none writes the file.
    void setKnobMode (MenuChoice mode);
    void setKnobSensitivity (MenuChoice sensitivity);
    void setUiSize (MenuChoice size);

    // Applies the settings file, or the defaults when it is missing or unreadable. Run once
    // all of the editor's knobs exist; never writes the file.
    void loadSettings();
    void saveSettings();

    // Asks for a file in the user's documents folder and exports the controls to it.
    void savePreset();

    BaseEditor& editor;
    MenuChoice knobMode = MenuChoice::linear;
    MenuChoice knobSensitivity = MenuChoice::normal;
    MenuChoice uiSize = MenuChoice::m;
    juce::DynamicObject::Ptr settings { new juce::DynamicObject() };
    juce::String settingsPath;

private:
    std::unique_ptr<juce::FileChooser> presetDialog;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Menu)
};
} // namespace QMX
