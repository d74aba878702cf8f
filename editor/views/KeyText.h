#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** A short text of what a view shows, built on every refresh to decide whether to repaint, in a
    fixed buffer so that building and comparing it allocates nothing. Numbers are written exactly as
    the views write them (formatSigned, juce::String (value, decimals)), so two values give the
    same key exactly when they would be shown alike. A key that would outgrow the buffer is cut
    short; the views' keys stay far below it. Any thread; one thread per object.
*/
class KeyText
{
public:
    static constexpr int capacity = 160;   // bytes of UTF-8, without the terminating null

    /** The minus sign of the shown numbers (minusSign), as UTF-8. */
    static constexpr const char* minusSignUtf8 = "\xe2\x88\x92";

    /** The dash the views show in place of a value (noValueDash), as UTF-8. */
    static constexpr const char* noValueDashUtf8 = "\xe2\x80\x93";

    KeyText() noexcept;

    KeyText& clear() noexcept;

    /** "1" or "0". */
    KeyText& appendFlag (bool value) noexcept;

    /** The text formatSigned (value, decimals) gives, for decimals of 1 or more. */
    KeyText& appendSigned (float value, int decimals) noexcept;

    /** The text juce::String (value, decimals) gives, for decimals of 1 or more. */
    KeyText& appendFixed (float value, int decimals) noexcept;

    /** Every bit of a value that is not shown as a number but changes what is drawn. */
    KeyText& appendExact (double value) noexcept;

    /** UTF-8 text. */
    KeyText& append (const char* utf8) noexcept;

    /** Another key's text. */
    KeyText& append (const KeyText& other) noexcept;

    bool operator== (const KeyText& other) const noexcept;
    bool operator!= (const KeyText& other) const noexcept { return ! operator== (other); }

    /** The text, null-terminated UTF-8; valid until the key changes. */
    const char* toUTF8() const noexcept { return chars.data(); }

    /** The key as a string, for tests and messages; allocates. */
    juce::String toString() const;

private:
    /** The magnitude of value at the given decimals, as printf's %.*f writes it, into text (room
        for 64 bytes); returns its length. */
    static int writeMagnitude (char* text, float value, int decimals) noexcept;

    std::array<char, capacity + 1> chars;
    int length = 0;

    JUCE_LEAK_DETECTOR (KeyText)
};
