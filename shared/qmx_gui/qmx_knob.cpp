/*
 * Implements the rotary knob. It is placed by its centre and paints the filmstrip frame that
 * matches its value. It calls the right-button callbacks before the slider's own press and release
 * handling. snapValue passes values through unchanged.
 */
#include "qmx_knob.h"

#include "qmx_filmstrip.h"

namespace QMX
{
Knob::Knob (juce::String imageName, int frames, juce::Rectangle<int> area)
    : juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox),
      origin (area.getX() - area.getWidth() / 2, area.getY() - area.getHeight() / 2),
      size (area.getWidth(), area.getHeight()),
      filmstrip (loadProductImage (imageName)),
      numFrames (frames),
      frameWidth (filmstrip.getWidth()),
      frameHeight (filmstrip.getHeight() / frames)
{
    setBounds (origin.x, origin.y, size.x, size.y);
}

Knob::~Knob() = default;

void Knob::mouseDown (const juce::MouseEvent& event)
{
    // The link must be on before the drag's first value change reaches the parameters.
    if (event.mods.isRightButtonDown() && onRightMouseDown)
        onRightMouseDown();
    // The slider still gets the event, so a right-button drag still moves the knob.
    juce::Slider::mouseDown (event);
}

void Knob::mouseUp (const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown() && onRightMouseUp)
        onRightMouseUp();
    juce::Slider::mouseUp (event);
}

int Knob::currentFrame() const
{
    const auto start = getMinimum();
    const auto end = getMaximum();
    // Range 0 to 1 with 101 frames: a value of 0.555 gives 55.5, truncated to frame 55.
    const auto frame = (int) ((getValue() - start) * ((double) (numFrames - 1) / (end - start)));
    // Holds the frame within 0 to frames - 1 for values outside the range; with fewer than one
    // frame it gives 0.
    return juce::jlimit (0, juce::jmax (0, numFrames - 1), frame);
}

void Knob::paint (juce::Graphics& g)
{
    // Drawn at the component's own origin, because its bounds were set to `size`.
    drawFrame (g, filmstrip, currentFrame(), frameWidth, frameHeight, { 0, 0, size.x, size.y });
}

double Knob::snapValue (double proposedValue, juce::Slider::DragMode)
{
    // No snapping: every proposed value is kept as it is.
    return proposedValue;
}
} // namespace QMX
