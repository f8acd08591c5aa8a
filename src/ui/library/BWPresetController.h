#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class BWManager;
class BWPresetList;

// Stand-in for the header's preset bar until its contents are built: the preset-name button
// (it toggles its own state on each click) and the save button, which the main view listens to.
class BWPresetController : public juce::Component
{
public:
    BWPresetController (BWManager& manager, BWPresetList* list);
    ~BWPresetController() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    BWManager& manager;
    BWPresetList* list;
    juce::TextButton presetButton { "Preset" };
    juce::TextButton saveButton { "Save" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWPresetController)
};
