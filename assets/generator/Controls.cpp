/*
 * Renders the knob and lever-switch filmstrips. Each builder works out its geometry once from the
 * frame size, then hands filmstrip() a lambda that turns the frame index into a pointer angle or
 * lever position and paints that frame, shadow first and pointer last, each layer covering the
 * earlier ones. Shading comes either from lit(), which compares a surface's facing with one fixed
 * light direction, or from gradients fixed in screen space, so highlights stay put while the parts
 * turn.
 */
#include "Controls.h"

#include <cmath>

namespace Artwork
{
namespace
{
// The light comes from the upper left, as on a rack lit from above the engineer's head.
const juce::Point<float> towardsLight { -0.55f, -0.83f };

// Returns the cosine between a face's outward direction and the light, which points up and left
// with a length of about 0.996, clamped at zero: facing up (0 degrees) gives 0.83, while facing
// right (90) or down (180) gives 0.
float lit (double normalDegrees)
{
    const auto n = polar ({}, 1.0f, normalDegrees);
    return juce::jmax (0.0f, n.x * towardsLight.x + n.y * towardsLight.y);
}

void dropShadow (juce::Graphics& g, const juce::Path& shape, float size)
{
    // Blur radius is 9% of size, offset 2.5% right and 4.5% down: for size 172 that rounds to
    // radius 15 and offset (4, 8).
    juce::DropShadow (juce::Colours::black.withAlpha (0.75f), juce::roundToInt (size * 0.09f),
                      { juce::roundToInt (size * 0.025f), juce::roundToInt (size * 0.045f) })
        .drawForPath (g, shape);
}

void paintFlutes (juce::Graphics& g, juce::Point<float> c, float outer, float inner, double rotation)
{
    constexpr int flutes = 30;
    // 30 flutes of 12 degrees; each is split into two 6-degree faces, the first ending at the
    // flute's middle and the second starting there.
    constexpr double step = 360.0 / flutes;

    for (int i = 0; i < flutes; ++i)
    {
        const auto middle = rotation + i * step;

        for (int side = 0; side < 2; ++side)
        {
            const auto from = middle + (side == 0 ? -step / 2.0 : 0.0);
            const auto to = from + step / 2.0;
            // Each flute is a ridge: its two faces lean +-35 degrees away from the radius.
            const auto facing = middle + (side == 0 ? -35.0 : 35.0);
            // Brightness runs from 0.07 for faces turned away from the light to about 0.37 for
            // faces turned towards it.
            const auto brightness = 0.07f + 0.30f * lit (facing);

            juce::Path face;
            face.startNewSubPath (polar (c, inner, from));
            face.lineTo (polar (c, outer, from));
            face.lineTo (polar (c, outer, to));
            face.lineTo (polar (c, inner, to));
            face.closeSubPath();
            g.setColour (juce::Colour::fromHSV (0.58f, 0.06f, brightness, 1.0f));
            g.fillPath (face);
        }
    }
}

void paintCap (juce::Graphics& g, juce::Point<float> c, float radius, KnobCap cap)
{
    // The base depends only on cap; the gradient runs from a brightened base at the upper left
    // through the plain base at 45% to a darkened base at the lower right.
    const auto base = cap == KnobCap::red ? juce::Colour (0xff9c2a22) : juce::Colour (0xffb9bcbf);
    juce::ColourGradient shade (base.brighter (0.55f), c.x - radius * 0.7f, c.y - radius * 0.8f,
                                base.darker (0.9f), c.x + radius * 0.6f, c.y + radius * 0.9f, false);
    shade.addColour (0.45, base);
    g.setGradientFill (shade);
    g.fillEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (c));

    // Spun-metal rings catch the light unevenly.
    for (float r = radius * 0.12f; r < radius; r += radius * 0.075f)
    {
        // Rings start at 12% of the radius and step by 7.5%, about twelve in all; alpha swings
        // between 0.01 and 0.09 with sin (r * 1.7), with r in pixels, so the pattern depends on
        // the cap's size.
        g.setColour (juce::Colours::white.withAlpha (0.05f + 0.04f * std::sin (r * 1.7f)));
        g.drawEllipse (juce::Rectangle<float> (r * 2.0f, r * 2.0f).withCentre (c), 0.8f);
    }

