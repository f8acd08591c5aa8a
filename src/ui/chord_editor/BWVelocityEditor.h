#pragma once

#include "ui/chord_editor/BWChordConfigurationTabCommon.h"

class BWDice;

// The velocity tab: for now its frame only (title "VELOCITY"); the buttons do nothing yet.
class BWVelocityEditor : public BWChordConfigurationTabCommon
{
public:
    explicit BWVelocityEditor (BWDice& dice);
    ~BWVelocityEditor() override;

    void resized() override;

    BWDice& dice;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWVelocityEditor)
};
