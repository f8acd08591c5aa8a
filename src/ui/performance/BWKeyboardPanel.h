#pragma once

#include "framework/BWListener.h"
#include "ui/kit/BWDrawableButton.h"
#include "ui/performance/BWFileDragOut.h"
#include "ui/performance/BWKeyboardLooks.h"
#include "ui/performance/BWMidiKeyboard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

class BWManager;

//==============================================================================
// Where every child of the keyboard strip goes for a strip of W x H, with the preset slots
// slid in or out. The slide itself ends on the truncated rectangles of keyboard and slots
// (keyboardSlide, slotsSlide); the next layout rounds them as every other child is.
struct BWKeyboardPanelLayout
{
    juce::Rectangle<int> bendSettings, bend, chordName, presets, octaveDown, octaveUp, chordDrag, sequenceDrag;
    juce::Rectangle<int> keyboard, slots, keyboardSlide, slotsSlide;
};
BWKeyboardPanelLayout computeKeyboardPanelLayout (int width, int height, bool presetsShown);

// The shapes the strip paints behind its children: the pill behind the glide buttons and the
// switch track inside it.
struct BWKeyboardPanelBackdrop
{
    juce::Rectangle<float> bendPill, bendTrack;
};
BWKeyboardPanelBackdrop computeKeyboardPanelBackdrop (int width, int height);

// One 100 ms tick of the chord name's fade: full opacity while a chord sounds; after it, a
// linear fade of 30 steps, two a tick. Returns the label's alpha for this tick and whether the
// label still needs repainting.
struct BWChordNameFadeStep
{
    std::uint8_t alpha = 0;
    bool repaint = false;
};
BWChordNameFadeStep stepChordNameFade (juce::SmoothedValue<float>& alpha, bool chordActive);

// The range start one octave down (-1) or up (+1): kept within 0..96.
int stepKeyboardOctave (int start, int direction) noexcept;

//==============================================================================
// The strip along the bottom of the editor: the on-screen keyboard with its octave buttons,
// the fluid-transition switch and its settings button, the name of the sounding chord, the
// sixteen preset slots that slide in under the keyboard, and the two drag-out buttons.
class BWKeyboardPanel : public juce::Component,
                        public BWListener,
                        public juce::Button::Listener,
                        public juce::Timer
{
public:
    // `dragOut` starts the drags of "DRAG CHORD" and "DRAG SEQ"; it must outlive the panel.
    explicit BWKeyboardPanel (BWManager& manager, BWFileDragOut& dragOut = systemDragOut());
    // Clears the drag flag of a drag it started that has not ended: closing the editor drops
    // the drag's completion, and the main view would refuse file drops from then on.
    ~BWKeyboardPanel() override;

    static BWFileDragOut& systemDragOut();

    // A press on a drag button exports its MIDI file and drags it out.
    void mouseDown (const juce::MouseEvent& event) override;

    void buttonClicked (juce::Button* button) override;
    void timerCallback() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void bind();
    // Lights slot `slot` alone; anything outside 0..15 lights none.
    void setActivePresetSlot (int slot);
    // Slot captions from the library's fast slots: the slot number, or "+" when empty.
    void refreshPresetSlots();
    void updateChordName();

    BWManager& manager;

private:
    struct ShowPresetsLAF : juce::LookAndFeel_V4
    {
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override {}
        void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;
    };

    ShowPresetsLAF presetsLook;
    BWDragButtonLAF dragButtonLook;

public:
    BWDrawableButton bendSettingsButton { {}, juce::DrawableButton::ImageFitted };
    BWBendButton bendButton;
    juce::Label chordNameLabel { "chordName", "CMaj7" };
    juce::TextButton presetsButton { "PRESETS" };
    juce::DrawableButton octaveDownButton { "scrollLeft", juce::DrawableButton::ImageFitted };
    juce::DrawableButton octaveUpButton { "scrollRight", juce::DrawableButton::ImageFitted };
    juce::TextButton chordDragButton { "DRAG CHORD" };
    juce::TextButton sequenceDragButton { "DRAG SEQ" };
    BWMidiKeyboard keyboard;
    BWBottomPresetSelector presetSelector { this };

    bool presetsShown = false;
    bool chordNameActive = false;
    juce::SmoothedValue<float> chordNameAlpha;
    juce::GlowEffect chordNameGlow;

private:
    void presetsToggled();
    void octave (int direction);
    void slotClicked (int slot);
    void updateSequenceDragButton();
    void dragEnded();

    BWFileDragOut& dragOut;
    bool ownDragOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWKeyboardPanel)
};
