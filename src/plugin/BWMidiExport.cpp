#include "plugin/BWMidiExport.h"

#include "plugin/BWManager.h"
#include "plugin/BWSafeFiles.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace
{
juce::File& temporaryRootSeam()
{
    static juce::File root;
    return root;
}

std::function<juce::Time()>& clockSeam()
{
    static std::function<juce::Time()> clock;
    return clock;
}

// A note length's share of a whole note. An index no editor produces is held to the table
// instead of reading past it.
double lengthFraction (int index) noexcept
{
    return noteLengthDurations[(std::size_t) juce::jlimit (0, numNoteLengths - 1, index)];
}

std::array<double, numNoteLengths> noteLengthTable (double wholeNote) noexcept
{
    std::array<double, numNoteLengths> table {};

    for (int n = 0; n < numNoteLengths; ++n)
        table[(std::size_t) n] = wholeNote * lengthFraction (n);

    return table;
}

BWVoicingContext exportVoicingContext (const std::array<double, numNoteLengths>& noteLengths) noexcept
{
    BWVoicingContext context;
    context.noteLengths = noteLengths;
    context.voiceChannels.fill (1); // every voice on MIDI channel 1
    return context;
}

void addAt (juce::MidiMessageSequence& sequence, juce::MidiMessage message, double tick)
{
    message.setTimeStamp (tick);
    sequence.addEvent (message);
}

// Ends one note-on of the note; the note-off is written only when it ends the last one, so a
// note both lists hold sounds until the later of them lets go. A note-off with nothing to end
// writes nothing.
void endNote (BWMidiExportNoteCounters& counters, juce::MidiMessageSequence& sequence,
              const juce::MidiMessage& noteOff, double tick)
{
    auto& count = counters[(std::size_t) juce::jlimit (0, 127, noteOff.getNoteNumber())];

    if (count == 0)
        return;

    if (--count == 0)
        addAt (sequence, noteOff, tick);
}

void endNotes (BWMidiExportNoteCounters& counters, juce::MidiMessageSequence& sequence,
               const BWRenderer::NoteMessages& list, double tick)
{
    for (const auto& m : list)
        endNote (counters, sequence, m, tick);
}

// A voice group that still sounds lets go of all its notes at `tick`.
void releaseGroup (BWMidiExportNoteCounters& counters, juce::MidiMessageSequence& sequence,
                   BWRenderer::VoiceGroup& group, double tick)
{
    BWRenderer::NoteMessages list;
    group.makeReleaseNoteOffs (list);
    endNotes (counters, sequence, list, tick);
}

BWMidiExportStepTable buildStepTable (const BWChordList& chords) noexcept
{
    BWMidiExportStepTable table;
    table.fill (BWRenderer::noChord);

    for (std::size_t k = 0; k < chords.size(); ++k)
    {
        const int first = chords[k].firstStep;
        const int end = std::min (first + (int) chords[k].steps, BWRenderer::numSteps);

        for (int s = first; s < end; ++s)
            table[(std::size_t) s] = (std::uint8_t) k;
    }

    return table;
}

int chordAt (const BWMidiExportStepTable& table, const BWChordList& chords, int step) noexcept
{
    if (step < 0 || step >= BWRenderer::numSteps)
        return BWRenderer::noChord;

    const int k = table[(std::size_t) step];
    return k < (int) chords.size() ? k : BWRenderer::noChord;
}

// The file lasts to its end tick even when it ends in rests: a clip dragged into a track
// loops at its full length, not at its last note. Added after every other event there.
void endTrackAt (juce::MidiMessageSequence& sequence, double tick)
{
    addAt (sequence, juce::MidiMessage::endOfTrack(), tick);
}

void addTempo (juce::MidiMessageSequence& sequence, double bpm)
{
    addAt (sequence, juce::MidiMessage::tempoMetaEvent (midiExportTempo (bpm)), 0.0);
}

bool writeMidiFile (const juce::File& file, const juce::MidiMessageSequence& sequence)
{
    if (file == juce::File())
        return false;

    juce::MidiFile midiFile;
    midiFile.setTicksPerQuarterNote (midiExportTicksPerQuarter);
    midiFile.addTrack (sequence);

    // Written beside the name and renamed onto it: a failed write leaves nothing half done,
    // and a link planted at the name is replaced, not followed.
    return BWSafeFiles::writeFileAtomically (
        file, [&midiFile] (juce::OutputStream& out) { return midiFile.writeTo (out, 0); },
        BWSafeFiles::AtLink::replaceIt);
}

// Whether the folder at path is a real folder (not a link) that this user owns and nobody
// else may enter. One made just now (created) may have lost bits to the umask and is
// repaired; one found is taken as it is.
bool isPrivateFolder (const juce::String& path, bool created)
{
    // Checked through a descriptor that refuses a link at the last component, so the checks
    // and any repair apply to the folder itself.
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);

    if (fd < 0)
        return false;

    struct stat info {};
    bool usable = ::fstat (fd, &info) == 0 && S_ISDIR (info.st_mode) && info.st_uid == ::geteuid();

    if (usable && created && (info.st_mode & 07777) != 0700)
        usable = ::fchmod (fd, 0700) == 0 && ::fstat (fd, &info) == 0;

    usable = usable && (info.st_mode & 07777) == 0700;
    ::close (fd);
    return usable;
}

