#pragma once

#include "framework/BWListener.h"
#include "model/BWConstants.h"
#include "ui/performance/BWSequencerGeometry.h"
#include "ui/performance/BWSequencerRow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class BWManager;

// The step ruler: one column of dots per step, grouped into beats by the step length, with a
// glowing marker on the step that plays. It owns the two chord rows, the robot row above and
// the human row below, which lie over its columns and share their geometry. Message thread.
class BWSequencerSteps : public juce::Component, public BWListener
{
public:
    explicit BWSequencerSteps (BWManager& manager);
    ~BWSequencerSteps() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void layoutCells();
    const BWStepColumns& getCells() const noexcept { return cells; }

    BWManager& manager;
    std::unique_ptr<BWSequencerRow> robotRow;
    std::unique_ptr<BWSequencerRow> humanRow;

private:
    void bind();

    BWStepColumns cells;
    int steps = 32;
    BWNoteLength noteLength = BWNoteLength::sixteenth;
    int currentStep = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWSequencerSteps)
};
