// Where the front panel's controls sit, in editor units on the 1280 x 350 faceplate. The editor
// places its controls from these and the artwork generator engraves labels and scales around
// the same points, so the printed panel and the live controls cannot drift apart.
#pragma once

namespace QMX::Varnel12Layout
{
struct KnobPlace
{
    int centreX, centreY, size;
};

struct SwitchPlace
{
    int x, y;
};

struct Box
{
    int x, y, width, height;
};

constexpr int switchSize = 44;

constexpr SwitchPlace powerSwitch { 165, 73 };
constexpr SwitchPlace phaseSwitch { 120, 215 };
constexpr SwitchPlace micLineSwitch { 212, 215 };

constexpr KnobPlace tubeKnob { 490, 244, 86 };
constexpr KnobPlace biasKnob { 611, 244, 86 };
constexpr KnobPlace mixKnob { 730, 244, 86 };
constexpr KnobPlace bassKnob { 490, 93, 86 };
constexpr KnobPlace midKnob { 611, 93, 86 };
constexpr KnobPlace trebleKnob { 730, 93, 86 };
constexpr KnobPlace inputKnob { 358, 173, 71 };
constexpr KnobPlace outputKnob { 861, 173, 71 };

constexpr Box vuNeedle { 997, 100, 123, 78 };
constexpr Box aboutTrigger { 957, 250, 200, 60 };

// The needle turns about a pivot hidden below the meter window, +-40 degrees from upright.
constexpr double vuPivotX = vuNeedle.x + vuNeedle.width / 2.0;
constexpr double vuPivotY = 200.0;
constexpr double vuHalfSweepDegrees = 40.0;

// The 101-frame knobs turn through the usual 300 degrees; frame 0 is the minimum.
constexpr double knobHalfSweepDegrees = 150.0;
// The choice knobs point at their printed positions, this far apart.
constexpr double tubeStepDegrees = 45.0;
constexpr double biasHalfSpreadDegrees = 40.0;
} // namespace QMX::Varnel12Layout
