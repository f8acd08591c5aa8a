/*
 * Draws a round icon button entirely in drawButtonBackground. The on state picks the circle's
 * colour and which icon is drawn, and roundButtonIconBox sizes the icon's box from the percentage.
 */
#include "ui/kit/BWRoundDrawableButton.h"

#include "ui/kit/BWDrawableHelpers.h"
#include "ui/kit/BWPalette.h"

juce::Rectangle<float> roundButtonIconBox (int w, int h, int iconSizePercent)
{
    const auto boxW = juce::jmax (0.0f, (float) (w * iconSizePercent) / 100.0f);
    const auto boxH = juce::jmax (0.0f, (float) (h * iconSizePercent) / 100.0f);
    // Example: a 40 × 40 button at 45 % gets 1800 / 100 = 18, a box of side 18 at (11, 11). A
    // negative percentage gives an empty box.
    return { ((float) w - boxW) / 2.0f, ((float) h - boxH) / 2.0f, boxW, boxH };
}

BWRoundDrawableButton::BWRoundDrawableButton (const juce::Drawable* pressed, const juce::Drawable* normal,
                                              bool toggles)
    : juce::TextButton (juce::String()),
      pressedIcon (pressed),
      icon (normal),
      clickingToggles (toggles),
      offColour (palette[0]),
      onColour (palette[25])
{
    setClickingTogglesState (clickingToggles);
    // Because the button is its own look, the overrides below replace JUCE's drawing for this
    // button alone.
    setLookAndFeel (this);
}

BWRoundDrawableButton::~BWRoundDrawableButton()
{
    // Before the look base goes, so JUCE never sees a look destroyed while in use.
    setLookAndFeel (nullptr);
}

void BWRoundDrawableButton::setColours (juce::Colour off, juce::Colour on)
{
    offColour = off;
    onColour = on;
    repaint();
}

void BWRoundDrawableButton::setIconSizePercent (int percent)
{
    iconSizePercent = percent;
    repaint();
}

void BWRoundDrawableButton::drawButtonBackground (juce::Graphics& g, juce::Button&, const juce::Colour&, bool, bool)
{
    const int w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0)
        return;

    const bool on = isDown() || getToggleState();
    g.setColour (on ? onColour : offColour);
    // The circle fills the whole bounds, so a button that is not square shows an oval.
    g.fillEllipse (0.0f, 0.0f, (float) w, (float) h);

    drawDrawableWithin (g, on ? pressedIcon : icon, roundButtonIconBox (w, h, iconSizePercent),
                        juce::RectanglePlacement::centred | juce::RectanglePlacement::fillDestination);
}

void BWRoundDrawableButton::drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool)
{
}
