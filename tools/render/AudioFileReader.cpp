/*
 * Opens an input audio file and hands out its frames in order, choosing one of two readers from
 * the stream's first bytes. Streams that start with a FLAC marker or an ID3 tag are decoded
 * through libFLAC callbacks into a per-channel buffer that holds one FLAC frame at a time. Every
 * other stream goes to the framework's WAV, AIFF and Ogg Vorbis readers, but only after the length
 * its header declares has been checked against the file size. Each reader's constructor fills the
 * public sampleRate, numChannels, bitsPerSample and lengthInFrames, and open then rejects values
 * out of range. Every error throws RenderError, prefixed by fail with the file's name.
 */
#include "AudioFileReader.h"

#include "RenderError.h"

#include <FLAC/stream_decoder.h>

#include <cmath>
#include <vector>

namespace varnel12render
{
namespace
{
// Far above any rate an audio interface runs at; a damaged header's rate of billions would
// otherwise make the renderer's pre-roll run for hours.
constexpr double highestSampleRate = 768000.0;

std::string framesText (int64_t frames)
{
    // Singular only for exactly one: 1 gives "1 frame", while 0 and 2 give "0 frames" and "2
    // frames".
    return std::to_string (frames) + (frames == 1 ? " frame" : " frames");
}

// Reads through a framework reader but keeps its own position, so it never asks for frames past
// the declared length, where the reader would give silence.
class FrameworkFileReader final : public AudioFileReader
{
public:
    FrameworkFileReader (std::unique_ptr<juce::InputStream> stream, const std::string& fileName)
        : AudioFileReader (fileName)
    {
        // WAV is marked as the default format; createReaderFor uses whichever registered format
        // recognises the stream.
        juce::AudioFormatManager formats;
        formats.registerFormat (new juce::WavAudioFormat(), true);
        formats.registerFormat (new juce::AiffAudioFormat(), false);
        formats.registerFormat (new juce::OggVorbisAudioFormat(), false);

        // Taken before the stream is moved into the reader, which then owns it.
        const auto fileSize = stream->getTotalLength();
        reader.reset (formats.createReaderFor (std::move (stream)));
        if (reader == nullptr)
            fail ("not an audio file that can be read (WAV, AIFF, FLAC or Ogg Vorbis)");

        sampleRate = reader->sampleRate;
        numChannels = (int) reader->numChannels;
        bitsPerSample = (int) reader->bitsPerSample;
        lengthInFrames = reader->lengthInSamples;

        // The framework's readers give silence for frames beyond the end of the data, so a
        // header declaring gigabytes in a small file would render hours of silence. An
        // uncompressed file holds its frames' bytes; a Vorbis packet (at least a byte of data
        // and one of lacing) decodes to at most 4096 frames. Other channel counts are refused
        // by open(), with their own message.
        if (reader->numChannels < 1 || reader->numChannels > 2)
            return;
        // For example, a stereo 16-bit file has 4 bytes per frame, so a 1000-byte file may declare
        // at most 250 frames.
        const auto bytesPerFrame = (int64_t) reader->numChannels * reader->bitsPerSample / 8;
        // Vorbis allows 2048 frames per byte, from 4096 frames per packet of at least two bytes.
        // When bytesPerFrame is 0, no frames are allowed at all, so any positive declared length
        // fails.
        const auto mostFrames = reader->getFormatName() == "Ogg-Vorbis file" ? fileSize * 2048
                              : bytesPerFrame > 0                           ? fileSize / bytesPerFrame
                                                                            : 0;
        if (lengthInFrames > mostFrames)
            fail ("the header declares " + framesText (lengthInFrames) + ", more than the file's "
                  + std::to_string (fileSize) + " bytes can hold");
    }

    void readNext (juce::AudioBuffer<float>& buffer, int numFrames) override
    {
        // Clamped to what is left: with 100 frames remaining and 512 asked for, it reads 100. Once
        // position reaches the end, the buffer is not touched.
        const auto n = (int) std::min<int64_t> (numFrames, lengthInFrames - position);
        if (n <= 0)
            return;
        reader->read (&buffer, 0, n, position, true, true);
        position += n;
    }

private:
    std::unique_ptr<juce::AudioFormatReader> reader;
    int64_t position = 0;
};

// Decodes FLAC with libFLAC, whose static callbacks get this object as their client pointer and
// write into its fields. Decoding runs at most one FLAC frame ahead of readNext, held in pending.
class FlacFileReader final : public AudioFileReader
{
public:
    FlacFileReader (std::unique_ptr<juce::InputStream> source, const std::string& fileName)
        : AudioFileReader (fileName), stream (std::move (source)), decoder (FLAC__stream_decoder_new(), FLAC__stream_decoder_delete)
    {
        if (decoder == nullptr)
            throw std::bad_alloc();

        // Must run before the stream fields are copied, because only the STREAMINFO callback sets
        // them.
        startDecoding();
        sampleRate = streamSampleRate;
        numChannels = streamChannels;
        bitsPerSample = streamBits;

        // A stream written without knowing its length says 0; then its frames are counted.
        if (declaredLength == 0)
        {
            // Counting consumes the whole stream, so decoding restarts afterwards, which resets
            // delivered and pending for the first readNext.
            for (decodeNextFrame(); pendingLength > 0; decodeNextFrame())
                lengthInFrames += pendingLength;
            startDecoding();
        }
        else
            lengthInFrames = declaredLength;
    }

