#pragma once

#include "framework/BWListener.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class BWManager;

// A glowing ring turning slowly while it, and every parent, is enabled. Message thread.
class ChordCircleWithMotion : public juce::Component, public juce::Timer
{
public:
    ChordCircleWithMotion();
    ~ChordCircleWithMotion() override;

    void paint (juce::Graphics& g) override;
    void enablementChanged() override;
    void timerCallback() override;

    static constexpr int frameIntervalMs = 66;

    int getFrameCounter() const noexcept { return frameCounter; }

private:
    // Counts painted frames; the angle is taken from it modulo a full turn, and it wraps
    // long before it could overflow.
    int frameCounter = 0;
    int innerDiscPercent = 82;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordCircleWithMotion)
};

// The name of the chord last triggered by incoming notes, shown at full opacity at once and
// faded out over twelve ticks of 100 ms once no chord is held. Message thread.
class ChordNameVisualizer : public juce::Component, public BWListener, public juce::Timer
{
public:
    explicit ChordNameVisualizer (BWManager& manager);
    ~ChordNameVisualizer() override;

    // Reads the triggered chord, whichever of the renderer's chord values changed.
    void chordChanged();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void enablementChanged() override;
    void timerCallback() override;

    static constexpr int tickMs = 100;
    static constexpr int rampTicks = 12;

    const juce::Label& getLabel() const noexcept { return label; }
    bool isChordHeld() const noexcept { return chordHeld; }

    BWManager& manager;

private:
    juce::GlowEffect glow;
    juce::Label label;
    bool chordHeld = false;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> opacity;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordNameVisualizer)
};

// The dark shape that covers the sequencer while it is off, with the turning ring and, inside
// it, the name of the chord being played. Its top-left corner stays open for the title, the
// dice and the on/off switch.
class BWSequencerMask : public juce::Component
{
public:
    explicit BWSequencerMask (BWManager& manager);
    ~BWSequencerMask() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    std::unique_ptr<ChordCircleWithMotion> ring;
    std::unique_ptr<ChordNameVisualizer> nameVisualizer;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWSequencerMask)
};
