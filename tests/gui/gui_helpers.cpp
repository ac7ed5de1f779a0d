#include "gui_helpers.h"

#include "../plugin/recording_dsp.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>

#if JUCE_LINUX
 #include <X11/Xlib.h>
#endif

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

void setPlain (QMX::BaseProcessor& processor, int index, float plainValue)
{
    auto& parameter = processor.parameterAt (index);
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (plainValue));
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

ScratchFolder::ScratchFolder()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("varnel12-test", {}, false))
{
    folder.createDirectory();
}

ScratchFolder::~ScratchFolder()
{
    folder.deleteRecursively();
}

ScopedFileSizeLimit::ScopedFileSizeLimit (unsigned long long maxBytes)
{
    rlimit limit {};
    getrlimit (RLIMIT_FSIZE, &limit);
    previousSoft = limit.rlim_cur;
    limit.rlim_cur = (rlim_t) maxBytes;
    setrlimit (RLIMIT_FSIZE, &limit);
    // Otherwise the first write past the limit ends the process instead of failing.
    previousHandler = std::signal (SIGXFSZ, SIG_IGN);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit()
{
    rlimit limit {};
    getrlimit (RLIMIT_FSIZE, &limit);
    limit.rlim_cur = (rlim_t) previousSoft;
    setrlimit (RLIMIT_FSIZE, &limit);
    std::signal (SIGXFSZ, previousHandler);
}

namespace
{
// Every editor loads the user settings when it opens. The tests get a home of their own, so
// that they neither depend on nor change the settings of whoever runs them.
class PrivateHome final : public testing::Environment
{
public:
    void SetUp() override
    {
        previous = juce::SystemStats::getEnvironmentVariable ("HOME", {});
        home = std::make_unique<ScratchFolder>();
        setenv ("HOME", home->folder.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        setenv ("HOME", previous.toRawUTF8(), 1);
        home.reset();
    }

private:
    juce::String previous;
    std::unique_ptr<ScratchFolder> home;
};

[[maybe_unused]] testing::Environment* const privateHome = testing::AddGlobalTestEnvironment (new PrivateHome);

#if JUCE_LINUX
// Without a window manager the X server lacks some window-type atoms, and the framework then
// makes one request with an empty atom when it opens a pop-up window. Its stand-alone apps and
// the hosts ignore such errors; Xlib's default handler would end the test run. It stays in
// place until the process ends, when the framework closes the last windows.
class XErrorsIgnored final : public testing::Environment
{
public:
    void SetUp() override { XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; }); }
};

[[maybe_unused]] testing::Environment* const xErrorsIgnored = testing::AddGlobalTestEnvironment (new XErrorsIgnored);
#endif
} // namespace
