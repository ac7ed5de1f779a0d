#include "qmx_file_writing.h"

namespace QMX
{
bool replaceFileAtomically (const juce::File& target, const juce::String& text)
{
    return replaceFileAtomically (target, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

bool replaceFileAtomically (const juce::File& target, const void* data, size_t size)
{
    // In the target's own folder, so that the final rename stays on one file system.
    const juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream stream (temporary.getFile());
        if (! stream.openedOk() || ! stream.write (data, size))
            return false;
        stream.flush();
        if (stream.getStatus().failed())
            return false;
    }

    // The stream's buffer hides a short write (a full disk, a file size limit); the size on
    // disk does not.
    return temporary.getFile().getSize() == (juce::int64) size && temporary.getFile().replaceFileIn (target);
}
} // namespace QMX
