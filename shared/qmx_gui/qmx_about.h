// The About panel: a picture with the version laid over the faceplate. It lives as long as the
// editor and is only moved in front of or behind the other children.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace QMX
{
class About : public juce::Component
{
public:
    About();
    ~About() override;

    // Brings the panel in front of the editor's other children.
    void open();

    void paint (juce::Graphics& g) override;
    void resized() override;
    // A click on the picture sends the panel back behind the faceplate.
    void mouseUp (const juce::MouseEvent& event) override;

    static juce::String versionText();

    juce::Label versionLabel;
    juce::ImageComponent picture { "AboutBackground" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (About)
};
} // namespace QMX
