/*
 * Defines the image buttons. Toggle and ImageButton paint one filmstrip frame through drawFrame:
 * Toggle picks it from its toggle state and `inverted`, ImageButton from whether it is pressed.
 * TransparentButton paints nothing, yet the framework button still handles its clicks.
 */
#include "qmx_buttons.h"

#include "qmx_filmstrip.h"

namespace QMX
{
Toggle::Toggle (const juce::String& imageName, juce::Rectangle<int> area)
    : image (loadProductImage (imageName)),
      frameWidth (image.getWidth()),
      frameHeight (image.getHeight() / 2)
{
    // The width and height of `area` are ignored; the switch is square.
    setBounds (area.getX(), area.getY(), switchSize, switchSize);
}

Toggle::~Toggle() = default;

void Toggle::mouseDoubleClick (const juce::MouseEvent&)
{
    // The two clicks have flipped the switch twice already; the action is extra.
    if (onDoubleClick)
        onDoubleClick();
}

int Toggle::currentFrame() const
{
    // On and not inverted gives 0, off and not inverted gives 1; `inverted` swaps the two.
    return getToggleState() != inverted ? 0 : 1;
}

void Toggle::paint (juce::Graphics& g)
{
    drawFrame (g, image, currentFrame(), frameWidth, frameHeight, getLocalBounds());
}

ImageButton::ImageButton (juce::Image buttonImage, int frames, juce::Rectangle<int> bounds)
    : juce::Button ("ImageButton"),
      image (buttonImage),
      numFrames (frames),
      frameWidth (image.getWidth()),
      frameHeight (image.getHeight() / frames)
{
    setBounds (bounds);
}

ImageButton::~ImageButton() = default;

void ImageButton::setImage (juce::Image buttonImage, int frames)
{
    numFrames = frames;
    image = buttonImage;
    // Integer division: a 54-pixel image with 2 frames gives 27-pixel frames.
    frameHeight = image.getHeight() / numFrames;
    frameWidth = image.getWidth();
    repaint();
}

void ImageButton::paintButton (juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    // The highlight flag is ignored; only pressed and not pressed differ.
    drawFrame (g, image, shouldDrawButtonAsDown ? downFrame : normalFrame, frameWidth, frameHeight, getLocalBounds());
}

TransparentButton::TransparentButton (const juce::String& buttonName) : juce::Button (buttonName) {}

TransparentButton::~TransparentButton() = default;

// Empty on purpose, so the button stays invisible over the faceplate.
void TransparentButton::paintButton (juce::Graphics&, bool, bool) {}
} // namespace QMX