// The private folder "tunehive-<uid>" under root, made when missing.
juce::File privateExportFolder (const juce::File& root)
{
    const auto folder = root.getChildFile ("tunehive-" + juce::String ((juce::uint64) ::geteuid()));
    const auto path = folder.getFullPathName();

    const bool created = ::mkdir (path.toRawUTF8(), 0700) == 0;

    if (! created && errno != EEXIST)
        return {};

    return isPrivateFolder (path, created) ? folder : juce::File();
}

// The usual folder's name is known to every user of the machine: another may have taken it
// (made it, opened it up, or put a link there). Exports then go to a folder with a name
// nobody could guess, made once per root and kept while it stays private. Message thread.
juce::File fallbackExportFolder (const juce::File& root)
{
    static juce::File madeUnder, made;

    if (madeUnder == root && made != juce::File() && isPrivateFolder (made.getFullPathName(), false))
        return made;

    const auto pattern = root.getChildFile ("tunehive-" + juce::String ((juce::uint64) ::geteuid()) + "-XXXXXX")
                             .getFullPathName();
    std::vector<char> buffer (pattern.toRawUTF8(), pattern.toRawUTF8() + pattern.getNumBytesAsUTF8() + 1);

    if (::mkdtemp (buffer.data()) == nullptr || ! isPrivateFolder (juce::String::fromUTF8 (buffer.data()), true))
        return {};

    madeUnder = root;
    made = juce::File (juce::String::fromUTF8 (buffer.data()));
    return made;
}
} // namespace

//==============================================================================
double midiExportBpm (double bpm) noexcept
{
    return std::isfinite (bpm) && bpm > 0.0 ? bpm : 120.0;
}

int midiExportTempo (double bpm) noexcept
{
    const double microseconds = std::round (60000000.0 / midiExportBpm (bpm));
    return (int) juce::jlimit (1.0, (double) 0xFFFFFF, microseconds);
}

juce::File getMidiExportFile()
{
    const auto root = temporaryRootSeam() != juce::File() ? temporaryRootSeam()
                                                         : juce::File::getSpecialLocation (juce::File::tempDirectory);
    auto folder = privateExportFolder (root);

    if (folder == juce::File())
        folder = fallbackExportFolder (root);

    if (folder == juce::File())
        return {};

    const auto now = clockSeam() ? clockSeam()() : juce::Time::getCurrentTime();
    return folder.getChildFile (now.formatted ("tunehive_%Y-%m-%d_%H-%M.mid"));
}

void renderExportStep (BWMidiExportContext& context, const BWChordList& chords,
                       const BWMidiExportStepTable& table, BWRenderer::VoiceGroup& group)
{
    const int d = context.activeRangeStart + context.step;

    // The chord of the previous step ends here.
    if (d >= 1)
    {
        const int previous = chordAt (table, chords, d - 1);

        if (previous != BWRenderer::noChord)
        {
            const auto& c = chords[(std::size_t) previous];

            if ((int) c.firstStep + (int) c.steps == d)
                releaseGroup (context.noteCounters, context.sequence, group, context.stepStartTick);
        }
    }

    const int k = chordAt (table, chords, d);

    if (k == BWRenderer::noChord || d != chords[(std::size_t) k].firstStep)
        return;

    // A chord that overlaps the one before it takes over the group; the notes of the one it
    // cuts short end now rather than never.
    if (group.voiceCount != 0)
        releaseGroup (context.noteCounters, context.sequence, group, context.stepStartTick);

    // Rolled as for playback, so aspects that re-roll on every play differ between exports;
    // only the copy changes.
    auto chord = chords[(std::size_t) k];
    context.manager.dice.rollChord (chord);

    // A time unit of 1920 ticks a second: free timing offsets come out as at 120 BPM.
    static_cast<BWChordVoicing&> (group) = BWChord::computeVoicing (chord, 2 * midiExportTicksPerQuarter,
                                                                    context.globalOctave, 127,
                                                                    exportVoicingContext (context.noteLengths));

    if (group.mode == 0)
        group.stepLength = context.noteLengths[(std::size_t) juce::jlimit (0, numNoteLengths - 1,
                                                                           (int) group.arpeggiatorNoteLength)];
}

