#pragma once

#include "engine/BWMidiManager.h"
#include "engine/BWRenderer.h"
#include "framework/BWListener.h"
#include "framework/BWUndoManager.h"
#include "model/BWDice.h"
#include "model/BWSequencerState.h"

class BWProcessor;

// The central model: owns every value and sub-model that the engine, the editor and the
// storage share. Members are built in declaration order and torn down in reverse; several
// depend on members declared before them.
class BWManager : public BWListener
{
public:
    explicit BWManager (BWProcessor& owner);
    ~BWManager() override;

    // Sets the mode of every unlocked robot chord (notified, not recorded for undo).
    void setRobotChordMode (BWChordMode mode);

    BWProcessor& processor;
    BWUndoManager undoManager;
    BWRenderer renderer;
    BWSequencerState sequencer;
    BWDice dice;
    BWMidiManager midiManager;

private:
    JUCE_DECLARE_NON_COPYABLE (BWManager)
};
