/*
 * Writes rendered audio to a temporary file in the destination's folder and moves it into place on
 * commit. The constructor chooses the format from the extension, checks the bit depth and the
 * folder, and gives the format writer a ForwardingStream so the real file stream stays in this
 * object. write streams the samples. commit destroys the writer so it writes its final header,
 * checks the file stream's status, and only then replaces the target.
 */
#include "AudioFileWriter.h"

#include "RenderError.h"

namespace varnel12render
{
namespace
{
std::string nameOf (const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

// Format writers own and delete their output stream, and some write their final header only
// then; forwarding to a file stream we keep lets us see whether those last writes succeeded.
class ForwardingStream final : public juce::OutputStream
{
public:
    // Holds only a reference, so the FileOutputStream must outlive it; commit and the member order
    // both keep that true.
    explicit ForwardingStream (juce::FileOutputStream& destination) : target (destination) {}

    void flush() override { target.flush(); }
    bool setPosition (juce::int64 position) override { return target.setPosition (position); }
    juce::int64 getPosition() override { return target.getPosition(); }
    bool write (const void* data, size_t numBytes) override { return target.write (data, numBytes); }

private:
    juce::FileOutputStream& target;
};
} // namespace

AudioFileWriter::AudioFileWriter (juce::AudioFormatManager& formats, const juce::File& output,
                                  double sampleRate, int numChannels, bool floatOutput)
    : destination (output), temporary (output)
{
    auto* format = formats.findFormatForFileExtension (destination.getFileExtension());
    if (format == nullptr)
        throw RenderError (RenderError::usage, nameOf (destination) + ": cannot tell the output format from the extension (use .wav, .aif, .aiff or .flac)");

    // Float output is 32-bit and only possible in WAV; otherwise samples are 24-bit integers.
    const auto bits = floatOutput ? 32 : 24;
    if (floatOutput && ! format->getFormatName().containsIgnoreCase ("WAV"))
        throw RenderError (RenderError::usage, nameOf (destination) + ": 32-bit float output needs a .wav file");
    if (! format->getPossibleBitDepths().contains (bits))
        throw RenderError (RenderError::usage, nameOf (destination) + ": " + format->getFormatName().toStdString() + " cannot store " + std::to_string (bits) + "-bit samples");

    if (! destination.getParentDirectory().isDirectory())
        throw RenderError (RenderError::usage, nameOf (destination) + ": the output folder does not exist");

    file = std::make_unique<juce::FileOutputStream> (temporary.getFile());
    if (! file->openedOk())
        throw RenderError (RenderError::failure, nameOf (destination) + ": cannot write in " + nameOf (destination.getParentDirectory())
                                                     + " (" + file->getStatus().getErrorMessage().toStdString() + ")");

    // The unique_ptr still owns the forwarding stream until the writer has been created, so it is
    // released only after that check succeeds.
    auto forwarding = std::make_unique<ForwardingStream> (*file);
    writer.reset (format->createWriterFor (forwarding.get(), sampleRate, (unsigned int) numChannels, bits, {}, 0));
    if (writer == nullptr)
        throw RenderError (RenderError::failure, nameOf (destination) + ": " + format->getFormatName().toStdString() + " cannot store "
                                                     + std::to_string (numChannels) + " channels at " + std::to_string ((int) sampleRate) + " Hz");
    forwarding.release();
}

// Members are destroyed in reverse order, so the writer and its forwarding stream go before the
// file they forward to. Without commit, juce::TemporaryFile removes the temporary file and the
// destination is left untouched.
AudioFileWriter::~AudioFileWriter() = default;

void AudioFileWriter::write (const juce::AudioBuffer<float>& buffer, int start, int numSamples)
{
    // Checks both the writer's result and the file stream's status, so a failed write seen by
    // either one stops the render.
    if (! writer->writeFromAudioSampleBuffer (buffer, start, numSamples) || file->getStatus().failed())
        throw RenderError (RenderError::failure, nameOf (destination) + ": writing failed (is the disk full?)");
}

void AudioFileWriter::commit()
{
    // Destroying the writer sends its last header bytes through the forwarding stream. The status
    // is read after the flush but before closing, and the rename happens only after all of that
    // succeeds.
    writer.reset();
    file->flush();
    const auto ok = file->getStatus().wasOk();
    file.reset();

    if (! ok)
        throw RenderError (RenderError::failure, nameOf (destination) + ": writing failed (is the disk full?)");
    if (! temporary.overwriteTargetFileWithTemporary())
        throw RenderError (RenderError::failure, nameOf (destination) + ": cannot replace the file");
}
} // namespace varnel12render
