#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A round icon button with a lit violet disc (trigger, dice, lock, infinity and reset buttons).
// A dark disc as wide as the button is high sits in the middle of the button; inside it the
// gradient disc, then the icon. It counts as on while pressed or toggled on: the pressed icon
// shows, the disc is brighter in the middle and a soft white glow lies over the icon.
// Toggling buttons (or momentary ones with `useToggleStyle`) show a flat disc in their base
// colour while off. With `flatStyle` the button is a plain dark disc with its icon, without
// gradient or glow. The button is its own look; the icons are not owned and may be null.
class BWRoundedDrawableButton : public juce::Button,
                                public juce::LookAndFeel_V4
{
public:
    // altColour picks the darker base colour of the disc.
    BWRoundedDrawableButton (const juce::Drawable* pressedIcon, const juce::Drawable* icon,
                             bool clickingToggles, bool altColour);
    ~BWRoundedDrawableButton() override;

    void setIconSizePercent (int percent);
    int getIconSizePercent() const noexcept { return iconSizePercent; }

    // Stores the off and on fill colours (defaults palette 0 and 25) and repaints. The disc is
    // painted from the palette whatever they are; they are kept for owners that read them back.
    void setColours (juce::Colour off, juce::Colour on);
    juce::Colour getOffColour() const noexcept { return offColour; }
    juce::Colour getOnColour() const noexcept { return onColour; }

    // Set by owners right after construction.
    bool useToggleStyle = false;
    bool flatStyle = false;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    const juce::Drawable* pressedIcon;
    const juce::Drawable* icon;
    bool clickingToggles;
    bool altColour;
    int iconSizePercent = 37;
    juce::Colour offColour;
    juce::Colour onColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWRoundedDrawableButton)
};

// Where a rounded button w × h draws: the dark disc (a square of side h, centred
// horizontally), the gradient disc inside it (5 % of h in on every side) and the icon square
// (side iconSizePercent of h, centred in the button).
struct BWRoundedButtonGeometry
{
    juce::Rectangle<float> disc;
    juce::Rectangle<float> gradientDisc;
    juce::Rectangle<float> icon;
};
BWRoundedButtonGeometry roundedButtonGeometry (int w, int h, int iconSizePercent);