    // A radial sheen centred up and to the left fades to transparent about 0.6 radius from its
    // centre, over the rings.
    juce::ColourGradient sheen (juce::Colours::white.withAlpha (0.35f), c.x - radius * 0.45f, c.y - radius * 0.55f,
                                juce::Colours::transparentWhite, c.x - radius * 0.05f, c.y - radius * 0.1f, true);
    g.setGradientFill (sheen);
    g.fillEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (c));

    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (c), 1.2f);
}

void paintPointerLine (juce::Graphics& g, juce::Point<float> c, float from, float to, double angle, float width)
{
    const juce::Line<float> line (polar (c, from, angle), polar (c, to, angle));
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    // Negative shortening lengthens the line by 0.5 px at each end; drawn 2 px wider and first, it
    // leaves a dark outline round the ivory line.
    g.drawLine (line.withShortenedStart (-0.5f).withShortenedEnd (-0.5f), width + 2.0f);
    g.setColour (Palette::ivory);
    g.drawLine (line, width);
}
} // namespace

juce::Image flutedKnob (int frameSize, int numFrames, KnobCap cap)
{
    const auto size = (float) frameSize;
    const juce::Point<float> c { size / 2.0f, size / 2.0f - size * 0.01f };
    // For a 172 px frame: skirt radius about 69.7, flat top 55.7, cap 32.0.
    const auto outer = size * 0.405f;
    const auto top = outer * 0.80f;
    const auto capRadius = outer * 0.46f;

    juce::Path body;
    body.addEllipse (juce::Rectangle<float> (outer * 2.0f, outer * 2.0f).withCentre (c));

    return filmstrip (frameSize, frameSize, numFrames, [&] (juce::Graphics& g, int frame)
    {
        // Frames sweep evenly from -150 to +150 degrees: with 101 frames, frame 50 is at 0 and
        // frame 100 at +150, and a single frame stays at 0.
        const auto angle = numFrames > 1 ? -150.0 + 300.0 * frame / (numFrames - 1) : 0.0;

        dropShadow (g, body, size);
        paintFlutes (g, c, outer, top, angle);

        // The flat top of the skirt: dark bakelite with a soft highlight towards the light.
        juce::ColourGradient face (juce::Colour (0xff3b3e43), c.x - top * 0.6f, c.y - top * 0.7f,
                                   Palette::bakelite, c.x + top * 0.5f, c.y + top * 0.8f, false);
        g.setGradientFill (face);
        g.fillEllipse (juce::Rectangle<float> (top * 2.0f, top * 2.0f).withCentre (c));
        g.setColour (juce::Colours::white.withAlpha (0.18f));
        juce::Path rim;
        // JUCE arc angles run clockwise from twelve o'clock, so -110 to 20 degrees highlights the
        // upper-left edge, the side facing the light.
        rim.addCentredArc (c.x, c.y, top - 0.8f, top - 0.8f, 0.0f, juce::degreesToRadians (-110.0f), juce::degreesToRadians (20.0f), true);
        g.strokePath (rim, juce::PathStrokeType (1.4f));

        // The line starts just outside the cap, so the cap painted next does not cover it, and
        // stops just inside the top's edge.
        paintPointerLine (g, c, capRadius + size * 0.01f, top - size * 0.015f, angle, size * 0.034f);
        paintCap (g, c, capRadius, cap);
        // An engraved line across the cap repeats the pointer for a reading from straight above.
        const juce::Line<float> mark (polar (c, capRadius * 0.25f, angle), polar (c, capRadius * 0.92f, angle));
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.drawLine (mark, size * 0.016f);
        g.setColour (juce::Colours::white.withAlpha (0.35f));
        g.drawLine (mark.withShortenedStart (0.0f).withShortenedEnd (0.0f).reversed(), size * 0.005f);
    });
}