    void readNext (juce::AudioBuffer<float>& buffer, int numFrames) override
    {
        // delivered counts the frames already handed out, so the total never exceeds
        // lengthInFrames.
        const auto n = (int) std::min<int64_t> (numFrames, lengthInFrames - delivered);
        for (int done = 0; done < n;)
        {
            // The current FLAC frame is used up, so the next one is decoded. Audio that ends
            // before the declared length fails here instead of being padded with silence.
            if (pendingPosition == pendingLength)
            {
                decodeNextFrame();
                if (pendingLength == 0)
                    fail ("the audio ends after " + framesText (delivered) + ", but the header declares " + framesText (lengthInFrames));
            }

            // Takes whatever is smaller: the rest of the request or the rest of the frame. With
            // 4096-frame FLAC frames and 1000-frame requests, the fifth request takes 96 frames
            // from the first FLAC frame and 904 from the second.
            const auto count = std::min (n - done, pendingLength - pendingPosition);
            for (int c = 0; c < numChannels; ++c)
                std::copy_n (pending[(size_t) c].begin() + pendingPosition, count, buffer.getWritePointer (c, done));

            pendingPosition += count;
            done += count;
            delivered += count;
        }
    }

private:
    std::unique_ptr<juce::InputStream> stream;
    const std::unique_ptr<FLAC__StreamDecoder, decltype (&FLAC__stream_decoder_delete)> decoder;

    bool haveStreamInfo = false;
    // Set by the error and write callbacks, which report problems to the decoding code only
    // through this flag. It is checked after every libFLAC processing call.
    bool damaged = false;
    unsigned streamSampleRate = 0;
    int streamChannels = 0;
    int streamBits = 0;
    // Total frames from STREAMINFO; 0 means the encoder did not know the length.
    int64_t declaredLength = 0;

    // One vector per channel holding the last decoded FLAC frame; pendingPosition is how much of
    // it readNext has already copied out.
    std::vector<std::vector<float>> pending;
    int pendingLength = 0;
    int pendingPosition = 0;
    int64_t delivered = 0;

    void startDecoding()
    {
        // Ends any earlier decoding so the same decoder can be initialised again after the rewind
        // below.
        FLAC__stream_decoder_finish (decoder.get());
        if (! stream->setPosition (0))
            fail ("cannot read the file");

        pendingLength = pendingPosition = 0;
        delivered = 0;
        haveStreamInfo = damaged = false;

        // No seek, tell or length callbacks are registered, so going back to the start is done
        // only by this rewind and re-init. Processing stops after the metadata, so no audio has
        // been decoded yet.
        if (FLAC__stream_decoder_init_stream (decoder.get(), read, nullptr, nullptr, nullptr, endOfFile, write, metadata, error, this)
                != FLAC__STREAM_DECODER_INIT_STATUS_OK
            || ! FLAC__stream_decoder_process_until_end_of_metadata (decoder.get()) || damaged || ! haveStreamInfo)
            fail ("not an audio file that can be read (WAV, AIFF, FLAC or Ogg Vorbis)");

        // Refused here as well, before any audio frame is decoded with an unsupported channel
        // count.
        if (streamChannels < 1 || streamChannels > 2)
            fail (std::to_string (streamChannels) + " channels; only mono and stereo are supported");
    }

    // The next frame's samples into `pending`; `pendingLength` is 0 at the end of the audio.
    void decodeNextFrame()
    {
        pendingLength = pendingPosition = 0;
        // process_single may consume a metadata block rather than audio. The loop runs until the
        // write callback supplies samples or the stream ends, and at the end pendingLength stays
        // 0.
        while (pendingLength == 0)
        {
            const auto decoded = FLAC__stream_decoder_process_single (decoder.get());
            if (! decoded || damaged)
                fail ("the FLAC data is damaged after " + framesText (delivered));
            if (FLAC__stream_decoder_get_state (decoder.get()) == FLAC__STREAM_DECODER_END_OF_STREAM)
                return;
        }
    }

