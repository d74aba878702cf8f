/*
 * Measures a line's width, giving zero for empty text without asking the font.
 */
#include "editor/views/TextWidth.h"

float textWidth (const juce::Font& font, const juce::String& text)
{
    if (text.isEmpty())
        return 0.0f;

    return font.getStringWidthFloat (text);
}
