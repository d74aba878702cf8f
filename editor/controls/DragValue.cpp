/*
 * Shows a parameter's text in a rounded pill and changes it by dragging. mouseDown copies the
 * normalised value and opens a gesture, each drag step moves that copy and sends it, and mouseUp
 * closes the gesture. The attachment repaints on every parameter change, including host
 * automation.
 */
#include "editor/controls/DragValue.h"

#include "editor/look/Fonts.h"
#include "editor/look/Surfaces.h"
#include "editor/look/Theme.h"
#include "editor/views/TextWidth.h"

namespace
{
constexpr float fontHeight = 13.0f;
constexpr int maxValueTextLength = 32;
constexpr float pillPadding = 14.0f;
constexpr float maxPillHeight = 22.0f;
constexpr float pillCorner = 6.0f;
constexpr float outlineInset = 0.5f, outlineThickness = 1.0f;

constexpr float activeFillAlpha = 0.14f;
constexpr float idleFillAlphaDark = 0.08f, idleFillAlphaLight = 0.05f;
constexpr float activeOutlineAlpha = 0.6f, idleOutlineAlpha = 0.8f;

juce::Font pillFont()
{
    return makeFont (FontWeight::semiBold, fontHeight);
}
} // namespace

DragValue::DragValue (juce::RangedAudioParameter& p, juce::String textPrefix)
    : parameter (p),
      prefix (std::move (textPrefix)),
      attachment (p, [this] (float) { repaint(); }, nullptr)
{
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    // Fires the repaint callback once now, so the first paint already matches the parameter.
    attachment.sendInitialUpdate();
}

DragValue::~DragValue() = default;

juce::String DragValue::getDisplayText() const
{
    return prefix + parameter.getText (parameter.getValue(), maxValueTextLength);
}

juce::Rectangle<float> DragValue::getPillBounds() const
{
    // With a 30-pixel-tall component the pill is 22 high and sits 4 down; its width hugs the text
    // but never exceeds the component.
    const auto width = juce::jmin (textWidth (pillFont(), getDisplayText()) + pillPadding, (float) getWidth());
    const auto height = juce::jmin (maxPillHeight, (float) getHeight());
    return { 0.0f, ((float) getHeight() - height) / 2.0f, width, height };
}

bool DragValue::isActive() const
{
    return isMouseOver (false) || dragging;
}

void DragValue::mouseEnter (const juce::MouseEvent&) { repaint(); }
void DragValue::mouseExit (const juce::MouseEvent&)  { repaint(); }

void DragValue::mouseDown (const juce::MouseEvent& e)
{
    normalised = parameter.getValue();
    lastMouse = e.position;
    dragging = true;
    attachment.beginGesture();
    repaint();
}

void DragValue::mouseDrag (const juce::MouseEvent& e)
{
    // Up and right both raise the value, since y grows downward: 3 pixels up and 2 right give a
    // delta of 5.
    const auto delta = (lastMouse.y - e.position.y) + (e.position.x - lastMouse.x);
    lastMouse = e.position;

    const auto divisor = e.mods.isShiftDown() ? pixelsForFullRangeFine : pixelsForFullRange;
    // jlimit keeps the copy in 0..1, so dragging past either end is lost rather than stored.
    normalised = juce::jlimit (0.0f, 1.0f, normalised + delta / divisor);

    attachment.setValueAsPartOfGesture (parameter.convertFrom0to1 (normalised));
}

void DragValue::mouseUp (const juce::MouseEvent&)
{
    // Ends a gesture only if mouseDown began one, which keeps begin and end paired.
    if (dragging)
        attachment.endGesture();

    dragging = false;
    repaint();
}

void DragValue::mouseDoubleClick (const juce::MouseEvent&)
{
    // getDefaultValue is normalised, while the attachment takes a real value.
    attachment.setValueAsCompleteGesture (parameter.convertFrom0to1 (parameter.getDefaultValue()));
}

void DragValue::paint (juce::Graphics& g)
{
    const auto& theme = Theme::current();
    const auto text = getDisplayText();
    const auto active = isActive();
    const auto pill = getPillBounds();

    // Hover or drag switches the fill, outline and text to the accent colour.
    g.setColour (active ? atOpacity (theme.accent, activeFillAlpha)
                        : atOpacity (theme.text, theme.isDark ? idleFillAlphaDark : idleFillAlphaLight));
    g.fillPath (roundedRectanglePath (pill, pillCorner));

    g.setColour (active ? atOpacity (theme.accent, activeOutlineAlpha) : atOpacity (theme.outline, idleOutlineAlpha));
    g.strokePath (roundedRectanglePath (pill.reduced (outlineInset), pillCorner), juce::PathStrokeType (outlineThickness));

    g.setColour (active ? theme.accent : theme.text);
    g.setFont (pillFont());
    g.drawText (text, pill, juce::Justification::centred, false);
}
