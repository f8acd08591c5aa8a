/*
 * Works out where a dice button draws from its size alone, then paints its background from those
 * rectangles. A disabled button gets a dark disc with a two-part rim; an enabled one gets the
 * shared gradient disc and, when `showDiceIcon` is set, the dice icon. `diceButtonGeometry` draws
 * nothing itself, so its numbers can be checked apart from painting.
 */
#include "ui/kit/BWDiceButtonLAF.h"

#include "ui/kit/BWAssets.h"
#include "ui/kit/BWDrawableHelpers.h"
#include "ui/kit/BWGradientDisc.h"
#include "ui/kit/BWPalette.h"

#include <cmath>

BWDiceGeometry diceButtonGeometry (int w, int h)
{
    // Clamped at zero, so a negative width or height gives an empty square. Example: a 50 × 40
    // button has side 40.
    const int side = juce::jmax (0, juce::jmin (w, h));
    const auto s = (float) side;

    BWDiceGeometry geometry;
    // Integer division truncates the spare space: a 51 × 40 button puts the square at x = 11 / 2 =
    // 5.
    geometry.square = { (float) ((w - side) / 2), (float) ((h - side) / 2), s, s };
    const auto left = geometry.square.getX(), top = geometry.square.getY();

    const auto discInset = 0.02f * s;
    // With a side of 40, the inset is 0.8 and the disc side is 38.4.
    const auto discSide = juce::jmax (0.0f, s - 2.0f * discInset);
    geometry.disc = { left + discInset, top + discInset, discSide, discSide };

    // With a side of 40, the icon starts 14.8 in and is 10.4 wide.
    geometry.icon = { left + 0.37f * s, top + 0.37f * s, juce::jmax (0.0f, 0.26f * s), juce::jmax (0.0f, 0.26f * s) };

    const auto rimInset = 0.0283f * s;
    // Side 40 at left 5: the left edge 6.132 rounds to 6 and the right edge 43.868 rounds to 44.
    geometry.disabledRim = juce::Rectangle<float>::leftTopRightBottom (
        std::round (left + rimInset), std::round (top + rimInset),
        std::round (left + s - rimInset), std::round (top + s - rimInset));
    return geometry;
}

BWDiceButtonLAF::BWDiceButtonLAF (bool showIcon) : showDiceIcon (showIcon)
{
}

BWDiceButtonLAF::~BWDiceButtonLAF() = default;

void BWDiceButtonLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                            bool, bool shouldDrawButtonAsDown)
{
    const auto geometry = diceButtonGeometry (button.getWidth(), button.getHeight());
    const auto s = geometry.square.getWidth();
    // A button with no width or height stops here, before any paint.
    if (! (s > 0.0f))
        return;

    const auto top = geometry.square.getY();

    if (! button.isEnabled())
    {
        g.setColour (palette[11]);
        g.fillEllipse (geometry.square);

        // A faint rim, light at the top and at the bottom, dark in between.
        g.setGradientFill (juce::ColourGradient (palette[32].withAlpha ((juce::uint8) 0x0f), 0.0f, top,
                                                 juce::Colours::transparentBlack, 0.0f, top + s / 2.0f, false));
        // The same rim is stroked twice: first fading from the top to the middle, then from the
        // middle up to a fainter tint at the bottom.
        g.drawRoundedRectangle (geometry.disabledRim, 0.5f * s, 0.07f * s);
        g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, 0.0f, top + s / 2.0f,
                                                 palette[32].withAlpha ((juce::uint8) 0x0a), 0.0f, top + s, false));
        g.drawRoundedRectangle (geometry.disabledRim, 0.5f * s, 0.07f * s);
        return;
    }

    // Passing false for `solidWhenOff` keeps the gradient even while the button is up.
    drawGradientDisc (g, shouldDrawButtonAsDown, palette[36], false, geometry.disc);

    if (showDiceIcon)
        drawDrawableWithin (g, BWAssets::getDiceSmallIcon(), geometry.icon, juce::RectanglePlacement::centred,
                            shouldDrawButtonAsDown ? 0.75f : 1.0f);
}
