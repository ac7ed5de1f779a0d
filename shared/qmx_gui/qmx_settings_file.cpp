/*
 * Parses a settings text with a hand-written JSON reader that walks the bytes once from a single
 * position and keeps only the top-level members whose values are strings. readTopLevelStrings
 * skips a UTF-8 byte order mark and needs a '{'. readObject, readArray and readValue then call one
 * another, and each nested object or array adds one to the depth, so the walk stops at maxNesting.
 * A failure anywhere discards every member collected so far.
 */
#include "qmx_settings_file.h"

#include "qmx_utf8.h"

#include <optional>

namespace QMX
{
namespace
{
class JsonReader
{
public:
    // Cut at the first NUL byte because peek and next return '\0' as the end-of-text mark, so
    // nothing after an embedded NUL is read.
    explicit JsonReader (std::string_view textToRead) : text (textToRead.substr (0, textToRead.find ('\0'))) {}

    std::map<std::string, std::string> readTopLevelStrings()
    {
        constexpr std::string_view byteOrderMark = "\xef\xbb\xbf";
        if (text.substr (0, byteOrderMark.size()) == byteOrderMark)
            position = byteOrderMark.size();

        skipBlanks();
        if (! match ('{'))
            return {};

        std::map<std::string, std::string> strings;
        // Members gathered before a later syntax error are dropped with the rest, and text after
        // the closing brace is never examined.
        if (! readObject (1, &strings))
            return {};
        return strings;
    }

private:
    std::string_view text;
    size_t position = 0;

    char peek() const { return position < text.size() ? text[position] : '\0'; }
    char next() { return position < text.size() ? text[position++] : '\0'; }

    bool match (char c)
    {
        if (peek() != c)
            return false;
        ++position;
        return true;
    }

    // Space, plus tab, line feed, vertical tab, form feed and carriage return (9 to 13).
    static bool isBlank (char c) { return c == ' ' || (c >= 9 && c <= 13); }
    static bool isDigit (char c) { return c >= '0' && c <= '9'; }

    void skipBlanks()
    {
        while (isBlank (peek()))
            ++position;
    }

    bool matchWord (std::string_view word)
    {
        if (text.substr (position, word.size()) != word)
            return false;
        position += word.size();
        return true;
    }

    // After the opening quote.
    std::optional<std::string> readString (char quote)
    {
        std::string value;
        for (;;)
        {
            auto c = next();
            if (c == quote)
                return value;
            // The text ended before the closing quote; raw line breaks inside a string are kept as
            // they are.
            if (c == '\0')
                return std::nullopt;
            if (c != '\\')
            {
                value += c;
                continue;
            }

            c = next();
            switch (c)
            {
                case 'a': value += '\a'; break;
                case 'b': value += '\b'; break;
                case 'f': value += '\f'; break;
                case 'n': value += '\n'; break;
                case 'r': value += '\r'; break;
                case 't': value += '\t'; break;
                case 'u':
                {
                    uint32_t code = 0;
                    for (int i = 0; i < 4; ++i)
                    {
                        // Cast through unsigned char so a high byte does not sign-extend; the end
                        // mark '\0' is not a hex digit, so the escape fails.
                        const auto digit = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) next());
                        if (digit < 0)
                            return std::nullopt;
                        code = code * 16 + (uint32_t) digit;
                    }
                    if (code == 0)
                        return std::nullopt;
                    // A lone half of a surrogate pair stands for itself in the framework's reading;
                    // here it becomes the replacement character, which no setting equals either.
                    appendUtf8 (value, code >= 0xd800 && code <= 0xdfff ? 0xfffd : code);
                    break;
                }
                case '\0': return std::nullopt;
                default: value += c; break;
            }
        }
    }

