/*
 * Tests the MIDI export of the sequence and of a captured chord by reading each written file back
 * byte by byte. The fixture points the export at a fresh temporary root and a fixed clock, then
 * sets 120 BPM, sixteenth steps, steps 0 to 31, octave 0 and empty lists. Each test changes model
 * values, calls exportSequenceMidiFile or exportChordMidiFile, and passes the file to readExport,
 * which pairs note-ons with note-offs into Notes and counts stray and unended ones. Further tests
 * cover the tempo table, the owner-only export folder, links and failed writes. keepFixture can
 * leave each file and its expected notes for an outside reader.
 */
#include "plugin/BWMidiExport.h"
#include "plugin/BWProcessor.h"
#include "plugin/BWSafeFiles.h"

#include "PluginTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <memory>
#include <tuple>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace midi_export_test
{

namespace
{
// One sounding note as a reader sees it: a note-on paired with the first note-off of the same
// note after it.
struct Note
{
    // Ticks from the start of the track, at the file's own resolution.
    int note = 0;
    int start = 0;
    int end = 0;

    bool operator== (const Note& o) const { return std::tie (note, start, end) == std::tie (o.note, o.start, o.end); }
    // Ordering by start tick first makes a sorted vector read in time order, so expected and
    // read-back lists compare element by element.
    bool operator< (const Note& o) const { return std::tie (start, note, end) < std::tie (o.start, o.note, o.end); }
};

// Lets gtest print Notes in failure messages.
std::ostream& operator<< (std::ostream& os, const Note& n)
{
    return os << "(" << n.note << ", " << n.start << ", " << n.end << ")";
}

// What a file holds, parsed here byte by byte: JUCE's own reader re-orders note-offs before
// note-ons of the same tick, and that order is part of what is checked.
struct ReadBack
{
    // Set only at the end of readExport, when the header checks out, every chunk fits in the file,
    // the first track parses and the header's track count matches the MTrk chunks found.
    bool ok = false;
    int fileType = -1;
    // Only the first of these is parsed into events.
    int tracks = 0; // "MTrk" chunks
    int headerTracks = 0;
    int ticksPerQuarter = 0;
    std::vector<juce::MidiMessage> events; // of the first track, in file order, without end-of-track
    std::vector<Note> notes; // sorted
    int strayNoteOffs = 0; // note-offs with no note sounding
    int unendedNotes = 0; // note-ons never ended
    bool channelOneOnly = true; // every channel message 0x90 n v (v > 0) or 0x80 n 0
    // Largest tick of any event, tempo included; the end-of-track event is left out because
    // parseTrack never stores it.
    int lastTick = 0;
    // Where the end-of-track event sits.
    int endTick = -1;
};

// Parses one track chunk into r.events and returns true only if the chunk ends exactly with an
// end-of-track event. Any truncated length, missing status byte or SysEx gives false.
bool parseTrack (const juce::uint8* data, size_t size, ReadBack& r)
{
    size_t p = 0;
    int tick = 0;
    int running = 0;

    // Reads a MIDI variable-length quantity of at most four bytes, seven bits each, with the high
    // bit meaning another byte follows. For example, 0x87 0x40 gives (7 << 7) | 0x40 = 960. It
    // fails if the data runs out or a fifth byte would be needed.
    auto readLength = [&] (std::uint32_t& value)
    {
        value = 0;
        for (int i = 0; i < 4; ++i)
        {
            if (p >= size)
                return false;
            const auto b = data[p++];
            value = (value << 7) | (b & 0x7F);
            if ((b & 0x80) == 0)
                return true;
        }
        return false;
    };

    while (p < size)
    {
        std::uint32_t delta = 0;
        // A delta with nothing after it leaves no status byte to read, so the track is rejected.
        if (! readLength (delta) || p >= size)
            return false;
        tick += (int) delta;

        // A data byte where a status is expected means running status: the last channel status is
        // reused. With no earlier channel message, that is malformed.
        int status = data[p];
        if ((status & 0x80) != 0)
            ++p;
        else if (running != 0)
            status = running;
        else
            return false;

        if (status == 0xFF)
        {
            // start points back at the 0xFF byte, so the stored MidiMessage holds the whole meta
            // event, type and length included.
            const size_t start = p - 1;
            if (p >= size)
                return false;
            const int type = data[p++];
            std::uint32_t length = 0;
            // The declared length is checked against the chunk before it is skipped, so a corrupt
            // length cannot read past the data.
            if (! readLength (length) || p + length > size)
                return false;
            p += length;
            if (type == 0x2F)
            {
                r.endTick = tick;
                // End-of-track must be the chunk's last byte; trailing bytes make the track
                // invalid.
                return p == size;
            }
            r.events.push_back (juce::MidiMessage (data + start, (int) (p - start), (double) tick));
            continue;
        }

        if (status == 0xF0 || status == 0xF7)
            return false; // never exported

        // Program change and channel pressure carry one data byte; every other channel message
        // carries two.
        const size_t dataBytes = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
        if (p + dataBytes > size)
            return false;
        // Only channel messages update running status; meta events leave it alone.
        running = status;
        r.events.push_back (dataBytes == 1 ? juce::MidiMessage (status, data[p], (double) tick)
                                           : juce::MidiMessage (status, data[p], data[p + 1], (double) tick));
        p += dataBytes;
    }

    return false; // no end-of-track event
}

ReadBack readExport (const juce::File& file)
{
    ReadBack r;
    juce::MemoryBlock block;

    // Fourteen bytes is the MThd header: tag, length, format, track count and resolution.
    if (! file.existsAsFile() || ! file.loadFileAsData (block) || block.getSize() < 14)
        return r;

    const auto* d = static_cast<const juce::uint8*> (block.getData());
    const size_t size = block.getSize();
    // MIDI files store multi-byte numbers big-endian; these read 32 and 16 bits at a byte offset.
    auto be32 = [d] (size_t at) { return (std::uint32_t) d[at] << 24 | (std::uint32_t) d[at + 1] << 16 | (std::uint32_t) d[at + 2] << 8 | d[at + 3]; };
    auto be16 = [d] (size_t at) { return (int) (d[at] << 8 | d[at + 1]); };

    // The header chunk must declare exactly six bytes of data.
    if (std::memcmp (d, "MThd", 4) != 0 || be32 (4) != 6)
        return r;

    r.fileType = be16 (8);
    r.headerTracks = be16 (10);
    r.ticksPerQuarter = be16 (12);

    // Walks chunk by chunk, stopping if a chunk's length runs past the file; trailing bytes too
    // few for a chunk header are ignored. Only the first MTrk is parsed, because r.tracks++ == 0
    // holds once.
    for (size_t at = 14; at + 8 <= size;)
    {
        const size_t length = be32 (at + 4);
        if (at + 8 + length > size)
            return r;
        if (std::memcmp (d + at, "MTrk", 4) == 0 && r.tracks++ == 0 && ! parseTrack (d + at + 8, length, r))
            return r;
        at += 8 + length;
    }

    r.ok = r.tracks == r.headerTracks;

    // One FIFO of open start ticks per note number: a note-off ends the earliest note still open.
    // For example, on, on, off at 0 and off at 1920 for one pitch give (n, 0, 0) and (n, 0, 1920).
    std::vector<std::vector<int>> open (128);

    for (const auto& m : r.events)
    {
        const int tick = juce::roundToInt (m.getTimeStamp());
        r.lastTick = std::max (r.lastTick, tick);

        if (m.isMetaEvent())
            continue;

        const auto* raw = m.getRawData();
        // A note-on counts only on channel 1 with velocity above 0, and a note-off only as 0x80
        // with velocity 0. Anything else, including a velocity-0 note-on used as an off, clears
        // channelOneOnly.
        const bool on = raw[0] == 0x90 && m.getRawDataSize() == 3 && raw[2] > 0;
        const bool off = raw[0] == 0x80 && m.getRawDataSize() == 3 && raw[2] == 0;

        if (! on && ! off)
        {
            r.channelOneOnly = false;
            continue;
        }

        auto& starts = open[(size_t) raw[1]];

        if (on)
        {
            starts.push_back (tick);
        }
        else if (starts.empty())
        {
            ++r.strayNoteOffs;
        }
        else
        {
            r.notes.push_back ({ raw[1], starts.front(), tick });
            starts.erase (starts.begin());
        }
    }

    for (const auto& starts : open)
        r.unendedNotes += (int) starts.size();

    std::sort (r.notes.begin(), r.notes.end());
    return r;
}

// The tempo events as (tick, microseconds per quarter note).
std::vector<std::pair<int, int>> temposOf (const ReadBack& r)
{
    std::vector<std::pair<int, int>> tempos;

    for (const auto& m : r.events)
        if (m.isTempoMetaEvent())
        {
            const auto* d = m.getMetaEventData();
            // The three data bytes of a tempo meta event form a 24-bit big-endian count of
            // microseconds per quarter note.
            tempos.emplace_back (juce::roundToInt (m.getTimeStamp()), (d[0] << 16) | (d[1] << 8) | d[2]);
        }

    return tempos;
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    // Whether loading succeeds is not checked; callers compare or search the returned bytes
    // directly.
    file.loadFileAsData (block);
    return block;
}

bool containsBytes (const juce::MemoryBlock& block, std::initializer_list<int> bytes)
{
    std::vector<char> needle;
    for (int b : bytes)
        needle.push_back ((char) b);

    const auto* data = static_cast<const char*> (block.getData());
    // Finds the byte run anywhere in the file, not at a fixed offset.
    return std::search (data, data + block.getSize(), needle.begin(), needle.end()) != data + block.getSize();
}

// With TUNEHIVE_EXPORT_FIXTURES set, the file and what this test expects of it are left in
// that folder for the independent reader (tests/midi_export_check.py).
void keepFixture (const juce::String& name, const juce::File& file, std::vector<Note> expected, int tempo,
                  int endTick = -1)
{
    const char* folderName = std::getenv ("TUNEHIVE_EXPORT_FIXTURES");

    // Unset or empty, the variable turns fixture export off, and normal runs write nothing.
    if (folderName == nullptr || *folderName == 0)
        return;

    const juce::File folder (folderName);
    // An ASSERT here ends only keepFixture, but it still marks the test as failed.
    ASSERT_TRUE (folder.isDirectory());
    ASSERT_TRUE (file.copyFileTo (folder.getChildFile (name + ".mid")));

    // Text format: a tempo line, an optional end line, then one "note start end" line per expected
    // note in sorted order.
    std::sort (expected.begin(), expected.end());
    juce::String text = "tempo " + juce::String (tempo) + "\n";
    if (endTick >= 0)
        text << "end " << endTick << "\n";
    for (const auto& n : expected)
        text << n.note << " " << n.start << " " << n.end << "\n";

    ASSERT_TRUE (folder.getChildFile (name + ".txt").replaceWithText (text));
}

BWChord triad (int note, int firstStep, int steps, BWChordMode mode = BWChordMode::timing)
{
    BWChord c;
    // Only the first three inversion slots are enabled; the other voice slots keep their defaults.
    c.root = 0;
    c.scale = 1; // Major
    c.chord = 0; // major triad
    c.absolute = 1;
    c.note = (std::uint8_t) note;
    c.mode = mode;
    c.firstStep = (std::uint8_t) firstStep;
    c.steps = (std::uint8_t) steps;
    for (int v = 0; v < 3; ++v)
        c.inversions[(std::size_t) v].enabled = 1;
    return c;
}

// The pitches the chord model gives the chord (its own tests pin them down).
std::vector<int> pitchesOf (const BWChord& c, int octave = 0)
{
    BWVoicingContext context;
    // Only the first voiceCount entries of the voicing are real pitches, so the rest are cut off.
    // The octave argument matches the global octave a test sets on the sequencer.
    const auto v = BWChord::computeVoicing (c, 1920, octave, 127, context);
    return { v.pitches.begin(), v.pitches.begin() + v.voiceCount };
}

std::vector<Note> notesOf (const std::vector<int>& pitches, int start, int end)
{
    std::vector<Note> notes;
    for (int p : pitches)
        notes.push_back ({ p, start, end });
    return notes;
}

void append (std::vector<Note>& to, const std::vector<Note>& more)
{
    to.insert (to.end(), more.begin(), more.end());
}

std::vector<Note> sorted (std::vector<Note> v)
{
    std::sort (v.begin(), v.end());
    return v;
}

class MidiExport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test gets its own root, and the export's temporary root and clock are redirected
        // into it. juce::Time counts months from zero, so the expected file name's month is one
        // above the clock's month argument.
        ASSERT_TRUE (root.createDirectory());
        setMidiExportTemporaryRoot (root);
        setMidiExportClock ([] { return juce::Time (2024, 4, 1, 14, 7, 30, 0, true); });

        // At 120 BPM the tempo is 500000 microseconds per quarter. At 960 ticks a quarter, each
        // sixteenth step is 240 ticks. The range 0 to 31 is inclusive, 32 steps.
        m.renderer.bpm.set (120.0, BWWriteFlags::silent);
        m.sequencer.noteLength.set (BWNoteLength::sixteenth, BWWriteFlags::silent);
        m.sequencer.activeRange.set (juce::Range<int> (0, 31), BWWriteFlags::silent);
        m.sequencer.globalOctave.set (0, BWWriteFlags::silent);
        setLists ({}, {});
    }

    void TearDown() override
    {
        // Resets the export hooks so nothing outside this fixture sees the test root or the fixed
        // clock.
        setMidiExportTemporaryRoot ({});
        setMidiExportClock (nullptr);
        ::chmod (privateFolder().getFullPathName().toRawUTF8(), 0700);
        // The chmod just before restores owner access to the private folder, so its contents can
        // be removed whatever mode a test left it in.
        root.deleteRecursively();
    }

    void setLists (const BWChordList& robot, const BWChordList& human, bool robotOn = true, bool humanOn = true)
    {
        // Silent writes keep listeners out of the setup; the export reads the values directly.
        m.sequencer.robotChordsState.set (robot, BWWriteFlags::silent);
        m.sequencer.humanChordsState.set (human, BWWriteFlags::silent);
        m.sequencer.robotEnabled.set (robotOn, BWWriteFlags::silent);
        m.sequencer.humanEnabled.set (humanOn, BWWriteFlags::silent);
    }

    void capture (const BWChord& c)
    {
        // exportChordMidiFile exports only when chordCaptured is set, so both values are written
        // together.
        m.renderer.triggeredChord.set ({ true, c }, BWWriteFlags::silent);
        m.renderer.chordCaptured.set (true, BWWriteFlags::silent);
    }

    // The folder name carries the effective user id, so users sharing a temporary root get
    // different folders.
    juce::File privateFolder() const { return root.getChildFile ("tunehive-" + juce::String ((juce::uint64) ::geteuid())); }
    juce::File expectedFile() const { return privateFolder().getChildFile ("tunehive_2024-05-01_14-07.mid"); }

    // Every note ended, nothing stray, channel 1 only, a type-0 file at 960 ticks a beat.
    static void expectWellFormed (const ReadBack& r)
    {
        // ASSERT in this static helper returns from it early, so fields of an unparsed file are
        // not checked.
        ASSERT_TRUE (r.ok);
        EXPECT_EQ (r.fileType, 0);
        EXPECT_EQ (r.tracks, 1);
        EXPECT_EQ (r.ticksPerQuarter, 960);
        EXPECT_EQ (r.unendedNotes, 0);
        EXPECT_EQ (r.strayNoteOffs, 0);
        EXPECT_TRUE (r.channelOneOnly);
    }

    // Declared before the processor so the data home is in place when the processor is built and
    // is torn down after it.
    plugintest::ScopedDataHome home;
    // A name of its own: ctest runs these tests in parallel processes.
    juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("tunehive-export-test-" + juce::Uuid().toString());
    std::unique_ptr<BWProcessor> processor = std::make_unique<BWProcessor>();
    BWManager& m = processor->manager;
};
} // namespace

