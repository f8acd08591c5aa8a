// Faults the host soak found, each pinned by the smallest case that shows it.

#include "MidiInputRig.h"
#include "NoteReceiver.h"

#include <gtest/gtest.h>

using namespace midiinput;

// A soft key scaled by the dice's velocities used to strike voices at velocity 0: every
// receiver reads that as a note-off, so the voice never sounded and its own note-off later
// ended nothing. The softest note-on stands in.
TEST (SoakFindings, ASoftKeyInRelativeVelocityModeStillStrikesItsVoices)
{
    for (int keyVelocity : { 1, 2, 3 })
    {
        SCOPED_TRACE (keyVelocity);
        MidiInputRig rig;
        rig.m.dice.absoluteVelocity.set (false, BWWriteFlags::notify);
        rig.noteOn (60, keyVelocity);
        rig.block();

        testsupport::NoteReceiver receiver;
        receiver.receive (rig.output);
        const auto struck = eventsOf (rig.output, 0x90);
        ASSERT_FALSE (struck.empty());
        for (const auto& e : struck)
            EXPECT_GE (e.data2, 1) << "note " << e.data1 << " struck at velocity 0";
        EXPECT_FALSE (receiver.silent()) << "the chord sounds";

        rig.noteOff (60);
        rig.block();
        receiver.receive (rig.output);
        EXPECT_TRUE (receiver.silent()) << receiver.describe();
    }
}
