// The VU meter: the face printed on the faceplate and the needle filmstrip drawn over it. Both
// take the needle's angle for a reading from the same function, so the scale and the 101
// needle frames agree.
#pragma once

#include "Artwork.h"

namespace Artwork
{
// The needle's angle in degrees from upright for a meter reading of 0 to 1.
double needleAngle (double reading);

// A meter reading of 1 is full scale, +3 VU; 0 VU sits 3 dB below it, as on a standard meter.
double readingForVu (double vu);

// Paints the bezel, the backlit face and its scales into the faceplate.
void paintVuMeter (juce::Graphics& g, const Fonts& fonts, bool lit);

// 101 needle frames covering the needle's rectangle, frame k for a reading of k / 100.
juce::Image vuNeedle();
} // namespace Artwork
