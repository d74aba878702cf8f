#include "editor/look/EmbeddedFonts.h"

#include "TessalineFontData.h"

#include <cstring>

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

// JUCE 7.0.5's FreeType path dereferences a null face when handed bytes that are not a font,
// so the bytes are checked for an sfnt signature before they reach it.
bool hasFontSignature (const void* data, size_t numBytes)
{
    constexpr size_t minimumHeaderBytes = 12;

    if (data == nullptr || numBytes < minimumHeaderBytes)
        return false;

    const auto* bytes = static_cast<const char*> (data);
    static const char trueTypeTag[] = { 0, 1, 0, 0 };

    return std::memcmp (bytes, "OTTO", 4) == 0
        || std::memcmp (bytes, trueTypeTag, 4) == 0
        || std::memcmp (bytes, "true", 4) == 0
        || std::memcmp (bytes, "ttcf", 4) == 0;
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
    if (! hasFontSignature (data, numBytes))
        return nullptr;

    auto face = juce::Typeface::createSystemTypefaceFor (data, numBytes);

    // On Linux a face FreeType rejects still comes back, but without a name; a font built on it
    // asserts and draws nothing.
    if (face == nullptr || face->getName().isEmpty())
        return nullptr;

    return face;
}
