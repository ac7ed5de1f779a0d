// Any bytes as an input file of the renderer: opened, then read to its end.
#include "AudioFileReader.h"
#include "RenderError.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Compressed formats may declare far more frames than small files hold; reading is
    // stopped here, the readers' own checks are what is under test.
    constexpr int64_t framesToRead = 1 << 18;
    constexpr int blockSize = 4096;

    try
    {
        auto reader = varnel12render::AudioFileReader::open (std::make_unique<juce::MemoryInputStream> (data, size, false), "input");
        juce::AudioBuffer<float> buffer (reader->numChannels, blockSize);
        for (int64_t position = 0; position < std::min (reader->lengthInFrames, framesToRead); position += blockSize)
            reader->readNext (buffer, blockSize);
    }
    catch (const varnel12render::RenderError&)
    {
    }
    return 0;
}
