// Knobs, switches, buttons and meters on their own: which frame they draw and how they
// answer the mouse.
#include "gui_helpers.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
// Renders the whole component into an image and reads one pixel, so checks see what paint really
// draws.
juce::Colour pixelOf (juce::Component& component, int x, int y)
{
    return component.createComponentSnapshot (component.getLocalBounds()).getPixelAt (x, y);
}

// A two-frame filmstrip: red on top, blue below.
juce::Image twoColourStrip()
{
    // Cleared to transparent, 4 wide and 8 tall, giving two 4-row frames.
    juce::Image strip (juce::Image::ARGB, 4, 8, true);
    juce::Graphics g (strip);
    g.setColour (juce::Colours::red);
    g.fillRect (0, 0, 4, 4);
    g.setColour (juce::Colours::blue);
    g.fillRect (0, 4, 4, 4);
    return strip;
}

// A concrete Meter over a 10 by 10 area whose paint draws nothing, so only value handling, repaint
// requests and the label are exercised.
struct TestMeter final : QMX::Meter
{
    TestMeter() : QMX::Meter ({ 0, 0, 10, 10 }) {}
    void paint (juce::Graphics&) override {}
};
} // namespace

TEST (Knob, PlacesItselfByCentreAndSize)
{
    // The rectangle is read as a centre and a size: {490, 244, 86} gives an origin of 490 - 43 =
    // 447 and 244 - 43 = 201, and the odd size 71 gives 358 - 35 = 323.
    const std::pair<juce::Rectangle<int>, juce::Rectangle<int>> cases[] = {
        { { 490, 244, 86, 86 }, { 447, 201, 86, 86 } },
        { { 358, 173, 71, 71 }, { 323, 138, 71, 71 } },
    };
    for (const auto& [area, bounds] : cases)
        EXPECT_EQ (QMX::Knob ("KnobMix_png", 101, area).getBounds(), bounds);
}

TEST (Knob, ShowsTheFrameItsValueHasReachedWithoutRoundingUp)
{
    const struct
    {
        int frames;
        double start, end, value;
        int frame;
    } cases[] = {
        { 101, 0.0, 1.0, 0.0, 0 },     { 101, 0.0, 1.0, 0.5, 50 },   { 101, 0.0, 1.0, 0.999, 99 },
        { 101, 0.0, 1.0, 1.0, 100 },   { 101, 0.0, 1.0, 0.0149, 1 }, { 3, 0.0, 2.0, 1.0, 1 },
        { 3, 0.0, 2.0, 2.0, 2 },       { 2, 0.0, 1.0, 1.0, 1 },      { 1, 0.0, 1.0, 0.7, 0 },
        { 101, -12.0, 12.0, 0.0, 50 },
    };

    // The cases fit truncating the value's position in the range times (frames - 1): 0.999 gives
    // 99.9 and shows 99, 0.0149 gives 1.49 and shows 1, 0 in -12..12 is halfway and shows 50, and
    // a single frame always shows 0.
    for (const auto& c : cases)
    {
        QMX::Knob knob ("KnobMix_png", c.frames, { 0, 0, 86, 86 });
        knob.setRange (c.start, c.end);
        knob.setValue (c.value, juce::dontSendNotification);
        EXPECT_EQ (knob.currentFrame(), c.frame) << c.frames << " frames at " << c.value;
    }
}

TEST (Knob, ReportsTheRightButtonAroundItsOwnDrag)
{
    for (const auto button : { juce::ModifierKeys::rightButtonModifier, juce::ModifierKeys::leftButtonModifier })
    {
        QMX::Knob knob ("KnobMix_png", 101, { 43, 43, 86, 86 });
        knob.setRange (0.0, 1.0);
        std::vector<std::string> events;
        knob.onRightMouseDown = [&] { events.push_back ("right down"); };
        knob.onRightMouseUp = [&] { events.push_back ("right up"); };
        knob.onDragStart = [&] { events.push_back ("drag start"); };
        knob.onDragEnd = [&] { events.push_back ("drag end"); };

        // A 50-pixel drag upward reaches 0.2 of the range, so by default 250 pixels span the whole
        // range.
        dragBy (knob, button, 0.0f, -50.0f);

        // Both buttons drag the knob the same way.
        EXPECT_NEAR (knob.getValue(), 50.0 / 250.0, 1.0e-9);
        // With the right button, right down comes before drag start and right up before drag end;
        // the left button fires neither right-button callback.
        if (button == juce::ModifierKeys::rightButtonModifier)
            EXPECT_EQ (events, (std::vector<std::string> { "right down", "drag start", "right up", "drag end" }));
        else
            EXPECT_EQ (events, (std::vector<std::string> { "drag start", "drag end" }));
    }
}

TEST (Knob, DragDistanceForTheFullRangeFollowsTheSensitivity)
{
    // Sensitivity 215 makes the 215-pixel drag cover the range exactly; sensitivity 370 makes the
    // same drag reach 215 / 370, about 0.581.
    for (const auto& [pixels, expected] : { std::pair { 215, 1.0 }, std::pair { 370, 215.0 / 370.0 } })
    {
        QMX::Knob knob ("KnobMix_png", 101, { 43, 43, 86, 86 });
        knob.setRange (0.0, 1.0);
        knob.setValue (0.0);
        knob.setMouseDragSensitivity (pixels);
        dragBy (knob, juce::ModifierKeys::leftButtonModifier, 0.0f, -215.0f);
        EXPECT_NEAR (knob.getValue(), expected, 1.0e-9) << pixels;
    }
}

