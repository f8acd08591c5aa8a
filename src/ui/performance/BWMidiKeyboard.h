#pragma once

#include "engine/BWKeyBitset.h"
#include "engine/BWMidiManager.h"
#include "framework/BWListener.h"

#include <juce_audio_utils/juce_audio_utils.h>

class BWManager;

//==============================================================================
// The keyboard's geometry, kept apart from the component so it can be checked on its own.

// Black keys are the pitch classes of the mask 0x54A (C#, D#, F#, G#, A#).
bool isBlackKey (int note) noexcept;

// Where `note` lies along an unbounded keyboard whose white keys are keyWidth wide: white keys
// one width apart, each black key shifted left of the white key after it by its own offset
// times blackKeyOffsetScale, and as wide as blackKeyOffsetScale key widths.
juce::Range<float> computeKeyPosition (int note, float keyWidth, float blackKeyOffsetScale);

// The drawn bodies inside the key areas the framework hands out (the white key's area is the
// keyboard's full height, the black key's 0.3 of it; w is the area's width). The white body is
// a pill below the row of black circles; the black body is the circle.
juce::Rectangle<float> computeWhiteKeyBody (juce::Rectangle<float> area);
juce::Rectangle<float> computeBlackKeyBody (juce::Rectangle<float> area);

// The part of a white body that holds the note name: its lower 40 %.
juce::Rectangle<float> computeNoteNameArea (juce::Rectangle<float> whiteBody);

// The 27 notes shown from a range start, both ends kept inside MIDI's 0..127.
juce::Range<int> computeKeyboardRange (int start) noexcept;

//==============================================================================
// The on-screen keyboard: two octaves and a second (sixteen white keys filling the width),
// drawn as pills under a row of round black keys. Clicked and typed notes go into the
// renderer's keyboard state; keys light while the renderer reports them held or sounding;
// keys learned as MIDI triggers carry the learned fill.
class BWMidiKeyboard : public juce::MidiKeyboardComponent,
                       public BWListener,
                       private BWMidiManager::Listener
{
public:
    explicit BWMidiKeyboard (BWManager& manager);
    // Releases every note the keyboard holds first: the framework only does that on focus
    // loss, and a note left on in the renderer's keyboard state would hang the played chord.
    ~BWMidiKeyboard() override;

    void setHighlightedKeys (const BWKeyBitset& keys);

    void resized() override;
    juce::Range<float> getKeyPosition (int midiNoteNumber, float targetKeyWidth) const override;
    void drawWhiteNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour lineColour, juce::Colour textColour) override;
    void drawBlackNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour noteFillColour) override;

    bool isLit (int note) const noexcept;
    bool isLearned (int note) const noexcept;

    bool showNoteNames = true;
    BWKeyBitset highlightedKeys;
    BWManager& manager;
    float blackKeyOffsetScale = 1.0f;

private:
    void mappingsChanged() override { repaint(); }
    void drawBody (juce::Graphics& g, juce::Rectangle<float> body, int note) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWMidiKeyboard)
};