//==============================================================================
TEST (MidiExportTempo, GuardedTempoTable)
{
    // The expected value is 60,000,000 divided by bpm and rounded, so 90 BPM gives 666666.67,
    // which rounds to 666667. Non-finite or non-positive tempos fall back to 120 BPM's value, and
    // results are held between 1 and 0xFFFFFF.
    const double inf = std::numeric_limits<double>::infinity();
    const struct { double bpm; int micros; } cases[] = {
        { 120.0, 500000 }, { 90.0, 666667 }, { 300.0, 200000 },
        { 0.0, 500000 }, { -5.0, 500000 }, { std::nan (""), 500000 }, { inf, 500000 }, { -inf, 500000 },
        { 2.0, 0xFFFFFF }, // 30000000 does not fit 24 bits: held at the largest, not wrapped
        { 1.0e9, 1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (midiExportTempo (c.bpm), c.micros) << "bpm " << c.bpm;
}

//==============================================================================
TEST_F (MidiExport, SequenceOfFourChordsLaysOutStepsInTicks)
{
    BWChordList robot;
    std::vector<Note> expected;

    for (int i = 0; i < 4; ++i)
    {
        // Chord i covers steps 8i to 8i+7, and 8 sixteenth steps are 1920 ticks, so four chords
        // end at 4 × 1920 = 7680.
        robot.push_back (triad (48 + 5 * i, 8 * i, 8));
        append (expected, notesOf (pitchesOf (robot.back()), 1920 * i, 1920 * (i + 1)));
    }

    setLists (robot, {});
    const auto file = exportSequenceMidiFile (m);
    ASSERT_EQ (file, expectedFile());

    const auto r = readExport (file);
    expectWellFormed (r);
    EXPECT_EQ (r.notes, sorted (expected));
    EXPECT_EQ (r.lastTick, 7680);
    EXPECT_EQ (temposOf (r), (std::vector<std::pair<int, int>> { { 0, 500000 } }));
    keepFixture ("sequence_four_chords", file, expected, 500000);
}

TEST_F (MidiExport, SequenceFileBytes)
{
    setLists ({ triad (60, 0, 4) }, {});
    const auto file = exportSequenceMidiFile (m);
    const auto bytes = bytesOf (file);

    ASSERT_GT (bytes.getSize(), 22u);
    // Header length 6, format 0, one track and 0x03C0 = 960 ticks per quarter, followed by the
    // track tag.
    const juce::uint8 header[] = { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x03, 0xC0, 'M', 'T', 'r', 'k' };
    EXPECT_EQ (std::memcmp (bytes.getData(), header, sizeof (header)), 0);
    // The tempo meta event: type 0x51, three data bytes, value 0x07A120 = 500000 for 120 BPM.
    EXPECT_TRUE (containsBytes (bytes, { 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20 }));

    // The tempo event comes at tick 0 after the note-ons there.
    const auto r = readExport (file);
    expectWellFormed (r);
    // Seven events: three note-ons and the tempo at tick 0, then three note-offs. The end-of-track
    // event is not stored.
    ASSERT_EQ (r.events.size(), 7u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE (r.events[(size_t) i].isNoteOn());
        EXPECT_EQ (r.events[(size_t) i].getTimeStamp(), 0.0);
    }
    EXPECT_TRUE (r.events[3].isTempoMetaEvent());
    EXPECT_EQ (r.events[3].getTimeStamp(), 0.0);
}

TEST_F (MidiExport, DisabledListsLeaveOnlyTheTempo)
{
    // Both lists hold chords, but with both disabled the track keeps only the tempo event.
    setLists ({ triad (60, 0, 8) }, { triad (64, 8, 8) }, false, false);
    const auto file = exportSequenceMidiFile (m);

    const auto r = readExport (file);
    expectWellFormed (r);
    ASSERT_EQ (r.events.size(), 1u);
    EXPECT_TRUE (r.events[0].isTempoMetaEvent());
    EXPECT_EQ (r.events[0].getTimeStamp(), 0.0);
    keepFixture ("sequence_lists_disabled", file, {}, 500000);
}

TEST_F (MidiExport, ActiveRangeCutsChords)
{
    // Chord a covers steps 0 to 7 and chord b steps 8 to 15. Ticks count from the range's first
    // step, at 240 per step. For example, range 4 to 11 starts b at (8 − 4) × 240 and cuts it at
    // (11 − 4 + 1) × 240.
    const auto a = triad (48, 0, 8);
    const auto b = triad (55, 8, 8);
    const auto pa = pitchesOf (a);
    const auto pb = pitchesOf (b);

    const struct { const char* name; int start, end; std::vector<Note> expected; } cases[] = {
        // Begins inside chord a: a is not played; b starts at its step and is cut at the end.
        { "range_inside_chords", 4, 11, notesOf (pb, 4 * 240, 8 * 240) },
        // Ends inside chord a: a ends at the range's end; b is never reached.
        { "range_ends_inside", 0, 5, notesOf (pa, 0, 6 * 240) },
        // A range reaching past the last step stops at it.
        { "range_past_last_step", 8, 200, notesOf (pb, 0, 8 * 240) },
    };

    setLists ({ a, b }, {});

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        m.sequencer.activeRange.set (juce::Range<int> (c.start, c.end), BWWriteFlags::silent);
        const auto file = exportSequenceMidiFile (m);
        const auto r = readExport (file);
        expectWellFormed (r);
        EXPECT_EQ (r.notes, sorted (c.expected));
        keepFixture (c.name, file, c.expected, 500000);
    }
}

// Both lists strike the same notes at tick 0: the second strike ends the first, and only
// the last release writes a note-off.
TEST_F (MidiExport, SharedNotesOfBothListsNest)
{
    const auto robot = triad (60, 0, 8);
    const auto p = pitchesOf (robot);

    const struct { const char* name; int humanSteps; std::vector<Note> expected; } cases[] = {
        // The human chord ends first: its release writes nothing, the robot's ends the notes.
        { "nested_human_shorter", 4, [&] { auto v = notesOf (p, 0, 0); append (v, notesOf (p, 0, 1920)); return v; }() },
        // Both still sound at the range's end: one note-off each, not two.
        { "nested_both_to_end", 8, [&] { auto v = notesOf (p, 0, 0); append (v, notesOf (p, 0, 1920)); return v; }() },
    };

    // Steps 0 to 7 inclusive are 8 × 240 = 1920 ticks, where both chords stop.
    m.sequencer.activeRange.set (juce::Range<int> (0, 7), BWWriteFlags::silent);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setLists ({ robot }, { triad (60, 0, c.humanSteps) });
        const auto file = exportSequenceMidiFile (m);
        const auto r = readExport (file);
        expectWellFormed (r);
        EXPECT_EQ (r.notes, sorted (c.expected));

        // Per note: on, off, on at tick 0 and a single off at 1920.
        const auto firstNote = p.front();
        // Events in file order for one pitch, to check where the extra note-off falls, which
        // r.notes alone cannot show.
        std::vector<std::pair<bool, int>> trail;
        for (const auto& e : r.events)
            if (e.isNoteOnOrOff() && e.getNoteNumber() == firstNote)
                trail.emplace_back (e.isNoteOn(), juce::roundToInt (e.getTimeStamp()));
        EXPECT_EQ (trail, (std::vector<std::pair<bool, int>> { { true, 0 }, { false, 0 }, { true, 0 }, { false, 1920 } }));
        keepFixture (c.name, file, c.expected, 500000);
    }
}

