#include "qmx_file_writing.h"

namespace QMX
{
bool replaceFileAtomically (const juce::File& target, const juce::String& text)
{
    // In the target's own folder, so that the final rename stays on one file system.
    const juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    const auto size = text.getNumBytesAsUTF8();
    {
        juce::FileOutputStream stream (temporary.getFile());
        if (! stream.openedOk() || ! stream.write (text.toRawUTF8(), size))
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
