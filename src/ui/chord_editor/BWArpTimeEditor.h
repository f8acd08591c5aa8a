#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class BWDice;

// The arpeggiator/time tab: shows its place until its contents are built.
class BWArpTimeEditor : public juce::Component
{
public:
    explicit BWArpTimeEditor (BWDice& dice);
    ~BWArpTimeEditor() override;

    void paint (juce::Graphics& g) override;

    BWDice& dice;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWArpTimeEditor)
};
