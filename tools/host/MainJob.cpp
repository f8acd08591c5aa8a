/*
 * Puts a fixed four-chord progression into the plug-in by editing the XML inside its state chunk,
 * plays it through host blocks with the transport running, and saves what the plug-in sends as a
 * one-track standard MIDI file. chunkDocument and frameChunk unwrap and rewrap the chunk: a
 * four-byte tag, the text length lowest byte first, the UTF-8 text and a closing zero. The chords
 * from progression both go into the document and name the struck ticks in the report. After
 * writing, the file is read back and its tempo and notes are printed.
 */
#include "MainJob.h"

#include "plugin/BWManager.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
// playingBlocks divides the playing length by this size: 768000 / 512 gives exactly 1500 blocks,
// while a size that does not divide it shortens the play by the truncated part.
constexpr int blockSize = 512;
constexpr double tempo = 120.0;
constexpr int ticksPerQuarter = 960;
constexpr int bars = 8;
// 8 bars of 4 quarters at 120 BPM: 16 s, 768000 samples.
constexpr int playingBlocks = (int) (bars * 4 * 60.0 / tempo * sampleRate / blockSize);

// Four chords of two bars each: C, A minor, F and G as the dice would name them.
std::vector<BWChord> progression()
{
    std::vector<BWChord> chords;
    const int notes[] = { 60, 57, 65, 67 };

    for (int i = 0; i < 4; ++i)
    {
        BWChord c;
        c.root = 0;
        c.scale = 1;
        c.chord = 0;
        c.note = (std::uint8_t) notes[i];
        // Chord i starts at step i * 8 and lasts 8 steps; at a quarter per step (set in
        // runMainJob) that is two bars, so chord 2 starts at step 16, in bar 5.
        c.firstStep = (std::uint8_t) (i * 8);
        c.steps = 8;
        c.mode = BWChordMode::timing;
        c.timings = {};
        c.syncTimings = { 12, 12, 12, 12, 12 };
        for (int v = 0; v < 5; ++v)
            c.inversions[(size_t) v] = { (std::uint8_t) (v < 3 ? 1 : 0), 0 };
        c.velocities = { 100, 100, 100, 100, 100 };
        chords.push_back (c);
    }

    return chords;
}

std::unique_ptr<juce::XmlElement> chunkDocument (const std::vector<std::uint8_t>& chunk)
{
    // Nine bytes are the eight-byte head plus the closing zero, so a chunk of that size or less
    // holds no text; runMainJob reports a null result.
    if (chunk.size() <= 9)
        return nullptr;

    // The text is taken by size alone, with the tag and stored length unread: a 20-byte chunk
    // gives bytes 8 to 18, 11 bytes.
    return juce::parseXML (juce::String::fromUTF8 ((const char*) chunk.data() + 8, (int) chunk.size() - 9));
}

std::vector<std::uint8_t> frameChunk (const juce::XmlElement& document)
{
    const auto text = document.toString (juce::XmlElement::TextFormat().singleLine());
    // A byte count, not a character count, because the raw UTF-8 bytes are copied below.
    const auto length = (std::uint32_t) text.getNumBytesAsUTF8();
    std::vector<std::uint8_t> chunk { 'V', 'C', '2', '!' };

    // The length goes out lowest byte first: 300 bytes become 2C 01 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        chunk.push_back ((std::uint8_t) ((length >> shift) & 0xff));

    chunk.insert (chunk.end(), text.toRawUTF8(), text.toRawUTF8() + length);
    // The closing zero that chunkDocument leaves out again.
    chunk.push_back (0);
    return chunk;
}
} // namespace

