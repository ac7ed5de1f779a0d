// Reading the user settings file that all of the maker's plug-ins share.
#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <string>
#include <string_view>

namespace QMX
{
class SettingsFile
{
public:
    // Real settings files are a few lines long, one level deep.
    static constexpr size_t maxSize = 65536;
    static constexpr int maxNesting = 32;

    // The members of the JSON object a settings text holds whose values are strings, by name,
    // the last of a repeated name winning. A text that is not an object (an array, nothing),
    // that is malformed, or that nests deeper than `maxNesting` holds none.
    //
    // The grammar is the framework's JSON reader's (strings may also be single-quoted, a
    // trailing comma is allowed, whatever follows the object is ignored), read without
    // recursing past the nesting limit or overflowing on long numbers, which the framework's
    // reader does.
    static std::map<std::string, std::string> readStrings (std::string_view text);

    // The same for the file at an absolute path; nothing for a missing, unreadable or larger
    // file.
    static std::map<std::string, std::string> read (const juce::String& path);
};
} // namespace QMX
