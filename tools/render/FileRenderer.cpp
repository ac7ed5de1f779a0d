/*
 * Renders one file per call. It opens the reader and the writer, prepares the processor for the
 * file's rate and channel count, and then streams blocks through the processor into the writer.
 * The start is trimmed by the processor's latency and silence is fed past the end, so the output
 * matches the input's length. Levels are gathered only from the samples that are kept, and the
 * writer is committed only after the last block.
 */
#include "FileRenderer.h"

#include "AudioFileReader.h"
#include "AudioFileWriter.h"
#include "OfflinePreparation.h"
#include "RenderError.h"

#include <chrono>

namespace varnel12render
{
FileRenderer::FileRenderer (QMX::BaseProcessor& p, const PluginSettings& s, int block, bool floats)
    : processor (p), settings (s), blockSize (block), floatOutput (floats)
{
    // Registered once, then used by the writer of every render.
    formats.registerBasicFormats();
}

int64_t FileRenderer::lengthOf (const juce::File& input)
{
    try
    {
        // Any read failure counts as zero length, so an unreadable file only shrinks the progress
        // total here and fails later in render.
        return AudioFileReader::open (input)->lengthInFrames;
    }
    catch (const RenderError&)
    {
        return 0;
    }
}

// Runs before each render, because files may differ in rate and channel count; the buffer holds
// one full block.
void FileRenderer::prepare (double sampleRate, int numChannels)
{
    prepareOffline (processor, settings, sampleRate, numChannels, blockSize);
    buffer.setSize (numChannels, blockSize);
}

RenderStats FileRenderer::render (const juce::File& input, const juce::File& output, ProgressBar& progress)
{
    const auto started = std::chrono::steady_clock::now();
    const auto reader = AudioFileReader::open (input);
    const auto numChannels = reader->numChannels;
    const auto length = reader->lengthInFrames;

    AudioFileWriter writer (formats, output, reader->sampleRate, numChannels, floatOutput);
    prepare (reader->sampleRate, numChannels);

    const auto latency = (int64_t) processor.getLatencySamples();
    RenderStats stats;

    // The input runs on by `latency` samples of silence, whose output replaces the first
    // `latency` samples, which are the engine's delay.
    for (int64_t position = 0; position < length + latency; position += blockSize)
    {
        // The last block may be short. For example, with 1000 samples, a latency of 64 and blocks
        // of 512, the positions are 0, 512 and 1024, and the last block has 1064 − 1024 = 40
        // samples.
        const auto n = (int) std::min<int64_t> (blockSize, length + latency - position);
        buffer.clear();
        if (position < length)
            reader->readNext (buffer, n);

        // Wraps the buffer's channel pointers with exactly n samples, so the processor sees a
        // short last block at its true length.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), numChannels, n);
        processor.processBlock (block, midi);

        // The samples of this block that still fall inside the latency. With a latency of 64, the
        // first block drops 64 and later blocks drop none; a latency longer than a block drops
        // whole blocks.
        const auto skip = (int) std::clamp<int64_t> (latency - position, 0, n);
        for (int c = 0; c < numChannels; ++c)
            for (int i = skip; i < n; ++i)
                stats.levels.add (block.getSample (c, i));

        writer.write (block, skip, n - skip);
        progress.advance (n);
    }

    // Reached only after every block is written; an exception thrown earlier skips it.
    writer.commit();

    // Measured from the input length, not counting the latency tail.
    stats.audioSeconds = (double) length / reader->sampleRate;
    stats.renderSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    return stats;
}
} // namespace varnel12render
