/*
 * Builds the editor's panel from the layout records: the helpers below turn layout positions into
 * rectangles, and the constructor registers three inverted switches, eight knobs, the VU needle
 * and the about trigger. The two gain knobs also toggle the processor's input/output link while
 * the right button is held. The destructor clears that link, and knob settings load only after
 * every control exists.
 */
#include "Varnel12Editor.h"

#include "Varnel12PanelLayout.h"

namespace QMX
{
namespace
{
namespace Layout = Varnel12Layout;

juce::Rectangle<int> knobArea (const Layout::KnobPlace& place)
{
    return { place.centreX, place.centreY, place.size, place.size };
}

juce::Rectangle<int> switchArea (const Layout::SwitchPlace& place)
{
    return { place.x, place.y, Layout::switchSize, Layout::switchSize };
}

juce::Rectangle<int> boxArea (const Layout::Box& box)
{
    return { box.x, box.y, box.width, box.height };
}
} // namespace

Varnel12Editor::Varnel12Editor (Varnel12Processor& owner) : BaseEditor (owner)
{
    using Index = Varnel12Processor::ParameterIndex;

    const auto addSwitch = [this] (const char* image, const Layout::SwitchPlace& place, int index)
    {
        auto* toggle = new Toggle (image, switchArea (place));
        toggle->inverted = true;
        addToggle (toggle, index);
    };
    addSwitch ("SwitchPower_png", Layout::powerSwitch, Index::power);
    addSwitch ("SwitchInOut_png", Layout::phaseSwitch, Index::phase);
    addSwitch ("SwitchLineMic_png", Layout::micLineSwitch, Index::micLine);

    addKnob (new Knob ("KnobTubeType_png", 3, knobArea (Layout::tubeKnob)), Index::tube);
    addKnob (new Knob ("KnobBias_png", 2, knobArea (Layout::biasKnob)), Index::bias);
    addKnob (new Knob ("KnobMix_png", 101, knobArea (Layout::mixKnob)), Index::mix);
    addKnob (new Knob ("KnobBass_png", 101, knobArea (Layout::bassKnob)), Index::bass);
    addKnob (new Knob ("KnobMid_png", 101, knobArea (Layout::midKnob)), Index::mid);
    addKnob (new Knob ("KnobTreble_png", 101, knobArea (Layout::trebleKnob)), Index::treble);

    // Holding the right button on either gain knob moves the other one the opposite way.
    const auto addLinkedKnob = [this] (const char* image, const Layout::KnobPlace& place, int index)
    {
        auto* knob = new Knob (image, 101, knobArea (place));
        // The link is on only between right press and release; the destructor clears it as well.
        knob->onRightMouseDown = [this] { product().inputOutputLink->enabled = true; };
        knob->onRightMouseUp = [this] { product().inputOutputLink->enabled = false; };
        addKnob (knob, index);
    };
    addLinkedKnob ("KnobInput_png", Layout::inputKnob, Index::input);
    addLinkedKnob ("KnobOutput_png", Layout::outputKnob, Index::output);

    // The engine has a single meter that answers any index, so 0 is the only index this editor
    // needs.
    addMeter (new ImageMeter ("VUNeedle_png", 101, boxArea (Layout::vuNeedle), false), 0);

    aboutButton.setBounds (boxArea (Layout::aboutTrigger));
    about.versionLabel.setTopLeftPosition (editorWidth - 140, 15);

    // Last, because the user's knob settings apply to every knob registered above.
    menu.loadSettings();
}

Varnel12Processor& Varnel12Editor::product()
{
    // The constructor hands a Varnel12Processor to BaseEditor, and this downcast relies on that.
    return static_cast<Varnel12Processor&> (processor);
}

Varnel12Editor::~Varnel12Editor()
{
    // If the editor closes while the right button is held, no mouse-up follows, so this keeps the
    // gain knobs from staying linked.
    product().inputOutputLink->enabled = false;
}
} // namespace QMX
