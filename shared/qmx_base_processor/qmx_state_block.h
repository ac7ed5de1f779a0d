// The state block that hosts keep in their projects: "VC2!", a 32-bit little-endian length,
// the XML text of the value tree, a zero byte.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace QMX
{
class StateBlock
{
public:
    // Far above any block the maker's plug-ins write (a few hundred bytes), far below one
    // that would stall the host's loading of a project.
    static constexpr size_t maxSize = 1 << 20;
    // The processor's tree is two levels deep.
    static constexpr int maxDepth = 16;
    // Ours have two; a tree property is found by a linear search, so thousands would make
    // reading a damaged block take minutes.
    static constexpr int maxAttributes = 64;

    // The tree a block holds, or an invalid tree for a block to ignore: too short or too
    // large, a wrong magic or a non-positive length, text that is not valid UTF-8, or text
    // that is not plain XML (elements, attributes, comments, processing instructions, text,
    // CDATA and the predefined and numeric character references; no document type, nothing
    // nested deeper than `maxDepth`). A length beyond the data is cut to the data; the text
    // ends at its first zero byte. Text content is dropped, as value trees have none.
    //
    // Damaged project files reach the processor through here, so the reader is our own: the
    // framework's XML parser loops forever, recurses without bound and reads past its buffer
    // on some malformed text.
    static juce::ValueTree read (const void* data, size_t sizeInBytes);
};
} // namespace QMX
