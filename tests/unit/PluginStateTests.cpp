#include "processor/StateBlob.h"
#include "processor/StateRestoreReport.h"
#include "processor/TessalineProcessor.h"
#include "storage/XmlTextGuard.h"
#include "tests/support/RawBytes.h"
#include "tests/support/TimeLimit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<char>;

// The saved parameters, in host order (a function: the ids are made at start-up too).
juce::StringArray savedParameterIds()
{
    return { ParamIDs::listen, ParamIDs::swap, ParamIDs::flip, ParamIDs::monoBass,
             ParamIDs::width, ParamIDs::output, ParamIDs::lowSplit, ParamIDs::highSplit };
}

void setParameter (TessalineProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

float rawValue (TessalineProcessor& processor, const juce::String& id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

float defaultValue (TessalineProcessor& processor, const juce::String& id)
{
    auto* parameter = processor.parameters.getParameter (id);
    return parameter->convertFrom0to1 (parameter->getDefaultValue());
}

// Parameters away from their defaults, in the badge, with a verdict the analysis left at "safe".
void makeDistinct (TessalineProcessor& processor)
{
    setParameter (processor, ParamIDs::listen, 3.0f);
    setParameter (processor, ParamIDs::swap, 1.0f);
    setParameter (processor, ParamIDs::monoBass, 120.0f);
    setParameter (processor, ParamIDs::width, 1.5f);
    setParameter (processor, ParamIDs::output, -6.0f);
    setParameter (processor, ParamIDs::highSplit, 4000.0f);
    processor.badgeMode = true;
    processor.verdictParameter->setValueNotifyingHost (1.0f);
}

struct Observed
{
    std::vector<float> values;
    bool badge = false;
    float verdict = 0.0f;

    bool operator== (const Observed& other) const
    {
        return values == other.values && badge == other.badge && verdict == other.verdict;
    }
};

Observed observe (TessalineProcessor& processor)
{
    Observed observed;

    for (const auto& id : savedParameterIds())
        observed.values.push_back (rawValue (processor, id));

    observed.badge = processor.badgeMode.load();
    observed.verdict = processor.verdictParameter->get();
    return observed;
}

Bytes save (TessalineProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    const auto* data = static_cast<const char*> (block.getData());
    return Bytes (data, data + block.getSize());
}

void load (TessalineProcessor& processor, const Bytes& blob)
{
    processor.setStateInformation (blob.empty() ? nullptr : blob.data(), static_cast<int> (blob.size()));
}

void writeLength (Bytes& blob, juce::uint32 length)
{
    for (int i = 0; i < 4; ++i)
        blob[static_cast<size_t> (4 + i)] = static_cast<char> ((length >> (8 * i)) & 0xff);
}

juce::uint32 readLength (const Bytes& blob)
{
    return juce::ByteOrder::littleEndianInt (blob.data() + 4);
}

// A blob in the plug-in's layout around text given as bytes, which need not be UTF-8: magic,
// length, text, zero byte. (Made whole and then copied: GCC 12 warns falsely about inserting
// into a vector made from a list, at -O2 and above.)
Bytes blobOfBytes (const std::string& text)
{
    const auto bytes = std::string ("VC2!\0\0\0\0", 8) + text + '\0';
    Bytes blob (bytes.begin(), bytes.end());
    writeLength (blob, static_cast<juce::uint32> (text.size()));
    return blob;
}

Bytes makeBlob (const juce::String& xmlText)
{
    return blobOfBytes (xmlText.toStdString());
}

juce::String textOf (const Bytes& blob)
{
    return juce::String::fromUTF8 (blob.data() + 8, static_cast<int> (readLength (blob)));
}

juce::String stateXml (const juce::String& rootAttributes, const juce::String& children = {},
                       const juce::String& tag = "Tessaline")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + tag + " " + rootAttributes + ">" + children
           + "<PARAM id=\"width\" value=\"0.25\"/></" + tag + ">";
}

// Attributes for a tag, count of them with distinct names: prefix0="0" prefix1="1" ...
juce::String attributesNamed (const juce::String& prefix, int count, int first = 0)
{
    juce::String attributes;

    for (int i = first; i < first + count; ++i)
        attributes << " " << prefix << i << "=\"" << i << "\"";

    return attributes;
}

// EXTRA elements holding count attributes of distinct names between them, as many as
// maxStateAttributesPerElement on each.
juce::String elementsWithAttributes (int count)
{
    juce::String elements;

    for (int first = 0; first < count; first += maxStateAttributesPerElement)
        elements << "<EXTRA" << attributesNamed ("a", juce::jmin (maxStateAttributesPerElement, count - first), first) << "/>";

    return elements;
}

// A state text of exactly numBytes bytes, padded with a note.
juce::String stateOfLength (int numBytes)
{
    const auto padding = numBytes - stateXml ("badge=\"1\" note=\"\"").getNumBytesAsUTF8();
    return stateXml ("badge=\"1\" note=\"" + juce::String::repeatedString ("x", static_cast<int> (padding)) + "\"");
}

// The parameters whose value is not finite or lies outside the range, as "id raw/normalised".
juce::String unusableValues (TessalineProcessor& processor)
{
    juce::String unusable;

    for (const auto& id : savedParameterIds())
    {
        auto* parameter = processor.parameters.getParameter (id);
        const auto& range = parameter->getNormalisableRange();
        const float raw = rawValue (processor, id);
        const float normalised = parameter->getValue();

        if (! std::isfinite (raw) || raw < range.start || raw > range.end
            || ! std::isfinite (normalised) || normalised < 0.0f || normalised > 1.0f)
            unusable << id << " " << raw << "/" << normalised << "; ";
    }

    return unusable;
}

// Debug assertions of JUCE and undefined behaviour reported by the sanitizer, in captured output.
bool reportsAProblem (const std::string& messages)
{
    return messages.find ("Assertion") != std::string::npos || messages.find ("runtime error") != std::string::npos;
}

// Loads with a limit on the time taken: a blob that hangs JUCE's reader fails the run.
void loadWithinTimeLimit (TessalineProcessor& processor, const Bytes& blob, const std::string& what)
{
    const TimeLimit limit ("loading the state blob \"" + what + "\"", std::chrono::seconds (10));
    load (processor, blob);
}

Bytes rawBlob (const std::string& bytes)
{
    return Bytes (bytes.begin(), bytes.end());
}

struct HostChangeCounter final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { ++changes; }
    int changes = 0;
};
} // namespace

