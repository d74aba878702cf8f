#pragma once

#include <juce_graphics/juce_graphics.h>

/** The advance width of the text set on one line in the font, in pixels, including any leading
    and trailing spaces. Every view measures its texts through this one function, so boxes, pills
    and ellipsis decisions agree with what drawText puts on screen. Message thread (fonts are
    shared with the painters); allocates nothing beyond what JUCE's layout needs. */
float textWidth (const juce::Font& font, const juce::String& text);
