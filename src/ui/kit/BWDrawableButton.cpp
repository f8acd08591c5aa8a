#include "ui/kit/BWDrawableButton.h"

juce::Rectangle<float> drawableButtonImageBounds (int w, int h, int insetPercent)
{
    // With h = 40 and 38 %, the inset is 15.2 and the side is 9.6; with w = 100 the left edge is
    // 30 + 15.2 = 45.2.
    const auto inset = (float) (insetPercent * h) / 100.0f;
    const auto side = juce::jmax (0.0f, (float) h - 2.0f * inset);
    return { (float) ((w - h) / 2) + inset, inset, side, side };
}

BWDrawableButton::BWDrawableButton (const juce::String& name, juce::DrawableButton::ButtonStyle buttonStyle)
    : juce::DrawableButton (name, buttonStyle)
{
    // A toggled-on button then paints no background behind its icon.
    setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
}

BWDrawableButton::~BWDrawableButton() = default;

void BWDrawableButton::mouseDown (const juce::MouseEvent& event)
{
    // The hook sees the event before the base class reacts to it.
    if (mouseDownHook)
        mouseDownHook (event);

    juce::DrawableButton::mouseDown (event);
}

void BWDrawableButton::mouseUp (const juce::MouseEvent& event)
{
    if (mouseUpHook)
        mouseUpHook (event);

    juce::DrawableButton::mouseUp (event);
}

juce::Rectangle<float> BWDrawableButton::getImageBounds() const
{
    return drawableButtonImageBounds (getWidth(), getHeight(), imageInsetPercent);
}

void BWDrawableButton::resized()
{
    juce::DrawableButton::resized();

    // Null until the button has been given an image.
    if (auto* image = getCurrentImage())
        image->setVisible (! getImageBounds().isEmpty());
}
