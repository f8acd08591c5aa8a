#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A drawable button whose icon sits in a square as high as the button, centred horizontally
// and inset by `imageInsetPercent` of the height on every side (38 by default: the icon is 24 %
// of the height). Optional hooks run before the button's own mouse-down and mouse-up handling,
// so an owner can start a drag before the button reacts. Its on-background is transparent.
class BWDrawableButton : public juce::DrawableButton
{
public:
    BWDrawableButton (const juce::String& name, juce::DrawableButton::ButtonStyle style);
    ~BWDrawableButton() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    juce::Rectangle<float> getImageBounds() const override;
    // Hides the drawable while its square is empty (an inset of 50 % or more, or no height):
    // the framework would otherwise leave it at its own natural size.
    void resized() override;

    int imageInsetPercent = 38;
    std::function<void (const juce::MouseEvent&)> mouseDownHook;
    std::function<void (const juce::MouseEvent&)> mouseUpHook;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWDrawableButton)
};

// The icon square of a drawable button w × h: left (w − h) / 2 (integer division) plus the
// inset i = insetPercent × h / 100, top i, side max(0, h − 2i).
juce::Rectangle<float> drawableButtonImageBounds (int w, int h, int insetPercent);
