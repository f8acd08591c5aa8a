#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A round button without text: a filled circle over the whole button with an icon in its
// middle. It counts as on while pressed or toggled on: then the circle takes `onColour` and
// the pressed icon shows. With both colours transparent only the icon shows. The button is
// its own look; the icons are not owned (they come from the BWAssets getters and live for the
// whole process), and a null icon draws nothing.
class BWRoundDrawableButton : public juce::TextButton,
                              public juce::LookAndFeel_V4
{
public:
    BWRoundDrawableButton (const juce::Drawable* pressedIcon, const juce::Drawable* icon, bool clickingToggles);
    ~BWRoundDrawableButton() override;

    void setColours (juce::Colour off, juce::Colour on);
    void setIconSizePercent (int percent);

    juce::Colour getOffColour() const noexcept { return offColour; }
    juce::Colour getOnColour() const noexcept { return onColour; }
    int getIconSizePercent() const noexcept { return iconSizePercent; }

    // Draws the whole button; every argument but the graphics context is ignored.
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    // The button has no text.
    void drawButtonText (juce::Graphics& g, juce::TextButton& button,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    const juce::Drawable* pressedIcon;
    const juce::Drawable* icon;
    bool clickingToggles;
    int iconSizePercent = 45;
    juce::Colour offColour;
    juce::Colour onColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWRoundDrawableButton)
};

// The box the icon of a round button w × h is drawn into: iconSizePercent of each side
// (integer products divided in floating point), centred in the button.
juce::Rectangle<float> roundButtonIconBox (int w, int h, int iconSizePercent);
