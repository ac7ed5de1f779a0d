// The editor's clickable images: two-position switches, image buttons and an invisible click
// area. Press, release, click and keyboard behaviour are the framework button's.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace QMX
{
// A switch bound to a parameter, drawn from a two-frame filmstrip: frame 0 while on, frame 1
// while off, or the other way round when `inverted`.
class Toggle : public juce::ToggleButton
{
public:
    // Only the position of `area` counts: a switch is always 44 x 44 units.
    Toggle (const juce::String& imageName, juce::Rectangle<int> area);
    ~Toggle() override;

    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    int currentFrame() const;

    static constexpr int switchSize = 44;

    bool inverted = false;
    std::function<void()> onDoubleClick;
    juce::Image image;
    int frameWidth;
    int frameHeight;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Toggle)
};

// A button drawn from a filmstrip: `normalFrame` at rest, `downFrame` while pressed.
class ImageButton : public juce::Button
{
public:
    ImageButton (juce::Image buttonImage, int frames, juce::Rectangle<int> bounds);
    ~ImageButton() override;

    // Needs at least two frames: frame 1 shows while the button is pressed.
    void setImage (juce::Image buttonImage, int frames);
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    int normalFrame = 0;
    int downFrame = 1;
    juce::Image image;
    int numFrames;
    int frameWidth;
    int frameHeight;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageButton)
};

// Draws nothing, yet takes clicks over its whole rectangle.
class TransparentButton : public juce::Button
{
public:
    explicit TransparentButton (const juce::String& buttonName);
    ~TransparentButton() override;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransparentButton)
};
} // namespace QMX
