#include "gui_helpers.h"

juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods,
                               juce::Point<float> downPosition)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, downPosition, now, 1,
                             position != downPosition);
}

void dragBy (juce::Component& component, juce::ModifierKeys::Flags button, float dx, float dy)
{
    const auto start = component.getLocalBounds().getCentre().toFloat();
    const juce::ModifierKeys held (button);
    component.mouseDown (mouseEventAt (component, start, held, start));

    constexpr int steps = 8;
    for (int i = 1; i <= steps; ++i)
    {
        const auto at = start + juce::Point<float> (dx, dy) * ((float) i / steps);
        component.mouseDrag (mouseEventAt (component, at, held, start));
    }

    // A release event still carries the released button among its modifiers.
    component.mouseUp (mouseEventAt (component, start + juce::Point<float> (dx, dy), held, start));
}

void click (juce::Component& component)
{
    const auto centre = component.getLocalBounds().getCentre().toFloat();
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    component.mouseDown (mouseEventAt (component, centre, left, centre));
    component.mouseUp (mouseEventAt (component, centre, left, centre));
}

// The parameter's listener list is private; an explicit instantiation may name it (the usual
// access rules do not apply there), which lets the tests see exactly what is left registered.
template <juce::Array<juce::AudioProcessorParameter::Listener*> juce::AudioProcessorParameter::*member>
struct ListenerAccess
{
    friend juce::Array<juce::AudioProcessorParameter::Listener*>& listenersOf (juce::AudioProcessorParameter& parameter)
    {
        return parameter.*member;
    }
};

template struct ListenerAccess<&juce::AudioProcessorParameter::listeners>;

juce::Array<juce::AudioProcessorParameter::Listener*>& listenersOf (juce::AudioProcessorParameter& parameter);

int listenerCount (juce::AudioProcessorParameter& parameter)
{
    return listenersOf (parameter).size();
}
