// The product's manual: the copy an installer put on this machine, or the one on the maker's
// web site.
#pragma once

#include <juce_core/juce_core.h>

namespace QMX::Manual
{
// Where an installer puts the manual below the system's applications folder.
juce::File installedFile (const juce::File& applicationsFolder);

// Opens the installed manual with the system's viewer, or else the web copy in the browser.
void open();
} // namespace QMX::Manual
