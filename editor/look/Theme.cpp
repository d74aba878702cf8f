#include "editor/look/Theme.h"

const Theme darkTheme {
    true,
    juce::Colour (0xff0a2240u), // backgroundTop
    juce::Colour (0xff06121fu), // background
    juce::Colour (0xff1e5aa8u), // glowA
    juce::Colour (0xff0e6c80u), // glowB
    juce::Colour (0xff2a3f8fu), // glowC
    0.35f,                      // glowAlpha
    juce::Colour (0xb810222eu), // cardFill
    juce::Colour (0x1affffffu), // cardEdge
    juce::Colour (0x59000000u), // shadow
    juce::Colour (0xffeef5f8u), // text
    juce::Colour (0xffb3c4ccu), // textDim
    juce::Colour (0x21ffffffu), // line
    juce::Colour (0xff1c3442u), // control
    juce::Colour (0x2effffffu), // outline
    juce::Colour (0xff6cb6ffu), // accent
    juce::Colour (0xffa6d3ffu), // accentLight
    juce::Colour (0xff04121cu), // onAccent
    juce::Colour (0xff4bd49au), // safe
    juce::Colour (0xffffb54du), // check
    juce::Colour (0xffff8a80u), // notSafe
};

const Theme lightTheme {
    false,
    juce::Colour (0xffd3e7fdu), // backgroundTop
    juce::Colour (0xffeaf3ffu), // background
    juce::Colour (0xff9ccbffu), // glowA
    juce::Colour (0xff8fe3f0u), // glowB
    juce::Colour (0xffc9d8ffu), // glowC
    0.55f,                      // glowAlpha
    juce::Colour (0xccffffffu), // cardFill
    juce::Colour (0xf2ffffffu), // cardEdge
    juce::Colour (0x1a062b3au), // shadow
    juce::Colour (0xff0a2540u), // text
    juce::Colour (0xff364d69u), // textDim
    juce::Colour (0xffd3deeau), // line
    juce::Colour (0xffe5effcu), // control
    juce::Colour (0x380a2540u), // outline
    juce::Colour (0xff0a5fb4u), // accent
    juce::Colour (0xff2f8fe8u), // accentLight
    juce::Colour (0xffffffffu), // onAccent
    juce::Colour (0xff0e7a55u), // safe
    juce::Colour (0xff8f5200u), // check
    juce::Colour (0xffb3261eu), // notSafe
};

namespace
{
// Only the message thread reads or writes it, so it needs no atomic. Constant-initialised, so
// it is valid before any dynamic initialiser runs.
const Theme* currentTheme = &lightTheme;
} // namespace

const Theme& Theme::current() noexcept
{
    return *currentTheme;
}

void Theme::select (bool dark) noexcept
{
    currentTheme = dark ? &darkTheme : &lightTheme;
}
