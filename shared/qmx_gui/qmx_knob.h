// The rotary control: a slider drawn as one frame of a filmstrip, chosen from its value, that
// also reports presses and releases of the right mouse button.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace QMX
{
class Knob : public juce::Slider
{
public:
    // `area` is (centre x, centre y, width, height) in the parent's coordinates; `imageName`
    // names a filmstrip of `numFrames` frames in the product catalogue.
    Knob (juce::String imageName, int numFrames, juce::Rectangle<int> area);
    ~Knob() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    double snapValue (double proposedValue, juce::Slider::DragMode dragMode) override;

    // The frame the current value shows: the position in the range times (frames - 1),
    // truncated, so a value never rounds up to the next frame.
    int currentFrame() const;

    std::function<void()> onRightMouseDown;
    std::function<void()> onRightMouseUp;

    juce::Point<int> origin;
    juce::Point<int> size;
    juce::Image filmstrip;
    int numFrames;
    int frameWidth;
    int frameHeight;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
} // namespace QMX
