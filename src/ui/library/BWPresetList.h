#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class BWManager;

// Stand-in for the preset list until its contents are built: a flat area showing its name.
class BWPresetList : public juce::Component
{
public:
    explicit BWPresetList (BWManager& manager);
    ~BWPresetList() override;

    void paint (juce::Graphics& g) override;

    BWManager& manager;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWPresetList)
};