void flushExportNotes (BWMidiExportNoteCounters& counters, juce::MidiMessageSequence& sequence,
                       BWRenderer::VoiceGroup& group, int tick)
{
    const bool arpeggiator = group.mode == 0;

    if (group.voiceCount != 0 && (group.startedCount < group.voiceCount || arpeggiator) && group.checkTiming() == 0)
    {
        BWRenderer::NoteMessages list;

        if (arpeggiator)
        {
            group.makeNoteOffs (list);
            endNotes (counters, sequence, list, tick);
        }

        group.makeNoteOns (list);

        for (const auto& m : list)
        {
            auto& count = counters[(std::size_t) juce::jlimit (0, 127, m.getNoteNumber())];

            // The note already sounds: end it so that the new strike is heard.
            if (count > 0)
                addAt (sequence, juce::MidiMessage::noteOff (std::max (1, m.getChannel()), m.getNoteNumber(), (juce::uint8) 0),
                       tick);

            if (count < 255)
                ++count;

            addAt (sequence, m, tick);
        }
    }

    if (arpeggiator && group.voiceCount != 0 && group.hasValidStepLength())
        group.step = group.stepIndexAt (group.elapsed);

    ++group.elapsed;
}

juce::MidiMessageSequence renderSequenceExport (BWManager& manager)
{
    auto& sequencer = manager.sequencer;

    // The steps that exist: a range reaching past them cannot make the export run on.
    const auto range = sequencer.activeRange.get();
    const int a = juce::jlimit (0, BWRenderer::numSteps - 1, range.getStart());
    const int b = juce::jlimit (0, BWRenderer::numSteps - 1, range.getEnd());

    BWMidiExportContext context { a, 0, {}, {}, 0.0, manager, noteLengthTable (midiExportWholeNoteTicks),
                                  sequencer.globalOctave.get() };

    const bool robotEnabled = sequencer.robotEnabled.get();
    const bool humanEnabled = sequencer.humanEnabled.get();
    const BWChordList robot = robotEnabled ? sequencer.robotChordsState.get() : BWChordList();
    const BWChordList human = humanEnabled ? sequencer.humanChordsState.get() : BWChordList();
    const auto robotTable = buildStepTable (robot);
    const auto humanTable = buildStepTable (human);

    BWRenderer::VoiceGroup robotGroup, humanGroup;

    const int o = (int) (midiExportWholeNoteTicks * lengthFraction ((int) sequencer.noteLength.get()));

    for (int s = 0; s <= b - a; ++s)
    {
        context.step = s;
        context.stepStartTick = (double) s * o;

        if (humanEnabled)
            renderExportStep (context, human, humanTable, humanGroup);
        if (robotEnabled)
            renderExportStep (context, robot, robotTable, robotGroup);

        const int start = s * o;

        for (int t = start; t < start + o; ++t)
        {
            flushExportNotes (context.noteCounters, context.sequence, humanGroup, t);
            flushExportNotes (context.noteCounters, context.sequence, robotGroup, t);
        }
    }

    // Whatever still sounds at the range's end ends there.
    const double end = (double) std::max (0, b - a + 1) * o;

    if (humanGroup.startedCount != 0 || humanGroup.voiceCount != 0)
        releaseGroup (context.noteCounters, context.sequence, humanGroup, end);
    if (robotGroup.startedCount != 0 || robotGroup.voiceCount != 0)
        releaseGroup (context.noteCounters, context.sequence, robotGroup, end);

    // Added last, so it follows any note events at tick 0.
    addTempo (context.sequence, manager.renderer.bpm.get());
    endTrackAt (context.sequence, end);
    return std::move (context.sequence);
}

