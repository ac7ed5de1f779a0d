// Icon containers for the catalogues: Windows icons and an Apple icon file, both holding PNG
// images (the form both formats accept for large entries).
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Artwork
{
juce::MemoryBlock windowsIcon (const juce::Array<juce::Image>& images);
juce::MemoryBlock appleIcon1024 (const juce::Image& image);
} // namespace Artwork
