// The guard in front of JUCE's XML reader, against the reader itself. Whatever text the guard
// accepts, JUCE's reader must read quickly (libFuzzer's time-out bounds it), without an assertion
// and into a document within the guard's nesting limit: the guard and the reader must see the
// same text. Under limits on attributes, the guard must accept a text exactly when it accepts it
// without them and the document read holds no more attributes than they allow. And what JUCE's
// writer makes of that document, as the settings file and the plug-in state write it, the guard
// must accept again, reading back to the same document.

#include "tests/fuzz/FuzzEnvironment.h"

#include "storage/XmlTextGuard.h"

#include <utility>
#include <vector>

namespace
{
// Limits on attributes that short inputs reach.
constexpr XmlTextGuard::Limits attributeLimits { XmlTextGuard::defaultMaxDepth, 3, 8 };

// The deepest nesting of elements in the document, counted without recursion (the document
// comes from a text the guard accepted, but that is what is being checked).
int depthOf (const juce::XmlElement& root)
{
    int deepest = 0;
    std::vector<std::pair<const juce::XmlElement*, int>> pending { { &root, 1 } };

    while (! pending.empty())
    {
        const auto [element, depth] = pending.back();
        pending.pop_back();
        deepest = juce::jmax (deepest, depth);

        for (auto* child : element->getChildIterator())
            if (! child->isTextElement())
                pending.emplace_back (child, depth + 1);
    }

    return deepest;
}

// Whether the document's elements hold at most as many attributes as attributeLimits allow, on
// each and in all (JUCE keeps a text element's text as an attribute: those are not counted).
bool hasAttributesWithinLimits (const juce::XmlElement& root)
{
    int inAll = 0;
    std::vector<const juce::XmlElement*> pending { &root };

    while (! pending.empty())
    {
        const auto* element = pending.back();
        pending.pop_back();
        const auto count = element->getNumAttributes();
        inAll += count;

        if (count > attributeLimits.maxAttributesPerElement || inAll > attributeLimits.maxAttributes)
            return false;

        for (auto* child : element->getChildIterator())
            if (! child->isTextElement())
                pending.push_back (child);
    }

    return true;
}

bool holdsText (const juce::XmlElement& element)
{
    for (auto* child : element.getChildIterator())
        if (child->isTextElement() || holdsText (*child))
            return true;

    return false;
}

void requireWrittenTextReadsBack (const juce::XmlElement& document, const juce::XmlElement::TextFormat& format,
                                  const char* writer, bool compare)
{
    const auto text = document.toString (format);
    const auto* utf8 = text.toRawUTF8();
    const auto numBytes = text.getNumBytesAsUTF8();

    if (! XmlTextGuard::isSafeToParse (utf8, numBytes))
        FuzzEnvironment::fail (juce::String ("the guard refuses what JUCE's writer made of an accepted text (") + writer + ")",
                               utf8, numBytes);

    const auto reread = XmlTextGuard::parse (utf8, numBytes);

    if (reread == nullptr)
        FuzzEnvironment::fail (juce::String ("what JUCE's writer made of an accepted text does not read back (") + writer + ")",
                               utf8, numBytes);

    if (compare && ! reread->isEquivalentTo (&document, false))
        FuzzEnvironment::fail (juce::String ("what JUCE's writer made of an accepted text reads back as another document (")
                                   + writer + ")",
                               utf8, numBytes);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzEnvironment::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto* text = reinterpret_cast<const char*> (data);
    const auto safeWithinLimits = XmlTextGuard::isSafeToParse (text, size, attributeLimits);

    if (! XmlTextGuard::isSafeToParse (text, size))
    {
        if (safeWithinLimits)
            FuzzEnvironment::fail ("the guard accepts under limits on attributes a text it refuses without them");

        return 0;
    }

    const auto document = XmlTextGuard::parse (text, size);

    if (document == nullptr)
        FuzzEnvironment::fail ("the guard accepts a text that JUCE's reader does not read");

    const auto depth = depthOf (*document);

    if (depth > XmlTextGuard::defaultMaxDepth)
        FuzzEnvironment::fail ("the guard accepts a text that JUCE's reader reads " + juce::String (depth) + " elements deep");

    if (safeWithinLimits != hasAttributesWithinLimits (*document))
        FuzzEnvironment::fail (safeWithinLimits ? "the guard accepts under limits a text JUCE's reader reads with more attributes"
                                                : "the guard refuses under limits a text JUCE's reader reads with no more attributes");

    // Text content changes its white space in the writer's layout, so only documents without it
    // must read back the same. The plug-in state is written on one line, and holds no text; JUCE's
    // one-line writer cannot write an element after text.
    const auto withText = holdsText (*document);
    requireWrittenTextReadsBack (*document, {}, "as the settings file writes", ! withText);

    if (! withText)
        requireWrittenTextReadsBack (*document, juce::XmlElement::TextFormat().singleLine(), "as the plug-in state writes", true);

    return 0;
}
