/*
 * Locates the manual an installer placed under the applications folder and opens it with the
 * system's viewer, or else opens the web copy in the browser.
 */
#include "qmx_manual.h"

#include "qmx_links.h"
#include "qmx_release.h"

namespace QMX::Manual
{
juce::File installedFile (const juce::File& applicationsFolder)
{
    // Gives Quillmarsh/Manuals/<product name>.pdf below the given folder, whether or not the file
    // exists.
    return applicationsFolder.getChildFile ("Quillmarsh").getChildFile ("Manuals").getChildFile (juce::String (Release::name) + ".pdf");
}

void open()
{
    const auto file = installedFile (juce::File::getSpecialLocation (juce::File::globalApplicationsDirectory));
    if (file.existsAsFile())
        file.startAsProcess();
    else
        juce::URL (Links::manual (Release::name)).launchInDefaultBrowser();
}
} // namespace QMX::Manual
