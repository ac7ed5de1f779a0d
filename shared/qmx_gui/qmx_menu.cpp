#include "qmx_menu.h"

namespace QMX
{
Menu::Menu (BaseEditor& owner) : editor (owner) {}

Menu::~Menu() = default;

void Menu::show() {}
} // namespace QMX
