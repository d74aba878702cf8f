#include "editor/look/EmbeddedFonts.h"

#include "TessalineFontData.h"


namespace
{
// The process-wide weak link to the live fonts. It never owns them: the holders of the
// shared_ptr decide how long the typefaces live. The spin lock makes look-up and creation one
// step, so racing first users get the same instance.
struct EmbeddedFontsHolder
{
    juce::SpinLock lock;
    std::weak_ptr<EmbeddedFonts> live;

    static EmbeddedFontsHolder& instance()
    {
        static EmbeddedFontsHolder holder;
        return holder;
    }

    std::shared_ptr<EmbeddedFonts> obtain()
    {
        const juce::SpinLock::ScopedLockType scope (lock);

        if (auto existing = live.lock())
            return existing;

        auto created = std::make_shared<EmbeddedFonts>();
        live = created;
        return created;
    }
};

// JUCE 7.0.5's FreeType path dereferences a null face when FreeType rejects the bytes, so only
// bytes that are plainly a font reach it: an sfnt header, a table directory that lies inside the
// data, and the tables every outline font needs, with a valid 'head' table.
juce::uint32 readBigEndian32 (const juce::uint8* p) noexcept
{
    return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | (juce::uint32) p[3];
}

juce::uint16 readBigEndian16 (const juce::uint8* p) noexcept
{
    return (juce::uint16) (((unsigned) p[0] << 8) | (unsigned) p[1]);
}

bool looksLikeFontData (const void* data, size_t numBytes)
{
    constexpr size_t headerBytes = 12, recordBytes = 16, headMagicOffset = 12, minimumHeadBytes = 54;
    constexpr juce::uint32 headMagic = 0x5F0F3CF5;

    if (data == nullptr || numBytes < headerBytes)
        return false;

    const auto* bytes = static_cast<const juce::uint8*> (data);
    const auto version = readBigEndian32 (bytes);

    if (version != 0x00010000 && version != 0x4F54544F /* OTTO */ && version != 0x74727565 /* true */)
        return false;

    const auto numTables = (size_t) readBigEndian16 (bytes + 4);

    if (numTables == 0 || headerBytes + numTables * recordBytes > numBytes)
        return false;

    bool hasHead = false, hasCmap = false, hasOutlines = false;

    for (size_t i = 0; i < numTables; ++i)
    {
        const auto* record = bytes + headerBytes + i * recordBytes;
        const auto tag = juce::String::fromUTF8 (reinterpret_cast<const char*> (record), 4);
        const auto offset = (size_t) readBigEndian32 (record + 8);
        const auto length = (size_t) readBigEndian32 (record + 12);

        if (offset > numBytes || length > numBytes - offset)
            return false;

        if (tag == "head")
            hasHead = length >= minimumHeadBytes && readBigEndian32 (bytes + offset + headMagicOffset) == headMagic;
        else if (tag == "cmap")
            hasCmap = true;
        else if (tag == "CFF " || tag == "CFF2" || tag == "glyf")
            hasOutlines = true;
    }

    return hasHead && hasCmap && hasOutlines;
}
} // namespace

EmbeddedFonts::EmbeddedFonts()
    : medium (loadTypeface (TessalineFontData::InterMedium_otf, (size_t) TessalineFontData::InterMedium_otfSize)),
      semiBold (loadTypeface (TessalineFontData::InterSemiBold_otf, (size_t) TessalineFontData::InterSemiBold_otfSize)),
      bold (loadTypeface (TessalineFontData::InterBold_otf, (size_t) TessalineFontData::InterBold_otfSize))
{
}

EmbeddedFonts::~EmbeddedFonts()
{
    bold = nullptr;
    semiBold = nullptr;
    medium = nullptr;
}

std::shared_ptr<EmbeddedFonts> EmbeddedFonts::get()
{
    return EmbeddedFontsHolder::instance().obtain();
}

juce::Typeface::Ptr EmbeddedFonts::typeface (FontWeight weight) const noexcept
{
    switch (weight)
    {
        case FontWeight::medium:   return medium;
        case FontWeight::semiBold: return semiBold;
        case FontWeight::bold:     return bold;
    }

    return medium;
}

juce::Typeface::Ptr EmbeddedFonts::loadTypeface (const void* data, size_t numBytes)
{
    if (! looksLikeFontData (data, numBytes))
        return nullptr;

    auto face = juce::Typeface::createSystemTypefaceFor (data, numBytes);

    // On Linux a face FreeType rejects still comes back, but without a name; a font built on it
    // asserts and draws nothing.
    if (face == nullptr || face->getName().isEmpty())
        return nullptr;

    return face;
}
