/*
 * Paints the brand marks: two-frame banner and menu-button strips through filmstrip(), a full-size
 * About image, and square emblems built at any requested size. One quill shape, drawn in
 * proportion to whatever rectangle it is given, is shared by the banner, the About image and the
 * maker and folder emblems. The product emblem reuses one frame of the red-capped fluted knob from
 * the controls code.
 */
#include "Branding.h"

#include "Controls.h"

namespace Artwork
{
namespace
{
// All coordinates are fractions of area, so the quill scales to any rectangle: the vane runs from
// near the bottom left up to a tip at the top right and back, and the shaft is 4% of the width
// thick but never under 1 px.
void paintQuill (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    // A feather leaning right: two curved vanes around a shaft.
    juce::Path vane;
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    vane.startNewSubPath (x + w * 0.18f, y + h * 0.98f);
    vane.quadraticTo (x + w * 0.05f, y + h * 0.45f, x + w * 0.88f, y + h * 0.02f);
    vane.quadraticTo (x + w * 0.78f, y + h * 0.55f, x + w * 0.26f, y + h * 0.80f);
    vane.closeSubPath();
    g.setColour (colour);
    g.fillPath (vane);
    g.setColour (colour.darker (0.8f));
    g.drawLine (x + w * 0.16f, y + h * 1.0f, x + w * 0.70f, y + h * 0.22f, juce::jmax (1.0f, w * 0.04f));
}
} // namespace

juce::Image banner (const Fonts& fonts)
{
    // The strip is 342 wide and 2 x 54 = 108 tall; frame 0 is the normal state and frame 1 the
    // pressed one.
    return filmstrip (342, 54, 2, [&] (juce::Graphics& g, int frame)
    {
        const auto pressed = frame == 1;
        const auto ink = pressed ? Palette::ivory.darker (0.6f) : Palette::ivory;
        // Pressed moves quill and text 1 px right and down and dims the ink, so the banner looks
        // pushed in.
        const auto shift = pressed ? 1.0f : 0.0f;

        paintQuill (g, { 8.0f + shift, 8.0f + shift, 30.0f, 38.0f }, Palette::accent.brighter (pressed ? 0.0f : 0.2f));
        g.setColour (ink);
        // The height here is in pixels, not editor units, since font() is not used.
        g.setFont (juce::Font (fonts.semibold).withHeight (27.0f).withExtraKerningFactor (0.32f));
        g.drawText ("QUILLMARSH", juce::Rectangle<float> (48.0f + shift, 10.0f + shift, 290.0f, 34.0f), juce::Justification::centredLeft, false);
    });
}

juce::Image settingsButton()
{
    // Frame 1 adds a faint rounded pad behind the bars and tints them; the three bars sit 9 px
    // apart, at y 17, 26 and 35.
    return filmstrip (46, 54, 2, [] (juce::Graphics& g, int frame)
    {
        const auto pressed = frame == 1;
        if (pressed)
        {
            g.setColour (juce::Colours::white.withAlpha (0.12f));
            g.fillRoundedRectangle (3.0f, 7.0f, 40.0f, 40.0f, 6.0f);
        }
        g.setColour (pressed ? Palette::accent.brighter (0.3f) : Palette::ivory);
        for (int i = 0; i < 3; ++i)
            g.fillRoundedRectangle (11.0f, 17.0f + 9.0f * (float) i, 24.0f, 3.6f, 1.8f);
    });
}

juce::Image aboutPicture (const Fonts& fonts, const juce::String& version)
{
    // RGB without alpha: the gradient fillAll below covers every pixel.
    juce::Image image (juce::Image::RGB, 2560, 700, true);
    juce::Graphics g (image);

    juce::ColourGradient backdrop (juce::Colour (0xff22282f), 0.0f, 0.0f, juce::Colour (0xff0d1013), 0.0f, 700.0f, false);
    g.setGradientFill (backdrop);
    g.fillAll();

    // A triode glowing in the dark, on the left.
    const juce::Point<float> tube { 520.0f, 350.0f };
    // A radial glow centred 40 px below the tube, fading to transparent 300 px out.
    juce::ColourGradient glow (juce::Colour (0x90ff8a2a), tube.x, tube.y + 40.0f, juce::Colour (0x00ff8a2a), tube.x + 300.0f, tube.y + 40.0f, true);
    g.setGradientFill (glow);
    g.fillEllipse (juce::Rectangle<float> (620.0f, 620.0f).withCentre (tube.translated (0.0f, 40.0f)));
    const auto envelope = juce::Rectangle<float> (180.0f, 430.0f).withCentre (tube);
    g.setColour (juce::Colours::white.withAlpha (0.08f));
    // A corner radius of 90, half the 180 px width, makes both ends fully round.
    g.fillRoundedRectangle (envelope, 90.0f);
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    g.drawRoundedRectangle (envelope, 90.0f, 3.0f);
    g.setColour (juce::Colour (0xff5c5f63));
    // Trimming 40 from each end, then 50 from each side and 90 from top and bottom, leaves an 80 x
    // 170 plate centred in the envelope.
    g.fillRect (envelope.withTrimmedTop (40.0f).withTrimmedBottom (40.0f).reduced (50.0f, 90.0f));
    g.setColour (juce::Colour (0xffffa040));
    for (int i = 0; i < 5; ++i)
        g.drawLine (tube.x - 20.0f + 10.0f * (float) i, tube.y - 60.0f, tube.x - 20.0f + 10.0f * (float) i, tube.y + 90.0f, 2.5f);
    g.setColour (juce::Colour (0xff2b2d30));
    g.fillRoundedRectangle (juce::Rectangle<float> (200.0f, 70.0f).withCentre (tube.translated (0.0f, 235.0f)), 10.0f);

    g.setColour (Palette::accent);
    g.fillRect (1000.0f, 330.0f, 1100.0f, 4.0f);

    // Rule, title, subtitle, version and maker mark all share the left edge at x = 1000.
    g.setColour (Palette::ivory);
    g.setFont (juce::Font (fonts.bold).withHeight (150.0f).withExtraKerningFactor (0.06f));
    g.drawText ("VARNEL-12", juce::Rectangle<float> (1000.0f, 160.0f, 1400.0f, 160.0f), juce::Justification::centredLeft, false);

    g.setColour (Palette::ivory.withAlpha (0.85f));
    g.setFont (juce::Font (fonts.regular).withHeight (44.0f).withExtraKerningFactor (0.12f));
    g.drawText ("TUBE MICROPHONE AND LINE PREAMPLIFIER", juce::Rectangle<float> (1000.0f, 350.0f, 1500.0f, 60.0f), juce::Justification::centredLeft, false);
    g.drawText ("Version " + version, juce::Rectangle<float> (1000.0f, 420.0f, 1500.0f, 60.0f), juce::Justification::centredLeft, false);

    paintQuill (g, { 1000.0f, 540.0f, 52.0f, 66.0f }, Palette::accent);
    g.setColour (Palette::ivory);
    g.setFont (juce::Font (fonts.semibold).withHeight (46.0f).withExtraKerningFactor (0.3f));
    g.drawText ("QUILLMARSH", juce::Rectangle<float> (1075.0f, 545.0f, 800.0f, 60.0f), juce::Justification::centredLeft, false);

    g.setColour (Palette::ivory.withAlpha (0.45f));
    g.setFont (juce::Font (fonts.regular).withHeight (30.0f));
    g.drawText ("Click to close", juce::Rectangle<float> (2000.0f, 620.0f, 500.0f, 50.0f), juce::Justification::centredRight, false);
    return image;
}

juce::Image makerEmblem (int size)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    const auto s = (float) size;
    g.setColour (juce::Colour (0xff262c33));
    g.fillRoundedRectangle (0.0f, 0.0f, s, s, s * 0.2f);
    // The corner radius is 20% of the side; the quill fills a centred box of 56% by 72%.
    paintQuill (g, { s * 0.22f, s * 0.14f, s * 0.56f, s * 0.72f }, Palette::ivory);
    return image;
}

