// Helpers for the editor's tests: synthetic mouse events, an engine with a settable meter, a
// look at a parameter's listeners, scratch folders and failing file writes.
#pragma once

#include "Varnel12Editor.h"
#include "qmx_dsp.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A mouse event on `component` at `position` (local), pressed at `downPosition`.
juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods,
                               juce::Point<float> downPosition);

// Presses `button` on the component's centre, drags by (dx, dy) in steps and releases there.
void dragBy (juce::Component& component, juce::ModifierKeys::Flags button, float dx, float dy);

// Presses and releases the left button on the component's centre without moving.
void click (juce::Component& component);

// Sets the parameter with this index to a plain value (a choice index, or 0 to 1), as the host would.
void setPlain (QMX::BaseProcessor& processor, int index, float plainValue);

// An engine that does nothing but report `meterValue` from every meter.
struct FixedMeterDsp final : QMX::BaseDsp
{
    FixedMeterDsp() : QMX::BaseDsp (nullptr) {}

    void prepareToPlay (double, int, int, int) override {}
    void releaseResources() override {}
    void parameterChanged (int, float) override {}
    void processFloat (int, const float* const*, float* const*) override {}
    void processDouble (int, const double* const*, double* const*) override {}
    void processBypassedFloat (int, const float* const*, float* const*) override {}
    void processBypassedDouble (int, const double* const*, double* const*) override {}
    double getMeterValue (int) const override { return meterValue; }

    double meterValue = 0.0;
};

// How many listeners the parameter currently has (attachments, the value tree state, ...).
int listenerCount (juce::AudioProcessorParameter& parameter);

// Counts the repaint requests a component makes while it is visible.
struct RepaintCounter final : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++count; return false; }
    bool invalidate (const juce::Rectangle<int>&) override { ++count; return false; }
    void releaseResources() override {}

    int count = 0;
};

// A new, empty folder under the system's temporary folder, deleted with everything in it.
struct ScratchFolder
{
    ScratchFolder();
    ~ScratchFolder();

    const juce::File folder;
};

// While it lives, no file of this process can grow beyond `maxBytes`: writes past that point
// fail the way they fail on a full disk (even for root, whom permissions do not stop).
struct ScopedFileSizeLimit
{
    explicit ScopedFileSizeLimit (unsigned long long maxBytes);
    ~ScopedFileSizeLimit();

private:
    unsigned long long previousSoft = 0;
    void (*previousHandler) (int) = nullptr;
};
