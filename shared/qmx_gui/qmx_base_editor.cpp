/*
 * Builds the shared editor window, sized from the product faceplate, with the banner, the menu
 * button, the invisible about area and the About panel. Product editors register controls through
 * addKnob and addToggle. Each control takes the ID at its parameter index as its component ID, and
 * gets an attachment when the value tree state holds that parameter. addMeter starts one shared
 * timer, whose callback polls the engine's meter values into every registered meter.
 */
#include "qmx_base_editor.h"

#include "qmx_filmstrip.h"
#include "qmx_links.h"

#include <CommonBinaryData.h>
#include <qmx_dsp.h>

namespace QMX
{
BaseEditor::BaseEditor (BaseProcessor& owner)
    : juce::AudioProcessorEditor (owner),
      processor (owner),
      menu (*this)
{
    setOpaque (true);
    const auto faceplate = loadProductImage ("Background_png");
    // The faceplate image is drawn at half its pixel size: a 1200 x 800 image gives a 600 x 429
    // editor once the 29-unit bar is added.
    editorWidth = faceplate.getWidth() / 2;
    editorHeight = faceplate.getHeight() / 2 + bottomBarHeight;
    setBounds (0, 0, editorWidth, editorHeight);

    addAndMakeVisible (background);
    // Right-clicks on the faceplate reach BaseEditor::mouseUp this way, which opens the menu.
    background.addMouseListener (this, false);
    background.setImage (faceplate);

    addAndMakeVisible (bannerButton);
    // Two frames: frame 0 at rest, frame 1 while pressed.
    bannerButton.setImage (juce::ImageCache::getFromMemory (CommonBinaryData::banner_png, CommonBinaryData::banner_pngSize), 2);
    bannerButton.onClick = [] { juce::URL (Links::home).launchInDefaultBrowser(); };

    addAndMakeVisible (settingsButton);
    settingsButton.setImage (juce::ImageCache::getFromMemory (CommonBinaryData::settings_png, CommonBinaryData::settings_pngSize), 2);
    settingsButton.onClick = [this] { menu.show(); };

    // A fixed 75 x 75 click area on the faceplate; resized never moves it.
    aboutButton.setBounds (115, 105, 75, 75);
    addAndMakeVisible (aboutButton);
    aboutButton.onClick = [this] { about.open(); };

    // Present from the start, hidden behind the opaque faceplate until opened.
    addAndMakeVisible (about);
    about.toBack();
}

BaseEditor::~BaseEditor()
{
    // The map holds raw pointers and deletes nothing itself; clearing it leaves the timer callback
    // nothing to walk.
    for (juce::HashMap<int, Meter*>::Iterator entry (meters); entry.next();)
        delete entry.getValue();
    meters.clear();
    background.removeMouseListener (this);
}

template <typename Control, typename Attachment>
void BaseEditor::bind (Control* control, int parameterIndex, juce::OwnedArray<Control>& controls, juce::OwnedArray<Attachment>& attachments)
{
    addAndMakeVisible (control);
    controls.add (control);
    // The ID is stored on the control, so getControlParameterIndex can later map the component
    // back to its parameter.
    const auto& id = processor.parameterIds[(size_t) parameterIndex];
    control->setComponentID (id);
    // The framework's attachment needs a parameter; without one the control stays unbound.
    if (processor.valueTreeState.getParameter (id) != nullptr)
        attachments.add (new Attachment (processor.valueTreeState, id, *control));
}

void BaseEditor::addKnob (Knob* knob, int parameterIndex)
{
    bind (knob, parameterIndex, knobs, knobAttachments);
}

void BaseEditor::addToggle (Toggle* toggle, int parameterIndex)
{
    bind (toggle, parameterIndex, toggles, toggleAttachments);
}

void BaseEditor::addMeter (Meter* meter, int meterIndex)
{
    addAndMakeVisible (meter);
    meters.set (meterIndex, meter);
    // Only the first meter starts the timer; every later meter is polled by the same 41 ms
    // callback.
    if (! isTimerRunning())
        startTimer (meterIntervalMs);
}

int BaseEditor::getControlParameterIndex (juce::Component& component)
{
    const auto id = component.getComponentID();
    // A control with no ID, or whose ID names no parameter, reports -1 to the host.
    if (id.isEmpty())
        return -1;
    if (auto* parameter = processor.valueTreeState.getParameter (id))
        return parameter->getParameterIndex();
    return -1;
}

void BaseEditor::timerCallback()
{
    for (juce::HashMap<int, Meter*>::Iterator entry (meters); entry.next();)
        entry.getValue()->setValue (processor.dsp->getMeterValue (entry.getKey()));
}

void BaseEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void BaseEditor::resized()
{
    // The faceplate, and the About panel laid over it, stop where the bottom bar begins.
    const auto faceplateHeight = editorHeight - bottomBarHeight;
    background.setBounds (0, 0, editorWidth, faceplateHeight);
    bannerButton.setBounds (2, faceplateHeight + 2, 171, 27);
    // This puts the button one unit below the top of the 29-unit bar and 23 units in from the
    // right edge.
    settingsButton.setBounds (editorWidth - 46, editorHeight - 28, 23, 27);
    about.setBounds (0, 0, editorWidth, faceplateHeight);
}

void BaseEditor::mouseUp (const juce::MouseEvent& event)
{
    // Left clicks on the faceplate pass through this without effect.
    if (event.mods.isRightButtonDown())
        menu.show();
}
} // namespace QMX
