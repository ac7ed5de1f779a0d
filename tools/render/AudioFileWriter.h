#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace varnel12render
{
// Writes an audio file under a temporary name in the destination's folder and renames it
// into place only when everything has been written, so a failed render leaves nothing behind
// and never replaces an existing file. Throws RenderError on any failure.
class AudioFileWriter
{
public:
    AudioFileWriter (juce::AudioFormatManager& formats, const juce::File& destination,
                     double sampleRate, int numChannels, bool floatOutput);
    ~AudioFileWriter();

    void write (const juce::AudioBuffer<float>& buffer, int start, int numSamples);
    void commit();

private:
    const juce::File destination;
    juce::TemporaryFile temporary;
    std::unique_ptr<juce::FileOutputStream> file;
    std::unique_ptr<juce::AudioFormatWriter> writer;
};
} // namespace varnel12render
