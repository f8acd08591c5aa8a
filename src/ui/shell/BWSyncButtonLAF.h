#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The SYNC pill of the transport: violet while on, muted otherwise; pressing does not change it.
class BWSyncButtonLAF : public juce::LookAndFeel_V4
{
public:
    BWSyncButtonLAF() = default;
    ~BWSyncButtonLAF() override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWSyncButtonLAF)
};
