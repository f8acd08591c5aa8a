#pragma once

#include "framework/BWListener.h"
#include "model/BWChord.h"
#include "ui/kit/BWHeaderButtonLAF.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class BWManager;

//==============================================================================
// Where the pads panel puts its children for a panel of W x H: the five text buttons, the
// grid area and the sixteen pads (two blocks of four by two, pads 1-4 over 5-8 on the left and
// 9-12 over 13-16 on the right, an empty column between them).
struct BWPadsPanelLayout
{
    juce::Rectangle<int> latch, edit, save, clear, clearAll, grid;
    float gap = 0.0f;
    std::array<juce::Rectangle<int>, 16> pads;
};
BWPadsPanelLayout computePadsPanelLayout (int width, int height);

// Row and column (1-based) of pad 0..15 in the pads grid.
juce::Point<int> padGridCell (int pad) noexcept;

// The square a pad of W x H draws in: side min(W, H), centred.
juce::Rectangle<float> computePadSquare (int width, int height);

//==============================================================================
// One pad: a square in the pad colours when it holds a chord (with its chord's name and an
// icon for its mode), flat when empty, brighter while it sounds; its number in the corner.
class BWPadButton : public juce::Component
{
public:
    explicit BWPadButton (int index);
    ~BWPadButton() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    const int padIndex;
    bool hasChord = false;
    int chordIndex = -1;
    BWChord chord;
    juce::Label numberLabel;
    juce::GlowEffect glow;
    bool active = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWPadButton)
};

//==============================================================================
// Sixteen pads holding chords, shown in the sequencer's place. Held, a pad plays its chord;
// an empty pad stores the chord last captured from MIDI input; in edit mode a pad's chord goes
// to the chord editor, in delete mode it is removed. "Latch" locks pad playback to the tempo
// grid, "Save" opens the library's save panel, "Clear All" empties the pads.
class BWPadsPanel : public juce::Component, public juce::Button::Listener, public BWListener
{
public:
    explicit BWPadsPanel (BWManager& manager);
    // Releases a pad this panel pressed and still holds: its chord would sound on otherwise.
    ~BWPadsPanel() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;

    void buttonClicked (juce::Button* button) override;

    void bind();
    void refreshPads();
    void setSelectedPad (int index);

    BWHeaderButtonLAF look;
    juce::TextButton latchButton { "Latch" };
    juce::TextButton editButton { "Edit" };
    juce::TextButton saveButton { "Save" };
    juce::TextButton clearButton { "Clear" };
    juce::TextButton clearAllButton { "Clear All" };
    std::array<std::unique_ptr<BWPadButton>, 16> pads;
    BWManager& manager;
    int lastSelectedPad = -1;

private:
    // The pad an event started on, or null when it started on a number label or elsewhere.
    BWPadButton* padOf (const juce::MouseEvent& event) const;
    void pressPad (BWPadButton& pad);
    void releasePad (BWPadButton& pad);
    // Ends the audition this panel started, if it still sounds. A pad held from a MIDI
    // controller (the audio thread sets the active pad too) is left to its own note-off.
    void releaseHeldPad();

    // The pad of this panel's last gate-on, -1 once its own release has gone out.
    int pressedPad = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWPadsPanel)
};
