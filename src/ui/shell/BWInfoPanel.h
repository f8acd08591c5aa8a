#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Stand-in for the about box until its contents are built: a flat area showing its name and
// the close button the main view listens to.
class BWInfoPanel : public juce::Component
{
public:
    BWInfoPanel();
    ~BWInfoPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::TextButton closeButton { "X" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWInfoPanel)
};
