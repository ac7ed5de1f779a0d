// The maker's and the product's marks: the bottom bar's banner and menu button, the About
// picture and the icons.
#pragma once

#include "Artwork.h"

namespace Artwork
{
// 342 x 108: the maker's banner, normal and pressed.
juce::Image banner (const Fonts& fonts);

// 46 x 108: the menu button, normal and pressed.
juce::Image settingsButton();

// 2560 x 700: product name, version and maker.
juce::Image aboutPicture (const Fonts& fonts, const juce::String& version);

// Square emblems for the icon files: the maker's quill mark, its folder and the product's knob mark.
juce::Image makerEmblem (int size);
juce::Image folderEmblem (int size);
juce::Image productEmblem (const Fonts& fonts, int size);
} // namespace Artwork
