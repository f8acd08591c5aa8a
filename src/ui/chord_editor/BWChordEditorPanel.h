#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class BWManager;

// Stand-in for the chord editor until its contents are built: a flat band showing its name,
// with the three tab areas in the places the real tabs will take.
class BWChordEditorPanel : public juce::Component
{
public:
    explicit BWChordEditorPanel (BWManager& manager);
    ~BWChordEditorPanel() override;

    void paint (juce::Graphics& g) override;

    // The inversions, velocity and arpeggiator/time areas, in the panel's coordinates.
    std::array<juce::Rectangle<float>, 3> getTabAreas() const;

    BWManager& manager;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWChordEditorPanel)
};