TEST (PluginState, SavedBlobHasTheXmlStateLayout)
{
    TessalineProcessor processor;

    for (const bool badge : { false, true })
    {
        SCOPED_TRACE (badge ? "badge" : "full window");
        processor.setBadgeMode (badge);
        const auto blob = save (processor);

        ASSERT_GT (blob.size(), 9u);
        EXPECT_EQ (juce::String (blob.data(), 4), "VC2!");
        EXPECT_EQ (readLength (blob), blob.size() - 9);
        EXPECT_EQ (blob.back(), 0);

        const auto text = textOf (blob);
        EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Tessaline "));
        EXPECT_FALSE (text.containsAnyOf ("\r\n"));
        EXPECT_FALSE (text.contains (ParamIDs::verdict)) << text;

        const auto xml = juce::parseXML (text);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), "Tessaline");
        EXPECT_EQ (xml->getStringAttribute ("version"), "1");
        EXPECT_EQ (xml->getStringAttribute ("badge"), badge ? "1" : "0");

        juce::StringArray ids;
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            ids.add (param->getStringAttribute ("id"));
        ids.sort (false);

        auto expected = savedParameterIds();
        expected.sort (false);
        EXPECT_EQ (ids, expected);
    }

    // The destination's old contents are replaced, not appended to.
    juce::MemoryBlock used (1000, true);
    processor.getStateInformation (used);
    EXPECT_EQ (used.getSize(), save (processor).size());
}

TEST (PluginState, RestoresParametersAndBadgeWithoutMarkingTheProjectModified)
{
    TessalineProcessor source;
    makeDistinct (source);
    const auto blob = save (source);

    TessalineProcessor target;
    target.verdictParameter->setValueNotifyingHost (0.0f);
    HostChangeCounter counter;
    target.addListener (&counter);
    load (target, blob);
    target.removeListener (&counter);

    auto expected = observe (source);
    expected.verdict = 0.0f;   // never saved: the target keeps its own
    EXPECT_EQ (observe (target), expected);
    EXPECT_EQ (counter.changes, 0);

    // A second save of the restored state writes the same document.
    EXPECT_EQ (textOf (save (target)), textOf (blob));
}

