#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The look of text-only buttons (header, pads and settings panels): no background, the caption
// in the bold face centred on one line, light while the button is pressed or on and muted
// otherwise, with a soft white glow while lit. Hovering changes nothing. The caption is 25 % of
// the button's height, or 42 % or 44 % with `textHeight42` or `textHeight44`.
//
// The glow is one effect shared by every button the look draws; each paint sets it for the
// button being painted. Buttons keep it as their component effect; when the look is destroyed
// it takes the effect back from any button still holding it, so none is left pointing at it.
class BWHeaderButtonLAF : public juce::LookAndFeel_V4
{
public:
    BWHeaderButtonLAF();
    ~BWHeaderButtonLAF() override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    juce::GlowEffect glow;
    bool useGlow = true;
    bool textHeight42 = false;
    bool textHeight44 = false;

private:
    void rememberGlowingButton (juce::Component& button);

    std::vector<juce::Component::SafePointer<juce::Component>> glowingButtons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWHeaderButtonLAF)
};

// Caption height of a header-look button `height` pixels high for the look's flags.
float headerButtonTextHeight (int height, bool textHeight42, bool textHeight44);

// The glow a header-look button gets: radius 3 and white at alpha 0x33 while lit, fully
// transparent white otherwise.
struct BWHeaderGlow
{
    float radius = 3.0f;
    juce::Colour colour;
};
BWHeaderGlow headerButtonGlow (bool lit);
