#pragma once

#include "framework/BWListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class BWManager;
class BWSequencerSteps;
class BWSequencerMask;

// Stand-in for the panel until its controls are built: a flat area showing its name, with the
// step grid in its place and the chord-name mask over it while the sequencer is off.
class BWSequencerPanel : public juce::Component, public BWListener
{
public:
    explicit BWSequencerPanel (BWManager& manager);
    ~BWSequencerPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    BWManager& manager;
    std::unique_ptr<BWSequencerSteps> stepGrid;
    std::unique_ptr<BWSequencerMask> chordNameMask;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWSequencerPanel)
};
