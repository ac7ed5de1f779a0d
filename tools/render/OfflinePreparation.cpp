/*
 * Sets up a processor for an offline render in a fixed order: a bus layout for one or two
 * channels, the rate and block size, one silent block before the settings are applied, then enough
 * silent blocks to cover preRollSeconds.
 */
#include "OfflinePreparation.h"

#include <cmath>

namespace varnel12render
{
void prepareOffline (QMX::BaseProcessor& processor, const PluginSettings& settings, double sampleRate, int numChannels, int blockSize)
{
    // Any channel count other than 1 gets the stereo layout.
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor.setBusesLayout (layout);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;
    buffer.clear();
    processor.processBlock (buffer, midi);
    settings.applyTo (processor);

    // Rounded up so the pre-roll is never shorter: at 48 kHz with blocks of 512, 187.5 becomes 188
    // blocks.
    const auto preRollBlocks = (int) std::ceil (preRollSeconds * sampleRate / blockSize);
    for (int i = 0; i < preRollBlocks; ++i)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
    }
}
} // namespace varnel12render