TEST (PluginState, IgnoresBlobsThatAreNotItsState)
{
    TessalineProcessor reference;
    const auto good = save (reference);

    auto withMagic = [&] (char first) { auto b = good; b[0] = first; return b; };
    auto withLength = [&] (juce::uint32 length) { auto b = good; writeLength (b, length); return b; };

    auto unfinishedCharacter = makeBlob ("<Tessaline badge=\"1\"><A/>x");
    unfinishedCharacter.insert (unfinishedCharacter.end() - 1, '\xf0');
    writeLength (unfinishedCharacter, static_cast<juce::uint32> (unfinishedCharacter.size() - 9));

    juce::String deep;
    for (int i = 0; i < 20000; ++i)
        deep << "<a>";

    auto withoutZeroByte = [] (Bytes blob)
    {
        blob.pop_back();
        writeLength (blob, static_cast<juce::uint32> (blob.size() - 8));
        return blob;
    };

    struct Case { const char* name; Bytes blob; };
    const Case cases[] = {
        { "empty", {} },
        { "8 bytes", Bytes (good.begin(), good.begin() + 8) },
        { "other magic", withMagic ('W') },
        { "length 0", withLength (0) },
        { "length with the top bit set", withLength (0x80000010u) },
        { "text that is not XML", makeBlob ("this is not a state") },
        { "unfinished UTF-8 sequence", unfinishedCharacter },
        { "unclosed root", makeBlob ("<Tessaline badge=\"0\">") },
        { "other root tag", makeBlob (stateXml ("badge=\"1\"", {}, "Other")) },
        { "tag with a prefix", makeBlob (stateXml ("badge=\"1\"", {}, "xTessaline")) },
        // JUCE's reader recurses without limit through nested elements and declared entities.
        { "deeply nested", makeBlob ("<Tessaline badge=\"1\">" + deep) },
        { "self-referencing entity",
          makeBlob ("<?xml version=\"1.0\"?><!DOCTYPE Tessaline [<!ENTITY x \"&&x;\">]><Tessaline badge=\"1\" a=\"&x;\"/>") },
        // JUCE's reader loops forever on a processing instruction followed by text in an element
        // (the 38-byte blob is exactly the one that froze a host).
        { "instruction then text (38 bytes)", makeBlob ("<Tessaline><?p?>x</Tessaline>") },
        { "instruction after text", makeBlob ("<Tessaline badge=\"1\">x <?p?> y<PARAM id=\"width\" value=\"0.25\"/></Tessaline>") },
        { "instruction, comment, text", makeBlob ("<Tessaline badge=\"1\"><?p?><!--c--> &amp;</Tessaline>") },
        // Texts that pass as XML far enough to raise JUCE's debug assertions.
        { "entity without end after an attribute", rawBlob ("VC2![?> <e s=\"&0=\"") },
        { "character reference at the very end", makeBlob ("<Tessaline badge=\"1\" a=\"&#x") },
        { "character reference at the end of the data", withoutZeroByte (makeBlob ("<Tessaline badge=\"1\" a=\"&#x")) },
        { "attribute named base64:", makeBlob (stateXml ("badge=\"1\" base64:=\"0.\"")) },
        { "binary value of negative size", makeBlob (stateXml ("badge=\"1\" base64:x=\"-1.ABCD\"")) },
        { "binary value larger than its data", makeBlob (stateXml ("badge=\"1\" base64:x=\"900000000.ABCD\"")) },
        { "reference to no character", makeBlob (stateXml ("badge=\"1\" a=\"&#xd800;\"")) },
        { "attribute name starting with a digit", makeBlob (stateXml ("badge=\"1\" 9a=\"x\"")) },
        // JUCE's reader decodes an overlong form as the character it spells: this '<' opens a
        // processing instruction after text, which it never gets past, ...
        { "overlong '<' opening an instruction",
          blobOfBytes ("<Tessaline version=\"1\">x\xc0\xbc?p?>x</Tessaline>") },
        // ... and these nest 60,000 elements deep, past every markup count of '<' bytes.
        { "overlong '<' nesting 60,000 deep",
          blobOfBytes ("<Tessaline>" + repeatedBytes ("\xc0\xbc" "b>", 60000) + "</Tessaline>") },
        { "surrogate as bytes", blobOfBytes ("<Tessaline badge=\"1\" note=\"\xed\xa0\x80\"><PARAM id=\"width\" value=\"0.25\"/></Tessaline>") },
        // JUCE's reader answers the first of two equal names, its writer keeps the last: the
        // loaded width would have changed once the project was saved again.
        { "parameter value given twice",
          makeBlob ("<Tessaline badge=\"1\"><PARAM id=\"width\" value=\"0\" value=\"2\"/></Tessaline>") },
        // The size's digits overflowed a 64-bit integer before their count was checked.
        { "binary size of twenty digits", makeBlob ("<Tessaline base64:x=\"99999999999999999999.A\"/>") },
        // Sizes no state of ours comes near. Every new attribute name enters JUCE's string pool,
        // one sorted array, and every save looks each attribute up among those of its element:
        // such states cost seconds at load or at every later save.
        { "one attribute more than an element may hold",
          makeBlob (stateXml ("badge=\"1\"" + attributesNamed ("a", maxStateAttributesPerElement))) },
        { "one attribute more than a state may hold",   // the root's and the width's 3 included
          makeBlob (stateXml ("badge=\"1\"", elementsWithAttributes (maxStateAttributes - 2))) },
        { "one byte longer than a state may be", makeBlob (stateOfLength (maxStateTextBytes + 1)) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TessalineProcessor processor;
        makeDistinct (processor);
        const auto before = observe (processor);
        const auto stateBefore = processor.parameters.state;

        const StateRestoreReport::Listener report;
        testing::internal::CaptureStderr();
        loadWithinTimeLimit (processor, c.blob, c.name);
        const auto messages = testing::internal::GetCapturedStderr();

        EXPECT_EQ (observe (processor), before);
        EXPECT_TRUE (processor.parameters.state == stateBefore);
        EXPECT_FALSE (reportsAProblem (messages)) << messages;
        EXPECT_TRUE (report.wasReported());
        EXPECT_FALSE (report.wasRestored()) << "a load that changed nothing must not report success";
    }
}

TEST (PluginState, LoadsAcceptedBlobsAsTheHostGaveThem)
{
    auto lengthPastTheEnd = makeBlob (stateXml ("badge=\"1\""));
    writeLength (lengthPastTheEnd, 0x7fff0000u);

    auto cutShort = makeBlob (stateXml ("badge=\"1\""));
    cutShort.resize (cutShort.size() - 1);   // no zero byte, the text runs to the data's end

    juce::String manyChildren;
    for (int i = 0; i < 100; ++i)
        manyChildren << "<EXTRA n=\"" << i << "\"/>";

    using Check = std::function<void (TessalineProcessor&)>;
    const auto badgeIs = [] (bool badge) -> Check { return [=] (TessalineProcessor& p) { EXPECT_EQ (p.badgeMode.load(), badge); }; };

    juce::MemoryBlock binary;
    binary.append ("\x01\x02\x03\xff", 4);

    // The reader reads up to the zero byte: what follows does not count towards a state's size.
    auto longDataAfterTheZeroByte = makeBlob (stateXml ("badge=\"1\""));
    longDataAfterTheZeroByte.resize (longDataAfterTheZeroByte.size() + static_cast<size_t> (maxStateTextBytes), 'x');
    writeLength (longDataAfterTheZeroByte, static_cast<juce::uint32> (longDataAfterTheZeroByte.size() - 8));

    const auto extraAttributes = [] (TessalineProcessor& p)
    {
        int count = 0;

        for (const auto& child : p.parameters.state)
            if (child.hasType ("EXTRA"))
                count += child.getNumProperties();

        return count;
    };

    // A root as full as it may be, so that the saved state, with the version and badge back, is
    // beyond the bound; and a value that reads as 0.25 but is written six bytes for each 'é'.
    const auto growingValue = "<Tessaline badge=\"1\"" + attributesNamed ("a", maxStateAttributesPerElement - 1)
                              + "><PARAM id=\"width\" value=\"0.25"
                              + juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), maxStateTextBytes / 4)
                              + "\"/></Tessaline>";

    struct Case { const char* name; Bytes blob; Check check; };
    const Case cases[] = {
        { "badge 99999999999999999999", makeBlob (stateXml ("badge=\"99999999999999999999\"")), badgeIs (true) },
        { "badge -1e9999999999", makeBlob (stateXml ("badge=\"-1e9999999999\"")), badgeIs (true) },
        { "badge -2147483648", makeBlob (stateXml ("badge=\"-2147483648\"")), badgeIs (true) },
        { "comment, declaration, references and CDATA as XML allows them",
          makeBlob (juce::CharPointer_UTF8 ("\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- saved --><?app x?>\n"
                    "<Tessaline badge='1' note=\"&lt;&#65;&#x42;&amp;&quot;&apos;&gt;\">\n  <!-- c --><![CDATA[<x>]]>"
                    "<PARAM id=\"width\" value=\"0.25\" /></Tessaline >\n<?after?>")),
          [] (TessalineProcessor& p)
          {
              EXPECT_TRUE (p.badgeMode.load());
              EXPECT_EQ (p.parameters.state.getProperty ("note").toString(), "<AB&\"'>");
          } },
        { "binary value as a value tree writes it",
          makeBlob (stateXml ("badge=\"1\" base64:blob=\"" + binary.toBase64Encoding() + "\"")),
          [binary] (TessalineProcessor& p)
          {
              const auto* stored = p.parameters.state.getProperty ("blob").getBinaryData();
              ASSERT_NE (stored, nullptr);
              EXPECT_EQ (*stored, binary);
          } },
        { "badge 1", makeBlob (stateXml ("version=\"1\" badge=\"1\"")), badgeIs (true) },
        { "badge 0", makeBlob (stateXml ("version=\"1\" badge=\"0\"")), badgeIs (false) },
        { "badge missing", makeBlob (stateXml ("version=\"1\"")), badgeIs (false) },
        { "badge true reads as 0", makeBlob (stateXml ("badge=\"true\"")), badgeIs (false) },
        { "badge 2", makeBlob (stateXml ("badge=\"2\"")), badgeIs (true) },
        { "root tag in other case", makeBlob (stateXml ("badge=\"1\"", {}, "TESSALINE")), badgeIs (true) },
        { "length past the end", lengthPastTheEnd, badgeIs (true) },
        { "cut short", cutShort, badgeIs (true) },
        { "unknown attribute and child kept",
          makeBlob (stateXml ("badge=\"0\" future=\"yes\"", "<NOTES text=\"hi\"/>")),
          [] (TessalineProcessor& p)
          {
              const auto xml = juce::parseXML (textOf (save (p)));
              ASSERT_NE (xml, nullptr);
              EXPECT_EQ (xml->getStringAttribute ("future"), "yes");
              EXPECT_EQ (xml->getStringAttribute ("version"), "1");
              EXPECT_EQ (xml->getStringAttribute ("badge"), "0");
              ASSERT_NE (xml->getChildByName ("NOTES"), nullptr);
              EXPECT_EQ (xml->getChildByName ("NOTES")->getStringAttribute ("text"), "hi");
          } },
        { "a hundred unknown children", makeBlob (stateXml ("badge=\"1\"", manyChildren)),
          [] (TessalineProcessor& p) { EXPECT_EQ (p.parameters.state.getNumChildren(), 108); } },
        { "text content dropped", makeBlob (stateXml ("badge=\"1\"", "stray text")),
          [] (TessalineProcessor& p) { EXPECT_FALSE (textOf (save (p)).contains ("stray")); } },
        { "verdict parameter untouched",
          makeBlob (stateXml ("badge=\"1\"", "<PARAM id=\"verdict\" value=\"0\"/>")),
          [] (TessalineProcessor& p) { EXPECT_EQ (p.verdictParameter->get(), 1.0f); } },
        // The bounds on a state's size, reached exactly.
        { "as many attributes as an element may hold",
          makeBlob (stateXml ("badge=\"1\"" + attributesNamed ("a", maxStateAttributesPerElement - 1))),
          [] (TessalineProcessor& p) { EXPECT_EQ (p.parameters.state.getNumProperties(), maxStateAttributesPerElement - 1); } },
        { "as many attributes as a state may hold",
          makeBlob (stateXml ("badge=\"1\"", elementsWithAttributes (maxStateAttributes - 3))),
          [extraAttributes] (TessalineProcessor& p) { EXPECT_EQ (extraAttributes (p), maxStateAttributes - 3); } },
        { "as long as a state may be", makeBlob (stateOfLength (maxStateTextBytes)),
          [] (TessalineProcessor& p) { EXPECT_GT (p.parameters.state.getProperty ("note").toString().length(), maxStateTextBytes / 2); } },
        { "long data after the zero byte", longDataAfterTheZeroByte, badgeIs (true) },
        { "saved beyond the bounds: the parameters' own values saved",
          makeBlob (growingValue),
          [] (TessalineProcessor& p)
          {
              const auto blob = save (p);
              ASSERT_FALSE (blob.empty());
              EXPECT_LT (blob.size(), 1000u);

              TessalineProcessor target;
              const StateRestoreReport::Listener report;
              load (target, blob);
              EXPECT_TRUE (report.wasRestored());
              EXPECT_FLOAT_EQ (rawValue (target, ParamIDs::width), 0.25f);
              EXPECT_TRUE (target.badgeMode.load());
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TessalineProcessor processor;
        makeDistinct (processor);
        processor.badgeMode = ! processor.badgeMode.load();

        const StateRestoreReport::Listener report;
        testing::internal::CaptureStderr();
        loadWithinTimeLimit (processor, c.blob, c.name);
        const auto messages = testing::internal::GetCapturedStderr();

        EXPECT_TRUE (report.wasRestored());
        EXPECT_FLOAT_EQ (rawValue (processor, ParamIDs::width), 0.25f);   // the blob was read
        c.check (processor);
        EXPECT_FALSE (reportsAProblem (messages)) << messages;
    }
}

// A value that is not a number, or lies outside its parameter's range, must not reach the engine
// or the host as it stands.
TEST (PluginState, UnusableParameterValuesBecomeUsableOnes)
{
    struct Case { const char* text; float expectedWidth; };   // width: 0..2, default 1
    const Case cases[] = {
        { "nan", 1.0f }, { "-nan", 1.0f }, { "inf", 1.0f }, { "-inf", 1.0f }, { "1e400", 1.0f },
        { "1e39", 2.0f }, { "5", 2.0f }, { "-3", 0.0f }, { "abc", 0.0f }, { "", 0.0f }, { "0.5", 0.5f },
        // Exponents and whole numbers long enough to overflow JUCE's text-to-number conversion.
        { "1e9999999999", 1.0f }, { "-1e9999999999", 1.0f }, { "1e-9999999999", 0.0f }, { ".5E+00000000000000000001", 2.0f },
        { "99999999999999999999", 2.0f }, { "-99999999999999999999", 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("width=\"") + c.text + "\"");
        TessalineProcessor processor;
        setParameter (processor, ParamIDs::width, 1.7f);

        juce::String children;
        for (const auto& id : savedParameterIds())
            if (id != ParamIDs::width)
                children << "<PARAM id=\"" << id << "\" value=\"" << c.text << "\"/>";

        testing::internal::CaptureStderr();
        load (processor, makeBlob ("<Tessaline>" + children + "<PARAM id=\"width\" value=\"" + c.text
                                   + "\"/></Tessaline>"));
        const auto messages = testing::internal::GetCapturedStderr();

        EXPECT_FLOAT_EQ (rawValue (processor, ParamIDs::width), c.expectedWidth);
        EXPECT_EQ (unusableValues (processor), "");
        EXPECT_FALSE (reportsAProblem (messages)) << messages;

        if (! std::isfinite (XmlTextGuard::limitNumberText (c.text).getDoubleValue()))
        {
            for (const auto& id : savedParameterIds())
                EXPECT_FLOAT_EQ (rawValue (processor, id), defaultValue (processor, id)) << id;
        }
    }

    // JUCE's value-tree state reads any child that names a parameter, not only "PARAM" ones.
    TessalineProcessor processor;
    load (processor, makeBlob ("<Tessaline><OTHER id=\"width\" value=\"nan\"/></Tessaline>"));
    EXPECT_FLOAT_EQ (rawValue (processor, ParamIDs::width), defaultValue (processor, ParamIDs::width));
    EXPECT_EQ (unusableValues (processor), "");
}

// Damaged project files: thousands of corrupted and truncated copies of a real state. Every load
// must return, and leave the parameters either untouched or all usable.
TEST (PluginState, SurvivesCorruptedBlobs)
{
    TessalineProcessor source;
    makeDistinct (source);
    source.parameters.state.setProperty ("future", "kept", nullptr);
    source.parameters.state.appendChild (juce::ValueTree ("NOTES").setProperty ("text", "a <b> & \"c\"", nullptr), nullptr);
    const auto original = save (source);

    const char interesting[] = { '<', '>', '/', '"', '\'', '=', '&', ';', '#', '!', '?', ' ', 0,
                                 '\x80', '\xc3', '\xf0', '\xff', '0', '9', 'e', '-', '.', 'x' };
    const char* numbers[] = { "nan", "inf", "-inf", "1e39", "1e400", "-1e400", "", "abc", "99999999", "&#0;", "1e-45",
                             "1e9999999999", "99999999999999999999" };

    juce::Random random (20240611);
    TessalineProcessor target;
    const auto verdict = target.verdictParameter->get();
    int accepted = 0;
    constexpr int rounds = 12000;

    const auto start = std::chrono::steady_clock::now();
    testing::internal::CaptureStderr();

    for (int round = 0; round < rounds; ++round)
    {
        auto blob = original;
        const int edits = 1 + random.nextInt (3);

        for (int edit = 0; edit < edits && ! blob.empty(); ++edit)
        {
            const auto size = static_cast<int> (blob.size());
            const auto at = static_cast<size_t> (random.nextInt (size));

            switch (random.nextInt (6))
            {
                case 0: blob[at] = static_cast<char> (blob[at] ^ (1 << random.nextInt (8))); break;
                case 1: blob[at] = interesting[random.nextInt (static_cast<int> (sizeof (interesting)))]; break;
                case 2: blob.erase (blob.begin() + static_cast<long> (at),
                                    blob.begin() + static_cast<long> (juce::jmin (size, static_cast<int> (at) + 1 + random.nextInt (40))));
                        break;
                case 3:
                {
                    const auto length = juce::jmin (size - static_cast<int> (at), 1 + random.nextInt (60));
                    const Bytes span (blob.begin() + static_cast<long> (at), blob.begin() + static_cast<long> (at) + length);
                    blob.insert (blob.begin() + random.nextInt (size), span.begin(), span.end());
                    break;
                }
                case 4: blob.resize (static_cast<size_t> (random.nextInt (size))); break;
                default:
                {
                    const std::string text (blob.begin(), blob.end());
                    const auto value = text.find ("value=\"", static_cast<size_t> (random.nextInt (size)));
                    if (value != std::string::npos)
                    {
                        const auto begin = blob.begin() + static_cast<long> (value) + 7;
                        const auto end = std::find (begin, blob.end(), '"');
                        const juce::String number (numbers[random.nextInt (static_cast<int> (std::size (numbers)))]);
                        blob.insert (blob.erase (begin, end), number.toRawUTF8(), number.toRawUTF8() + number.length());
                    }
                    break;
                }
            }
        }

        // Mostly keep the length field true, so that damaged text reaches the XML reader.
        if (blob.size() >= 9 && random.nextInt (4) != 0)
            writeLength (blob, static_cast<juce::uint32> (blob.size() - 9));

        const auto before = observe (target);
        const auto stateBefore = target.parameters.state;
        const StateRestoreReport::Listener report;
        load (target, blob);
        ASSERT_EQ (report.wasRestored(), ! (target.parameters.state == stateBefore)) << "round " << round;

        if (! (target.parameters.state == stateBefore))
        {
            ++accepted;
        }
        else
        {
            ASSERT_EQ (observe (target), before) << "round " << round;
        }

        ASSERT_EQ (unusableValues (target), "") << "round " << round << ": " << std::string (blob.begin(), blob.end());
        ASSERT_EQ (target.verdictParameter->get(), verdict) << "round " << round;
    }

    const auto messages = testing::internal::GetCapturedStderr();
    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

    EXPECT_FALSE (reportsAProblem (messages)) << messages.substr (0, 2000);
    // Both paths were exercised: damaged blobs that were still read, and ones that were refused.
    EXPECT_GT (accepted, rounds / 10);
    EXPECT_LT (accepted, rounds - rounds / 10);
    EXPECT_LT (seconds, 20.0);
    std::cout << accepted << " of " << rounds << " damaged blobs were read, in " << seconds << " s\n";
}

// A state the plug-in saved always loads back, whatever it held: random parameter values, and
// extra attributes and children as a later version or a damaged project leaves them, with
// characters that are not Unicode scalar values (which JUCE's writer alone turns into references
// our reading refuses), and with more markup or attributes than a state may hold once the
// parameters' own children, the version and the badge are added. Each load reports success
// exactly when it restored the state.
TEST (PluginState, SavedStatesAlwaysLoadBack)
{
    const auto fffd = juce::String::charToString (0xfffd);
    static const char overlongLessThan[] = "\xc0\xbc";
    const juce::String invalid[] = {
        juce::String::charToString (0xd800), juce::String::charToString (0xdfff), juce::String::charToString (0x110000),
        juce::String::charToString (0xd83d) + juce::String::charToString (0xde00),
        juce::String (juce::CharPointer_UTF8 (overlongLessThan), juce::CharPointer_UTF8 (overlongLessThan + 2)),
        "<&>\"'", "\t\n\r", juce::String::charToString (1), juce::CharPointer_UTF8 ("\xc3\xa9\xf0\x9f\x94\x8a"), "",
    };
    const char* names[] = { "note", "future", "x", "base64", "PARAM", "id", "value", "a-b.c" };

    juce::Random random (5150);
    const auto pick = [&random] (const auto& items) -> const auto& { return items[random.nextInt (static_cast<int> (std::size (items)))]; };

    const auto randomText = [&]
    {
        juce::String text;

        for (int i = random.nextInt (4); --i >= 0;)
            text += pick (invalid);

        return text;
    };

    // The bounds a state read within them can be beyond once written.
    enum Bound { withinTheBounds, markupBound, rootAttributesBound, stateAttributesBound, numBounds };
    int roundsAt[numBounds] = {};

    for (int round = 0; round < 300; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        TessalineProcessor source;
        bool atTheBound = false;

        for (const auto& id : savedParameterIds())
            source.parameters.getParameter (id)->setValueNotifyingHost (random.nextFloat());

        source.badgeMode = random.nextBool();

        {
            // Loaded first, as the value-tree state then adds its own children (8 of 2 attributes)
            // to what was read, and saving adds the version and the badge to the root: from 502
            // extra elements, 255 attributes on the root or 4079 attributes in all on, a state
            // that was just within the bounds when read is beyond them when written.
            const auto bound = random.nextInt (3) == 0 ? 1 + random.nextInt (numBounds - 1) : withinTheBounds;
            atTheBound = bound != withinTheBounds;
            ++roundsAt[bound];
            juce::String rootAttributes, extras;

            for (int i = bound == markupBound ? 502 + random.nextInt (9) : random.nextInt (5); --i >= 0;)
                extras << "<" << pick (names) << "/>";

            if (bound == rootAttributesBound)
                rootAttributes = attributesNamed ("r", maxStateAttributesPerElement - random.nextInt (2));

            if (bound == stateAttributesBound)
                extras << elementsWithAttributes (maxStateAttributes - random.nextInt (17));

            const StateRestoreReport::Listener report;
            load (source, makeBlob ("<Tessaline" + rootAttributes + ">" + extras + "</Tessaline>"));
            ASSERT_TRUE (report.wasRestored());

            for (const auto& id : savedParameterIds())
                source.parameters.getParameter (id)->setValueNotifyingHost (random.nextFloat());
        }

        auto& state = source.parameters.state;

        for (int i = random.nextInt (4); --i >= 0;)
            state.setProperty (juce::String (pick (names)) + juce::String (i), randomText(), nullptr);

        for (int i = random.nextInt (3); --i >= 0;)
        {
            juce::ValueTree child ("EXTRA");
            child.setProperty ("text", randomText(), nullptr);

            if (random.nextBool())
                child.appendChild (juce::ValueTree ("INNER").setProperty ("t", randomText(), nullptr), nullptr);

            state.appendChild (child, nullptr);
        }

        if (random.nextInt (4) == 0)
            state.getChildWithProperty ("id", ParamIDs::width).setProperty ("note", randomText(), nullptr);

        const auto expected = observe (source);
        const auto blob = save (source);
        ASSERT_TRUE (XmlTextGuard::isSafeToParse (blob.data() + 8, blob.size() - 8)) << textOf (blob);

        // Only a state beyond the bound is saved without its extras.
        const auto xml = juce::parseXML (textOf (blob));
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getNumChildElements(), atTheBound ? savedParameterIds().size() : state.getNumChildren());

        TessalineProcessor target;
        const StateRestoreReport::Listener report;
        testing::internal::CaptureStderr();
        loadWithinTimeLimit (target, blob, "saved state");
        const auto messages = testing::internal::GetCapturedStderr();

        ASSERT_TRUE (report.wasRestored()) << textOf (blob);
        EXPECT_FALSE (reportsAProblem (messages)) << messages;

        auto restored = observe (target);
        restored.verdict = expected.verdict;   // never saved
        EXPECT_EQ (restored, expected) << textOf (blob);

        // The extras read back with their invalid characters replaced, and save the same again.
        for (int i = 0; i < state.getNumProperties() && ! atTheBound; ++i)
        {
            const auto name = state.getPropertyName (i);
            EXPECT_EQ (target.parameters.state[name].toString(),
                       XmlTextGuard::replaceInvalidCharacters (state[name].toString())) << name.toString();
        }

        EXPECT_EQ (textOf (save (target)), textOf (blob));
    }

    for (int bound = markupBound; bound < numBounds; ++bound)
        EXPECT_GT (roundsAt[bound], 0) << "bound " << bound;

    // A value holding a surrogate: the saved project restores, with U+FFFD in its place.
    TessalineProcessor source;
    makeDistinct (source);
    source.parameters.state.setProperty ("note", "a" + juce::String::charToString (0xd800), nullptr);
    const auto blob = save (source);
    EXPECT_FALSE (textOf (blob).contains ("&#55296;")) << textOf (blob);

    TessalineProcessor target;
    const StateRestoreReport::Listener report;
    load (target, blob);
    EXPECT_TRUE (report.wasRestored());
    auto restored = observe (target);
    restored.verdict = observe (source).verdict;
    EXPECT_EQ (restored, observe (source));
    EXPECT_EQ (target.parameters.state.getProperty ("note").toString(), "a" + fffd);
}
