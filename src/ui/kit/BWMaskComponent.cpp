#include "ui/kit/BWMaskComponent.h"

#include <cmath>

BWMaskComponent::BWMaskComponent (juce::Colour c, float corner)
    : colour (c), cornerPercent (corner)
{
}

BWMaskComponent::~BWMaskComponent() = default;

void BWMaskComponent::paint (juce::Graphics& g)
{
    const auto h = (float) getHeight();
    const auto corner = h * cornerPercent / 100.0f;
    g.setColour (colour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), std::isfinite (corner) ? juce::jmax (0.0f, corner) : 0.0f);
}

BWMaskButton::BWMaskButton() : juce::Button ({})
{
    // A plain button wants the keyboard focus; a click catcher must never take it.
    setWantsKeyboardFocus (false);
}

BWMaskButton::~BWMaskButton() = default;

void BWMaskButton::paintButton (juce::Graphics&, bool, bool)
{
}
