// Meters: a value from 0 to 1 that the editor's timer feeds from the engine.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace QMX
{
class Meter : public juce::Component
{
public:
    explicit Meter (juce::Rectangle<int> bounds);
    ~Meter() override;

    void paint (juce::Graphics& g) override = 0;

    // Stores the value limited to 0..1 and repaints, unless it equals the shown value up to
    // rounding noise: a steady engine value then costs no painting at all.
    virtual void setValue (double newValue);

    double getValue() const noexcept { return value; }

    std::function<juce::String (double)> valueToText;
    juce::Label* valueLabel = nullptr;

private:
    double value = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Meter)
};

// A meter drawn as one frame of a filmstrip: frame trunc((frames - 1) x value).
class ImageMeter : public Meter
{
public:
    ImageMeter (juce::String imageName, int frames, juce::Rectangle<int> bounds, bool isReversed);
    ~ImageMeter() override;

    void paint (juce::Graphics& g) override;

    int currentFrame() const;

    bool reversed;
    juce::Image image;
    int numFrames;
    int frameWidth;
    int frameHeight;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageMeter)
};

// Equal, or apart by no more than rounding noise: within the smallest normal double or a
// relative double epsilon; numbers that are not finite only when identical.
bool sameMeterValue (double a, double b) noexcept;
} // namespace QMX
