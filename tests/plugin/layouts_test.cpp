/*
 * Checks which bus layouts the processor accepts, one input and one output bus at a time. Equal
 * mono, stereo or two-discrete sets pass; mismatched, disabled, three-channel or 5.1 sets fail,
 * and so does a layout with no input bus.
 */
#include "recording_dsp.h"

#include <gtest/gtest.h>

TEST (Layouts, OnlyMatchingMonoOrStereoPairs)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        const char* what;
        Set input, output;
        bool accepted;
    };

    // Two discrete channels count as a set apart from stereo, so the discrete-to-stereo case fails
    // though both sides have two channels.
    const auto discreteTwo = Set::discreteChannels (2);
    const Case cases[] = {
        { "mono to mono", Set::mono(), Set::mono(), true },
        { "stereo to stereo", Set::stereo(), Set::stereo(), true },
        { "two discrete both sides", discreteTwo, discreteTwo, true },
        { "mono to stereo", Set::mono(), Set::stereo(), false },
        { "stereo to mono", Set::stereo(), Set::mono(), false },
        { "disabled input", Set::disabled(), Set::stereo(), false },
        { "disabled output", Set::stereo(), Set::disabled(), false },
        { "LCR both sides", Set::createLCR(), Set::createLCR(), false },
        { "5.1 both sides", Set::create5point1(), Set::create5point1(), false },
        { "discrete in, stereo out", discreteTwo, Set::stereo(), false },
    };

    auto processor = makeProcessor();
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (processor->isBusesLayoutSupported (layout), c.accepted) << c.what;
    }

    // A layout with only a stereo output bus must be refused.
    juce::AudioProcessor::BusesLayout noInputBus;
    noInputBus.outputBuses.add (Set::stereo());
    EXPECT_FALSE (processor->isBusesLayoutSupported (noInputBus));
}
