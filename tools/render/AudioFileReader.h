#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <string>

namespace varnel12render
{
// An input file's audio, read from the start to the end, never beyond what the file holds.
// WAV, AIFF and Ogg Vorbis go through the framework's readers once the length their header
// declares has been checked against the file; FLAC is decoded by libFLAC directly, since the
// framework's FLAC reader shifts negative samples left (undefined behaviour).
class AudioFileReader
{
public:
    virtual ~AudioFileReader() = default;

    // Throws RenderError naming the file for one that cannot be read, has other than one or
    // two channels, or whose header contradicts the file.
    static std::unique_ptr<AudioFileReader> open (const juce::File& file);
    // The same for a stream; `name` is what errors call it.
    static std::unique_ptr<AudioFileReader> open (std::unique_ptr<juce::InputStream> stream, const std::string& name);

    // The next `numFrames` frames (at most what is left of `lengthInFrames`) into the start of
    // `buffer`'s channels. Throws RenderError if the audio ends before its declared length.
    virtual void readNext (juce::AudioBuffer<float>& buffer, int numFrames) = 0;

    double sampleRate = 0.0;
    int numChannels = 0;
    int bitsPerSample = 0;
    int64_t lengthInFrames = 0;

protected:
    explicit AudioFileReader (std::string fileName) : name (std::move (fileName)) {}

    [[noreturn]] void fail (const std::string& problem) const;

    const std::string name;
};
} // namespace varnel12render
