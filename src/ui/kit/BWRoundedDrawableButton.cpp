#include "ui/kit/BWRoundedDrawableButton.h"

#include "ui/kit/BWDrawableHelpers.h"
#include "ui/kit/BWGradientDisc.h"
#include "ui/kit/BWPalette.h"

BWRoundedButtonGeometry roundedButtonGeometry (int w, int h, int iconSizePercent)
{
    const auto W = (float) w, H = (float) juce::jmax (0, h);

    // The disc is as high as the button, unless the button is narrower than high: then it is
    // as wide as the button and centred vertically, so it stays round instead of being clipped
    // at both sides into an upright oval. The icon keeps its size.
    const int d = juce::jmax (0, juce::jmin (w, h));
    const auto D = (float) d;

    BWRoundedButtonGeometry geometry;
    geometry.disc = { (W - D) * 0.5f, (H - D) * 0.5f, D, D };

    const auto inset = 0.05f * D;
    const auto side = juce::jmax (0.0f, D - 2.0f * inset);
    geometry.gradientDisc = { geometry.disc.getX() + inset, geometry.disc.getY() + inset, side, side };

    const auto s = juce::jmax (0.0f, (float) (iconSizePercent * h) / 100.0f);
    geometry.icon = { (W - s) / 2.0f, (H - s) / 2.0f, s, s };
    return geometry;
}

BWRoundedDrawableButton::BWRoundedDrawableButton (const juce::Drawable* pressed, const juce::Drawable* normal,
                                                  bool toggles, bool alt)
    : juce::Button ("btn"),
      pressedIcon (pressed),
      icon (normal),
      clickingToggles (toggles),
      altColour (alt),
      offColour (palette[0]),
      onColour (palette[25])
{
    setClickingTogglesState (clickingToggles);
    setLookAndFeel (this);
}

BWRoundedDrawableButton::~BWRoundedDrawableButton()
{
    // Before the look base goes, so JUCE never sees a look destroyed while in use.
    setLookAndFeel (nullptr);
}

void BWRoundedDrawableButton::setIconSizePercent (int percent)
{
    iconSizePercent = percent;
    repaint();
}

void BWRoundedDrawableButton::setColours (juce::Colour off, juce::Colour on)
{
    offColour = off;
    onColour = on;
    repaint();
}

void BWRoundedDrawableButton::paintButton (juce::Graphics& g, bool, bool)
{
    const int w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0)
        return;

    const bool on = isDown() || getToggleState();
    const auto geometry = roundedButtonGeometry (w, h, iconSizePercent);

    g.setColour (flatStyle ? palette[11] : palette[34]);
    g.fillRoundedRectangle (geometry.disc, 0.5f * geometry.disc.getHeight());

    if (! flatStyle)
        drawGradientDisc (g, on, altColour ? palette[11] : palette[0], clickingToggles || useToggleStyle,
                          geometry.gradientDisc);

    drawDrawableWithin (g, on ? pressedIcon : icon, geometry.icon,
                        juce::RectanglePlacement::centred | juce::RectanglePlacement::fillDestination);

    // The glow lies over the icon, so a lit button reads as lit even with a dark icon.
    if (on && ! flatStyle && ! geometry.icon.isEmpty())
    {
        juce::Path iconCircle;
        iconCircle.addRoundedRectangle (geometry.icon, geometry.icon.getWidth());
        juce::DropShadow (palette[32].withAlpha ((juce::uint8) 0x80), 10, { 0, 0 }).drawForPath (g, iconCircle);
    }
}
