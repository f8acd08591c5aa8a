// Every note the engine strikes must end. A seeded table of scenario families drives the
// renderer the way hosts and musicians do (range edits, overlapping chords, relocations,
// count-ins, pads and keys before the song's start, fluid transitions, tempo changes) and
// checks one invariant with a model of the receiving synthesiser: once the host has stopped
// and every key and pad is released, nothing sounds and the renderer counts no note as
// sounding; after the all-notes-off is served nothing sounds either.

#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "NoteReceiver.h"
#include "TestSupport.h"
#include "engine/BWRenderer.h"
#include "engine/BWThreadRandom.h"
#include "plugin/BWProcessor.h"

#include <cctype>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace note_endings_test
{

using testsupport::NoteReceiver;

namespace
{
// Sample rate in Hz, given to prepareToPlay and used to turn the tempo into samples per quarter
// note.
constexpr double rate = 48000.0;
// Each family plays seeds 1 to 200 in turn on one Scenario; the first failing seed ends that
// family's test.
constexpr int seedsPerFamily = 200;

// Plays the host around the renderer: it keeps the transport (playing, sample position, quarter
// notes, tempo), queues keys with offsets, runs blocks on a separate thread and feeds each block's
// output to a NoteReceiver that models the synthesiser.
class Scenario
{
public:
    Scenario()
    {
        r.prepareToPlay (rate, maxBlock);
        midi.ensureSize ((size_t) BWRenderer::midiBufferBytesFor (maxBlock));
        m.sequencer.enabled.set (true, BWWriteFlags::notify);
        m.dice.chordMode.set (BWChordMode::timing, BWWriteFlags::notify);
        // A short stopped run, so the first seed does not meet a renderer that has never processed
        // a block.
        run (64);
    }

    // Largest block that run() hands to the renderer; the MIDI buffer is sized for it in advance.
    static constexpr int maxBlock = 700;

    // The model's settings a seed may have changed go back to one starting point.
    void begin (int seed)
    {
        // Each seed gets its own generator seed, e.g. seed 1 gives 7936 and seed 2 gives 15855, so
        // a failing seed can be replayed.
        rng.setSeed ((juce::int64) seed * 7919 + 17);
        // Drawn after the seeding so the audio thread's random numbers also follow the seed.
        threadSeed = rng.nextInt64();
        playing = false;
        position = 0;
        ppq = 0.0;
        // At 240 BPM a quarter note is 60 / 240 * 48000 = 12000 samples.
        bpm = 240.0;
        sharing.clear();

        auto& s = m.sequencer;
        s.activeRange.set (juce::Range<int> (0, 15), BWWriteFlags::notify);
        // One of the enum values 9, 10 or 11; stepSamples reads the renderer's length for it.
        s.noteLength.set (static_cast<BWNoteLength> (9 + rng.nextInt (3)), BWWriteFlags::notify);
        s.linear.set (rng.nextInt (4) == 0, BWWriteFlags::notify);
        s.lockPadsToTempo.set (rng.nextBool(), BWWriteFlags::notify);
        s.robotEnabled.set (true, BWWriteFlags::notify);
        s.humanEnabled.set (true, BWWriteFlags::notify);
        s.infinityEnabled.set (false, BWWriteFlags::notify);
        s.robotChordsState.set (BWChordList(), BWWriteFlags::notify);
        s.humanChordsState.set (BWChordList(), BWWriteFlags::notify);
        // Arpeggiator mode for one seed in three, timing otherwise.
        m.dice.chordMode.set (rng.nextInt (3) == 0 ? BWChordMode::arpeggiator : BWChordMode::timing, BWWriteFlags::notify);
        m.dice.absoluteVelocity.set (rng.nextBool(), BWWriteFlags::notify);
        // Robot chords are re-rolled at each start; these dice keep the re-roll in range.
        m.dice.arpeggiatorMode.set (static_cast<BWArpeggiatorMode> (rng.nextInt (6)), BWWriteFlags::notify);
    }

    // A chord of up to five voices; with octave moves some voices may share a pitch.
    BWChord chord (int firstStep, int steps, bool duplicates = false)
    {
        BWChord c;
        c.firstStep = (std::uint8_t) firstStep;
        c.steps = (std::uint8_t) steps;
        // Pitches 36 to 83, roots 0 to 11, chord types 0 to 51.
        c.note = (std::uint8_t) (36 + rng.nextInt (48));
        c.root = (std::uint8_t) rng.nextInt (12);
        c.chord = (std::uint8_t) rng.nextInt (52);
        c.absolute = (std::uint8_t) rng.nextInt (2);
        const int mode = rng.nextInt (10);
        // Draws 0 to 5 give timing (6 in 10), 6 to 8 arpeggiator (3 in 10) and 9 sync timing (1 in
        // 10).
        c.mode = mode < 6 ? BWChordMode::timing : mode < 9 ? BWChordMode::arpeggiator : BWChordMode::syncTiming;
        c.arpeggiatorMode = static_cast<BWArpeggiatorMode> (rng.nextInt (6));
        c.arpeggiatorNoteLength = static_cast<BWNoteLength> (9 + rng.nextInt (3));
        c.arpeggiatorSwing = (std::uint8_t) rng.nextInt (128);

        for (size_t v = 0; v < 5; ++v)
        {
            // Voice 0 is always on; each other voice is on three times in four.
            c.inversions[v].enabled = (std::uint8_t) (v == 0 || rng.nextInt (4) != 0);
            // Octave moves of -1, 0 or +1 only when duplicates are asked for; these can put two
            // voices on one pitch.
            c.inversions[v].octave = (std::int8_t) (duplicates ? rng.nextInt (3) - 1 : 0);
            // Velocities run from 1 to 127, so no voice is silent.
            c.velocities[v] = (std::uint8_t) (1 + rng.nextInt (127));
            // One voice in three gets a timing of 0 to 3; the rest stay at 0.
            c.timings[v] = (std::uint8_t) (rng.nextInt (3) == 0 ? rng.nextInt (4) : 0);
            // One voice in three gets 9 to 12; the rest get 12.
            c.syncTimings[v] = (std::uint8_t) (rng.nextInt (3) == 0 ? 9 + rng.nextInt (4) : 12);
        }

        return c;
    }

    // `count` chords with first steps 0 to maxStep - 1 and lengths of 1 to 12 steps; a count of 0
    // gives an empty list.
    BWChordList chords (int count, int maxStep, bool duplicates = false)
    {
        BWChordList list;
        for (int i = 0; i < count; ++i)
            list.push_back (chord (rng.nextInt (maxStep), 1 + rng.nextInt (12), duplicates));
        return list;
    }

    // Blocks of random sizes (some of them empty) until `samples` have run.
    void run (int samples)
    {
        // Each run starts a new thread, so the deferral flag and the thread's random seed are set
        // again on it; the test thread waits in join, so the two threads never use rng at once.
        std::thread audio ([&]
                           {
                               notificationsDeferred = true;
                               threadRandom().setSeed (threadSeed);

                               for (int done = 0; done < samples;)
                               {
                                   // One block in twenty is empty; the rest are 1 to maxBlock
                                   // samples, cut to what remains, e.g. 100 samples left caps n at
                                   // 100.
                                   const int n = rng.nextInt (20) == 0 ? 0 : std::min (samples - done, 1 + rng.nextInt (maxBlock));
                                   block (n);
                                   done += n;
                               }

                               // Keeps the thread's random sequence going into the next run
                               // instead of starting it over.
                               threadSeed = threadRandom().nextInt64();
                           });
        audio.join();
    }

    void play() { playing = true; }
    void stop() { playing = false; }

    void relocate (juce::int64 p)
    {
        position = p;
        // Keeps quarter notes in step with samples at the current tempo, e.g. 24000 samples at 240
        // BPM give 2.0; a negative position gives negative quarter notes.
        ppq = (double) p / quarterSamples();
    }

    // Tempo of the host from now on; the song position in quarter notes goes on from here.
    void setTempo (double newBpm)
    {
        bpm = newBpm;
        // Once set, every later block gives the host's position in quarter notes too.
        givePpq = true;
    }

    // Keys arrive in the order they are given: none lands before one still waiting.
    void key (int note, bool on, int offset = 0)
    {
        // Offsets count from the start of the next block; e.g. a key queued at 200 followed by one
        // asked for at 50 lands at 200.
        if (! input.empty())
            offset = std::max (offset, input.back().second);

        // Velocities of 1 to 127, so a note-on is never read as a note-off.
        input.push_back ({ on ? juce::MidiMessage::noteOn (1, note, (juce::uint8) (1 + rng.nextInt (127)))
                              : juce::MidiMessage::noteOff (1, note),
                           offset });
        // heldKeys is the list that allNotesEnded releases.
        if (on)
            heldKeys.insert (note);
        else
            heldKeys.erase (note);
    }

    // As the editor's pads panel does: the gate first, then the event flag.
    void pressPad (const BWChord& c)
    {
        r.padChord = c;
        r.padVelocity = 127;
        r.padGate = true;
        // Stored last, so a block that sees the event finds the chord, velocity and gate already
        // written.
        r.padEvent.store (true);
    }

    void releasePad()
    {
        r.padGate = false;
        r.padEvent.store (true);
    }

    // The invariant. Keys and pads are let go and the host stops.
    ::testing::AssertionResult allNotesEnded()
    {
        // Iterates over a copy because key() erases from heldKeys.
        for (int note : std::set<int> (heldKeys))
            key (note, false);
        if (r.padGate)
            releasePad();

        stop();
        // 1500 stopped samples leave room for queued releases, which wait at most a few hundred
        // samples, and for the stop to be served.
        run (1500);

        // The model of the synthesiser must have a note-off for every note-on it received.
        if (! host.silent())
            return ::testing::AssertionFailure() << "after the stop still sounding: " << host.describe();

        // Every one of the renderer's 128 x 17 sounding counters must be back at zero.
        for (int n = 0; n < 128; ++n)
            for (int ch = 0; ch < 17; ++ch)
                if (r.soundingNotes[n][ch] != 0)
                    return ::testing::AssertionFailure() << "counted as sounding after the stop: note " << n << " slot " << ch
                                                         << " (" << (int) r.soundingNotes[n][ch] << ")";

        // Only the first report from checkChannels is kept and shown.
        if (! sharing.empty())
            return ::testing::AssertionFailure() << sharing.front();

        // After the all-notes-off and 256 more samples nothing may sound.
        r.requestAllNotesOff();
        run (256);

        if (! host.silent())
            return ::testing::AssertionFailure() << "after the all-notes-off: " << host.describe();

        return ::testing::AssertionSuccess();
    }

    testsupport::ScopedDataHome home;
    BWProcessor processor;
    // Declared after processor, so these references bind once it is built.
    BWManager& m = processor.manager;
    BWRenderer& r = processor.manager.renderer;
    // Drives both the scenario's choices and the block sizes.
    juce::Random rng;
    // Checks that the gliding groups never share a member channel (at most 15 voices sound).
    bool checkSharing = false;
    std::vector<std::string> sharing;
    // Heap allocations made inside the renderer's blocks.
    std::size_t allocations = 0;

private:
    // Samples per quarter note, e.g. 24000 at 120 BPM.
    double quarterSamples() const { return 60.0 / bpm * rate; }

    void block (int n)
    {
        midi.clear();

        // Events whose offset falls inside this block go into it; the rest move back by n, so an
        // offset of 300 over blocks of 200 and 200 is delivered at 100 in the second; an empty
        // block delivers nothing and moves nothing.
        for (auto it = input.begin(); it != input.end();)
        {
            if (it->second < n)
            {
                midi.addEvent (it->first, it->second);
                it = input.erase (it);
            }
            else
            {
                it->second -= n;
                ++it;
            }
        }

        // A fresh position each block; quarter notes are given only after a tempo was set.
        juce::AudioPlayHead::PositionInfo p;
        p.setBpm (bpm);
        p.setIsPlaying (playing);
        p.setTimeInSamples (position);
        if (givePpq)
            p.setPpqPosition (ppq);

        const juce::Optional<juce::AudioPlayHead::PositionInfo> optional (p);
        {
            // Counts only the renderer's own allocations, not the test's.
            testsupport::ScopedAllocationCounter counter;
            r.process (midi, n, optional);
            allocations += counter.count();
        }
        // The model receives the buffer as process left it.
        host.receive (midi);

        if (checkSharing)
            checkChannels();

        // A stopped host stays at its position.
        if (playing)
        {
            position += n;
            // Quarter notes advance at the current tempo, so a tempo change continues from where
            // they stand.
            ppq += n / quarterSamples();
        }
    }

    void checkChannels()
    {
        // Groups 0, 1 and 2 each receive their own buffer into their own NoteReceiver.
        const juce::MidiBuffer* buffers[] = { &r.robotMidi, &r.humanMidi, &r.playedMidi };

        for (size_t g = 0; g < 3; ++g)
            groups[g].receive (*buffers[g]);

        // Member channels 2 to 16 are checked; a channel sounding in two groups gives the first
        // report, and later channels are then skipped.
        for (int ch = 2; ch <= 16 && sharing.empty(); ++ch)
        {
            int holders = 0;
            for (const auto& g : groups)
                holders += g.channelSounds (ch) ? 1 : 0;

            if (holders > 1)
                sharing.push_back ("two groups sound on member channel " + std::to_string (ch) + " at position "
                                   + std::to_string (position));
        }

        // Channel 1 must not carry a note from any of the three groups.
        for (const auto& g : groups)
            if (sharing.empty() && g.channelSounds (1))
                sharing.push_back ("a gliding voice sounds on channel 1");
    }

    juce::MidiBuffer midi;
    NoteReceiver host;
    std::array<NoteReceiver, 3> groups;
    // Pending keys with offsets counted from the start of the next block.
    std::vector<std::pair<juce::MidiMessage, int>> input;
    std::set<int> heldKeys;
    juce::int64 position = 0;
    juce::int64 threadSeed = 1;
    double ppq = 0.0;
    double bpm = 240.0;
    bool playing = false;
    bool givePpq = false;
};

// One step of the sequencer at the seed's note length, in samples.
int stepSamples (Scenario& s)
{
    // Indexes the renderer's table by the note length's enum value.
    return (int) s.r.noteLengthSamples[(size_t) s.m.sequencer.noteLength.get()];
}

//==============================================================================
// The families. Each plays one seed's scenario; the invariant is checked afterwards.

void rangeEditsDuringAMultiStepChord (Scenario& s)
{
    // The first human chord starts at step 0 and lasts 4 to 12 steps, so range edits land while it
    // is running.
    BWChordList human { s.chord (0, 4 + s.rng.nextInt (9)) };
    if (s.rng.nextBool())
        human.push_back (s.chord (s.rng.nextInt (16), 1 + s.rng.nextInt (8)));
    s.m.sequencer.humanChordsState.set (human, BWWriteFlags::notify);
    if (s.rng.nextBool())
        s.m.sequencer.robotChordsState.set (BWChordList { s.chord (0, 2 + s.rng.nextInt (10)) }, BWWriteFlags::notify);

    s.play();

    for (int edits = 1 + s.rng.nextInt (3); edits > 0; --edits)
    {
        // Whole steps plus a fraction of one, so edits land inside a step.
        s.run (stepSamples (s) * (1 + s.rng.nextInt (8)) + s.rng.nextInt (stepSamples (s)));
        const int lo = s.rng.nextInt (6);
        // Low end 0 to 5, high end up to 7 steps above it; an empty range comes out when both are
        // equal.
        s.m.sequencer.activeRange.set (juce::Range<int> (lo, lo + s.rng.nextInt (8)), BWWriteFlags::notify);
    }

    s.run (stepSamples (s) * (1 + s.rng.nextInt (10)));
}

void overlappingAndEnclosingChords (Scenario& s)
{
    // An enclosing chord first, then chords that start inside it.
    BWChordList human { s.chord (0, 8 + s.rng.nextInt (8)) };
    // One to three more chords starting at steps 0 to 11.
    for (auto c : s.chords (1 + s.rng.nextInt (3), 12))
        human.push_back (c);
    s.m.sequencer.humanChordsState.set (human, BWWriteFlags::notify);
    s.m.sequencer.robotChordsState.set (s.chords (s.rng.nextInt (4), 14), BWWriteFlags::notify);

    // Starts at 0 or one or two steps in.
    s.relocate (s.rng.nextInt (3) * stepSamples (s));
    s.play();
    s.run (stepSamples (s) * (2 + s.rng.nextInt (20)) + s.rng.nextInt (stepSamples (s)));
}

void relocations (Scenario& s)
{
    s.m.sequencer.humanChordsState.set (s.chords (1 + s.rng.nextInt (4), 14), BWWriteFlags::notify);
    s.m.sequencer.robotChordsState.set (s.chords (s.rng.nextInt (4), 14), BWWriteFlags::notify);
    s.play();
    // The host's position as the test sees it; blocks run while playing, so it grows with each
    // run.
    juce::int64 at = 0;

    for (int jumps = 1 + s.rng.nextInt (4); jumps > 0; --jumps)
    {
        const int length = stepSamples (s) * (1 + s.rng.nextInt (6)) + s.rng.nextInt (stepSamples (s));
        s.run (length);
        at += length;

        switch (s.rng.nextInt (3))
        {
            // Jumps back by up to `at` samples; from a negative position max gives 1, so it moves
            // back by 0 or 1 sample, e.g. -5 becomes -5 or -6.
            case 0: at -= s.rng.nextInt ((int) std::max<juce::int64> (1, at) + 1); break;      // backwards
            case 1: at += s.rng.nextInt (20 * stepSamples (s)); break;                             // forwards
            // Somewhere from 1 sample to 4 steps before 0.
            default: at = -1 - s.rng.nextInt (4 * stepSamples (s)); break;                         // before 0
        }
        s.relocate (at);
    }

    // Sometimes the stop itself comes while the host stands before 0.
    s.run (s.rng.nextInt (3 * stepSamples (s)));
}

void stopsDuringACountIn (Scenario& s)
{
    s.m.sequencer.humanChordsState.set (s.chords (1 + s.rng.nextInt (3), 8), BWWriteFlags::notify);
    s.m.sequencer.robotChordsState.set (s.chords (s.rng.nextInt (3), 8), BWWriteFlags::notify);

    for (int rounds = 1 + s.rng.nextInt (3); rounds > 0; --rounds)
    {
        // A count-in of 1 sample to 6 steps, started from its negative position.
        const int countIn = 1 + s.rng.nextInt (6 * stepSamples (s));
        s.relocate (-countIn);
        s.play();
        // Before, at or after position 0.
        s.run (s.rng.nextInt (countIn + 3 * stepSamples (s)));
        if (s.rng.nextBool())
            s.key (48 + s.rng.nextInt (24), true, s.rng.nextInt (200));
        s.run (s.rng.nextInt (stepSamples (s)));
        // Stopped for 1 to 600 samples before the next round relocates and plays again.
        s.stop();
        s.run (1 + s.rng.nextInt (600));
    }
}

void padsBeforeZero (Scenario& s)
{
    s.m.sequencer.humanChordsState.set (s.chords (s.rng.nextInt (3), 8), BWWriteFlags::notify);
    // Starts 1 sample to 8 steps before 0.
    s.relocate (-1 - s.rng.nextInt (8 * stepSamples (s)));
    // Three seeds in four play; the rest press pads while stopped.
    if (s.rng.nextInt (4) != 0)
        s.play();

    for (int presses = 1 + s.rng.nextInt (3); presses > 0; --presses)
    {
        s.run (s.rng.nextInt (2 * stepSamples (s)));
        // A pad chord of 0 steps at a random first step.
        s.pressPad (s.chord (s.rng.nextInt (16), 0));
        s.run (1 + s.rng.nextInt (3 * stepSamples (s)));
        // Two presses in three are released; the rest stay held into the next press or the final
        // check.
        if (s.rng.nextInt (3) != 0)
            s.releasePad();
    }

    s.run (s.rng.nextInt (2 * stepSamples (s)));
}

void playedChords (Scenario& s)
{
    s.m.sequencer.humanChordsState.set (s.chords (s.rng.nextInt (3), 8), BWWriteFlags::notify);
    // Half the seeds start in a count-in, the rest at 0.
    s.relocate (s.rng.nextBool() ? -1 - s.rng.nextInt (6 * stepSamples (s)) : 0);
    s.play();
    // Pitches this family holds, so a release always picks a key that is down.
    std::vector<int> held;

    for (int events = 2 + s.rng.nextInt (8); events > 0; --events)
    {
        if (! held.empty() && s.rng.nextBool())
        {
            // Releases a random held key, then drops it by index.
            const auto which = (size_t) s.rng.nextInt ((int) held.size());
            s.key (held[which], false, s.rng.nextInt (300));
            held.erase (held.begin() + (std::ptrdiff_t) which);
        }
        else
        {
            // Pitches 40 to 79, struck with an offset of up to 300 samples.
            held.push_back (40 + s.rng.nextInt (40));
            s.key (held.back(), true, s.rng.nextInt (300));
        }

        // The re-voice of a running arpeggio follows the triggered chord's notification.
        s.r.triggeredChordChanged.store (true);
        s.run (s.rng.nextInt (2 * stepSamples (s)));
    }
}

void fluidWithBothListsAndDuplicatePitches (Scenario& s)
{
    // Both lists may hold voices moved by octaves onto the same pitch.
    s.m.sequencer.humanChordsState.set (s.chords (1 + s.rng.nextInt (5), 16, true), BWWriteFlags::notify);
    s.m.sequencer.robotChordsState.set (s.chords (1 + s.rng.nextInt (5), 16, true), BWWriteFlags::notify);
    s.m.sequencer.linear.set (false, BWWriteFlags::notify);
    // Starts at 0 or up to 2 steps before it.
    s.relocate (s.rng.nextBool() ? -s.rng.nextInt (2 * stepSamples (s)) : 0);
    s.play();

    for (int parts = 1 + s.rng.nextInt (4); parts > 0; --parts)
    {
        // Keys pressed here are not released until the final check.
        if (s.rng.nextBool())
            s.key (40 + s.rng.nextInt (40), true, s.rng.nextInt (100));
        s.run (stepSamples (s) * (1 + s.rng.nextInt (6)) + s.rng.nextInt (stepSamples (s)));
    }
}

void tempoChangesWhileSequencing (Scenario& s)
{
    s.m.sequencer.humanChordsState.set (s.chords (1 + s.rng.nextInt (4), 16), BWWriteFlags::notify);
    s.m.sequencer.robotChordsState.set (s.chords (s.rng.nextInt (4), 16), BWWriteFlags::notify);
    // Tempi of 60 to 299 BPM; this also makes every later block give quarter notes.
    s.setTempo (60.0 + s.rng.nextInt (240));
    s.play();

    for (int changes = 1 + s.rng.nextInt (4); changes > 0; --changes)
    {
        s.run (stepSamples (s) * (1 + s.rng.nextInt (4)) + s.rng.nextInt (stepSamples (s)));
        s.setTempo (60.0 + s.rng.nextInt (240));
    }

    // Zero to three more steps; zero ends at once.
    s.run (stepSamples (s) * s.rng.nextInt (4));
}

// One scenario family: the name for messages and test names, the function that plays it, and
// whether fluid transitions and the channel check are on.
struct Family
{
    const char* name;
    void (*play) (Scenario&);
    bool fluid;
};

// Played chords appear twice: once with plain transitions and once fluid.
const Family families[] = {
    { "range edits during a multi-step chord", rangeEditsDuringAMultiStepChord, false },
    { "overlapping and enclosing chords", overlappingAndEnclosingChords, false },
    { "relocations backwards, forwards and before 0", relocations, false },
    { "stops during a count-in", stopsDuringACountIn, false },
    { "pads pressed and released before 0", padsBeforeZero, false },
    { "played chords", playedChords, false },
    { "fluid transitions with both lists and duplicate pitches", fluidWithBothListsAndDuplicatePitches, true },
    { "played chords under fluid transitions", playedChords, true },
    { "tempo changes while sequencing", tempoChangesWhileSequencing, false },
};

// The parameter is an index into families.
class NoteEndings : public ::testing::TestWithParam<size_t>
{
};
} // namespace

TEST_P (NoteEndings, EveryNoteEndsOnceTheHostStops)
{
    const auto& family = families[GetParam()];
    // One Scenario serves all seeds of a family, so anything begin does not reset carries from one
    // seed to the next.
    Scenario s;
    // Set once for the family, before any seed runs.
    s.m.renderer.fluidTransitions.set (family.fluid, BWWriteFlags::notify);
    s.checkSharing = family.fluid;

    for (int seed = 1; seed <= seedsPerFamily; ++seed)
    {
        s.begin (seed);
        family.play (s);
        const auto ended = s.allNotesEnded();
        // The first failing seed stops the family and names itself.
        ASSERT_TRUE (ended) << family.name << ", seed " << seed;
    }

    // Allocations add up over every block of every seed.
    EXPECT_EQ (s.allocations, 0u) << "the audio thread allocated";
}

// One instance per family; test names keep only letters and digits, e.g. "stops during a count-in"
// becomes "stopsduringacountin".
INSTANTIATE_TEST_SUITE_P (Families, NoteEndings, ::testing::Range<size_t> (0, std::size (families)),
                          [] (const ::testing::TestParamInfo<size_t>& family)
                          {
                              std::string name;
                              for (const char* c = families[family.param].name; *c != 0; ++c)
                                  if (std::isalnum ((unsigned char) *c))
                                      name += *c;
                              return name;
                          });
} // namespace note_endings_test