// A chord that starts while an earlier chord of the same list still sounds ends that chord's
// notes where it takes over, instead of leaving them hanging.
TEST_F (MidiExport, OverlappingChordEndsTheOneItCutsShort)
{
    const auto a = triad (48, 0, 8);
    const auto b = triad (55, 4, 4);
    setLists ({ a, b }, {});
    // Chord b starts at step 4, so a's notes end at 4 × 240 = 960, where b begins; b runs to the
    // range's end at 1920.
    m.sequencer.activeRange.set (juce::Range<int> (0, 7), BWWriteFlags::silent);

    auto expected = notesOf (pitchesOf (a), 0, 960);
    append (expected, notesOf (pitchesOf (b), 960, 1920));

    const auto file = exportSequenceMidiFile (m);
    const auto r = readExport (file);
    expectWellFormed (r);
    EXPECT_EQ (r.notes, sorted (expected));
    keepFixture ("sequence_overlap", file, expected, 500000);
}

// Voices the global octave pushes out of MIDI's range write neither a note-on nor a
// note-off, in both exports.
TEST_F (MidiExport, SilentVoicingSlotsWriteNothing)
{
    auto c = triad (60, 0, 4);
    c.inversions[2].octave = 1; // 79 + 60 = 139: out of range; 120 and 124 stay
    m.sequencer.globalOctave.set (5, BWWriteFlags::silent);

    const auto p = pitchesOf (c, 5);
    // Guards the premise: the third voice really is above 127, so the test checks a dropped voice
    // and not a missing one.
    ASSERT_EQ (p.size(), 3u);
    ASSERT_GT (p[2], 127);
    const std::vector<Note> sequenceNotes { { p[0], 0, 960 }, { p[1], 0, 960 } };

    setLists ({ c }, {});
    m.sequencer.activeRange.set (juce::Range<int> (0, 3), BWWriteFlags::silent);
    const auto sequenceFile = exportSequenceMidiFile (m);
    const auto r = readExport (sequenceFile);
    expectWellFormed (r);
    EXPECT_EQ (r.notes, sequenceNotes);
    keepFixture ("sequence_silent_slot", sequenceFile, sequenceNotes, 500000);

    capture (c);
    const auto chordFile = exportChordMidiFile (m);
    const auto rc = readExport (chordFile);
    expectWellFormed (rc);
    // A timing chord with no offsets at sixteenth steps lasts 240 ticks in the chord export, and
    // the dropped voice is missing there too.
    EXPECT_EQ (rc.notes, (std::vector<Note> { { p[0], 0, 240 }, { p[1], 0, 240 } }));
}

