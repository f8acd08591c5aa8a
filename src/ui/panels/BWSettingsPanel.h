#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class BWManager;

// Stand-in for the settings panel until its contents are built: a flat area showing its name
// and the close button the main view listens to.
class BWSettingsPanel : public juce::Component
{
public:
    explicit BWSettingsPanel (BWManager& manager);
    ~BWSettingsPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    BWManager& manager;
    juce::TextButton closeButton { "X" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWSettingsPanel)
};
