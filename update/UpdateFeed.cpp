#include "update/UpdateFeed.h"

#include "storage/XmlTextGuard.h"

namespace LarkUpdate
{
namespace
{
// Calls visit (c, rest) for every character outside string literals, the quote that opens a
// literal included; rest points just past c. Returns false as soon as visit does. String
// literals follow JUCE's JSON reader: one opened by ' or " ends only at the same quote, and a
// backslash takes the next character with it, whatever that is.
template <typename Visitor>
bool visitOutsideStrings (const juce::String& text, Visitor&& visit)
{
    juce::juce_wchar openQuote = 0;
    auto escaped = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (openQuote != 0)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == openQuote)
                openQuote = 0;

            continue;
        }

        if (c == '"' || c == '\'')
            openQuote = c;

        if (! visit (c, p))
            return false;
    }

    return true;
}

bool isAsciiWhitespace (juce::juce_wchar c) noexcept
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// JUCE 7.0.5's JSON reader mishandles two inputs, so they are refused here before it sees them:
// - a minus sign not followed (after white space) by a digit: the reader asserts, and at the
//   end of the text it reads past the string's terminating zero. This is not JSON, so refusing
//   it turns away no well-formed feed.
// - an empty member name (""): valid JSON, but the reader asserts while making an empty
//   juce::Identifier and then rejects the whole document anyway. Refusing it here gives the
//   same result without the assertion; the feed names its members after products and fields,
//   none of them empty.
// Runs only on text that passed withinNestingLimit.
bool avoidsReaderPitfalls (const juce::String& text)
{
    static_assert (maxFeedNesting < 32, "container kinds are kept in the bits of a uint32");

    juce::uint32 objectLevels = 0;  // bit d set when the container at depth d is an object
    int depth = 0;
    auto expectingName = false;     // after "{" or an object's ",": the next string is a name
    auto awaitingDigit = false;     // after a minus sign

    const auto ok = visitOutsideStrings (text, [&] (juce::juce_wchar c, juce::CharPointer_UTF8 rest)
    {
        if (awaitingDigit)
        {
            if (isAsciiWhitespace (c))
                return true;

            if (c < '0' || c > '9')
                return false;

            awaitingDigit = false;
        }

        switch (c)
        {
            case '-':
                awaitingDigit = true;
                break;

            case '{':
            case '[':
                ++depth;
                objectLevels = c == '{' ? (objectLevels | (1u << depth)) : (objectLevels & ~(1u << depth));
                expectingName = c == '{';
                break;

            case '}':
            case ']':
                --depth;
                expectingName = false;
                break;

            case ',':
                expectingName = depth > 0 && (objectLevels & (1u << depth)) != 0;
                break;

            case '"':
                if (expectingName && *rest == '"')
                    return false;

                expectingName = false;
                break;

            case '\'':
                expectingName = false;
                break;

            default:
                break;
        }

        return depth >= 0 && depth <= maxFeedNesting;
    });

    return ok && ! awaitingDigit;
}

// JUCE 7.0.5's JSON reader gathers a number's leading digits in a 64-bit integer and its
// exponent's digits in an int, without a bound: more digits overflow a signed integer
// (undefined behaviour), even though the value is clamped afterwards. So a number with more
// leading digits than an int64 always holds, or with an exponent of more significant digits than
// any double needs, refuses the feed. No release entry needs such a number.
// Runs only on text that passed withinNestingLimit.
bool numbersWithinReaderRange (const juce::String& text)
{
    constexpr int maxIntegerDigits = XmlTextGuard::maxWholeNumberDigits;
    constexpr int maxExponentDigits = XmlTextGuard::maxExponentDigits;

    enum class Part { none, integer, fraction, exponentSign, exponent };
    auto part = Part::none;
    int digits = 0;

    return visitOutsideStrings (text, [&] (juce::juce_wchar c, juce::CharPointer_UTF8)
    {
        const auto isDigit = c >= '0' && c <= '9';

        switch (part)
        {
            case Part::none:
                if (isDigit)
                {
                    part = Part::integer;
                    digits = 1;
                }
                return true;

            case Part::integer:
                if (isDigit)
                    return ++digits <= maxIntegerDigits;

                part = c == '.' ? Part::fraction
                     : (c == 'e' || c == 'E') ? Part::exponentSign
                     : Part::none;
                digits = 0;
                return true;

            case Part::fraction:
                if (! isDigit)
                    part = (c == 'e' || c == 'E') ? Part::exponentSign : Part::none;
                return true;

            case Part::exponentSign:
            case Part::exponent:
                if (isDigit)
                {
                    part = Part::exponent;

                    // Leading zeros add nothing to the reader's exponent.
                    if (c != '0' || digits > 0)
                        ++digits;

                    return digits <= maxExponentDigits;
                }

                if (part == Part::exponentSign && (c == '+' || c == '-'))
                {
                    part = Part::exponent;
                    return true;
                }

                part = Part::none;
                return true;
        }

        return true;
    });
}

// Characters that are not Unicode scalar values (raw surrogates in the body, unpaired UTF-16
// units, JSON escapes of lone surrogates) become U+FFFD, so that no release holds text that
// cannot be written and read back.
juce::String memberText (const juce::var& entry, const juce::Identifier& name)
{
    return XmlTextGuard::replaceInvalidCharacters (entry.getProperty (name, {}).toString()).trim();
}
} // namespace

bool withinNestingLimit (const juce::String& text)
{
    int depth = 0;

    return visitOutsideStrings (text, [&depth] (juce::juce_wchar c, juce::CharPointer_UTF8)
    {
        if (c == '[' || c == '{')
            return ++depth <= maxFeedNesting;

        // A closer without an opener is never valid, and letting depth go negative would let
        // a run of closers hide as many openers after it.
        if (c == ']' || c == '}')
            return --depth >= 0;

        return true;
    });
}

Release parseFeed (const juce::String& body, const juce::String& productKey)
{
    // juce::Identifier asserts on an empty name, and no feed member can have one.
    if (productKey.isEmpty() || body.length() > maxFeedLength)
        return {};

    // The checks and JUCE's reader decode the text alike; invalid bytes are made U+FFFD first
    // all the same, as JUCE's decoder would read an overlong form as the character it spells.
    const auto text = XmlTextGuard::replaceInvalidCharacters (body);

    if (text.length() > maxFeedLength
        || ! withinNestingLimit (text) || ! avoidsReaderPitfalls (text) || ! numbersWithinReaderRange (text))
        return {};

    const auto root = juce::JSON::parse (text);
    const auto entry = root.getProperty (juce::Identifier (productKey), {});

    // Made once: every juce::Identifier made from text is looked up in JUCE's global pool.
    static const juce::Identifier versionName ("version"), urlName ("url"), notesName ("notes");

    Release release;
    release.version = memberText (entry, versionName);
    release.url = memberText (entry, urlName);
    // Trimmed again after the cut, which can fall just after white space inside the notes.
    release.notes = memberText (entry, notesName).substring (0, maxNotesLength).trimEnd();
    return release;
}

} // namespace LarkUpdate
