// The editor window shared by the maker's plug-ins: the faceplate over a black bottom bar with
// the banner and the menu button, an invisible area that opens the About panel, and the
// binding of registered controls to parameters by index. A product editor registers its
// controls; the base creates none.
#pragma once

#include "qmx_about.h"
#include "qmx_buttons.h"
#include "qmx_knob.h"
#include "qmx_menu.h"
#include "qmx_meter.h"

#include <qmx_base_processor.h>

namespace QMX
{
class BaseEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    explicit BaseEditor (BaseProcessor& owner);
    ~BaseEditor() override;

    // Each takes ownership and binds the control to the parameter with that index. An index
    // whose ID names no parameter leaves the control unbound.
    void addKnob (Knob* knob, int parameterIndex);
    void addToggle (Toggle* toggle, int parameterIndex);
    // Feeds the meter from the engine's meter `meterIndex` 24 times a second.
    void addMeter (Meter* meter, int meterIndex);

    int getControlParameterIndex (juce::Component& component) override;
    void timerCallback() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    // A right-button release on the bar or the faceplate opens the menu.
    void mouseUp (const juce::MouseEvent& event) override;

    static constexpr int meterIntervalMs = 41;

    BaseProcessor& processor;
    const int bottomBarHeight = 29;
    Menu menu;
    int editorWidth = 0;
    int editorHeight = 0;
    juce::ImageComponent background;
    ImageButton settingsButton { {}, 1, {} };
    TransparentButton aboutButton { "TransparentButton" };
    ImageButton bannerButton { {}, 1, {} };
    About about;
    // Each attachment list follows the controls it binds, so attachments die first.
    juce::OwnedArray<Knob> knobs;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> knobAttachments;
    juce::OwnedArray<Toggle> toggles;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ButtonAttachment> toggleAttachments;
    // Owned by the editor, which deletes them first thing in its destructor.
    juce::HashMap<int, Meter*> meters;

private:
    template <typename Control, typename Attachment>
    void bind (Control* control, int parameterIndex, juce::OwnedArray<Control>& controls, juce::OwnedArray<Attachment>& attachments);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BaseEditor)
};
} // namespace QMX