juce::Image pointerKnob (int frameSize, const juce::Array<double>& angles)
{
    const auto size = (float) frameSize;
    const juce::Point<float> c { size / 2.0f, size / 2.0f - size * 0.01f };

    // The classic chicken-head: a round hub with a tapering beak and a short tail, pointing up.
    juce::Path shape;
    const auto hub = size * 0.25f;
    // The shape is built around the origin pointing up (negative y); each frame rotates it and
    // moves it onto c.
    shape.addEllipse (-hub, -hub, hub * 2.0f, hub * 2.0f);
    juce::Path beak;
    beak.startNewSubPath (-hub * 0.78f, -hub * 0.35f);
    beak.quadraticTo (-size * 0.075f, -size * 0.30f, -size * 0.035f, -size * 0.405f);
    beak.quadraticTo (0.0f, -size * 0.425f, size * 0.035f, -size * 0.405f);
    beak.quadraticTo (size * 0.075f, -size * 0.30f, hub * 0.78f, -hub * 0.35f);
    beak.lineTo (hub * 0.78f, hub * 0.5f);
    beak.quadraticTo (size * 0.06f, size * 0.33f, 0.0f, size * 0.34f);
    beak.quadraticTo (-size * 0.06f, size * 0.33f, -hub * 0.78f, hub * 0.5f);
    beak.closeSubPath();
    shape.addPath (beak);
    // Hub and beak overlap and wind the same way; non-zero winding keeps the overlap filled, where
    // even-odd would leave a hole.
    shape.setUsingNonZeroWinding (true);

    // One frame per entry of angles, in the same order.
    return filmstrip (frameSize, frameSize, angles.size(), [&] (juce::Graphics& g, int frame)
    {
        const auto angle = angles[frame];
        const auto placed = juce::AffineTransform::rotation (juce::degreesToRadians ((float) angle)).translated (c);
        auto outline = shape;
        outline.applyTransform (placed);

        dropShadow (g, outline, size);

        // Lit from a fixed direction while the knob turns, so the shading stays put.
        juce::ColourGradient body (juce::Colour (0xff45484e), c.x - size * 0.25f, c.y - size * 0.35f,
                                   Palette::bakelite, c.x + size * 0.2f, c.y + size * 0.3f, false);
        g.setGradientFill (body);
        g.fillPath (outline);

        juce::ColourGradient ridge (juce::Colours::white.withAlpha (0.22f), c.x - size * 0.2f, c.y - size * 0.25f,
                                    juce::Colours::transparentWhite, c.x + size * 0.1f, c.y + size * 0.1f, false);
        g.setGradientFill (ridge);
        // A light gradient stroke with a thinner black stroke over it outlines the knob; the
        // gradient fades towards the lower right, so the outline is lighter on the lit side.
        g.strokePath (outline, juce::PathStrokeType (size * 0.012f));
        g.setColour (juce::Colours::black.withAlpha (0.7f));
        g.strokePath (outline, juce::PathStrokeType (size * 0.006f));

        // The hub's domed top.
        juce::ColourGradient dome (juce::Colour (0xff5a5e65), c.x - hub * 0.5f, c.y - hub * 0.6f,
                                   juce::Colour (0xff1c1d20), c.x + hub * 0.5f, c.y + hub * 0.7f, true);
        g.setGradientFill (dome);
        // The dome is 1.5 hub radii across, covering the middle three quarters of the hub.
        g.fillEllipse (juce::Rectangle<float> (hub * 1.5f, hub * 1.5f).withCentre (c));

        // The pointer runs from the hub's edge to 0.375 of the frame, short of the beak's tip at
        // 0.405.
        paintPointerLine (g, c, hub * 0.95f, size * 0.375f, angle, size * 0.022f);
    });
}