//==============================================================================
TEST_F (MidiExport, ChordExportLengthPerMode)
{
    const double nan = std::nan ("");

    struct Case
    {
        const char* name;
        BWChordMode mode;
        int arpeggiatorMode;
        // Both timing arrays get the same three numbers; each mode reads its own array.
        std::array<int, 3> timings; // timing bytes, or synced lengths
        BWNoteLength stepLength;
        double bpm;
        int length;
    };

    // The arpeggio note length is a sixteenth, 240 ticks, so five up-and-down notes make 1200 and
    // three up notes make 720.
    const Case cases[] = {
        // Arpeggios: up and down with three voices is five notes, up is three.
        { "chord_arp_up_down", BWChordMode::arpeggiator, 3, {}, BWNoteLength::sixteenth, 120.0, 1200 },
        { "chord_arp_up", BWChordMode::arpeggiator, 1, {}, BWNoteLength::sixteenth, 120.0, 720 },
        // Timing without offsets: the larger of the step and 240.
        { "chord_timing_step", BWChordMode::timing, 0, { 0, 0, 0 }, BWNoteLength::sixteenth, 120.0, 240 },
        { "chord_timing_quarter", BWChordMode::timing, 0, { 0, 0, 0 }, BWNoteLength::quarter, 120.0, 960 },
        { "chord_timing_short_step", BWChordMode::timing, 0, { 0, 0, 0 }, BWNoteLength::thirtySecond, 120.0, 240 },
        // Half a second at 120 BPM is 960 ticks, plus 240.
        { "chord_timing_offset", BWChordMode::timing, 0, { 0, 64, 127 }, BWNoteLength::sixteenth, 120.0, 1200 },
        // An unusable tempo counts as 120 for the length and the offsets.
        { "chord_timing_nan_bpm", BWChordMode::timing, 0, { 0, 64, 127 }, BWNoteLength::sixteenth, nan, 1200 },
        // Never longer than 4080.
        { "chord_timing_capped", BWChordMode::timing, 0, { 0, 0, 127 }, BWNoteLength::sixteenth, 600.0, 4080 },
        { "chord_synced_half", BWChordMode::syncTiming, 0, { 12, 3, 1 }, BWNoteLength::sixteenth, 120.0, 2160 },
        { "chord_synced_capped", BWChordMode::syncTiming, 0, { 12, 0, 0 }, BWNoteLength::sixteenth, 120.0, 4080 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Zero steps: the chord's length in a chord export comes from its mode, the step length
        // and the tempo, not from steps.
        auto chord = triad (60, 0, 0, c.mode);
        chord.arpeggiatorMode = (BWArpeggiatorMode) c.arpeggiatorMode;
        chord.arpeggiatorNoteLength = BWNoteLength::sixteenth;
        chord.arpeggiatorSwing = 0;
        for (size_t k = 0; k < 3; ++k)
        {
            chord.timings[k] = (std::uint8_t) c.timings[k];
            chord.syncTimings[k] = (std::uint8_t) c.timings[k];
        }

        m.renderer.bpm.set (c.bpm, BWWriteFlags::silent);
        m.sequencer.noteLength.set (c.stepLength, BWWriteFlags::silent);
        capture (chord);

        const auto file = exportChordMidiFile (m);
        ASSERT_EQ (file, expectedFile());
        const auto r = readExport (file);
        expectWellFormed (r);
        EXPECT_EQ (r.lastTick, c.length);
        // The tempo written is midiExportTempo of the set bpm, so the NaN case expects the 120 BPM
        // value.
        EXPECT_EQ (temposOf (r), (std::vector<std::pair<int, int>> { { 0, midiExportTempo (c.bpm) } }));

        // The tempo comes first in a chord export.
        ASSERT_FALSE (r.events.empty());
        EXPECT_TRUE (r.events.front().isTempoMetaEvent());

        if (c.mode == BWChordMode::arpeggiator)
        {
            const auto p = pitchesOf (chord);
            // Indexes into the voiced pitches: up-and-down plays low, middle, high, middle, low;
            // up plays low to high.
            const std::vector<int> order = c.arpeggiatorMode == 3 ? std::vector<int> { 0, 1, 2, 1, 0 } : std::vector<int> { 0, 1, 2 };
            std::vector<Note> expected;
            for (size_t i = 0; i < order.size(); ++i)
                expected.push_back ({ p[(size_t) order[i]], 240 * (int) i, 240 * (int) (i + 1) });
            EXPECT_EQ (r.notes, sorted (expected));
            keepFixture (c.name, file, expected, midiExportTempo (c.bpm));
        }
        else
        {
            // Every voice struck by the end sounds until it; the rest never start.
            for (const auto& n : r.notes)
                EXPECT_EQ (n.end, c.length);
            // At least one voice must sound, so the end-tick check above is not passed by an empty
            // list.
            EXPECT_GE (r.notes.size(), 1u);
            keepFixture (c.name, file, r.notes, midiExportTempo (c.bpm));
        }
    }
}

TEST_F (MidiExport, ChordExportStartsWithTheTempoBytes)
{
    auto chord = triad (60, 0, 0, BWChordMode::timing);
    capture (chord);
    const auto bytes = bytesOf (exportChordMidiFile (m));

    // Header, "MTrk", its length, then delta 0 and the tempo event.
    ASSERT_GT (bytes.getSize(), 29u);
    const juce::uint8 start[] = { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x03, 0xC0, 'M', 'T', 'r', 'k' };
    EXPECT_EQ (std::memcmp (bytes.getData(), start, sizeof (start)), 0);
    const juce::uint8 tempo[] = { 0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20 };
    // Offset 22 is the 14-byte header plus the 4-byte "MTrk" tag and its 4-byte length. The tempo
    // event needs 7 more bytes, hence the size check against 29.
    EXPECT_EQ (std::memcmp (static_cast<const char*> (bytes.getData()) + 22, tempo, sizeof (tempo)), 0);
}

TEST_F (MidiExport, NoCapturedChordNoFile)
{
    m.renderer.chordCaptured.set (false, BWWriteFlags::silent);
    // With nothing captured, the export returns an empty File and creates nothing at the expected
    // path.
    EXPECT_EQ (exportChordMidiFile (m), juce::File());
    EXPECT_FALSE (expectedFile().exists());
}

//==============================================================================
TEST_F (MidiExport, PrivateFolderIsMadeOwnerOnly)
{
    // Asking for the file path creates the private folder, which is then inspected with lstat so a
    // link would be seen as a link.
    const auto file = getMidiExportFile();
    EXPECT_EQ (file, expectedFile());

    struct stat info {};
    ASSERT_EQ (::lstat (privateFolder().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISDIR (info.st_mode));
    EXPECT_EQ (info.st_mode & 07777, 0700u);
    EXPECT_EQ (info.st_uid, ::geteuid());

    // Even under a umask that would take the owner's bits away.
    privateFolder().deleteRecursively();
    // Umask 0277 strips the owner's write and execute bits from new modes, so 0700 afterwards
    // means the export sets the folder's mode itself.
    const auto old = ::umask (0277);
    const auto again = getMidiExportFile();
    ::umask (old);
    EXPECT_EQ (again, expectedFile());
    ASSERT_EQ (::lstat (privateFolder().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 07777, 0700u);
}

// The usual folder's name is predictable: another user may have taken it. Exports then go
// to a fresh private folder beside it; only when no private folder can be had is there no file.
TEST_F (MidiExport, UnsafePrivateFolderIsNeverWrittenAndExportsGoElsewhere)
{
    const auto folder = privateFolder();
    const auto path = folder.getFullPathName();
    const auto elsewhere = root.getChildFile ("elsewhere");

    // Each case plants something at or under the private folder's path before exporting, except
    // missingRoot, which points the temporary root at a folder that does not exist.
    enum class Plant { link, openMode, foreignOwner, folderAtName, missingRoot };
    const struct { const char* name; Plant plant; } cases[] = {
        { "a link to an owner-only folder", Plant::link },
        { "a folder others may enter", Plant::openMode },
        { "a folder of another user", Plant::foreignOwner },
        { "a folder standing at the file's name", Plant::folderAtName },
        { "a temporary root that does not exist", Plant::missingRoot },
    };

    capture (triad (60, 0, 0, BWChordMode::timing));
    setLists ({ triad (60, 0, 4) }, {});

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ::chmod (path.toRawUTF8(), 0700);
        folder.deleteRecursively();
        ::unlink (path.toRawUTF8());
        elsewhere.deleteRecursively();

        switch (c.plant)
        {
            case Plant::link:
                ASSERT_TRUE (elsewhere.createDirectory());
                ASSERT_EQ (::chmod (elsewhere.getFullPathName().toRawUTF8(), 0700), 0);
                ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(), path.toRawUTF8()), 0);
                break;
            case Plant::openMode:
                ASSERT_TRUE (folder.createDirectory());
                ASSERT_EQ (::chmod (path.toRawUTF8(), 0755), 0);
                break;
            case Plant::foreignOwner:
                ASSERT_TRUE (folder.createDirectory());
                ASSERT_EQ (::chmod (path.toRawUTF8(), 0700), 0);
                // Handing a folder to another uid needs root; otherwise the case is reported and
                // skipped.
                if (::geteuid() != 0 || ::chown (path.toRawUTF8(), 12345, 12345) != 0)
                {
                    std::cout << "[  NOTE    ] cannot give a folder away without root; case not run\n";
                    continue;
                }
                break;
            case Plant::folderAtName:
                ASSERT_TRUE (folder.createDirectory());
                ASSERT_EQ (::chmod (path.toRawUTF8(), 0700), 0);
                ASSERT_TRUE (expectedFile().createDirectory());
                break;
            case Plant::missingRoot:
                setMidiExportTemporaryRoot (root.getChildFile ("missing"));
                break;
        }

        const auto sequenceFile = exportSequenceMidiFile (m);
        const auto chordFile = exportChordMidiFile (m);

        // A folder at the file's own name, or no root at all, gives no file from either export.
        if (c.plant == Plant::folderAtName || c.plant == Plant::missingRoot)
        {
            EXPECT_EQ (sequenceFile, juce::File());
            EXPECT_EQ (chordFile, juce::File());
        }
        else
        {
            // In every other case both files land in a different owner-only folder owned by this
            // user, directly under the root and never in the planted folder.
            for (const auto& written : { sequenceFile, chordFile })
            {
                ASSERT_TRUE (written.existsAsFile());
                EXPECT_TRUE (readExport (written).ok);
                const auto into = written.getParentDirectory();
                EXPECT_EQ (into.getParentDirectory(), root);
                EXPECT_NE (into, folder);
                struct stat info {};
                ASSERT_EQ (::lstat (into.getFullPathName().toRawUTF8(), &info), 0);
                EXPECT_TRUE (S_ISDIR (info.st_mode));
                EXPECT_EQ (info.st_mode & 07777, 0700u);
                EXPECT_EQ (info.st_uid, ::geteuid());
            }
        }

        if (c.plant == Plant::folderAtName)
        {
            // The only entry left is the directory planted at the file's name.
            EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1); // no leftovers
        }
        else if (c.plant != Plant::missingRoot)
        {
            EXPECT_FALSE (folder.getChildFile (expectedFile().getFileName()).existsAsFile());
        }

        // Nothing is written through the link into the folder it points at.
        EXPECT_EQ (elsewhere.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
        // Puts the real root back for the next case, after missingRoot changed it.
        setMidiExportTemporaryRoot (root);
    }

    // The missing root is not created on the export's behalf.
    EXPECT_FALSE (root.getChildFile ("missing").exists());
}

