/*
 * Turns a state block kept by a host into a value tree. read checks the size, magic and declared
 * length, trims the text to the data and to its first zero byte, and requires strict UTF-8 before
 * handing the text to XmlTreeReader. The reader walks the text with one position that only moves
 * forward. It skips leading blanks, comments and processing instructions, then reads one root
 * element. readElement and readContent call each other for nested elements, passing a depth that
 * is checked against StateBlock::maxDepth. Attributes become properties, while text, CDATA and
 * references outside attributes are consumed and dropped; a failure at any step yields an invalid
 * tree.
 */
#include "qmx_state_block.h"

#include "qmx_utf8.h"

#include <optional>
#include <string>

namespace QMX
{
namespace
{
// The magic and the 32-bit length fill these eight bytes, and the XML text starts right after
// them.
constexpr size_t headerSize = 8;

// Only for text already checked to be valid UTF-8.
juce::String textOf (std::string_view text)
{
    // The views passed here are slices of the block and are not zero-terminated, so the explicit
    // size is what bounds the conversion.
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

// Reads the subset of XML that value trees are written in, without recursing deeper than
// the depth limit and without looking past the end of its text. Every fault ends the
// reading with an invalid tree.
class XmlTreeReader
{
public:
    explicit XmlTreeReader (std::string_view textToRead) : text (textToRead) {}

    // The root is read at depth 1, so StateBlock::maxDepth counts the root itself as one level.
    juce::ValueTree readDocument()
    {
        // Only unterminated markup fails here. Leading text or a document type falls through to
        // readElement, which rejects anything that is not '<' followed by a name, such as
        // "<!DOCTYPE".
        if (! skipMarkup())
            return {};

        juce::ValueTree root;
        if (! readElement (root, 1))
            return {};
        // As with the framework's parser, whatever follows the root element is ignored.
        return root;
    }

private:
    std::string_view text;
    // Index of the next unread byte. No method moves it beyond text.size(), which keeps the substr
    // calls in range.
    size_t position = 0;

    bool atEnd() const { return position >= text.size(); }
    // Returns '\0' past the end, so lookahead needs no bounds check. A real zero byte cannot
    // occur, because read cuts the text at the first one.
    char peek (size_t ahead = 0) const { return position + ahead < text.size() ? text[position + ahead] : '\0'; }

    // substr clamps the length at the end of the text, so a prefix that runs past the end compares
    // shorter and fails.
    bool startsWith (std::string_view prefix) const { return text.substr (position, prefix.size()) == prefix; }

    bool skip (std::string_view prefix)
    {
        if (! startsWith (prefix))
            return false;
        position += prefix.size();
        return true;
    }

    // prefix must be lower case, because only the text side is lowered; this is how "&AMP;" reads
    // like "&amp;". The cast through unsigned char keeps bytes above 0x7f from turning into
    // negative characters.
    bool skipIgnoringCase (std::string_view prefix)
    {
        const auto candidate = text.substr (position, prefix.size());
        if (candidate.size() != prefix.size())
            return false;
        for (size_t i = 0; i < prefix.size(); ++i)
            if (juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (unsigned char) candidate[i]) != (juce::juce_wchar) prefix[i])
                return false;
        position += prefix.size();
        return true;
    }

    // Moves past `terminator`; false if the text ends first.
    bool skipPast (std::string_view terminator)
    {
        // The search starts at the current position, so after "<!--" the text "<!-->" has no
        // closer and counts as unterminated.
        const auto found = text.find (terminator, position);
        if (found == std::string_view::npos)
            return false;
        position = found + terminator.size();
        return true;
    }

    static bool isBlank (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    void skipBlanks()
    {
        while (! atEnd() && isBlank (peek()))
            ++position;
    }

    // none leaves the position unchanged. unterminated means an opener was found without its
    // closer, and every caller treats that as failure.
    enum class Markup
    {
        none,
        skipped,
        unterminated
    };

    // A comment or a processing instruction (the XML declaration among them).
    Markup skipCommentOrInstruction()
    {
        static constexpr std::pair<std::string_view, std::string_view> kinds[] = { { "<!--", "-->" }, { "<?", "?>" } };
        for (const auto& [open, close] : kinds)
            if (skip (open))
                return skipPast (close) ? Markup::skipped : Markup::unterminated;
        return Markup::none;
    }

    // Blanks, comments and processing instructions.
    bool skipMarkup()
    {
        // Repeats until something other than blanks and markup appears, and is false only on
        // unterminated markup.
        for (;;)
        {
            skipBlanks();
            const auto markup = skipCommentOrInstruction();
            if (markup != Markup::skipped)
                return markup == Markup::none;
        }
    }

    // Names are ASCII only, so a name stops at the first other byte: for example, "<a\xC3\xA9>"
    // reads "a", and the next attribute name is then empty.
    static bool isNameCharacter (char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == '-' || c == ':' || c == '.';
    }

    std::string_view readName()
    {
        const auto start = position;
        while (! atEnd() && isNameCharacter (peek()))
            ++position;
        return text.substr (start, position - start);
    }

    // After the '&': one of the five predefined entities (in any case, as the framework
    // reads them) or a character reference to a character other than U+0000.
    bool readReference (std::string& out)
    {
        // Each name includes its ';', so "&ampx" matches none of them.
        static constexpr std::pair<std::string_view, char> predefined[] = {
            { "amp;", '&' }, { "lt;", '<' }, { "gt;", '>' }, { "quot;", '"' }, { "apos;", '\'' }
        };

        for (const auto& [name, character] : predefined)
        {
            if (skipIgnoringCase (name))
            {
                out += character;
                return true;
            }
        }

        if (! skip ("#"))
            return false;

        // For example, "&#x41;" reads hex digits 4 and 1 into 0x41, and "&#65;" gives 65; both
        // append 'A'.
        const auto hex = skip ("x") || skip ("X");
        uint32_t code = 0;
        int digits = 0;
        for (; ! atEnd() && peek() != ';'; ++position)
        {
            const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) peek())
                                   : (peek() >= '0' && peek() <= '9' ? peek() - '0' : -1);
            // Eight digits at most keeps code within 32 bits: the largest values are 0xffffffff
            // and 99999999.
            if (digit < 0 || ++digits > 8)
                return false;
            code = code * (hex ? 16u : 10u) + (uint32_t) digit;
        }

        // "&#;", a missing ';', U+0000 and surrogates such as "&#xd800;" all fail. Passing this
        // check meets appendUtf8's precondition.
        if (digits == 0 || ! skip (";") || code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;

        appendUtf8 (out, code);
        return true;
    }

    std::optional<std::string> readQuoted()
    {
        // The opening quote also closes the value, so 'a"b' keeps its double quote.
        const auto quote = peek();
        if (quote != '"' && quote != '\'')
            return std::nullopt;
        ++position;

        std::string value;
        while (! atEnd() && peek() != quote)
        {
            if (peek() == '<')
                return std::nullopt;
            if (peek() == '&')
            {
                ++position;
                if (! readReference (value))
                    return std::nullopt;
            }
            else
                value += text[position++];
        }

        // Fails when the text ends before the closing quote.
        if (! skip (std::string_view (&quote, 1)))
            return std::nullopt;
        return value;
    }

    // From '<' up to and including the end of the element.
    bool readElement (juce::ValueTree& element, int depth)
    {
        // Depth is checked before anything is consumed, so nesting deeper than the limit fails
        // without recursing further.
        if (depth > StateBlock::maxDepth || ! skip ("<"))
            return false;

        const auto name = readName();
        if (name.empty())
            return false;
        element = juce::ValueTree (juce::Identifier { textOf (name) });

        // The limit is tested only when another attribute follows, so exactly maxAttributes
        // attributes are accepted.
        for (int numAttributes = 0;; ++numAttributes)
        {
            skipBlanks();
            if (skip ("/>"))
                return true;
            if (skip (">"))
                break;

            const auto attribute = readName();
            skipBlanks();
            // An attribute needs '=' and a quoted value, so a bare name as in "<a b>" fails.
            if (attribute.empty() || numAttributes >= StateBlock::maxAttributes || ! skip ("="))
                return false;
            skipBlanks();

            const auto value = readQuoted();
            const juce::Identifier property { textOf (attribute) };
            // A repeated attribute name fails instead of overwriting the first value.
            if (! value || element.hasProperty (property))
                return false;
            element.setProperty (property, textOf (*value), nullptr);
        }

        // Reached only after '>'; the "/>" form has already returned with no content.
        return readContent (element, name, depth);
    }

    // Children, text and markup up to the element's end tag.
    bool readContent (juce::ValueTree& element, std::string_view name, int depth)
    {
        // Scratch string for decoding references in text: each reference is validated, and its
        // result is discarded.
        std::string ignoredText;
        for (;;)
        {
            if (atEnd())
                return false;

            if (skip ("</"))
            {
                const auto endName = readName();
                skipBlanks();
                // The end tag must repeat the start name exactly, with case counted, and may have
                // blanks before '>'. For example, "<a></A>" fails.
                return endName == name && skip (">");
            }

            const auto markup = skipCommentOrInstruction();
            if (markup == Markup::unterminated)
                return false;
            if (markup == Markup::skipped)
                continue;

            // CDATA contents are skipped unread, so a '<' inside them does not start a child.
            if (skip ("<![CDATA["))
            {
                if (! skipPast ("]]>"))
                    return false;
            }
            else if (peek() == '<')
            {
                // A child read one level deeper; a failure anywhere inside it fails every
                // enclosing element.
                juce::ValueTree child;
                if (! readElement (child, depth + 1))
                    return false;
                element.appendChild (child, nullptr);
            }
            else if (peek() == '&')
            {
                ++position;
                ignoredText.clear();
                if (! readReference (ignoredText))
                    return false;
            }
            else
                ++position;
        }
    }
};
} // namespace

// At least one text byte must follow the header. The cheap checks come before the UTF-8 scan and
// the parse.
juce::ValueTree StateBlock::read (const void* data, size_t sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= headerSize || sizeInBytes > maxSize)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    // Both sides are read the same way, so this compares the first four bytes with the magic byte
    // for byte.
    if (juce::ByteOrder::littleEndianInt (bytes) != juce::ByteOrder::littleEndianInt ("VC2!"))
        return {};

    // The cast to a signed value makes a stored length with its top bit set negative, so it is
    // rejected together with zero.
    const auto length = (int32_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length <= 0)
        return {};

    // For example, with 100 bytes of data, a length of 500 gives 92 bytes of text, while a length
    // of 20 gives 20 bytes and ignores the rest.
    auto text = std::string_view (bytes + headerSize, std::min ((size_t) length, sizeInBytes - headerSize));
    // find returns npos when there is no zero byte, and substr(0, npos) then keeps the whole view.
    text = text.substr (0, text.find ('\0'));

    if (! isValidUtf8 (text))
        return {};

    return XmlTreeReader (text).readDocument();
}
} // namespace QMX