juce::Image leverSwitch (int frameSize)
{
    const auto size = (float) frameSize;
    const juce::Point<float> c { size / 2.0f, size / 2.0f };

    return filmstrip (frameSize, frameSize, 2, [&] (juce::Graphics& g, int frame)
    {
        const auto up = frame == 1;

        // Mounting washer and hex nut.
        juce::Path washer;
        washer.addEllipse (juce::Rectangle<float> (size * 0.56f, size * 0.56f).withCentre (c));
        // The shadow is sized for 0.7 of the frame, so it is smaller than a knob's shadow at the
        // same frame size.
        dropShadow (g, washer, size * 0.7f);
        juce::ColourGradient washerShade (juce::Colour (0xffd9dcdf), c.x - size * 0.2f, c.y - size * 0.25f,
                                          juce::Colour (0xff50555b), c.x + size * 0.2f, c.y + size * 0.25f, false);
        g.setGradientFill (washerShade);
        g.fillPath (washer);

        juce::Path nut;
        for (int i = 0; i < 6; ++i)
        {
            // Vertices at 30, 90 and on to 330 degrees put corners at left and right and flat
            // edges at top and bottom.
            const auto p = polar (c, size * 0.21f, 30.0 + 60.0 * i);
            if (i == 0)
                nut.startNewSubPath (p);
            else
                nut.lineTo (p);
        }
        nut.closeSubPath();
        juce::ColourGradient nutShade (juce::Colour (0xfff2f3f4), c.x - size * 0.15f, c.y - size * 0.18f,
                                       juce::Colour (0xff6b7076), c.x + size * 0.15f, c.y + size * 0.2f, false);
        g.setGradientFill (nutShade);
        g.fillPath (nut);
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.strokePath (nut, juce::PathStrokeType (1.0f));

        g.setColour (juce::Colour (0xff2a2d31));
        g.fillEllipse (juce::Rectangle<float> (size * 0.2f, size * 0.2f).withCentre (c));

        // The bat handle, foreshortened as it leans towards the viewer.
        const auto direction = up ? -1.0f : 1.0f;
        // The tip sits 0.36 of the frame above the centre when up and below it when down.
        const auto tip = c + juce::Point<float> (0.0f, direction * size * 0.36f);
        juce::Path lever;
        lever.startNewSubPath (c.x - size * 0.045f, c.y);
        // The handle widens from 0.09 of the frame at the pivot to 0.15 near the tip, where an
        // oval knob is added.
        lever.lineTo (tip.x - size * 0.075f, tip.y - direction * size * 0.04f);
        lever.lineTo (tip.x + size * 0.075f, tip.y - direction * size * 0.04f);
        lever.lineTo (c.x + size * 0.045f, c.y);
        lever.closeSubPath();
        lever.addEllipse (juce::Rectangle<float> (size * 0.17f, size * 0.13f).withCentre (tip));

        // A deeper, longer shadow than the washer's makes the handle stand off the panel.
        juce::DropShadow (juce::Colours::black.withAlpha (0.7f), juce::roundToInt (size * 0.05f),
                          { juce::roundToInt (size * 0.05f), juce::roundToInt (size * 0.08f) })
            .drawForPath (g, lever);

        // The gradient runs across the handle's width only (both y are 0), so every row gets the
        // same chrome band, brightest at 35%.
        juce::ColourGradient chrome (juce::Colour (0xff5d6268), c.x - size * 0.09f, 0.0f,
                                     juce::Colour (0xff3c4045), c.x + size * 0.09f, 0.0f, false);
        chrome.addColour (0.35, juce::Colour (0xfffcfdfe));
        chrome.addColour (0.6, juce::Colour (0xffa7acb2));
        g.setGradientFill (chrome);
        g.fillPath (lever);
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.strokePath (lever, juce::PathStrokeType (0.8f));

        g.setColour (juce::Colours::white.withAlpha (0.85f));
        g.fillEllipse (juce::Rectangle<float> (size * 0.05f, size * 0.03f).withCentre (tip.translated (-size * 0.025f, -size * 0.02f)));
    });
}
} // namespace Artwork
