// The editor's pop-up menu with the user settings. Only its place in the editor exists so far:
// the entries and the settings file come with the user preferences.
#pragma once

namespace QMX
{
class BaseEditor;

class Menu
{
public:
    explicit Menu (BaseEditor& owner);
    virtual ~Menu();

    // Opens the menu at the mouse; returns at once.
    void show();

    BaseEditor& editor;
};
} // namespace QMX