std::optional<juce::MidiMessageSequence> renderChordExport (BWManager& manager)
{
    if (! manager.renderer.chordCaptured.get())
        return std::nullopt;

    const auto chord = manager.renderer.triggeredChord.get().second;
    const double bpm = midiExportBpm (manager.renderer.bpm.get());
    const double stepTicks = midiExportWholeNoteTicks * lengthFraction ((int) manager.sequencer.noteLength.get());

    auto enabled = [&chord] (int k) { return chord.inversions[(std::size_t) k].enabled != 0; };

    // The file's length L in ticks and the voicing's time unit u, by the chord's mode.
    double length = stepTicks;
    int unit = midiExportWholeNoteTicks;

    // With offsets (free or synced): the longest offset plus a sixteenth, at least the
    // sequencer's step and at most a little over a whole note.
    auto timedLength = [stepTicks] (double w) { return w < stepTicks ? stepTicks : std::min (w, 4080.0); };

    switch (chord.mode)
    {
        case BWChordMode::timing:
        {
            int largest = 0;

            for (int k = 0; k < 5; ++k)
                if (enabled (k))
                    largest = std::max (largest, (int) chord.timings[(std::size_t) k]);

            length = timedLength (largest / 127.0 * 0.5 * (bpm / 60.0) * midiExportTicksPerQuarter + 240.0);
            // Ticks per second; held within int for tempos no host sends.
            unit = (int) std::min (bpm / 60.0 * midiExportTicksPerQuarter, 1.0e9);
            break;
        }
        case BWChordMode::syncTiming:
        {
            double largest = 0.0;

            for (int k = 0; k < 5; ++k)
            {
                const int s = chord.syncTimings[(std::size_t) k];

                if (enabled (k) && s < numNoteLengths)
                    largest = std::max (largest, midiExportWholeNoteTicks * lengthFraction (s));
            }

            length = timedLength (largest + 240.0);
            break;
        }
        case BWChordMode::arpeggiator:
        {
            int n = 0;

            for (int k = 0; k < 5; ++k)
                n += enabled (k) ? 1 : 0;

            const bool upAndDown = chord.arpeggiatorMode == BWArpeggiatorMode::upDown
                                || chord.arpeggiatorMode == BWArpeggiatorMode::downUp;
            const int x = n == 0 ? 0 : (upAndDown ? 2 * n - 1 : n);
            const double y = midiExportWholeNoteTicks * lengthFraction ((int) chord.arpeggiatorNoteLength);

            length = (x / 2) * 2.0 * y;

            if (x % 2 == 1)
                length += (1.0 + chord.arpeggiatorSwing / 127.0 * 0.5) * y;
            break;
        }
        default:
            break;
    }

    juce::MidiMessageSequence sequence;
    addTempo (sequence, bpm);

    const auto noteLengths = noteLengthTable (unit);
    BWRenderer::VoiceGroup group;
    static_cast<BWChordVoicing&> (group) = BWChord::computeVoicing (chord, unit, manager.sequencer.globalOctave.get(),
                                                                    127, exportVoicingContext (noteLengths));

    if (group.mode == 0)
        group.stepLength = noteLengths[(std::size_t) juce::jlimit (0, numNoteLengths - 1,
                                                                   (int) group.arpeggiatorNoteLength)];

    // One group alone, but its slots may share a pitch: the counters keep such notes nested
    // as live playback does.
    BWMidiExportNoteCounters counters {};

    for (int i = 0; i < length; ++i)
        flushExportNotes (counters, sequence, group, i);

    releaseGroup (counters, sequence, group, length);
    endTrackAt (sequence, length);
    return sequence;
}

juce::File exportChordMidiFile (BWManager& manager)
{
    try
    {
        const auto sequence = renderChordExport (manager);

        if (! sequence)
            return {};

        const auto file = getMidiExportFile();
        return writeMidiFile (file, *sequence) ? file : juce::File();
    }
    catch (...)
    {
        return {};
    }
}

juce::File exportSequenceMidiFile (BWManager& manager)
{
    try
    {
        const auto file = getMidiExportFile();

        if (file == juce::File())
            return {};

        return writeMidiFile (file, renderSequenceExport (manager)) ? file : juce::File();
    }
    catch (...)
    {
        return {};
    }
}

void setMidiExportTemporaryRoot (const juce::File& root)
{
    temporaryRootSeam() = root;
}

void setMidiExportClock (std::function<juce::Time()> clock)
{
    clockSeam() = std::move (clock);
}