int runMainJob (VstHost& host, const std::string& midiFilePath)
{
    host.start (sampleRate, blockSize);

    // The plug-in's own document, edited where the progression lives.
    auto document = chunkDocument (host.getChunk());

    if (document == nullptr)
    {
        std::fprintf (stderr, "tunehive-host: the plug-in returned no state document\n");
        return 1;
    }

    auto* sequencer = document->getChildByName ("Sequencer");
    auto* renderer = document->getChildByName ("Renderer");
    // Looked up only inside Sequencer, so a missing Sequencer also ends in the "no sequencer"
    // message.
    auto* robot = sequencer != nullptr ? sequencer->getChildByName ("RobotChordsState") : nullptr;

    if (robot == nullptr || renderer == nullptr)
    {
        std::fprintf (stderr, "tunehive-host: the state document has no sequencer\n");
        return 1;
    }

    sequencer->setAttribute ("enabled", 1);
    sequencer->setAttribute ("noteLength", 3); // a quarter note per step
    // Thirty-two steps hold the four chords of eight steps each, and the active range 0 to 31
    // covers all of them.
    sequencer->setAttribute ("steps", 32);
    sequencer->setAttribute ("activeRangeMin", 0);
    sequencer->setAttribute ("activeRangeMax", 31);
    renderer->setAttribute ("syncToHost", 1);

    const auto chords = progression();
    // Old chords are removed so that chordsCount matches exactly the children written below.
    robot->deleteAllChildElements();
    robot->setAttribute ("chordsCount", (int) chords.size());

    for (const auto& chord : chords)
        BWManager::writeChord (chord, *robot->createNewChildElement ("chord"));

    host.setChunk (frameChunk (*document));

    // Eight bars with the transport running, then one block with it stopped.
    host.transport.tempo = tempo;
    host.transport.playing = true;
    host.transport.ppqPosition = 0.0;
    std::vector<HostMidiEvent> answered;

    // The bound is inclusive: blocks 0 to 1499 play and block 1500 runs stopped, and its output is
    // kept in the file too.
    for (int b = 0; b <= playingBlocks; ++b)
    {
        if (b == playingBlocks)
            host.transport.playing = false;

        host.processBlock ({});
        const auto& received = host.receivedMidi();
        // Copied before the clear, because received refers to the host's own list.
        answered.insert (answered.end(), received.begin(), received.end());
        host.clearReceivedMidi();
    }

    // Samples to ticks: at 120 BPM a quarter is 24000 samples at 48 kHz.
    const double samplesPerQuarter = sampleRate * 60.0 / tempo;
    juce::MidiMessageSequence track;
    // 500000 microseconds per quarter is 120 BPM; it is a literal, so a change of tempo needs
    // both.
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);

    std::map<int, std::vector<int>> starts; // tick -> notes struck there

    for (const auto& e : answered)
    {
        // E.g. block 47 at offset 256 is sample 47 * 512 + 256 = 24320.
        const double sample = (double) e.block * blockSize + e.offset;
        // 24320 / 24000 * 960 = 972.8, rounded to tick 973.
        const double tick = std::round (sample / samplesPerQuarter * ticksPerQuarter);
        juce::MidiMessage message (e.bytes.data(), (int) e.bytes.size(), tick);
        track.addEvent (message);

        if (message.isNoteOn())
            starts[(int) tick].push_back (message.getNoteNumber());
    }

    // Links each note-off to its note-on before the file is written.
    track.updateMatchedPairs();

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarter);
    file.addTrack (track);

    {
        // The stream lives in this block, so the file is closed before it is read back; it is
        // deleted first because a JUCE output stream on an existing file writes at its end.
        const juce::File target (juce::File::getCurrentWorkingDirectory().getChildFile (midiFilePath));
        target.deleteFile();
        juce::FileOutputStream out (target);

        if (! out.openedOk() || ! file.writeTo (out, 0))
        {
            std::fprintf (stderr, "tunehive-host: cannot write %s\n", midiFilePath.c_str());
            return 1;
        }
    }

    std::printf ("played %d bars at %g BPM (%d blocks of %d samples at %g Hz, then one stopped block)\n", bars, tempo,
                 playingBlocks, blockSize, sampleRate);

    for (const auto& [tick, notes] : starts)
    {
        // One step per quarter: tick 7680 is step 8, the first step of chord 1. A tick that is not
        // a chord's first step prints "?".
        const int step = tick / ticksPerQuarter;
        const BWChord* chord = nullptr;

        for (const auto& c : chords)
            if (c.firstStep == step)
                chord = &c;

        // Bars are 3840 ticks, so tick 7680 is bar 3.
        std::printf ("bar %d  tick %6d  notes", tick / (4 * ticksPerQuarter) + 1, tick);

        for (auto n : notes)
            std::printf (" %d", n);

        std::printf ("  %s\n", chord != nullptr ? BWChord::getName (*chord).toRawUTF8() : "?");
    }

    // What the file holds, read back.
    juce::MidiFile written;
    {
        juce::FileInputStream in (juce::File::getCurrentWorkingDirectory().getChildFile (midiFilePath));

        if (! in.openedOk() || ! written.readFrom (in))
        {
            std::fprintf (stderr, "tunehive-host: cannot read back %s\n", midiFilePath.c_str());
            return 1;
        }
    }

    juce::MidiMessageSequence tempos;
    written.findAllTempoEvents (tempos);
    std::printf ("midi file %s: %d track(s), %d ticks per quarter", midiFilePath.c_str(), written.getNumTracks(),
                 (int) written.getTimeFormat());

    if (tempos.getNumEvents() > 0)
    {
        const auto* meta = tempos.getEventPointer (0)->message.getMetaEventData();
        // The tempo event's data is three bytes of microseconds per quarter, most significant
        // first; this file should show 500000.
        std::printf (", tempo %d", (meta[0] << 16) | (meta[1] << 8) | meta[2]);
    }

    std::printf ("\n");

    if (written.getNumTracks() > 0)
    {
        const auto* t = written.getTrack (0);

        for (int i = 0; i < t->getNumEvents(); ++i)
        {
            const auto& m = t->getEventPointer (i)->message;

            if (m.isNoteOn() || m.isNoteOff())
                std::printf ("%s tick %d note %d\n", m.isNoteOn() ? "on " : "off", (int) m.getTimeStamp(), m.getNoteNumber());
        }
    }

    return 0;
}
