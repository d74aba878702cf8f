#pragma once

#include "editor/look/EmbeddedFonts.h"

/** A font on the embedded typeface of the weight, height in pixels. Falls back to JUCE's default
    sans of the nearest weight when the embedded face could not be loaded. Any thread. */
juce::Font makeFont (FontWeight weight, float height);

/** Shortcuts for makeFont; height in pixels. Any thread. */
juce::Font mediumFont (float height);
juce::Font semiBoldFont (float height);
juce::Font boldFont (float height);

/** A font on the given typeface, or, when it is null, on JUCE's default sans with the style
    nearest the weight (semi-bold and bold become bold). Height in pixels. Any thread. */
juce::Font makeFontOn (const juce::Typeface::Ptr& typeface, FontWeight weight, float height);
