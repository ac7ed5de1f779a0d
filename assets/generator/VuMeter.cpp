/*
 * Draws the VU meter in two parts that must line up: the face printed on the faceplate and a
 * filmstrip of the needle sized to the layout's needle rectangle. Both turn a reading into an
 * angle through needleAngle and place marks with polar around the same pivot from the shared
 * layout. That is why a tick and the needle frame for the same reading point the same way.
 * Positions are in panel units and are multiplied by scale when drawn.
 */
#include "VuMeter.h"

#include "../../product/Varnel12PanelLayout.h"

#include <cmath>

namespace Artwork
{
namespace Layout = QMX::Varnel12Layout;

namespace
{
// A needle of 90 ends where the labelled ticks end, at scaleRadius + 6.
constexpr float needleLength = 90.0f;
constexpr float scaleRadius = 84.0f;

// The needle's pivot in panel units, shared by the printed scale and the needle frames.
const juce::Point<float> pivot { (float) Layout::vuPivotX, (float) Layout::vuPivotY };

// The window the needle shows through: the needle's rectangle and a margin for the scale.
juce::Rectangle<float> window()
{
    const auto& n = Layout::vuNeedle;
    // The negative trim grows the top by 12 units, and the rectangle widens by 14 on each side.
    return juce::Rectangle<float> ((float) n.x, (float) n.y, (float) n.width, (float) n.height).withTrimmedTop (-12.0f).expanded (14.0f, 0.0f);
}

juce::Path arc (float radius, double fromReading, double toReading)
{
    juce::Path p;
    // JUCE measures arc angles clockwise from 12 o'clock, the same convention as needleAngle's
    // degrees from upright.
    const auto c = pivot * scale;
    p.addCentredArc (c.x, c.y, radius * scale, radius * scale, 0.0f,
                     juce::degreesToRadians ((float) needleAngle (fromReading)),
                     juce::degreesToRadians ((float) needleAngle (toReading)), true);
    return p;
}

void tick (juce::Graphics& g, double reading, float inner, float outer, float width, juce::Colour colour)
{
    // A radial stroke from inner to outer radius along the needle's direction for that reading.
    const auto angle = needleAngle (reading);
    g.setColour (colour);
    g.drawLine ({ polar (pivot, inner, angle) * scale, polar (pivot, outer, angle) * scale }, width * scale);
}
} // namespace

double needleAngle (double reading)
{
    // The angle is linear in the reading: 0 gives minus the half sweep, 0.5 gives upright, and 1
    // gives plus the half sweep.
    return -Layout::vuHalfSweepDegrees + 2.0 * Layout::vuHalfSweepDegrees * reading;
}

double readingForVu (double vu)
{
    // Turns decibels into amplitude relative to +3 VU. For example, +3 gives 1, 0 VU gives
    // 10^(-3/20), about 0.708, and -20 gives about 0.071.
    return std::pow (10.0, (vu - 3.0) / 20.0);
}

void paintVuMeter (juce::Graphics& g, const Fonts& fonts, bool lit)
{
    const auto face = window();
    const auto bezel = face.expanded (9.0f, 9.0f);

    // Bezel: a black housing with a bright chamfer, sunk into the panel.
    juce::DropShadow (juce::Colours::black.withAlpha (0.8f), 14, { 3, 6 }).drawForRectangle (g, (bezel * scale).toNearestInt());
    g.setColour (juce::Colour (0xff0b0c0d));
    g.fillRoundedRectangle (bezel * scale, 7.0f * scale);
    // The chamfer runs light at the top-left to dark at the bottom-right.
    juce::ColourGradient chamfer (juce::Colour (0xffd4d7da), bezel.getX() * scale, bezel.getY() * scale,
                                  juce::Colour (0xff3a3e42), bezel.getRight() * scale, bezel.getBottom() * scale, false);
    g.setGradientFill (chamfer);
    g.drawRoundedRectangle ((bezel * scale).reduced (2.0f), 6.0f * scale, 2.0f * scale);

    // The face, warm where the lamps behind it shine.
    const auto faceColour = lit ? Palette::meterFace : Palette::meterFace.darker (1.6f);
    g.setColour (faceColour);
    g.fillRoundedRectangle (face * scale, 3.0f * scale);
    if (lit)
    {
        // A warm glow fades from the bottom of the face, below the pivot, to transparent at the
        // top.
        juce::ColourGradient glow (juce::Colour (0x40ffb54a), pivot.x * scale, face.getBottom() * scale,
                                   juce::Colour (0x00ffb54a), pivot.x * scale, face.getY() * scale, false);
        g.setGradientFill (glow);
        g.fillRoundedRectangle (face * scale, 3.0f * scale);
    }

    const auto ink = lit ? Palette::meterInk : Palette::meterInk.withAlpha (0.8f);
    const auto red = lit ? juce::Colour (0xffc0281c) : juce::Colour (0xff5a1a14);

    // The main VU scale: a thin black arc, then the red zone above 0 VU.
    g.setColour (ink);
    // The black arc ends at 0 VU. The red arc from there to full scale sits 1.4 units further out
    // and is four times as thick.
    g.strokePath (arc (scaleRadius, 0.0, readingForVu (0.0)), juce::PathStrokeType (0.8f * scale));
    g.setColour (red);
    g.strokePath (arc (scaleRadius + 1.4f, readingForVu (0.0), 1.0), juce::PathStrokeType (3.2f * scale));

    const double labelled[] = { -20.0, -10.0, -7.0, -5.0, -3.0, -2.0, -1.0, 0.0, 1.0, 2.0, 3.0 };
    const auto numbers = font (fonts.semibold, 8.0f);
    g.setFont (numbers);
    for (auto vu : labelled)
    {
        const auto reading = readingForVu (vu);
        const auto colour = vu > 0.0 ? red : ink;
        tick (g, reading, scaleRadius - 0.4f, scaleRadius + 6.0f, 0.9f, colour);
        // Positive marks carry a plus sign. Zero and negative marks show only their magnitude, so
        // -10 prints as "10".
        const auto text = vu > 0.0 ? "+" + juce::String ((int) vu) : juce::String (std::abs ((int) vu));
        const auto at = polar (pivot, scaleRadius + 12.0f, needleAngle (reading)) * scale;
        g.setColour (colour);
        g.drawText (text, juce::Rectangle<float> (40.0f, 16.0f).withCentre (at), juce::Justification::centred, false);
    }
    // Unlabelled minor ticks at every dB from -19 to -11, shorter and thinner than the labelled
    // ones.
    for (double vu = -19.0; vu < -10.0; vu += 1.0)
        tick (g, readingForVu (vu), scaleRadius, scaleRadius + 3.0f, 0.6f, ink);
    for (double vu : { -6.0, -4.0, 0.5, 1.5, 2.5 })
        tick (g, readingForVu (vu), scaleRadius, scaleRadius + 3.0f, 0.6f, vu > 0.0 ? red : ink);

    // The modulation percentage below the arc: 100 % is 0 VU.
    g.setFont (font (fonts.semibold, 5.5f));
    for (int percent = 0; percent <= 100; percent += 20)
    {
        // The percentage scale is linear in amplitude with 100 at 0 VU. For example, 50 sits at
        // reading 0.354, half of 0.708.
        const auto reading = readingForVu (0.0) * percent / 100.0;
        tick (g, reading, scaleRadius - 4.5f, scaleRadius - 0.4f, 0.6f, ink);
        const auto at = polar (pivot, scaleRadius - 9.0f, needleAngle (reading)) * scale;
        g.setColour (ink);
        g.drawText (juce::String (percent), juce::Rectangle<float> (30.0f, 12.0f).withCentre (at), juce::Justification::centred, false);
    }

    g.setColour (ink);
    g.setFont (font (fonts.bold, 11.0f, 0.05f));
    // The legends sit on the upright centre line, 47 and 37.5 units out from the pivot.
    g.drawText ("VU", juce::Rectangle<float> (60.0f, 26.0f).withCentre (polar (pivot, 47.0f, 0.0) * scale), juce::Justification::centred, false);
    g.setColour (ink.withAlpha (0.7f));
    g.setFont (font (fonts.regular, 3.6f, 0.2f));
    g.drawText ("QUILLMARSH", juce::Rectangle<float> (90.0f, 10.0f).withCentre (polar (pivot, 37.5f, 0.0) * scale), juce::Justification::centred, false);

    // Inner shadow along the top of the window, cast by the bezel.
    juce::ColourGradient inner (juce::Colours::black.withAlpha (0.35f), 0.0f, face.getY() * scale,
                                juce::Colours::transparentBlack, 0.0f, (face.getY() + 8.0f) * scale, false);
    g.setGradientFill (inner);
    g.fillRoundedRectangle (face * scale, 3.0f * scale);
}

juce::Image vuNeedle()
{
    const auto& n = Layout::vuNeedle;
    const juce::Point<float> origin ((float) n.x, (float) n.y);
    // Each frame is its own image whose origin is the needle rectangle's corner, so the pivot is
    // moved into that frame and scaled.
    const auto localPivot = (pivot - origin) * scale;

    // Frame 0 points at the left end of the sweep, frame 50 straight up, and frame 100 at full
    // scale.
    return filmstrip (n.width * (int) scale, n.height * (int) scale, 101, [&] (juce::Graphics& g, int frame)
    {
        const auto angle = needleAngle (frame / 100.0);
        const auto tip = polar (localPivot, needleLength * scale, angle);
        // The tail point lies along the needle's own direction, so the visible needle spans 20 to
        // 90 units from the pivot.
        const auto tail = polar (localPivot, 20.0f * scale, angle);

        juce::Path needle;
        // A unit vector across the needle, so the needle tapers from 3.2 pixels wide at the tail
        // to 0.9 at the tip.
        const auto across = polar ({}, 1.0f, angle + 90.0);
        needle.startNewSubPath (tail + across * 1.6f);
        needle.lineTo (tip + across * 0.45f);
        needle.lineTo (tip - across * 0.45f);
        needle.lineTo (tail - across * 1.6f);
        needle.closeSubPath();

        // The needle floats a little above the face and casts a soft shadow on it.
        juce::DropShadow (juce::Colours::black.withAlpha (0.35f), 3, { 3, 4 }).drawForPath (g, needle);
        g.setColour (juce::Colour (0xff121212));
        g.fillPath (needle);
    });
}
} // namespace Artwork
