/*
 * Draws each caption with the height-scaled bold font and a lit or muted colour. It then attaches
 * the look's single glow effect to the button, sets the glow for that button's state and records
 * the button. The record lets the destructor detach the effect from every button that still holds
 * it.
 */
#include "ui/kit/BWHeaderButtonLAF.h"

#include "ui/kit/BWAssets.h"
#include "ui/kit/BWPalette.h"

#include <algorithm>

float headerButtonTextHeight (int height, bool textHeight42, bool textHeight44)
{
    // textHeight42 wins when both flags are set. At height 40 that gives 16.8 pixels; with neither
    // flag it gives 10.
    const float percent = textHeight42 ? 42.0f : (textHeight44 ? 44.0f : 25.0f);
    return (float) height * percent / 100.0f;
}

BWHeaderGlow headerButtonGlow (bool lit)
{
    return { 3.0f, lit ? juce::Colour (0x33ffffffu) : juce::Colours::white.withAlpha ((juce::uint8) 0) };
}

BWHeaderButtonLAF::BWHeaderButtonLAF() = default;

BWHeaderButtonLAF::~BWHeaderButtonLAF()
{
    // Deleted buttons read as null. A button that has since taken another effect keeps it.
    for (auto& button : glowingButtons)
        if (button != nullptr && button->getComponentEffect() == &glow)
            button->setComponentEffect (nullptr);
}

void BWHeaderButtonLAF::rememberGlowingButton (juce::Component& button)
{
    // Pruning deleted buttons first keeps the list from growing as buttons come and go.
    glowingButtons.erase (std::remove_if (glowingButtons.begin(), glowingButtons.end(),
                                          [] (const auto& b) { return b == nullptr; }),
                          glowingButtons.end());
    for (const auto& b : glowingButtons)
        if (b.getComponent() == &button)
            return;
    glowingButtons.emplace_back (&button);
}

// Left empty so that no background is drawn.
void BWHeaderButtonLAF::drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool)
{
}

juce::Font BWHeaderButtonLAF::getTextButtonFont (juce::TextButton& button, int)
{
    // The button's current height, whatever JUCE passes.
    return BWAssets::getBoldFont (headerButtonTextHeight (button.getHeight(), textHeight42, textHeight44));
}

void BWHeaderButtonLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool shouldDrawButtonAsDown)
{
    const bool lit = shouldDrawButtonAsDown || button.getToggleState();

    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.setColour (lit ? palette[32] : palette[33]);
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 1);

    if (! useGlow)
        return;

    // Only a first paint, or one after another effect replaced the glow, attaches it and records
    // the button.
    if (button.getComponentEffect() != &glow)
    {
        // setComponentEffect repaints only when the effect changes.
        button.setComponentEffect (&glow);
        rememberGlowingButton (button);
    }

    const auto properties = headerButtonGlow (lit);
    glow.setGlowProperties (properties.radius, properties.colour, { 0, 0 });
}
