// Pads pressed and released over MIDI, by learned notes and controllers.

#include "MidiInputRig.h"

#include <gtest/gtest.h>

namespace midi_input_pads_test
{

using namespace midiinput;

namespace
{
BWChord padChordFor (int pad, int note)
{
    BWChord c;
    c.firstStep = (std::uint8_t) pad;
    c.note = (std::uint8_t) note;
    c.mode = BWChordMode::timing;
    for (auto& inversion : c.inversions)
        inversion.enabled = 1;
    return c;
}

void setPads (BWManager& m, std::initializer_list<BWChord> chords)
{
    BWPadList pads;
    for (const auto& c : chords)
        pads.push_back (c);
    m.sequencer.padsState.set (pads, BWWriteFlags::notify);
}
} // namespace

TEST (MidiInputPads, AnEmptyPadOnlyShowsTheKey)
{
    MidiInputRig rig;
    auto& r = rig.r;
    rig.learnNote (rowTriggerPad1 + 4, 50); // "Trigger Pad #5"
    setPads (rig.m, { padChordFor (3, 70), padChordFor (5, 71) });
    r.padEvent = false;

    rig.noteOn (50, 100, 10);
    rig.eventsOnlyBlock();
    EXPECT_TRUE (r.activeKeys.get().keys[50]);
    EXPECT_EQ (r.activePad.get(), -1);
    EXPECT_FALSE (r.padGate);
    EXPECT_FALSE (r.padEvent.load());
    EXPECT_FALSE (r.triggeredChord.get().first);
    EXPECT_TRUE (eventsOf (rig.output).empty());

    rig.noteOff (50, 10);
    rig.block();
    EXPECT_FALSE (r.activeKeys.get().keys[50]);
    EXPECT_TRUE (eventsOf (rig.output).empty());
}

TEST (MidiInputPads, LearnedNotesPressAndReleaseThePad)
{
    MidiInputRig rig;
    auto& r = rig.r;
    rig.learnNote (rowTriggerPad1 + 4, 50);
    // The first chord placed on pad 4 is the pad's chord.
    setPads (rig.m, { padChordFor (2, 60), padChordFor (4, 64), padChordFor (4, 65) });
    r.padEvent = false;
    r.padVelocity = 90;

    rig.noteOn (50, 33, 10);
    rig.eventsOnlyBlock();
    EXPECT_EQ (r.padChord.note, 64);
    EXPECT_EQ (r.padChord.firstStep, 4);
    EXPECT_EQ (r.activePad.get(), 4);
    EXPECT_EQ (r.padVelocity, 127);
    EXPECT_TRUE (r.padGate);
    EXPECT_TRUE (r.padEvent.load());
    EXPECT_TRUE (r.activeKeys.get().keys[50]);
    EXPECT_FALSE (r.triggeredChord.get().first); // the pad step, not the key, starts the chord

    r.padEvent = false;
    rig.noteOff (50, 10);
    rig.eventsOnlyBlock();
    EXPECT_EQ (r.activePad.get(), -1);
    EXPECT_FALSE (r.padGate);
    EXPECT_TRUE (r.padEvent.load());
    EXPECT_FALSE (r.activeKeys.get().keys[50]);
}

TEST (MidiInputPads, ControllersPressAtTheTopAndReleaseOtherwise)
{
    MidiInputRig rig;
    auto& r = rig.r;
    setPads (rig.m, { padChordFor (4, 64), padChordFor (5, 65) });

    rig.cc (ccTriggerPad1 + 4, 127, 3);
    rig.block();
    EXPECT_EQ (r.activePad.get(), 4);
    EXPECT_TRUE (r.padGate);
    EXPECT_EQ (r.padChord.note, 64);
    EXPECT_TRUE (eventsOf (rig.output, 0xB0).empty());

    // Releasing a pad that is not held changes nothing.
    r.padEvent = false;
    rig.cc (ccTriggerPad1 + 5, 0, 3);
    rig.eventsOnlyBlock();
    EXPECT_EQ (r.activePad.get(), 4);
    EXPECT_TRUE (r.padGate);
    EXPECT_FALSE (r.padEvent.load());

    rig.cc (ccTriggerPad1 + 4, 0, 3);
    rig.eventsOnlyBlock();
    EXPECT_EQ (r.activePad.get(), -1);
    EXPECT_FALSE (r.padGate);
    EXPECT_TRUE (r.padEvent.load());
    EXPECT_TRUE (eventsOf (rig.output).empty());
}

TEST (MidiInputPads, PressingAnotherPadMovesThePress)
{
    MidiInputRig rig;
    auto& r = rig.r;
    setPads (rig.m, { padChordFor (0, 60), padChordFor (15, 75) });

    rig.cc (ccTriggerPad1, 127, 1);
    rig.cc (ccTriggerPad1 + 15, 127, 2);
    rig.block();
    EXPECT_EQ (r.activePad.get(), 15);
    EXPECT_EQ (r.padChord.note, 75);

    // The release of the pad pressed first no longer applies.
    rig.cc (ccTriggerPad1, 64, 1);
    rig.block();
    EXPECT_EQ (r.activePad.get(), 15);
    EXPECT_TRUE (r.padGate);
}
// A controller that pressed a pad releases it with its next other value, even when the table
// or the input channel changed under it in between (a preset or a state loaded, a learn edit):
// the pad would otherwise sound on. The same controller on another channel is someone else's.
TEST (MidiInputPads, AControllerReleasesThePadItPressedWhateverChangedSince)
{
    struct Case
    {
        const char* name;
        std::function<void (BWManager&)> change;
    };
    const int controller = ccTriggerPad1 + 4;
    const std::vector<Case> cases {
        { "learned for Octave Transpose", [&] (BWManager& m) {
              m.midiManager.setMapping (rowTriggerPad1 + 4, { 0, BWMidiManager::kindController, (std::uint8_t) controller });
              m.midiManager.setMapping (5, { 1, BWMidiManager::kindController, (std::uint8_t) controller });
          } },
        { "unlearned", [] (BWManager& m) { m.midiManager.clearMappings(); } },
        { "another input channel", [] (BWManager& m) { m.midiManager.setInputChannel (3); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MidiInputRig rig;
        auto& r = rig.r;
        setPads (rig.m, { padChordFor (4, 64) });
        rig.m.midiManager.setInputChannel (2);

        rig.cc (controller, 127, 3, 2);
        rig.block();
        ASSERT_EQ (r.activePad.get(), 4);

        c.change (rig.m);
        const auto octave = rig.m.sequencer.globalOctave.get();

        // Not the controller that pressed it: the pad stays.
        rig.cc (controller, 0, 3, 5);
        rig.block();
        EXPECT_EQ (r.activePad.get(), 4);

        rig.cc (controller, 0, 3, 2);
        rig.block();
        EXPECT_EQ (r.activePad.get(), -1);
        EXPECT_FALSE (r.padGate);
        EXPECT_EQ (rig.m.sequencer.globalOctave.get(), octave) << "the release went to the pad, not to the new target";
        EXPECT_TRUE (eventsOf (rig.output, 0xB0).empty()) << "the release is not passed through";
    }
}
} // namespace midi_input_pads_test
