/*
 * Shared drawing helpers used by every drawing. font() and engraveAt() turn editor units into
 * pixels by multiplying by scale. polar() places points by angle, filmstrip() stacks separately
 * painted frames into one tall image, and engrave() layers three passes of the same text.
 */
#include "Artwork.h"

#include <cmath>

namespace Artwork
{
juce::Font font (const juce::Typeface::Ptr& typeface, float heightInUnits, float kerning)
{
    // Heights are in editor units, so an 11-unit height becomes 22 pixels.
    return juce::Font (typeface).withHeight (heightInUnits * scale).withExtraKerningFactor (kerning);
}

juce::Point<float> polar (juce::Point<float> centre, float radius, double degrees)
{
    const auto radians = juce::degreesToRadians (degrees);
    // Screen y grows downwards, so the cosine is subtracted: 90 degrees at radius 5 from (10, 10)
    // gives (15, 10).
    return { centre.x + radius * (float) std::sin (radians), centre.y - radius * (float) std::cos (radians) };
}

juce::Image filmstrip (int width, int frameHeight, int numFrames, const std::function<void (juce::Graphics&, int frame)>& paintFrame)
{
    juce::Image strip (juce::Image::ARGB, width, frameHeight * numFrames, true);
    juce::Graphics stripGraphics (strip);

    for (int frame = 0; frame < numFrames; ++frame)
    {
        juce::Image single (juce::Image::ARGB, width, frameHeight, true);
        {
            juce::Graphics g (single);
            paintFrame (g, frame);
        }
        stripGraphics.drawImageAt (single, 0, frame * frameHeight);
    }

    return strip;
}

void engrave (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
              juce::Justification justification, juce::Colour fill)
{
    g.setFont (font);
    g.setColour (Palette::groove.withAlpha (0.85f));
    // Order matters: a dark copy 1.2 px up, then a faint light copy 1.2 px down, then the fill
    // over both.
    g.drawText (text, area.translated (0.0f, -1.2f), justification, false);
    g.setColour (juce::Colours::white.withAlpha (0.10f));
    g.drawText (text, area.translated (0.0f, 1.2f), justification, false);
    g.setColour (fill);
    g.drawText (text, area, justification, false);
}

void engraveAt (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Point<float> centre, juce::Colour fill)
{
    // The box is the text's width plus 8 px and 1.3 font heights tall: 40 px of text in a 22 px
    // font gives 48 x 28.6, centred on the scaled point.
    const auto width = font.getStringWidthFloat (text) + 8.0f;
    const auto height = font.getHeight() * 1.3f;
    const auto c = centre * scale;
    engrave (g, text, font, { c.x - width / 2.0f, c.y - height / 2.0f, width, height }, juce::Justification::centred, fill);
}
} // namespace Artwork
