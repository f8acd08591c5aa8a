#pragma once

#include "ui/library/BWPresetController.h"

#include <juce_gui_basics/juce_gui_basics.h>

class BWManager;
class BWPresetList;

// Stand-in for the header until its contents are built: a flat strip showing its name, with
// the preset bar in its middle.
class BWHeaderPanel : public juce::Component
{
public:
    BWHeaderPanel (BWManager& manager, BWPresetList* list);
    ~BWHeaderPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    BWManager& manager;
    BWPresetController presetBar;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWHeaderPanel)
};