TEST (Toggle, IsAlways44UnitsAndInvertedShowsTheLowerFrameWhenOn)
{
    // Only the origin of the given rectangle is kept; the size is always 44 by 44.
    QMX::Toggle toggle ("SwitchPower_png", { 165, 73, 10, 10 });
    EXPECT_EQ (toggle.getBounds(), juce::Rectangle<int> (165, 73, 44, 44));

    const struct
    {
        bool inverted, on;
        int frame;
    } cases[] = { { false, true, 0 }, { false, false, 1 }, { true, true, 1 }, { true, false, 0 } };

    for (const auto& c : cases)
    {
        // inverted is a plain field read when the frame is chosen, so changing it takes effect
        // without rebuilding; uninverted shows frame 0 when on, inverted swaps this.
        toggle.inverted = c.inverted;
        toggle.setToggleState (c.on, juce::dontSendNotification);
        EXPECT_EQ (toggle.currentFrame(), c.frame) << c.inverted << c.on;
    }
}

TEST (ImageButton, DrawsItsLowerFrameOnlyWhilePressed)
{
    // Built with no image, then given the two-frame strip, which sets the frame height to 8 / 2 =
    // 4.
    QMX::ImageButton button ({}, 1, { 0, 0, 8, 8 });
    button.setImage (twoColourStrip(), 2);
    EXPECT_EQ (button.frameHeight, 4);

    // Hover keeps the top frame; only buttonDown shows the lower one.
    const std::pair<juce::Button::ButtonState, juce::Colour> cases[] = {
        { juce::Button::buttonNormal, juce::Colours::red },
        { juce::Button::buttonOver, juce::Colours::red },
        { juce::Button::buttonDown, juce::Colours::blue },
    };
    for (const auto& [state, colour] : cases)
    {
        button.setState (state);
        // The whole button shows one frame: no row of the other frame bleeds in at the edges.
        EXPECT_EQ (pixelOf (button, 4, 0), colour) << state;
        // Rows 0 and 7 are the button's first and last rows.
        EXPECT_EQ (pixelOf (button, 4, 7), colour) << state;
    }
}

TEST (TransparentButton, DrawsNothingButTakesClicksEverywhere)
{
    QMX::TransparentButton button ("TransparentButton");
    button.setBounds (0, 0, 200, 60);
    EXPECT_EQ (button.getName(), "TransparentButton");
    EXPECT_EQ (pixelOf (button, 100, 30).getAlpha(), 0);
    // The corners and the centre of the 200 by 60 area all take clicks even though nothing is
    // drawn.
    for (const auto& [x, y] : { std::pair { 0, 0 }, std::pair { 199, 59 }, std::pair { 100, 30 } })
        EXPECT_TRUE (button.hitTest (x, y));
}

TEST (ImageMeter, ShowsTheTruncatedFrameForItsLimitedValue)
{
    const struct
    {
        bool reversed;
        double value;
        int frame;
    } cases[] = {
        { false, 0.0, 0 },  { false, 0.5, 50 }, { false, 0.999, 99 }, { false, 1.0, 100 },
        { false, -0.2, 0 }, { false, 1.7, 100 }, { false, std::numeric_limits<double>::quiet_NaN(), 0 },
        { true, 0.0, 100 }, { true, 1.0, 0 },   { true, 0.25, 75 },
    };

    // Values are limited to 0..1 (-0.2 to 0, 1.7 to 1, NaN to 0) and the frame is truncated;
    // reversed maps v to 1 - v, so 0.25 shows frame 75.
    for (const auto& c : cases)
    {
        QMX::ImageMeter meter ("VUNeedle_png", 101, { 997, 100, 123, 78 }, c.reversed);
        meter.setValue (c.value);
        EXPECT_EQ (meter.currentFrame(), c.frame) << c.reversed << " " << c.value;
        // getValue reports the limited value, NaN included.
        EXPECT_GE (meter.getValue(), 0.0);
        EXPECT_LE (meter.getValue(), 1.0);
    }
}

TEST (Meter, RepaintsOnlyWhenTheValueReallyChanges)
{
    TestMeter meter;
    meter.setVisible (true);
    auto* counter = new RepaintCounter;
    // Repaint requests reach the counter as the component's cached image, which is how they are
    // counted.
    meter.setCachedComponentImage (counter);
    // Zeroed after attaching, so only the setValue calls below are counted.
    counter->count = 0;

    meter.setValue (0.0);
    // Neither 0 nor the tiny 1e-320 counts as a change from the starting value, so no repaint is
    // asked for.
    meter.setValue (1.0e-320);
    EXPECT_EQ (counter->count, 0);

    meter.setValue (0.6);
    EXPECT_EQ (counter->count, 1);
    meter.setValue (0.6);
    // Half an epsilon relative to 0.6 is within one rounding step of 0.6, so repeating the value
    // asks for no repaint.
    meter.setValue (0.6 * (1.0 + std::numeric_limits<double>::epsilon() / 2.0));
    EXPECT_EQ (counter->count, 1);

    // A real change triggers the second repaint.
    meter.setValue (0.61);
    EXPECT_EQ (counter->count, 2);
}

TEST (Meter, MirrorsTheLimitedValueInItsLabel)
{
    TestMeter meter;
    juce::Label label;
    meter.valueLabel = &label;

    meter.setValue (0.25);
    // Without a formatter the label shows juce::String of the value.
    EXPECT_EQ (label.getText(), juce::String (0.25));

    meter.valueToText = [] (double v) { return juce::String (v * 100.0, 1) + " %"; };
    // 1.4 is limited to 1.0 before formatting, giving "100.0 %".
    meter.setValue (1.4);
    EXPECT_EQ (label.getText(), "100.0 %");
}
