/*
 * Builds the 2560 x 700 front panel image. The brushed paint is written pixel by pixel first, then
 * one Graphics context adds edges, rack ears, a recessed field, switch legends, knob scales and
 * choice legends, the VU meter and the name plate, each over what came before. Positions come from
 * the layout namespace in editor units and are multiplied by scale. lit is only passed on to
 * paintVuMeter(), so the two variants differ only there.
 */
#include "Faceplate.h"

#include "VuMeter.h"

#include "../../product/Varnel12PanelLayout.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Artwork
{
namespace Layout = QMX::Varnel12Layout;

namespace
{
// 1280 x 350 editor units at scale 2.
constexpr int width = 2560;
constexpr int height = 700;

// Satin, horizontally brushed paint: every row gets its own slight offset that wanders slowly
// along the row, which reads as brushing and keeps the file small.
void paintBrushedPanel (juce::Image& image)
{
    // A fixed seed, so every run yields the same pixels.
    juce::Random random (12);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
    {
        // The row's base colour blends from panelTop at y = 0 towards panelBottom at the last row.
        const auto base = Palette::panelTop.interpolatedWith (Palette::panelBottom, (float) y / (float) height);
        // Each row keeps one random brightness offset within +-0.0175, and drift wanders on top of
        // it.
        auto streak = (random.nextFloat() - 0.5f) * 0.035f;
        auto drift = 0.0f;

        for (int x = 0; x < width; ++x)
        {
            // Every 64 pixels drift takes a random step of up to +-0.004, held within +-0.012, so
            // a row's total offset stays within +-0.0295.
            if (x % 64 == 0)
                drift = juce::jlimit (-0.012f, 0.012f, drift + (random.nextFloat() - 0.5f) * 0.008f);
            const auto shift = streak + drift;
            pixels.setPixelColour (x, y, base.withBrightness (base.getBrightness() + shift));
        }
        streak *= 0.5f;
    }
}

void paintRackEars (juce::Graphics& g)
{
    // Four slots: x 23 and 1257 sit 23 units in from each side edge, and y 38 and 312 lie near top
    // and bottom.
    for (auto x : { 23.0f, 1257.0f })
    {
        for (auto y : { 38.0f, 312.0f })
        {
            const auto slot = juce::Rectangle<float> (26.0f, 13.0f).withCentre ({ x, y }) * scale;
            g.setColour (juce::Colour (0xff07080a));
            g.fillRoundedRectangle (slot, slot.getHeight() / 2.0f);
            g.setColour (juce::Colours::white.withAlpha (0.12f));
            g.drawRoundedRectangle (slot.translated (0.0f, 1.5f), slot.getHeight() / 2.0f, 1.2f);

            // A pan-head screw seated in the slot.
            const auto head = juce::Rectangle<float> (17.0f, 17.0f).withCentre ({ x - 3.0f, y }) * scale;
            // The head sits 3 units left of the slot's centre.
            juce::DropShadow (juce::Colours::black.withAlpha (0.8f), 6, { 2, 3 }).drawForRectangle (g, head.toNearestInt());
            juce::ColourGradient metal (juce::Colour (0xffe0e2e4), head.getX(), head.getY(),
                                        juce::Colour (0xff4c5157), head.getRight(), head.getBottom(), false);
            g.setGradientFill (metal);
            g.fillEllipse (head);
            g.setColour (juce::Colour (0xff25282c));
            const auto c = head.getCentre();
            g.drawLine (c.x - 10.0f, c.y, c.x + 10.0f, c.y, 3.0f);
            g.drawLine (c.x, c.y - 10.0f, c.x, c.y + 10.0f, 3.0f);
        }
    }

    // The ears end where the chassis begins.
    for (auto x : { 50.0f, 1230.0f })
    {
        g.setColour (Palette::groove.withAlpha (0.7f));
        g.drawLine (x * scale, 0.0f, x * scale, (float) height, 2.0f);
        g.setColour (juce::Colours::white.withAlpha (0.08f));
        g.drawLine (x * scale + 2.0f, 0.0f, x * scale + 2.0f, (float) height, 1.5f);
    }
}

void paintEdges (juce::Graphics& g)
{
    g.setColour (juce::Colours::white.withAlpha (0.22f));
    g.fillRect (0, 0, width, 3);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillRect (0, height - 4, width, 4);
}

// A recessed field framed by an engraved line.
void paintField (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto a = area * scale;
    g.setColour (juce::Colours::black.withAlpha (0.16f));
    // The field is darkened and framed, and a faint light copy of the frame 2 px lower gives the
    // edge a lit lip.
    g.fillRoundedRectangle (a, 10.0f);
    g.setColour (Palette::groove.withAlpha (0.8f));
    g.drawRoundedRectangle (a, 10.0f, 2.0f);
    g.setColour (juce::Colours::white.withAlpha (0.09f));
    g.drawRoundedRectangle (a.translated (0.0f, 2.0f), 10.0f, 1.5f);
}

juce::Point<float> centreOf (const Layout::KnobPlace& knob)
{
    return { (float) knob.centreX, (float) knob.centreY };
}

void engraveTick (juce::Graphics& g, juce::Point<float> centre, float inner, float outer, double angle, float thickness)
{
    const juce::Line<float> line (polar (centre, inner, angle) * scale, polar (centre, outer, angle) * scale);
    g.setColour (Palette::groove.withAlpha (0.8f));
    // The groove copy sits 1.2 px above the ivory line, the same offset engrave() uses for text.
    g.drawLine (line.getStart().x, line.getStart().y - 1.2f, line.getEnd().x, line.getEnd().y - 1.2f, thickness * scale);
    g.setColour (Palette::ivory);
    g.drawLine (line, thickness * scale);
}

struct ScaleLabel
{
    double position; // 0 to 1 along the knob's sweep
    juce::String text;
};

// Ticks around a 300-degree knob with its numbers outside them and its name below.
void paintKnobScale (juce::Graphics& g, const Fonts& fonts, const Layout::KnobPlace& knob, int ticks,
                     const std::vector<ScaleLabel>& labels, const juce::String& name)
{
    const auto c = centreOf (knob);
    // 0.405 matches the skirt radius flutedKnob() uses, so ticks start 2.5 units outside the knob.
    const auto body = knob.size * 0.405f;
    const auto half = Layout::knobHalfSweepDegrees;

    for (int i = 0; i < ticks; ++i)
    {
        // ticks counts both ends, so 13 ticks make 12 equal steps of 1/12.
        const auto position = (double) i / (ticks - 1);
        // A tick is major where a label sits; the small tolerance lets 2/6 match 4/12, which
        // floating point may compute slightly differently.
        const auto major = std::any_of (labels.begin(), labels.end(), [&] (const ScaleLabel& l) { return std::abs (l.position - position) < 1.0e-9; });
        // Position 0 maps to -half and 1 to +half, so position 0.25 lands at -half / 2.
        engraveTick (g, c, body + 2.5f, body + (major ? 7.5f : 5.0f), -half + 2.0 * half * position, major ? 1.1f : 0.8f);
    }

    const auto numbers = font (fonts.semibold, 8.0f);
    for (const auto& label : labels)
        engraveAt (g, label.text, numbers, polar (c, body + 14.5f, -half + 2.0 * half * label.position));

    engraveAt (g, name, font (fonts.semibold, 11.0f, 0.16f), c.translated (0.0f, body + 23.0f));
}

// Legends for a choice knob: one per position, where the pointer points.
void paintPositions (juce::Graphics& g, const Fonts& fonts, const Layout::KnobPlace& knob,
                     const juce::Array<double>& angles, const juce::StringArray& texts, const juce::String& name)
{
    const auto c = centreOf (knob);
    const auto body = knob.size * 0.405f;

    for (int i = 0; i < angles.size(); ++i)
    {
        // angles are screen degrees from noon, and texts[i] goes with angles[i].
        engraveTick (g, c, body + 2.5f, body + 7.5f, angles[i], 1.1f);
        engraveAt (g, texts[i], font (fonts.semibold, 8.5f, 0.06f), polar (c, body + 16.0f, angles[i]));
    }

    engraveAt (g, name, font (fonts.semibold, 11.0f, 0.16f), c.translated (0.0f, body + 23.0f));
}

// Name above, the lever's two positions above and below the switch.
void paintSwitchLegend (juce::Graphics& g, const Fonts& fonts, const Layout::SwitchPlace& place,
                        const juce::String& name, const juce::String& up, const juce::String& down)
{
    const auto size = (float) Layout::switchSize;
    // place.x and place.y are the switch's top left; the legends are placed from its centre, the
    // name 21 units above the top edge and the up and down labels 6 units outside it.
    const juce::Point<float> c { place.x + size / 2.0f, place.y + size / 2.0f };
    const auto small = font (fonts.semibold, 8.0f, 0.08f);
    engraveAt (g, name, font (fonts.semibold, 11.0f, 0.16f), c.translated (0.0f, -size / 2.0f - 21.0f));
    engraveAt (g, up, small, c.translated (0.0f, -size / 2.0f - 6.0f));
    engraveAt (g, down, small, c.translated (0.0f, size / 2.0f + 6.0f));
}

void paintNamePlate (juce::Graphics& g, const Fonts& fonts)
{
    const auto& t = Layout::aboutTrigger;
    // Centred on the about trigger's width, at its top y.
    const juce::Point<float> centre { t.x + t.width / 2.0f, (float) t.y };

    engraveAt (g, "QUILLMARSH", font (fonts.semibold, 7.5f, 0.55f), centre.translated (0.0f, -14.0f), Palette::ivory.withAlpha (0.8f));
    engraveAt (g, "VARNEL-12", font (fonts.bold, 30.0f, 0.08f), centre.translated (0.0f, 20.0f));
    engraveAt (g, "TUBE MIC / LINE PREAMPLIFIER", font (fonts.semibold, 6.5f, 0.22f), centre.translated (0.0f, 45.0f), Palette::ivory.withAlpha (0.85f));

    g.setColour (Palette::accent);
    // An accent rule 150 x 1.6 units between the product name and the subtitle.
    g.fillRect (juce::Rectangle<float> (150.0f, 1.6f).withCentre (centre.translated (0.0f, 37.0f)) * scale);
}
} // namespace

juce::Image faceplate (const Fonts& fonts, bool lit)
{
    // No clearing: paintBrushedPanel() writes every pixel before any drawing.
    juce::Image image (juce::Image::RGB, width, height, false);
    paintBrushedPanel (image);

    juce::Graphics g (image);
    paintEdges (g);
    paintRackEars (g);
    paintField (g, { 422.0f, 10.0f, 376.0f, 330.0f });

    paintSwitchLegend (g, fonts, Layout::powerSwitch, "POWER", "ON", "OFF");
    paintSwitchLegend (g, fonts, Layout::phaseSwitch, "PHASE", juce::String::fromUTF8 ("0\xc2\xb0"), juce::String::fromUTF8 ("180\xc2\xb0"));
    paintSwitchLegend (g, fonts, Layout::micLineSwitch, "MIC/LINE", "LINE", "MIC");

    // Labels at sixths fall on every other one of 13 ticks, giving seven major ticks.
    const std::vector<ScaleLabel> gain { { 0.0, "-15" }, { 1.0 / 6.0, "-10" }, { 2.0 / 6.0, "-5" }, { 0.5, "0" },
                                         { 4.0 / 6.0, "+5" }, { 5.0 / 6.0, "+10" }, { 1.0, "+15" } };
    paintKnobScale (g, fonts, Layout::inputKnob, 13, gain, "INPUT");
    paintKnobScale (g, fonts, Layout::outputKnob, 13, gain, "OUTPUT");

    const std::vector<ScaleLabel> decibels { { 0.0, "-12" }, { 0.25, "-6" }, { 0.5, "0" }, { 0.75, "+6" }, { 1.0, "+12" } };
    paintKnobScale (g, fonts, Layout::bassKnob, 13, decibels, "BASS");
    paintKnobScale (g, fonts, Layout::midKnob, 13, decibels, "MID");
    paintKnobScale (g, fonts, Layout::trebleKnob, 13, decibels, "TREBLE");
    // MIX uses 11 ticks, so its labels at 0, 0.5 and 1 land on ticks 0, 5 and 10.
    paintKnobScale (g, fonts, Layout::mixKnob, 11, { { 0.0, "DRY" }, { 0.5, "50" }, { 1.0, "WET" } }, "MIX");

    const auto step = Layout::tubeStepDegrees;
    // Three positions one step apart, centred on noon; the bias knob's two sit symmetrically about
    // noon.
    paintPositions (g, fonts, Layout::tubeKnob, { -step, 0.0, step }, { "A", "B", "C" }, "TUBE");
    const auto spread = Layout::biasHalfSpreadDegrees;
    paintPositions (g, fonts, Layout::biasKnob, { -spread, spread }, { "LOW", "HIGH" }, "BIAS");

    paintVuMeter (g, fonts, lit);
    paintNamePlate (g, fonts);
    return image;
}
} // namespace Artwork
