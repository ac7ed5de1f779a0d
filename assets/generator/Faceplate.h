// The 2560 x 700 faceplate: panel, engraved legends and scales around every control, the
// VU meter window and the product's name.
#pragma once

#include "Artwork.h"

namespace Artwork
{
// `lit` is false for the powered-down variant, whose meter lamps are dark.
juce::Image faceplate (const Fonts& fonts, bool lit);
} // namespace Artwork
