#pragma once

#include "ui/kit/BWWidgetListeners.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The look of the note selector's buttons: a pink disc while lit, a violet ring while unlit,
// and a violet disc while disabled (the degree that sounds now).
class BWRoundButtonLAF : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

// One octave of twelve round toggle buttons laid out like a piano's keys: button i stands for
// the pitch class i semitones above the dice root, and the lit ones are the notes generated
// chords may take. A click always leaves at least one button lit. The button of the degree
// that sounds now is marked: drawn in violet with a glow, and deaf to clicks.
//
// The selector knows nothing of the model: its owner shows the note set with setNoteMask and
// the sounding degree with setCurrentNote (neither tells anybody) and hears clicks through
// Listener.
class BWChordNoteSelector : public juce::Component,
                            public juce::Button::Listener
{
public:
    class Listener
    {
    public:
        // After every click on a note button, also one that changed nothing.
        virtual void noteSelectionChanged (BWChordNoteSelector* selector) = 0;

    protected:
        ~Listener() = default;
    };

    BWChordNoteSelector();
    ~BWChordNoteSelector() override;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    // Bit i is set while button i is lit; bits above 11 are ignored.
    int getNoteMask() const;
    void setNoteMask (int mask);
    // Disables the button of `note` (0..11); any other value enables all twelve.
    void setCurrentNote (int note);

    juce::TextButton& getNoteButton (int index) { return noteButtons[(size_t) juce::jlimit (0, 11, index)]; }

    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

private:
    BWRoundButtonLAF roundLook; // before the buttons that use it
    std::array<juce::TextButton, 12> noteButtons;
    BWWidgetListeners<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWChordNoteSelector)
};

// Where button `index` (0..11) of a selector W × H goes: its relative box, then made square
// from its top-left corner.
juce::Rectangle<int> noteSelectorButtonBounds (int index, int width, int height);
