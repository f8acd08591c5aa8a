#pragma once

#include "framework/BWListener.h"
#include "framework/BWUndoManager.h"
#include "framework/BWValue.h"
#include "model/BWSequencerState.h"
#include "ui/performance/BWSequencerGeometry.h"

#include <juce_gui_basics/juce_gui_basics.h>

class BWManager;

// One chord list of the sequencer as a line of named pills over the steps. The musician drags
// a chord to move it, drags its ends to lengthen or shorten it, clicks to pick it for the chord
// editor, double-clicks or right-clicks to delete it, toggles its lock in chord-lock mode and,
// in the human row, drops the chord last played into an empty column. Every edit works on the
// row's own copy of the list and is written back once, so one gesture is one undo step; a
// gesture that would store what is already there writes nothing.
//
// The list can be replaced under a gesture (the audio thread regenerates the robot list, undo
// or a preset replaces either one): a change of the list or of the step count while the
// button is down cancels the gesture, and its release then writes nothing. So does a stored
// list that differs from the one the gesture started from, delivered or not.
//
// Message thread only.
class BWSequencerRow : public juce::Component, public BWListener
{
public:
    using DragMode = BWRowDragMode;
    using ChordListValue = BWValue<BWChordList, BWUndoManager>;
    using EnabledValue = BWValue<bool, BWUndoManager>;

    BWSequencerRow (BWManager& manager, juce::Colour colour, ChordListValue& chordList, EnabledValue& enabledValue,
                    bool isRobot);
    ~BWSequencerRow() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // The step columns and where a chord sits, in this row's coordinates.
    void layoutCells();
    juce::Rectangle<float> getChordBounds (int first, int length) const noexcept;

    // What the row shows; read by tests and by the owner.
    const BWChordList& getChords() const noexcept { return chords; }
    DragMode getDragMode() const noexcept { return dragMode; }
    int getSelectedIndex() const noexcept { return selectedIndex; }
    const BWStepColumns& getCells() const noexcept { return cells; }

    BWManager& manager;
    const juce::Colour colour;
    ChordListValue& chordList;
    EnabledValue& enabledValue;
    const bool isRobot;

private:
    void bind();
    void fadeIn (int milliseconds);
    // Ends a gesture whose list or grid changed under it: its release writes nothing.
    void cancelGesture();
    void resetGesture();
    // Writes the list with undo, unless it is bytewise what the model holds already.
    void writeBack (const BWChordList& list);
    BWChordHit hitAt (juce::Point<float> position) const noexcept;
    BWPointerSteps pointerSteps (juce::Point<float> position) const noexcept;
    void paintChord (juce::Graphics& g, const BWChord& chord, int first, int length, juce::Colour base, bool selected,
                     bool rangeShaded, const juce::Font& font, juce::Colour textColour) const;

    int steps = 32;
    juce::Range<int> activeRange;
    BWChordList chords;
    BWStepColumns cells;
    DragMode dragMode = DragMode::none;
    int grabStep = -1;
    int dragIndex = -1;
    BWChord dragChord;
    bool insertedOnClick = false;
    int selectedIndex = -1;

    // True from a press to its release; a list or step-count change meanwhile cancels.
    bool buttonDown = false;
    bool gestureCancelled = false;
    // The row's copy when the press began: the audio thread may store a list that its value
    // has not delivered yet, and the release must not write over it.
    BWChordList gestureStart;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWSequencerRow)
};
