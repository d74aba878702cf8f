#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

/** The three embedded Inter weights. The values are stable indices. */
enum class FontWeight
{
    medium = 0,
    semiBold = 1,
    bold = 2
};

/** Holds the three embedded Inter typefaces, created from the font data compiled into the module.

    One instance is alive at a time in the process, shared through std::shared_ptr: every
    look-and-feel holds it for its lifetime and makeFont for the length of one call. When the last
    holder lets go the typefaces are released; the next get() creates them again.
*/
class EmbeddedFonts
{
public:
    /** Creates the medium, semi-bold and bold typefaces in that order. A face that cannot be
        created stays null (makeFont then falls back to JUCE's default sans). Prefer get(). */
    EmbeddedFonts();

    /** Releases the typefaces in reverse order (bold, semi-bold, medium). */
    ~EmbeddedFonts();

    /** The live instance, created when none exists. Any thread; concurrent first calls make one
        instance. */
    static std::shared_ptr<EmbeddedFonts> get();

    /** The typeface of a weight, or null when it could not be created. Any thread. */
    juce::Typeface::Ptr typeface (FontWeight weight) const noexcept;

    /** Creates a typeface from font file bytes, or null when the bytes are not a font file or the
        platform cannot load them. Any thread. */
    static juce::Typeface::Ptr loadTypeface (const void* data, size_t numBytes);

private:
    juce::Typeface::Ptr medium, semiBold, bold;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EmbeddedFonts)
};
