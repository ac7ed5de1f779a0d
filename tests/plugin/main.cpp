#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

// The value tree state runs a timer and the framework expects its message manager to exist.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