    // Digits, then a fraction and an exponent as the framework reads them; after the first
    // digit or a minus sign and blanks.
    bool readNumber()
    {
        if (! isDigit (peek()))
            return false;
        while (isDigit (peek()))
            ++position;

        if (peek() == '.' || peek() == 'e' || peek() == 'E')
        {
            // Digits with at most one point: in "1.2.3" the scan stops at the second point, and
            // the caller then fails on it.
            for (bool point = false; isDigit (peek()) || (! point && peek() == '.'); ++position)
                point = point || peek() == '.';

            if (peek() == 'e' || peek() == 'E')
            {
                const auto beforeExponent = position++;
                if (peek() == '+' || peek() == '-')
                    ++position;
                // An 'e' without exponent digits is handed back, so "1e" ends before the 'e' and
                // the caller rejects it.
                if (! isDigit (peek()))
                    position = beforeExponent;
                while (isDigit (peek()))
                    ++position;
            }
            return true;
        }

        const auto c = peek();
        // A plain integer must be followed by a delimiter, so "12abc" fails here.
        return isBlank (c) || c == ',' || c == '}' || c == ']' || c == '\0';
    }

    // Any value; a string is handed back through `string` when one is asked for.
    bool readValue (int depth, std::optional<std::string>* string)
    {
        skipBlanks();
        // Only a digit starts an unsigned number; a leading '+' or '.' falls to the default case
        // and fails.
        if (isDigit (peek()))
            return readNumber();

        const auto c = next();
        switch (c)
        {
            case '{': return readObject (depth + 1, nullptr);
            case '[': return readArray (depth + 1);
            case '"':
            case '\'':
            {
                auto value = readString (c);
                if (! value)
                    return false;
                if (string != nullptr)
                    *string = std::move (value);
                return true;
            }
            case '-':
                // Blanks may sit between the sign and the digits, so "- 5" reads as a number.
                skipBlanks();
                return readNumber();
            // Only the tail after the first letter is matched; "trueX" passes here and then fails
            // at the caller on the 'X'.
            case 't': return matchWord ("rue");
            case 'f': return matchWord ("alse");
            case 'n': return matchWord ("ull");
            default: return false;
        }
    }

    // After the '{'. Collects the members that are strings when `strings` is given.
    bool readObject (int depth, std::map<std::string, std::string>* strings)
    {
        // The outermost object is depth 1, so an object or array at depth 33 fails the whole text.
        if (depth > SettingsFile::maxNesting)
            return false;

        for (;;)
        {
            skipBlanks();
            const auto c = next();
            if (c == '}')
                return true;
            if (c != '"')
                return false;

            const auto name = readString ('"');
            skipBlanks();
            if (! name || name->empty() || ! match (':'))
                return false;

            std::optional<std::string> value;
            if (! readValue (depth, &value))
                return false;

            if (strings != nullptr)
            {
                // A repeated name takes its last value; if that value is not a string, the earlier
                // string is erased, so {"k":"a","k":1} yields no k.
                if (value)
                    (*strings)[*name] = *value;
                else
                    strings->erase (*name);
            }

            skipBlanks();
            // After a comma the loop accepts '}' at once, which allows a trailing comma.
            if (match (','))
                continue;
            if (! match ('}'))
                return false;
            return true;
        }
    }

    // After the '['.
    bool readArray (int depth)
    {
        if (depth > SettingsFile::maxNesting)
            return false;

        for (;;)
        {
            skipBlanks();
            if (match (']'))
                return true;
            if (peek() == '\0' || ! readValue (depth, nullptr))
                return false;

            skipBlanks();
            if (match (','))
                continue;
            return match (']');
        }
    }
};
} // namespace

std::map<std::string, std::string> SettingsFile::readStrings (std::string_view text)
{
    return JsonReader (text).readTopLevelStrings();
}

std::map<std::string, std::string> SettingsFile::read (const juce::String& path)
{
    if (! juce::File::isAbsolutePath (path))
        return {};

    const juce::File file (path);
    juce::MemoryBlock data;
    // The size is checked before loading, so a file over maxSize bytes is never read into memory.
    if (! file.existsAsFile() || file.getSize() > (juce::int64) maxSize || ! file.loadFileAsData (data))
        return {};

    return readStrings (std::string_view (static_cast<const char*> (data.getData()), data.getSize()));
}
} // namespace QMX
