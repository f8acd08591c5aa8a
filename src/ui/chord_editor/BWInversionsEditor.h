#pragma once

#include "ui/chord_editor/BWChordConfigurationTabCommon.h"

class BWDice;

// The voices tab: for now its frame only (title "VOICES"); the buttons do nothing yet.
class BWInversionsEditor : public BWChordConfigurationTabCommon
{
public:
    explicit BWInversionsEditor (BWDice& dice);
    ~BWInversionsEditor() override;

    void resized() override;

    BWDice& dice;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWInversionsEditor)
};