juce::Image folderEmblem (int size)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    const auto s = (float) size;
    juce::Path folder;
    // Tab and body are one path filled once, so their overlap takes a single gradient, running
    // from the tab's top to the body's bottom at 88%.
    folder.addRoundedRectangle (s * 0.04f, s * 0.14f, s * 0.42f, s * 0.2f, s * 0.05f);
    folder.addRoundedRectangle (s * 0.04f, s * 0.22f, s * 0.92f, s * 0.66f, s * 0.06f);
    juce::ColourGradient paper (juce::Colour (0xffe8c98a), 0.0f, s * 0.14f, juce::Colour (0xffb88f45), 0.0f, s * 0.88f, false);
    g.setGradientFill (paper);
    g.fillPath (folder);
    paintQuill (g, { s * 0.36f, s * 0.32f, s * 0.28f, s * 0.46f }, juce::Colour (0xff262c33));
    return image;
}

juce::Image productEmblem (const Fonts& fonts, int size)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    const auto s = (float) size;
    juce::ColourGradient panel (Palette::panelTop, 0.0f, 0.0f, Palette::panelBottom, 0.0f, s, false);
    g.setGradientFill (panel);
    g.fillRoundedRectangle (0.0f, 0.0f, s, s, s * 0.2f);

    // With one frame, flutedKnob() sets the pointer at 0 degrees, straight up; the 172 px frame is
    // then scaled into an 80% square.
    const auto knob = flutedKnob (172, 1, KnobCap::red);
    g.drawImage (knob, juce::Rectangle<float> (s * 0.1f, s * 0.04f, s * 0.8f, s * 0.8f), juce::RectanglePlacement::centred);
    g.setColour (Palette::ivory);
    g.setFont (juce::Font (fonts.bold).withHeight (s * 0.16f));
    g.drawText ("V-12", juce::Rectangle<float> (0.0f, s * 0.78f, s, s * 0.2f), juce::Justification::centred, false);
    return image;
}
} // namespace Artwork