TEST_F (MidiExport, LinkAtTheNameIsReplacedNotFollowed)
{
    const auto file = getMidiExportFile();
    const auto victim = root.getChildFile ("victim.txt");
    ASSERT_TRUE (victim.replaceWithText ("keep me"));
    // A link already sits at the exact path the export will write to, pointing at a file outside
    // the folder.
    ASSERT_EQ (::symlink (victim.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()), 0);

    setLists ({ triad (60, 0, 4) }, {});
    ASSERT_EQ (exportSequenceMidiFile (m), file);

    EXPECT_FALSE (file.isSymbolicLink());
    EXPECT_TRUE (readExport (file).ok);
    // The link is replaced by the exported file, and the file it pointed to keeps its text.
    EXPECT_EQ (victim.loadFileAsString(), "keep me");
}

TEST_F (MidiExport, SecondExportInTheSameMinuteWins)
{
    capture (triad (60, 0, 0, BWChordMode::timing));
    const auto first = exportChordMidiFile (m);

    const auto later = triad (67, 0, 0, BWChordMode::timing);
    capture (later);
    // Still the same minute, so the file name is the same and the second export must replace the
    // first.
    setMidiExportClock ([] { return juce::Time (2024, 4, 1, 14, 7, 59, 0, true); });
    const auto second = exportChordMidiFile (m);

    ASSERT_EQ (first, second);
    EXPECT_EQ (readExport (second).notes, notesOf (pitchesOf (later), 0, 240));
    // Only the file itself: no temporary sibling is left behind.
    EXPECT_EQ (privateFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (MidiExport, FailedWriteGivesNoFileAndKeepsTheOldOne)
{
    capture (triad (60, 0, 0, BWChordMode::timing));
    const auto file = exportChordMidiFile (m);
    ASSERT_NE (file, juce::File());
    const auto before = bytesOf (file);

    // The hook reports a failure for every file, so the second export's write fails; it is cleared
    // before the checks so later tests write normally.
    BWSafeFiles::setWriteFailureForTests ([] (const juce::File&) { return true; });
    capture (triad (67, 0, 0, BWChordMode::timing));
    const auto failed = exportChordMidiFile (m);
    BWSafeFiles::setWriteFailureForTests (nullptr);

    EXPECT_EQ (failed, juce::File());
    // The earlier file keeps its bytes and no partial or temporary file appears.
    EXPECT_EQ (bytesOf (file), before);
    EXPECT_EQ (privateFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

// Sequence chords are rolled by the live dice as they would be for playback, on a copy: the
// list keeps its chords. The captured chord is exported as it was captured.
TEST_F (MidiExport, SequenceChordsAreRolledOnACopy)
{
    m.dice.velocitiesInfinity.set (true, BWWriteFlags::silent);
    // A range of 77 to 77 makes any roll give 77, so rolled and unrolled velocities are easy to
    // tell apart.
    m.dice.velocityRange.set (juce::Range<int> (77, 77), BWWriteFlags::silent);

    const auto chord = triad (60, 0, 4);
    // The triad starts at velocity 100; that is what the unrolled chord export and the untouched
    // list are compared against.
    ASSERT_EQ (chord.velocities[0], 100);
    setLists ({ chord }, {});
    capture (chord);

    auto velocitiesOf = [] (const ReadBack& r)
    {
        std::vector<int> v;
        for (const auto& e : r.events)
            if (e.isNoteOn())
                v.push_back (e.getVelocity());
        return v;
    };

    EXPECT_EQ (velocitiesOf (readExport (exportSequenceMidiFile (m))), (std::vector<int> { 77, 77, 77 }));
    EXPECT_EQ (m.sequencer.robotChordsState.get().front().velocities[0], 100);
    EXPECT_EQ (velocitiesOf (readExport (exportChordMidiFile (m))), (std::vector<int> { 100, 100, 100 }));
}

// Whatever the lists hold (overlapping chords, every mode and arpeggio order, offsets past the
// step, shared notes, voices pushed out of range), every note an export strikes ends in it.
TEST_F (MidiExport, EveryStruckNoteEndsForMixedLists)
{
    // A fixed seed makes every round reproducible when a case fails.
    juce::Random random (20240501);

    auto randomChord = [&random]
    {
        BWChord c;
        c.root = (std::uint8_t) random.nextInt (12);
        c.scale = (std::uint8_t) random.nextInt (4);
        c.chord = (std::uint8_t) random.nextInt (8);
        c.note = (std::uint8_t) (36 + random.nextInt (60));
        c.absolute = (std::uint8_t) random.nextInt (2);
        c.mode = (BWChordMode) random.nextInt (3);
        c.arpeggiatorMode = (BWArpeggiatorMode) random.nextInt (6);
        c.arpeggiatorNoteLength = (BWNoteLength) random.nextInt (numNoteLengths);
        c.arpeggiatorSwing = (std::uint8_t) random.nextInt (128);
        c.firstStep = (std::uint8_t) random.nextInt (64);
        c.steps = (std::uint8_t) (1 + random.nextInt (12));
        for (size_t k = 0; k < 5; ++k)
        {
            c.inversions[k].enabled = (std::uint8_t) (random.nextInt (4) != 0);
            c.inversions[k].octave = (std::int8_t) (random.nextInt (3) - 1);
            c.timings[k] = (std::uint8_t) random.nextInt (128);
            c.syncTimings[k] = (std::uint8_t) random.nextInt (13);
            c.velocities[k] = (std::uint8_t) (1 + random.nextInt (127));
        }
        return c;
    };

    for (int round = 0; round < 24; ++round)
    {
        SCOPED_TRACE (round);
        BWChordList robot, human;
        // Zero to nineteen chords per list, so empty lists are covered too.
        for (int i = random.nextInt (20); --i >= 0;)
            robot.push_back (randomChord());
        for (int i = random.nextInt (20); --i >= 0;)
            human.push_back (randomChord());

        setLists (robot, human, random.nextBool(), random.nextBool());
        const int start = random.nextInt (64);
        // The range's end is at most 63, so it never leaves 64 steps.
        m.sequencer.activeRange.set (juce::Range<int> (start, start + random.nextInt (64 - start)), BWWriteFlags::silent);
        m.sequencer.noteLength.set ((BWNoteLength) (3 + random.nextInt (9)), BWWriteFlags::silent);
        m.sequencer.globalOctave.set (random.nextInt (5) - 2, BWWriteFlags::silent);
        m.renderer.bpm.set (40.0 + random.nextInt (200), BWWriteFlags::silent);

        expectWellFormed (readExport (exportSequenceMidiFile (m)));

        capture (randomChord());
        // The captured chord is random as well, so every chord mode and arpeggio order also goes
        // through the chord export.
        expectWellFormed (readExport (exportChordMidiFile (m)));
    }
}

// A file that ends in rests lasts to its end tick, so a clip dragged into a track loops at its
// full length: the sequence at the active range's end, the chord at its own length.
TEST_F (MidiExport, FilesEndingInRestsLastToTheirEndTick)
{
    struct Case
    {
        const char* name;
        juce::Range<int> range;
        BWNoteLength stepLength;
        BWChordList robot;
        int endTick;
    };
    const Case cases[] = {
        // Two bars of sixteenths with one chord on the first half bar.
        { "sequence_two_bars_rest", { 0, 31 }, BWNoteLength::sixteenth, { triad (60, 0, 8) }, 32 * 240 },
        { "sequence_range_rest", { 4, 19 }, BWNoteLength::eighth, { triad (60, 4, 2) }, 16 * 480 },
        { "sequence_all_rest", { 0, 7 }, BWNoteLength::sixteenth, {}, 8 * 240 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        m.sequencer.activeRange.set (c.range, BWWriteFlags::silent);
        m.sequencer.noteLength.set (c.stepLength, BWWriteFlags::silent);
        setLists (c.robot, {});
        const auto file = exportSequenceMidiFile (m);
        const auto r = readExport (file);
        expectWellFormed (r);
        EXPECT_EQ (r.endTick, c.endTick);

        std::vector<Note> expected;
        for (const auto& chord : c.robot)
        {
            // The range is inclusive, so it spans getLength() + 1 steps. For example, range 4 to
            // 19 at eighths gives 16 × 480 / 16 = 480 ticks a step, and the chord at step 4 runs
            // from 0 to 2 × 480.
            const int stepTicks = c.endTick / (c.range.getLength() + 1);
            const int start = ((int) chord.firstStep - c.range.getStart()) * stepTicks;
            append (expected, notesOf (pitchesOf (chord), start, start + (int) chord.steps * stepTicks));
        }
        EXPECT_EQ (r.notes, sorted (expected));
        keepFixture (c.name, file, expected, 500000, c.endTick);
    }

    // A chord whose voices are all switched off still lasts its step.
    auto silent = triad (60, 0, 1);
    // With every voice off, there is nothing to play; the file must still last one quarter step,
    // 960 ticks.
    for (auto& inversion : silent.inversions)
        inversion.enabled = 0;
    m.sequencer.noteLength.set (BWNoteLength::quarter, BWWriteFlags::silent);
    capture (silent);
    const auto file = exportChordMidiFile (m);
    const auto r = readExport (file);
    expectWellFormed (r);
    EXPECT_TRUE (r.notes.empty());
    EXPECT_EQ (r.endTick, 960);
    keepFixture ("chord_silent_step", file, {}, 500000, 960);
}
} // namespace midi_export_test
