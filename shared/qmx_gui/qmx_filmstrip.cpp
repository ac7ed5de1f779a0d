/*
 * Fetches named product images from the plug-in's binary resources through the image cache, and
 * draws one vertical filmstrip frame. drawFrame does nothing when the filmstrip is invalid or a
 * frame size is not positive.
 */
#include "qmx_filmstrip.h"

#include <PluginBinaryData.h>

namespace QMX
{
juce::Image loadProductImage (const juce::String& name)
{
    int size = 0;
    const auto* data = PluginBinaryData::getNamedResource (name.toRawUTF8(), size);
    // An unknown name yields an invalid image, which drawFrame later skips.
    if (data == nullptr)
        return {};
    return juce::ImageCache::getFromMemory (data, size);
}

void drawFrame (juce::Graphics& g, const juce::Image& filmstrip, int frame, int frameWidth, int frameHeight,
                juce::Rectangle<int> area)
{
    if (! filmstrip.isValid() || frameWidth <= 0 || frameHeight <= 0)
        return;

    // The source rows start at frame times frameHeight: frame 3 of 50-pixel frames reads rows 150
    // to 199.
    g.drawImage (filmstrip, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                 0, frame * frameHeight, frameWidth, frameHeight);
}
} // namespace QMX
