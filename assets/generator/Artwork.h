// Shared pieces of the artwork generator: the typefaces, the palette, polar geometry and the
// filmstrip and lettering helpers that every drawing uses.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace Artwork
{
// Everything is drawn at twice the editor's layout size.
constexpr float scale = 2.0f;

struct Fonts
{
    juce::Typeface::Ptr regular;
    juce::Typeface::Ptr semibold;
    juce::Typeface::Ptr bold;
};

juce::Font font (const juce::Typeface::Ptr& typeface, float heightInUnits, float kerning = 0.0f);

namespace Palette
{
const juce::Colour panelTop { 0xff3a434c };
const juce::Colour panelBottom { 0xff262c33 };
const juce::Colour ivory { 0xffeee6cf };
const juce::Colour groove { 0xff0e1114 };
const juce::Colour accent { 0xffb3362b };
const juce::Colour meterFace { 0xfff1dfa8 };
const juce::Colour meterInk { 0xff1d1a14 };
const juce::Colour bakelite { 0xff17181a };
} // namespace Palette

// A point at `radius` from `centre`, `degrees` clockwise from twelve o'clock.
juce::Point<float> polar (juce::Point<float> centre, float radius, double degrees);

// Renders `numFrames` frames of width x frameHeight pixels stacked vertically, each painted
// into its own transparent image first so that nothing can bleed across a frame boundary.
juce::Image filmstrip (int width, int frameHeight, int numFrames, const std::function<void (juce::Graphics&, int frame)>& paintFrame);

// Engraved, paint-filled lettering: a dark groove wall above the ivory fill.
void engrave (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
              juce::Justification justification, juce::Colour fill = Palette::ivory);

// Centres `text` on `centre` (editor units), engraved.
void engraveAt (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Point<float> centre,
                juce::Colour fill = Palette::ivory);
} // namespace Artwork
