// Filmstrips: one image whose equal frames are stacked vertically and share its width.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace QMX
{
// Decodes an image of the product catalogue through the image cache, so that controls sharing
// an image share its pixels. A name the catalogue does not hold gives an invalid image.
juce::Image loadProductImage (const juce::String& name);

// Draws frame `frame` of `filmstrip` scaled into `area`. An empty filmstrip draws nothing.
void drawFrame (juce::Graphics& g, const juce::Image& filmstrip, int frame, int frameWidth, int frameHeight,
                juce::Rectangle<int> area);
} // namespace QMX
