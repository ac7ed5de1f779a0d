/*
 * Builds processors the way a host does, through the plug-in factory, optionally swaps the engine
 * for a RecordingDsp, and runs one silent block through a processor.
 */
#include "recording_dsp.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

std::unique_ptr<QMX::Varnel12Processor> makeProcessor()
{
    return std::unique_ptr<QMX::Varnel12Processor> (dynamic_cast<QMX::Varnel12Processor*> (createPluginFilter()));
}

std::unique_ptr<QMX::Varnel12Processor> makeRecordingProcessor (RecordingDsp*& recorder)
{
    auto processor = makeProcessor();
    auto dsp = std::make_unique<RecordingDsp>();
    recorder = dsp.get();
    // The processor takes ownership, so recorder stays valid only while that processor lives.
    processor->dsp = std::move (dsp);
    return processor;
}

void processSilentBlock (QMX::BaseProcessor& processor, int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}