    static FLAC__StreamDecoderReadStatus read (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* client)
    {
        auto& self = *static_cast<FlacFileReader*> (client);
        // Requests are capped at 1 MiB so the size fits the int that InputStream::read takes.
        // libFLAC accepts fewer bytes than it asked for, as reported back through *bytes.
        const auto got = self.stream->read (buffer, (int) std::min<size_t> (*bytes, 1 << 20));
        *bytes = (size_t) std::max (got, 0);
        // A negative count is a read error and aborts decoding; 0 bytes signals the end of the
        // stream.
        if (got < 0)
            return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
        return got == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }

    static FLAC__bool endOfFile (const FLAC__StreamDecoder*, void* client)
    {
        return static_cast<FlacFileReader*> (client)->stream->isExhausted();
    }

    static void metadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* client)
    {
        auto& self = *static_cast<FlacFileReader*> (client);
        if (block->type != FLAC__METADATA_TYPE_STREAMINFO)
            return;

        const auto& info = block->data.stream_info;
        self.haveStreamInfo = true;
        self.streamSampleRate = info.sample_rate;
        self.streamChannels = (int) info.channels;
        self.streamBits = (int) info.bits_per_sample;
        // total_samples counts frames per channel, not samples across all channels.
        self.declaredLength = (int64_t) info.total_samples;
    }

    // Samples of b bits become floats by a factor of 2^(1 - b), in double: no shifts.
    static FLAC__StreamDecoderWriteStatus write (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                 const FLAC__int32* const buffer[], void* client)
    {
        auto& self = *static_cast<FlacFileReader*> (client);
        const auto bits = (int) frame->header.bits_per_sample;
        // A frame whose channel count differs from STREAMINFO would not match pending and
        // numChannels. Aborting with damaged set makes decodeNextFrame fail.
        if ((int) frame->header.channels != self.streamChannels || bits < 1 || bits > 32)
        {
            self.damaged = true;
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }

        const auto length = (int) frame->header.blocksize;
        // For 16 bits the scale is 2^-15, so -32768 becomes -1.0 and 32767 just under 1.0; for 24
        // bits it is 2^-23.
        const auto scale = std::ldexp (1.0, 1 - bits);
        // The vectors are reused across frames; resize keeps them sized to the current channel
        // count and block size.
        self.pending.resize ((size_t) self.streamChannels);
        for (int c = 0; c < self.streamChannels; ++c)
        {
            auto& samples = self.pending[(size_t) c];
            samples.resize ((size_t) length);
            for (int i = 0; i < length; ++i)
                samples[(size_t) i] = (float) (buffer[c][i] * scale);
        }

        self.pendingLength = length;
        self.pendingPosition = 0;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void error (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* client)
    {
        // Any decoder error marks the stream damaged, and the next check in startDecoding or
        // decodeNextFrame turns it into fail.
        static_cast<FlacFileReader*> (client)->damaged = true;
    }
};

bool startsLikeFlac (juce::InputStream& stream)
{
    char magic[4] = {};
    // A stream shorter than four bytes is not treated as FLAC. Any stream that begins with an ID3
    // tag also goes to libFLAC.
    const auto found = stream.read (magic, 4) == 4 && (std::string (magic, 4) == "fLaC" || std::string (magic, 3) == "ID3");
    // Rewinds in every case, so whichever reader follows starts at byte 0.
    stream.setPosition (0);
    return found;
}
} // namespace

void AudioFileReader::fail (const std::string& problem) const
{
    // Never returns; every message names the file first.
    throw RenderError (RenderError::failure, name + ": " + problem);
}

std::unique_ptr<AudioFileReader> AudioFileReader::open (const juce::File& file)
{
    const auto name = file.getFullPathName().toStdString();
    if (! file.existsAsFile())
        throw RenderError (RenderError::failure, name + ": no such file");

    auto stream = file.createInputStream();
    if (stream == nullptr)
        throw RenderError (RenderError::failure, name + ": cannot be opened");

    return open (std::move (stream), name);
}

std::unique_ptr<AudioFileReader> AudioFileReader::open (std::unique_ptr<juce::InputStream> stream, const std::string& name)
{
    std::unique_ptr<AudioFileReader> reader;
    // The reader is chosen by content, not by the file's extension.
    if (startsLikeFlac (*stream))
        reader = std::make_unique<FlacFileReader> (std::move (stream), name);
    else
        reader = std::make_unique<FrameworkFileReader> (std::move (stream), name);

    // Written as ! (sampleRate > 0.0) so that a NaN rate, which fails every comparison, is also
    // rejected. A channel count of 0 counts as a damaged header, while counts above 2 get their
    // own message below.
    if (reader->numChannels < 1 || ! (reader->sampleRate > 0.0) || reader->sampleRate > highestSampleRate || reader->lengthInFrames < 0)
        reader->fail ("the file's header is damaged");
    if (reader->numChannels > 2)
        reader->fail (std::to_string (reader->numChannels) + " channels; only mono and stereo are supported");

    return reader;
}
} // namespace varnel12render
