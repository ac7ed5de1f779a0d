/*
 * Builds the About panel, an opaque black component with a full-size picture and a version label
 * near its top right corner. The picture forwards its clicks to the panel, whose mouseUp sends the
 * panel to the back; open brings it to the front again. The destructor removes the listener that
 * the constructor added.
 */
#include "qmx_about.h"

#include "qmx_filmstrip.h"
#include "qmx_release.h"

#include <CommonBinaryData.h>

#include <cmath>

namespace QMX
{
About::About() : juce::Component ("About")
{
    setOpaque (true);

    picture.setImage (loadProductImage ("About_png"));
    // The picture covers the whole panel, so this listener is what lets a click anywhere on it
    // reach About::mouseUp.
    picture.addMouseListener (this, false);
    addAndMakeVisible (picture);

    // The label is sized to the text measured a little larger than it is drawn, which leaves
    // it room on every platform's font rendering.
    const auto typeface = juce::Typeface::createSystemTypefaceFor (CommonBinaryData::source_sans_pro_otf,
                                                                   (size_t) CommonBinaryData::source_sans_pro_otfSize);
    const auto text = versionText();
    const auto width = juce::Font (typeface).withHeight (16.0f).getStringWidthFloat (text);
    versionLabel.setSize ((int) std::ceil (width), 14);
    versionLabel.setText (text, juce::dontSendNotification);
    versionLabel.setFont (juce::Font (typeface).withHeight (14.0f));
    addAndMakeVisible (versionLabel);
}

About::~About()
{
    // Undoes the listener registration from the constructor while both components are still alive.
    picture.removeMouseListener (this);
}

juce::String About::versionText()
{
    return juce::String ("VERSION ") + Release::version + " BUILD " + Release::build;
}

void About::open()
{
    toFront (true);
}

void About::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void About::resized()
{
    picture.setBounds (getLocalBounds());
    // The label's right edge sits 115 units left of the panel's right edge, 115 units down,
    // whatever width the text measured.
    versionLabel.setTopLeftPosition (getWidth() - versionLabel.getWidth() - 115, 115);
}

void About::mouseUp (const juce::MouseEvent&)
{
    // Behind the opaque faceplate the panel is hidden again, until the about area calls open.
    toBack();
}
} // namespace QMX
