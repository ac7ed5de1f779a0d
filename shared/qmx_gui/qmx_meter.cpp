/*
 * Meters store a value limited to 0..1, skip repainting when a new value equals the stored one up
 * to rounding noise, and update an optional label. The image meter paints the filmstrip frame
 * chosen by that value, counted from the other end when reversed.
 */
#include "qmx_meter.h"

#include "qmx_filmstrip.h"

#include <cmath>
#include <limits>

namespace QMX
{
bool sameMeterValue (double a, double b) noexcept
{
    // Infinities match only themselves, and NaN matches nothing, since the subtraction below would
    // give NaN.
    if (! std::isfinite (a) || ! std::isfinite (b))
        return a == b;

    const auto difference = std::abs (a - b);
    // The min() bound catches differences near zero, where the relative bound shrinks towards
    // nothing.
    return difference <= std::numeric_limits<double>::min()
        || difference <= std::max (std::abs (a), std::abs (b)) * std::numeric_limits<double>::epsilon();
}

Meter::Meter (juce::Rectangle<int> bounds)
{
    setBounds (bounds);
}

Meter::~Meter() = default;

void Meter::setValue (double newValue)
{
    if (sameMeterValue (newValue, value))
        return;

    // A value that is not a number (a broken signal upstream) shows as rest, not as a frame
    // picked from an undefined conversion.
    value = std::isnan (newValue) ? 0.0 : juce::jlimit (0.0, 1.0, newValue);

    if (valueLabel != nullptr)
        valueLabel->setText (valueToText ? valueToText (value) : juce::String (value), juce::dontSendNotification);

    repaint();
}

ImageMeter::ImageMeter (juce::String imageName, int frames, juce::Rectangle<int> bounds, bool isReversed)
    : Meter (bounds),
      reversed (isReversed),
      image (loadProductImage (imageName)),
      numFrames (frames),
      frameWidth (image.getWidth()),
      frameHeight (image.getHeight() / frames)
{
}

ImageMeter::~ImageMeter() = default;

int ImageMeter::currentFrame() const
{
    // With 10 frames and value 0.55, (int) (9 x 0.55) = 4; reversed, this gives frame 5.
    const auto frame = (int) ((double) (float) (numFrames - 1) * getValue());
    return reversed ? numFrames - 1 - frame : frame;
}

void ImageMeter::paint (juce::Graphics& g)
{
    drawFrame (g, image, currentFrame(), frameWidth, frameHeight, getLocalBounds());
}
} // namespace QMX
