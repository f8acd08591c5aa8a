#include "Soak.h"

#include "plugin/BWManager.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>

namespace soak
{
namespace
{
// A small generator of its own, so that a seed plays the same scenario on every standard
// library.
class Random
{
public:
    // The seed is mixed first: with plain seed * constant, seed s + 1 would replay seed s one
    // draw later.
    explicit Random (std::uint64_t seed) : state (seed)
    {
        state = next() ^ 0x2545F4914F6CDD1Dull;
    }

    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    int below (int n) { return n <= 1 ? 0 : (int) (next() % (std::uint64_t) n); }
    int in (int lo, int hi) { return lo + below (hi - lo + 1); }
    bool chance (double p) { return (double) (next() >> 11) * (1.0 / 9007199254740992.0) < p; }
    template <typename T, size_t N>
    T pick (const std::array<T, N>& a) { return a[(size_t) below ((int) N)]; }

private:
    std::uint64_t state;
};

constexpr std::array<double, 6> sampleRates { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
constexpr std::array<int, 8> usualBlockSizes { 64, 128, 256, 441, 512, 1024, 2048, 4096 };
constexpr std::array<int, 5> oddBlockSizes { 1, 2, 7, 32, 100 };

// Learned by default: controllers 14..55 (dice, preset slots, pads 1..16 from 40 on).
constexpr int firstLearnedController = 14;
constexpr int lastLearnedController = 55;
constexpr int firstPadController = 40;

// What the synthesiser at the far end holds, and what it can tell about each block.
class Receiver
{
public:
    // Checks one output event; returns an empty string or what is wrong with it.
    std::string receive (const Event& e, int numSamples, std::int64_t blockStart)
    {
        char text[600];
        const auto& b = e.bytes;

        if (e.offset < 0 || e.offset >= std::max (1, numSamples))
        {
            std::snprintf (text, sizeof text, "event at offset %d outside the block of %d samples", e.offset, numSamples);
            return text;
        }

        if (b.empty() || b[0] < 0x80 || b[0] >= 0xF0)
        {
            std::snprintf (text, sizeof text, "event with status %02x is not a channel message", b.empty() ? 0 : b[0]);
            return text;
        }

        const int kind = b[0] & 0xF0;
        const size_t length = kind == 0xC0 || kind == 0xD0 ? 2 : 3;

        for (size_t i = 1; i < length; ++i)
        {
            if (i >= b.size() || b[i] >= 0x80)
            {
                std::snprintf (text, sizeof text, "event %02x has data byte %zu of %d", b[0], i, i < b.size() ? b[i] : -1);
                return text;
            }
        }

        const int channel = b[0] & 0x0F;
        const std::int64_t time = blockStart + e.offset;

        if (kind == 0x90 && b[2] > 0)
        {
            // The plug-in ends a note before it strikes it again, so that the receiver hears a
            // new attack: a second note-on means the note-off between them went missing.
            if (count[(size_t) channel][b[1]] > 0)
            {
                std::snprintf (text, sizeof text, "note-on of ch %d note %d, which still sounds", channel + 1, b[1]);
                return text;
            }

            if (count[(size_t) channel][b[1]]++ == 0)
                ++soundingCount;
            ++noteOns;

            // Four voice groups of five voices (played, robot, human, pad) sound at once and no
            // more: a group re-strikes a note it holds with a note-off first, and under fluid
            // transitions a voice's new note bends the note it holds instead of striking
            // another. One more means a note-off went missing.
            if (soundingCount > maxSounding)
            {
                std::snprintf (text, sizeof text, "%d notes sounding at once, more than the voice groups hold: %s",
                               soundingCount, sounding().c_str());
                return text;
            }
        }
        else if (kind == 0x80 || kind == 0x90)
        {
            if (--count[(size_t) channel][b[1]] == 0)
                --soundingCount;

            if (count[(size_t) channel][b[1]] < 0)
            {
                std::snprintf (text, sizeof text, "note-off of ch %d note %d that is not sounding", channel + 1, b[1]);
                return text;
            }

            if (auto wrong = checkSettledBend (channel, b[1], time); ! wrong.empty())
                return wrong;
        }
        else if (kind == 0xB0 && b[1] == 123)
        {
            // The plug-in stops every voice with its own note-off before it sends an
            // all-notes-off (a resume, a fluid switch): one that still finds a note sounding
            // covers a lost note-off, which a receiver that ignores controller 123, or a
            // recording of the output, keeps.
            for (int n = 0; n < 128; ++n)
            {
                if (count[(size_t) channel][(size_t) n] > 0)
                {
                    std::snprintf (text, sizeof text, "an all-notes-off on ch %d found note %d still sounding: its note-off went missing",
                                   channel + 1, n);
                    return text;
                }
            }
        }
        else if (kind == 0xE0)
        {
            bend[(size_t) channel] = b[1] | (b[2] << 7);
            lastBend[(size_t) channel] = time;
        }

        return {};
    }

    // A glide that has stopped moving has reached a whole semitone: its target chord's pitch.
    std::string checkSettledBend (int channel, int note, std::int64_t time) const
    {
        const int value = bend[(size_t) channel];

        if (! glideCheck || value == 8192 || bendTainted[(size_t) channel] || bendRange <= 0)
            return {};

        // A note may end while its glide still moves. And a glide's target bend is reckoned
        // with the bend range in force when its chord arrived: a glide under way when the range
        // changes runs on to that target, which is a whole semitone only in the old range. So
        // a bend is judged only when it settled more than a glide's time after the last change.
        const double glideWindow = glideSamples + 2 * 33 + 1;
        if ((double) (lastBend[(size_t) channel] - glideSettingsChanged) <= glideWindow
            || (double) (time - lastBend[(size_t) channel]) <= glideWindow)
            return {};

        const double semitones = value > 8192 ? (value - 8192) * bendRange / 8191.0 : value * bendRange / 8192.0 - bendRange;
        const double off = std::abs (semitones - std::round (semitones));

        if (off <= (double) bendRange / 8191.0 + 1.0e-6)
            return {};

        char text[200];
        std::snprintf (text, sizeof text,
                       "glide on ch %d (note %d) stopped at bend %d, %.3f semitones: not a chord's pitch",
                       channel + 1, note, value, semitones);
        return text;
    }

    // Compares what sounds here with what the plug-in's players hold: a note sounding that no
    // player holds is hung, whatever all-notes-off may come later; a note held that never
    // sounded was struck without reaching the host.
    std::string compareWithHeld (std::vector<std::pair<int, int>> held) const
    {
        std::sort (held.begin(), held.end());
        held.erase (std::unique (held.begin(), held.end()), held.end());
        std::string hung, silent;
        auto add = [] (std::string& list, int ch, int n)
        { list += (list.empty() ? "" : ", ") + std::string ("ch ") + std::to_string (ch + 1) + " note " + std::to_string (n); };

        for (int ch = 0; ch < 16; ++ch)
            for (int n = 0; n < 128; ++n)
                if (count[(size_t) ch][(size_t) n] > 0 && ! std::binary_search (held.begin(), held.end(), std::pair { ch, n }))
                    add (hung, ch, n);

        for (auto [ch, n] : held)
            if (ch < 0 || ch > 15 || n < 0 || n > 127 || count[(size_t) ch][(size_t) n] <= 0)
                add (silent, ch, n);

        if (! hung.empty())
            return "sounding but held by no voice group (a lost note-off): " + hung;
        if (! silent.empty())
            return "held by a voice group but not sounding: " + silent;
        return {};
    }

    std::string sounding() const
    {
        std::string text;
        for (int ch = 0; ch < 16; ++ch)
            for (int n = 0; n < 128; ++n)
                if (count[(size_t) ch][(size_t) n] > 0)
                    text += (text.empty() ? "" : ", ") + std::string ("ch ") + std::to_string (ch + 1) + " note " + std::to_string (n);
        return text;
    }

    static constexpr int maxSounding = 20;
    std::array<std::array<int, 128>, 16> count {};
    int soundingCount = 0;
    std::array<int, 16> bend { 8192, 8192, 8192, 8192, 8192, 8192, 8192, 8192,
                               8192, 8192, 8192, 8192, 8192, 8192, 8192, 8192 };
    std::array<std::int64_t, 16> lastBend {};
    std::array<bool, 16> bendTainted {};
    bool glideCheck = false;
    int bendRange = 48;
    double glideSamples = 0.0;
    std::int64_t glideSettingsChanged = 0;
    int noteOns = 0;
};

BWChord randomChord (Random& r, int firstStep, int steps)
{
    BWChord c;
    c.root = (std::uint8_t) r.below (12);
    c.scale = (std::uint8_t) r.below (42);
    c.chord = (std::uint8_t) r.below (52);
    c.note = (std::uint8_t) r.in (36, 84);
    c.absolute = 1;
    c.firstStep = (std::uint8_t) firstStep;
    c.steps = (std::uint8_t) steps;
    c.mode = (BWChordMode) r.below (3);
    c.arpeggiatorMode = (BWArpeggiatorMode) r.below (6);
    c.arpeggiatorNoteLength = (BWNoteLength) r.below (12);
    c.arpeggiatorSwing = (std::uint8_t) (r.chance (0.5) ? 0 : r.in (0, 100));
    c.chordInversion = (std::uint8_t) r.below (9);
    c.invertChord = (std::uint8_t) r.below (2);

    for (size_t v = 0; v < 5; ++v)
    {
        c.velocities[v] = (std::uint8_t) r.in (1, 127);
        c.timings[v] = (std::uint8_t) r.in (0, 100);
        c.syncTimings[v] = (std::uint8_t) r.below (13);
        c.inversions[v] = { (std::uint8_t) r.below (2), (std::int8_t) r.in (-1, 1) };
    }

    return c;
}

// Chords along the steps: one after another, sometimes overlapping or enclosing each other.
void writeChordList (Random& r, juce::XmlElement& list, int steps)
{
    list.deleteAllChildElements();
    int step = 0;
    int count = 0;

    while (step < steps && count < maxSequenceChords)
    {
        const int length = r.in (1, 8);
        int first = step;

        if (count > 0 && r.chance (0.2))
            first = std::max (0, step - r.in (1, 4)); // overlaps or lies inside the one before

        BWManager::writeChord (randomChord (r, first, length), *list.createNewChildElement ("chord"));
        step += length + (r.chance (0.2) ? r.in (1, 3) : 0);
        ++count;
    }

    list.setAttribute ("chordsCount", count);
}

void writePads (Random& r, juce::XmlElement& list)
{
    list.deleteAllChildElements();
    int count = 0;

    for (int pad = 0; pad < 16; ++pad)
    {
        if (r.chance (0.6))
        {
            BWManager::writeChord (randomChord (r, pad, 1), *list.createNewChildElement ("chord"));
            ++count;
        }
    }

    list.setAttribute ("chordsCount", count);
}

juce::XmlElement* child (juce::XmlElement& parent, const char* name)
{
    auto* e = parent.getChildByName (name);
    return e != nullptr ? e : parent.createNewChildElement (name);
}

// Which pad, if any, the plug-in presses or releases for a key or a controller, as a state
// document's MidiManager element routes them: controllers only on the input channel, keys on
// every channel. -1: none.
class PadRouting
{
public:
    PadRouting() { notes.fill (-1); controllers.fill (-1); }

    explicit PadRouting (const juce::XmlElement* midiManager) : PadRouting()
    {
        if (midiManager == nullptr)
            return;

        if (auto* inputs = midiManager->getChildByName ("Inputs"))
            inputChannel = inputs->getIntAttribute ("channel", 0);

        if (auto* mappings = midiManager->getChildByName ("Mappings"))
        {
            for (auto* row : mappings->getChildWithTagNameIterator ("Mapping"))
            {
                const int cid = row->getIntAttribute ("cid", -1);
                const int number = row->getIntAttribute ("trigger", -1);

                if (cid < 0 || cid >= BWMidiManager::numTargets || number < 0 || number > 127 || ! row->getBoolAttribute ("mapped"))
                    continue;

                const auto code = BWMidiManager::targets[(size_t) cid].code;
                auto& table = row->getBoolAttribute ("cc", true) ? controllers : notes;
                // A later row takes the number over, as in the plug-in's reader.
                table[(size_t) number] = code >= firstPadCode && code < firstPadCode + 16 ? (int) (code - firstPadCode) : -1;
            }
        }
    }

    int ofKey (int note) const { return notes[(size_t) note]; }

    int ofController (int channel, int controller) const
    {
        return inputChannel != 0 && channel + 1 != inputChannel ? -1 : controllers[(size_t) controller];
    }

private:
    static constexpr std::int64_t firstPadCode = 121;
    int inputChannel = 0;
    std::array<int, 128> notes {}, controllers {};
};

std::string hex (const std::vector<std::uint8_t>& b)
{
    std::string s;
    char t[4];
    for (auto x : b)
    {
        std::snprintf (t, sizeof t, "%02x ", x);
        s += t;
    }
    return s;
}
} // namespace

std::vector<std::uint8_t> frame (const std::string& text)
{
    std::vector<std::uint8_t> chunk { 'V', 'C', '2', '!' };
    const auto length = (std::uint32_t) text.size();

    for (int shift = 0; shift < 32; shift += 8)
        chunk.push_back ((std::uint8_t) ((length >> shift) & 0xff));

    chunk.insert (chunk.end(), text.begin(), text.end());
    chunk.push_back (0);
    return chunk;
}

std::string unframe (const std::vector<std::uint8_t>& chunk)
{
    if (chunk.size() <= 9)
        return {};

    return std::string (chunk.begin() + 8, chunk.end() - 1);
}

Result run (Target& target, std::uint64_t seed, const Settings& settings)
{
    Random r (seed);
    Result result;
    Receiver receiver;
    Transport transport;
    std::int64_t now = 0; // samples since the scenario began

    // Half the hosts count their song position in ticks and report it in quarter notes rounded
    // to the tick, 1/1920 of a beat, so that block starts wander a few samples around where
    // the blocks before them ended. Drawn apart from the scenario, which it leaves as it was.
    const bool ppqInTicks = Random (seed ^ 0x7469636b73ull).chance (0.5);

    // A third of the hosts report their position coarser still (rounded to 1/960 or 1/480 of a
    // beat, truncated to 1/960, or jittered by up to 24 samples), and a third automate their
    // tempo: a new tempo every block, or a tempo change that lands inside a block, which they
    // report from the next block on. Drawn apart from the scenario too.
    Random hostWays (seed ^ 0x686f73747761797aull);
    const int positionWay = hostWays.chance (1.0 / 3.0) ? hostWays.in (1, 4) : 0;
    const int jitterSamples = hostWays.in (1, 24);
    int tempoWay = hostWays.chance (1.0 / 3.0) ? hostWays.in (1, 2) : 0;
    const double tempoPeriod = hostWays.in (2, 30);
    double toldTempo = transport.tempo;

    // A fifth of the hosts loop a stretch of the song with their cycle active, and let the
    // block with the loop's end run on past it (the block after it starts at the loop's start
    // and the overshoot); a fifth tell no beat position at all, and automate their tempo.
    // Drawn apart from the scenario too.
    Random hostLoops (seed ^ 0x6c6f6f7073ull);
    const bool looping = hostLoops.chance (0.2);
    double loopStart = hostLoops.in (0, 16) * 0.25;
    double loopEnd = loopStart + hostLoops.in (1, 32) * 0.25;
    const bool noBeats = hostLoops.chance (0.2);
    if (noBeats && tempoWay == 0)
        tempoWay = hostLoops.in (1, 2);

    // A fifth of the other hosts keep their loop switch on: they report their cycle on every
    // block, wrap only a position that reaches the loop's end from inside the loop, and jump
    // while playing outside it (by one loop length, the next-bar key of a one-bar loop, by a
    // loop length and a little, or from inside the loop over its end by less than a step). A
    // tenth of them report cycle points a fraction of a sample to a few samples apart, which
    // they never loop. Drawn apart from the scenario too.
    Random hostCycles (seed ^ 0x6379636c6573ull);
    const bool loopSwitch = ! looping && hostCycles.chance (0.2);
    const bool tinyCycle = hostCycles.chance (0.1);
    if (loopSwitch)
    {
        loopStart = hostCycles.in (0, 16) * 0.25;
        loopEnd = loopStart + (tinyCycle ? hostCycles.in (1, 100) * 1.0e-6 : hostCycles.in (1, 16) * 0.25);
    }
    const char* const positionWays[] = { "", ", position rounded to 1/960 beat", ", position rounded to 1/480 beat",
                                         ", position truncated to 1/960 beat", ", position jittered" };
    const char* const tempoWays[] = { "", ", tempo automated every block", ", tempo changes inside blocks" };

    // What the host reports for the next block of numSamples, and how far its beats move in it.
    double beatsInBlock = 0.0;
    auto reported = [&] (int numSamples, double sampleRate, std::int64_t at)
    {
        auto t = transport;
        double tempo = transport.tempo;

        if (tempoWay == 1)
        {
            tempo *= 1.0 + 0.05 * std::sin ((double) at / sampleRate * 6.283185307179586 / tempoPeriod);
            t.tempo = tempo;
        }

        beatsInBlock = numSamples / sampleRate * tempo / 60.0;

        if (tempoWay == 2)
        {
            // The old tempo is told, and holds for part of the block.
            t.tempo = toldTempo;
            const double part = numSamples > 1 ? hostWays.below (numSamples) : 0;
            beatsInBlock = (part * toldTempo + (numSamples - part) * tempo) / sampleRate / 60.0;
            toldTempo = tempo;
        }

        if (ppqInTicks)
            t.ppq = std::round (t.ppq * 1920.0) / 1920.0;

        switch (positionWay)
        {
            case 1: t.ppq = std::round (transport.ppq * 960.0) / 960.0; break;
            case 2: t.ppq = std::round (transport.ppq * 480.0) / 480.0; break;
            case 3: t.ppq = std::floor (transport.ppq * 960.0) / 960.0; break;
            case 4: t.ppq = transport.ppq + hostWays.in (-jitterSamples, jitterSamples) / sampleRate * tempo / 60.0; break;
            default: break;
        }

        if (noBeats)
            t.positionValid = false;

        t.looping = looping || loopSwitch;
        t.loopStart = loopStart;
        t.loopEnd = loopEnd;
        return t;
    };

    // Mostly the sizes hosts use; sometimes tiny or odd ones.
    auto blockSize = [&r]() { return r.chance (0.7) ? r.pick (usualBlockSizes) : r.chance (0.5) ? r.pick (oddBlockSizes) : r.in (1, 4096); };
    double rate = r.pick (sampleRates);
    int announced = blockSize();
    target.prepare (rate, announced);

    // Which incoming channel carries pitch bends: they pass through to the output and would
    // look like a glide there.
    const int bendChannel = r.below (16);
    receiver.bendTainted[(size_t) bendChannel] = true;

    // Keys held on the controller keyboard: (channel, note).
    std::set<std::pair<int, int>> held;
    // Pad controllers pressed.
    std::set<int> padsDown;

    auto fail = [&] (int block, const std::string& what)
    {
        if (! result.ok)
            return;
        result.ok = false;
        result.failedBlock = block;
        char text[400];
        char loopText[64] = "";
        if (looping)
            std::snprintf (loopText, sizeof loopText, ", looping beats %g to %g", loopStart, loopEnd);
        if (loopSwitch)
            std::snprintf (loopText, sizeof loopText, ", loop switch on, beats %.9g to %.9g", loopStart, loopEnd);
        std::snprintf (text, sizeof text, "seed %llu block %d (rate %g, block size %d announced%s%s%s%s%s): ",
                       (unsigned long long) seed, block, rate, announced, ppqInTicks ? ", position in ticks" : "",
                       positionWays[positionWay], tempoWays[tempoWay], loopText, noBeats ? ", no beat position" : "");
        result.message = text + what;
        if (! settings.replayCommand.empty())
            result.message += "\n  replay: " + settings.replayCommand + " --seed " + std::to_string (seed)
                              + " --blocks " + std::to_string (settings.blocks);
    };

    // get, set, get: the same bytes.
    auto checkStateRoundTrip = [&] (int block)
    {
        target.settle();
        const auto first = target.getChunk();
        target.setChunk (first);
        target.settle();
        const auto second = target.getChunk();

        if (first != second)
        {
            // Where they part, with some text around it.
            const auto a = unframe (first), b = unframe (second);
            size_t at = 0;
            while (at < a.size() && at < b.size() && a[at] == b[at])
                ++at;
            const size_t from = at > 60 ? at - 60 : 0;
            fail (block, "get, set, get gave different bytes (" + std::to_string (first.size()) + " and "
                             + std::to_string (second.size()) + " bytes); first: ..." + a.substr (from, 120)
                             + "...; then: ..." + b.substr (from, 120) + "...");
        }
    };

    auto documentOf = [&]() { return juce::parseXML (juce::String::fromUTF8 (unframe (target.getChunk()).c_str())); };

    bool fluid = false;
    double fluidDuration = 0.0;
    int bendRange = 48;
    int steps = 32;

    // The plug-in's learned controllers and input channel as it starts: the musician's pads
    // and preset slots are played on them.
    std::unique_ptr<juce::XmlElement> learned;
    // Which keys and controllers press pads: as learned, and as an out-of-domain document left
    // them while it plays.
    PadRouting learnedPads, scrambledPads;

    // While an out-of-domain document plays, the scenario cannot tell which keys press pads:
    // no stop is checked then.
    bool underOutOfDomain = false;
    // Everything released and the transport stopped, then silence from note-offs alone (see
    // below); why names the occasion in a failure. Events the musician already made for the
    // coming block of pendingSamples are played first.
    std::function<void (int block, const char* why, int pendingSamples)> checkedStop;
    // A replaced pads list releases a held pad from the plug-in's message thread: a pad whose
    // chord the new list lacks no longer answers its own controller.
    bool padsReplaced = false;

    // One edit of the model through the state chunk, as a host restoring a document or a
    // user changing a setting would make it.
    auto edit = [&] (bool everything, int block, int pendingSamples)
    {
        auto doc = documentOf();
        if (doc == nullptr)
            return false;

        auto* seq = child (*doc, "Sequencer");
        auto* renderer = child (*doc, "Renderer");
        const int what = everything ? -1 : r.below (12);
        if (settings.trace)
            std::printf ("edit %d\n", what);
        auto is = [&] (int n) { return what < 0 || what == n; };

        // Whole edits also learn the controllers again that an out-of-domain document may
        // have unlearned: a pad held through it is released on the controller that pressed it.
        if (everything)
        {
            auto* midi = child (*doc, "MidiManager");
            if (learned == nullptr)
            {
                learned = std::make_unique<juce::XmlElement> (*midi);
                learnedPads = PadRouting (learned.get());
            }
            else
                doc->replaceChildElement (midi, new juce::XmlElement (*learned));
        }

        if (is (0))
            seq->setAttribute ("enabled", r.chance (0.8) ? 1 : 0);
        if (is (1))
        {
            steps = r.pick (std::array<int, 6> { 1, 4, 8, 16, 32, 64 });
            seq->setAttribute ("steps", steps);
        }
        if (is (2))
            seq->setAttribute ("noteLength", r.chance (0.8) ? r.in (3, 9) : r.below (12));
        if (is (3))
        {
            // Shrunk or moved, possibly while a chord of several steps sounds.
            const int lo = r.below (steps);
            seq->setAttribute ("activeRangeMin", lo);
            seq->setAttribute ("activeRangeMax", r.in (lo, steps - 1));
        }
        if (is (4))
        {
            seq->setAttribute ("infinityEnabled", r.chance (0.3) ? 1 : 0);
            seq->setAttribute ("infinityCycles", r.in (1, 4));
        }
        if (is (5))
        {
            const bool wasFluid = fluid;
            fluid = r.chance (0.5);
            // A switch sends an all-notes-off, which would end a hung note unseen: before some
            // switches everything must have ended by itself.
            if (fluid != wasFluid && block >= 0 && r.chance (0.5))
            {
                const bool wasPlaying = transport.playing;
                checkedStop (block, "before switching fluid transitions", pendingSamples);
                transport.playing = wasPlaying;
            }
            bendRange = r.pick (std::array<int, 5> { 1, 2, 12, 24, 48 });
            fluidDuration = r.pick (std::array<double, 5> { 0.0, 0.01, 0.1, 0.5, 2.0 });
            renderer->setAttribute ("fluidTransitions", fluid ? 1 : 0);
            renderer->setAttribute ("fluidTransitionBendRange", bendRange);
            renderer->setAttribute ("fluidTransitionDuration", fluidDuration);
            receiver.glideSettingsChanged = now;
        }
        if (is (6))
            writeChordList (r, *child (*seq, "RobotChordsState"), steps);
        if (is (7))
            writeChordList (r, *child (*seq, "HumanChordsState"), steps);
        if (is (8))
        {
            writePads (r, *child (*seq, "PadsState"));
            padsReplaced = true;
        }
        if (is (9))
        {
            seq->setAttribute ("robotEnabled", r.chance (0.8) ? 1 : 0);
            seq->setAttribute ("humanEnabled", r.chance (0.8) ? 1 : 0);
            seq->setAttribute ("lockPadsToTempo", r.below (2));
        }
        if (is (10))
        {
            renderer->setAttribute ("syncToHost", r.chance (0.8) ? 1 : 0);
            renderer->setAttribute ("bpm", (double) r.in (30, 300));
        }
        if (is (11))
            seq->setAttribute ("globalOctave", r.in (-2, 2));

        target.setChunk (frame (doc->toString (juce::XmlElement::TextFormat().singleLine()).toStdString()));
        receiver.glideCheck = fluid;
        receiver.bendRange = bendRange;
        receiver.glideSamples = std::max (receiver.glideSamples, fluidDuration * rate);
        return true;
    };

    // A chunk the plug-in must refuse whole: the state afterwards is byte for byte the one
    // before. Returns false when the kind drawn has nothing to work on.
    auto refusedChunk = [&] (int block)
    {
        target.settle();
        const auto before = target.getChunk();
        std::vector<std::uint8_t> bad;
        const int kind = r.below (5);
        const char* name = "";

        if (kind == 0)
        {
            name = "random bytes";
            bad.resize ((size_t) r.in (0, 600));
            for (auto& b : bad)
                b = (std::uint8_t) r.below (256);
            if (r.chance (0.5) && bad.size() >= 8)
                std::copy_n ("VC2!", 4, bad.begin()); // past the magic, into the parser
        }
        else if (kind == 1)
        {
            name = "a truncated document";
            auto text = unframe (before);
            if (text.size() < 2)
                return true;
            text.resize ((size_t) r.in (0, (int) text.size() - 2));
            bad = frame (text);
        }
        else if (kind == 2)
        {
            name = "a wrong magic";
            bad = before;
            if (bad.size() < 4)
                return true;
            bad[(size_t) r.below (4)] ^= (std::uint8_t) r.in (1, 255);
        }
        else if (kind == 3)
        {
            name = "a document type declaration";
            auto text = unframe (before);
            const auto root = text.find ("<BrindlewickChords_state");
            if (root == std::string::npos)
                return true;
            text.insert (root, "<!DOCTYPE BrindlewickChords_state [<!ENTITY x \"xxxxxxxx\">]>");
            bad = frame (text);
        }
        else
        {
            name = "a chunk shorter than its frame";
            bad.assign (before.begin(), before.begin() + std::min<std::ptrdiff_t> ((std::ptrdiff_t) before.size(), r.in (0, 8)));
        }

        if (settings.trace)
            std::printf ("bad chunk: %s\n", name);
        target.setChunk (bad);

        if (target.getChunk() != before)
        {
            fail (block, std::string ("a chunk with ") + name + " changed the state");
            return false;
        }

        return true;
    };

    // A document with every attribute out of its domain: survived, and whatever the reader kept
    // is a state that saves and restores to the same bytes.
    auto outOfDomain = [&] (int block)
    {
        auto doc = documentOf();
        if (doc == nullptr)
            return;

        const char* const wild[] = { "-2147483649", "99999999999", "-1", "256", "nan", "inf", "1e309", "x", "", ";;;", "-0.5",
                                     "1;1;1;1;99999999999", "1;2;1;0;1;0;1;0;1;0" };
        std::function<void (juce::XmlElement&)> scramble = [&] (juce::XmlElement& e)
        {
            for (int i = 0; i < e.getNumAttributes(); ++i)
                if (e.getAttributeName (i) != "v" && r.chance (0.7))
                    e.setAttribute (e.getAttributeName (i), wild[r.below ((int) (sizeof wild / sizeof wild[0]))]);
            for (auto* c : e.getChildIterator())
                scramble (*c);
        };
        scramble (*doc);
        underOutOfDomain = true;
        if (settings.trace)
            std::printf ("out of domain: %s\n", doc->toString (juce::XmlElement::TextFormat().singleLine()).toRawUTF8());
        // The outputs would name devices; an out-of-range slot must not open anything.
        target.setChunk (frame (doc->toString (juce::XmlElement::TextFormat().singleLine()).toStdString()));
        checkStateRoundTrip (block);

        // It plays on: the glide check follows the settings the reader kept.
        if (auto kept = documentOf())
        {
            scrambledPads = PadRouting (kept->getChildByName ("MidiManager"));

            if (auto* renderer = kept->getChildByName ("Renderer"))
            {
                fluid = renderer->getBoolAttribute ("fluidTransitions");
                bendRange = renderer->getIntAttribute ("fluidTransitionBendRange", 48);
                fluidDuration = renderer->getDoubleAttribute ("fluidTransitionDuration");
                receiver.glideSettingsChanged = now;
                receiver.glideCheck = fluid;
                receiver.bendRange = bendRange;
                receiver.glideSamples = std::max (receiver.glideSamples, fluidDuration * rate);
            }
        }
    };

    if (! edit (true, -1, 0))
    {
        fail (0, "the plug-in returned no state document");
        return result;
    }

    checkStateRoundTrip (0);
    if (settings.trace)
        std::printf ("%s\n", unframe (target.getChunk()).c_str());

    transport.playing = r.chance (0.8);
    transport.tempo = r.in (40, 240);
    transport.ppq = r.chance (0.2) ? -r.in (1, 8) * 0.5 : 0.0;

    std::vector<Event> in, out, input;
    std::vector<std::pair<int, int>> heldByPlayers;
    // Besides the start and the end, sometimes one save and restore in the middle: each waits
    // for the plug-in's message thread, which makes them slow.
    const int roundTripBlock = r.chance (0.25) ? r.below (std::max (1, settings.blocks)) : -1;
    auto processOne = [&] (int, int numSamples)
    {
        // Blocks are numbered in the order they are played, the checked stops' too.
        const int block = result.blocks;
        // Stable: events at one offset keep the order the scenario made them in.
        std::stable_sort (in.begin(), in.end(), [] (const Event& a, const Event& b) { return a.offset < b.offset; });
        out.clear();
        target.serveMessageThread();
        const auto told = reported (numSamples, rate, now);
        target.process (in, numSamples, told, out);
        input.swap (in);
        in.clear();
        if (settings.trace)
        {
            std::printf ("block %d n %d play %d ppq %.6f tempo %.1f tv %d pv %d:", block, numSamples, transport.playing, told.ppq, told.tempo, transport.tempoValid, transport.positionValid);
            for (auto& e : input) std::printf (" <%d: %s>", e.offset, hex (e.bytes).c_str());
            std::printf (" ->");
            for (auto& e : out) std::printf (" [%d: %s]", e.offset, hex (e.bytes).c_str());
            std::printf ("\n");
        }

        for (const auto& e : out)
        {
            if (auto wrong = receiver.receive (e, numSamples, now); ! wrong.empty())
            {
                fail (block, wrong + " [" + hex (e.bytes) + "at " + std::to_string (e.offset) + "]");
                break;
            }
        }

        if (result.ok && target.heldNotes (heldByPlayers))
            if (auto wrong = receiver.compareWithHeld (heldByPlayers); ! wrong.empty())
                fail (block, wrong);

        if (settings.record != nullptr)
            settings.record->insert (settings.record->end(), out.begin(), out.end());

        if (settings.afterBlock)
            if (auto wrong = settings.afterBlock (input); ! wrong.empty())
                fail (block, wrong);

        now += numSamples;
        transport.samplePos += numSamples;
        if (transport.playing)
        {
            // A looping host plays on from the loop's start where it passes the loop's end.
            const double before = transport.ppq;
            transport.ppq += beatsInBlock;
            if (looping && before < loopEnd && transport.ppq >= loopEnd)
                transport.ppq -= loopEnd - loopStart;
            if (loopSwitch && ! tinyCycle && before >= loopStart && before < loopEnd && transport.ppq >= loopEnd)
                transport.ppq -= loopEnd - loopStart;
        }
        ++result.blocks;
    };

    // The musician lets go of every key and pad, the transport stops (the plug-in's own one
    // too, and host sync comes on for the check), and within two blocks everything must have
    // ended by its own note-off: an all-notes-off that still finds a note sounding, or a note
    // left sounding, means a note-off went missing. A note the plug-in lost would otherwise
    // hide behind the next all-notes-off, which every re-prepare and fluid switch sends.
    checkedStop = [&] (int block, const char* why, int pendingSamples)
    {
        transport.playing = false;
        if (underOutOfDomain || ! settings.strictStop || ! result.ok)
            return;

        // Released after what was already pressed, not before.
        if (! in.empty())
            processOne (block, std::max (1, pendingSamples));

        // The release a replaced pads list sends must have been handed to the plug-in.
        if (padsReplaced)
            target.settle();
        padsReplaced = false;

        for (auto [channel, note] : held)
            in.push_back ({ 0, { (std::uint8_t) (0x80 | channel), (std::uint8_t) note, 0 } });
        for (int cc : padsDown)
            in.push_back ({ 0, { 0xB0, (std::uint8_t) cc, 0 } });
        held.clear();
        padsDown.clear();
        target.setOwnTransportPlaying (false);

        // The plug-in's own transport runs on when the host stops; host sync stops it. The
        // document goes back to its own transport afterwards.
        std::unique_ptr<juce::XmlElement> unsynced;
        if (auto doc = documentOf(); doc != nullptr && ! child (*doc, "Renderer")->getBoolAttribute ("syncToHost", true))
        {
            unsynced = std::make_unique<juce::XmlElement> (*doc);
            child (*doc, "Renderer")->setAttribute ("syncToHost", 1);
            target.setChunk (frame (doc->toString (juce::XmlElement::TextFormat().singleLine()).toStdString()));
        }

        processOne (block, std::max (1, announced));
        processOne (block, std::max (1, announced));

        if (result.ok)
            if (auto left = receiver.sounding(); ! left.empty())
                fail (result.blocks - 1, std::string ("notes still sounding after everything was released and the transport stopped, ") + why + ": " + left);

        if (unsynced != nullptr)
            target.setChunk (frame (unsynced->toString (juce::XmlElement::TextFormat().singleLine()).toStdString()));
    };

    // An out-of-domain document is set after block outOfDomainFrom and replaced before block
    // outOfDomainUntil: the musician's keys and controllers of the blocks between reach it.
    int outOfDomainFrom = -1;
    int outOfDomainUntil = -1;

    for (int block = 0; block < settings.blocks && result.ok; ++block)
    {
        // The host changes its set-up between prepare calls.
        if (r.chance (0.02))
        {
            // Its all-notes-off would end a hung note unseen: before some re-prepares
            // everything must have ended by itself.
            if (r.chance (0.5))
            {
                const bool wasPlaying = transport.playing;
                checkedStop (block, "before the host's re-prepare", 0);
                transport.playing = wasPlaying;
            }

            rate = r.pick (sampleRates);
            announced = blockSize();
            target.prepare (rate, announced);
            // The next glide's length in samples follows the new rate.
            receiver.glideSamples = std::max (receiver.glideSamples, fluidDuration * rate);
        }

        int numSamples = announced;
        if (r.chance (0.2))
            numSamples = r.in (1, announced);
        else if (r.chance (0.02))
            numSamples = r.in (announced + 1, announced * 2 + 64); // more than announced
        else if (r.chance (0.005))
            numSamples = 0;

        // Transport. Every stop is checked: it ends the sequencer's notes, and the musician
        // lets go of the keys and pads with it.
        if (r.chance (transport.playing ? 0.01 : 0.05))
        {
            if (transport.playing)
                checkedStop (block, "at the transport's stop", 0);
            else
                transport.playing = true;
        }
        if (r.chance (0.02))
            transport.ppq = std::max (-4.0, transport.ppq + r.in (-16, 16) * 0.25 + r.below (100) * 0.001);
        if (r.chance (0.02))
            transport.tempo = r.in (30, 300) + r.below (10) * 0.1;
        if (r.chance (0.01))
            transport.tempoValid = ! transport.tempoValid;
        if (r.chance (0.01))
            transport.positionValid = ! transport.positionValid;
        if (r.chance (0.005))
            transport.ppq = -r.in (1, 16) * 0.25;
        if (target.canPlayOwnTransport() && r.chance (0.02))
            target.setOwnTransportPlaying (r.chance (0.6));
        if (loopSwitch && transport.playing && hostCycles.chance (0.03))
        {
            const double length = loopEnd - loopStart;
            if (transport.ppq < loopStart || transport.ppq >= loopEnd)
                transport.ppq += hostCycles.chance (0.5) ? length : length + hostCycles.in (-100, 100) * 0.001;
            else if (loopEnd - transport.ppq < 0.25)
                transport.ppq = loopEnd + hostCycles.below (250) * 0.001;
        }

        // The musician.
        if (numSamples > 0 && r.chance (0.3))
        {
            // Under an out-of-domain document a key or controller may press or release a pad
            // that it does not press as learned (a scrambled mapping or input channel). The
            // plug-in rightly follows the document, but the scenario's bookkeeping of held keys
            // and pads could not: a pad pressed there would never be released, a key's release
            // would go to a pad. Such events are left out; all others are played.
            const bool scrambled = block > outOfDomainFrom && block < outOfDomainUntil;
            auto leftOut = [&] (const char* what, int channel, int number, int pad)
            {
                if (settings.trace)
                    std::printf ("left out: %s %d on ch %d (pad %d under the out-of-domain document)\n", what, number, channel + 1, pad);
                return false;
            };
            auto samePadForKey = [&] (int channel, int note)
            {
                const int pad = scrambledPads.ofKey (note);
                return ! scrambled || pad == learnedPads.ofKey (note) || leftOut ("key", channel, note, pad);
            };
            auto samePadForController = [&] (int channel, int cc)
            {
                const int pad = scrambledPads.ofController (channel, cc);
                return ! scrambled || pad == learnedPads.ofController (channel, cc) || leftOut ("controller", channel, cc, pad);
            };

            const int n = r.in (1, 6);
            // Where this block last pressed or released each key and pad: a later press or
            // release of it may not come earlier in the block, or the plug-in would hear
            // them in the other order and hold what the scenario counts as released.
            std::map<std::pair<int, int>, int> keyEventAt;
            std::map<int, int> padEventAt;
            auto notBefore = [] (auto& last, const auto& key, int offset)
            {
                auto [it, added] = last.insert ({ key, offset });
                if (! added)
                    it->second = std::max (it->second, offset);
                return it->second;
            };

            for (int i = 0; i < n; ++i)
            {
                const int offset = r.below (numSamples);
                const int channel = r.below (16);
                const int what = r.below (12);

                if (what <= 2)
                {
                    // A key; a held one is struck again (legato, a repeat). Keys are released
                    // as often as they are pressed, so that few stay held for long.
                    const int note = r.in (24, 96);
                    const int velocity = r.in (1, 127);
                    if (! samePadForKey (channel, note))
                        continue;
                    in.push_back ({ notBefore (keyEventAt, std::pair { channel, note }, offset),
                                    { (std::uint8_t) (0x90 | channel), (std::uint8_t) note, (std::uint8_t) velocity } });
                    held.insert ({ channel, note });
                }
                else if (what <= 5 && ! held.empty())
                {
                    auto it = held.begin();
                    std::advance (it, r.below ((int) held.size()));
                    const bool zeroVelocity = r.chance (0.4);
                    if (! samePadForKey (it->first, it->second))
                        continue;
                    in.push_back ({ notBefore (keyEventAt, *it, offset),
                                    { (std::uint8_t) ((zeroVelocity ? 0x90 : 0x80) | it->first), (std::uint8_t) it->second, 0 } });
                    held.erase (it);
                }
                else if (what == 6)
                {
                    // A learned controller, the pads among them.
                    int cc = r.in (firstLearnedController, lastLearnedController);
                    if (! settings.diceControllers && cc < firstLearnedController + 10)
                        cc = r.in (firstLearnedController + 10, lastLearnedController);
                    int value = r.below (128);
                    int at = offset;
                    if (cc >= firstPadController)
                        value = padsDown.count (cc) != 0 ? 0 : r.in (1, 127);
                    if (! samePadForController (channel, cc))
                        continue;
                    if (cc >= firstPadController)
                    {
                        if (value > 0)
                            padsDown.insert (cc);
                        else
                            padsDown.erase (cc);
                        at = notBefore (padEventAt, cc, offset);
                    }
                    in.push_back ({ at, { (std::uint8_t) (0xB0 | channel), (std::uint8_t) cc, (std::uint8_t) value } });
                }
                else if (what == 7)
                {
                    // An unlearned one (not a channel-mode message).
                    int cc = r.below (120);
                    if (cc >= firstLearnedController && cc <= lastLearnedController)
                        cc = 1;
                    const int value = r.below (128);
                    if (! samePadForController (channel, cc))
                        continue;
                    in.push_back ({ offset, { (std::uint8_t) (0xB0 | channel), (std::uint8_t) cc, (std::uint8_t) value } });
                }
                else if (what == 8)
                {
                    const int value = r.below (16384);
                    in.push_back ({ offset, { (std::uint8_t) (0xE0 | bendChannel), (std::uint8_t) (value & 0x7f), (std::uint8_t) (value >> 7) } });
                }
                else if (what == 9)
                {
                    in.push_back ({ offset, { (std::uint8_t) (0xC0 | channel), (std::uint8_t) r.below (128) } });
                }
                else if (what == 10)
                {
                    in.push_back ({ offset, { 0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7 } });
                }
                else
                {
                    in.push_back ({ offset, { (std::uint8_t) (0xD0 | channel), (std::uint8_t) r.below (128) } });
                }
            }
        }

        // The model, between blocks.
        if (block == outOfDomainUntil)
        {
            // What the reader kept of an out-of-domain document has played a while (rolls,
            // generation, the chord editor's mirrors): it still saves and restores the same.
            checkStateRoundTrip (block);
            // Back to a model that plays.
            edit (true, -1, 0);
            underOutOfDomain = false;
        }
        else if (r.chance (0.03))
        {
            edit (false, block, numSamples);
        }
        else if (block == roundTripBlock)
        {
            checkStateRoundTrip (block);
        }
        else if (r.chance (0.003))
        {
            refusedChunk (block);
        }
        else if (block > outOfDomainUntil && r.chance (0.002))
        {
            outOfDomainFrom = block;
        }

        processOne (block, numSamples);

        // After the block, whose keys and controllers were made for the model before it.
        if (block == outOfDomainFrom && result.ok)
        {
            outOfDomain (block);
            outOfDomainUntil = block + r.in (8, 64);
        }
    }

    if (! result.ok)
        return result;

    // The end of the session: keys and pads up, the transport stopped; then the host's reset,
    // whose all-notes-off must leave nothing sounding.
    const int endBlock = result.blocks;
    for (auto [channel, note] : held)
        in.push_back ({ 0, { (std::uint8_t) (0x80 | channel), (std::uint8_t) note, 0 } });
    for (int cc : padsDown)
        in.push_back ({ 0, { 0xB0, (std::uint8_t) cc, 0 } });
    transport.playing = false;
    target.setOwnTransportPlaying (false);

    // The plug-in's own transport runs on when the host stops; back to host sync stops it.
    // The keys and pads are released as learned, also when the session ends on an
    // out-of-domain document.
    if (auto doc = documentOf())
    {
        child (*doc, "Renderer")->setAttribute ("syncToHost", 1);
        if (learned != nullptr)
            doc->replaceChildElement (child (*doc, "MidiManager"), new juce::XmlElement (*learned));
        target.setChunk (frame (doc->toString (juce::XmlElement::TextFormat().singleLine()).toStdString()));
    }

    if (padsReplaced)
        target.settle();
    processOne (endBlock, std::max (1, announced));
    processOne (endBlock + 1, std::max (1, announced));

    // The stop and the released keys end every note by themselves: a note-off the plug-in
    // lost must not hide behind the host's reset below.
    if (result.ok && settings.strictStop)
        if (auto left = receiver.sounding(); ! left.empty())
            fail (endBlock + 1, "notes still sounding after the stop and the released keys: " + left);

    target.prepare (rate, announced);
    processOne (endBlock + 2, std::max (1, announced));

    if (result.ok)
        if (auto left = receiver.sounding(); ! left.empty())
            fail (endBlock + 2, "stuck notes after the stop and the all-notes-off: " + left);

    if (result.ok)
        checkStateRoundTrip (endBlock + 2);

    if (settings.finalChunk)
        settings.finalChunk (target.getChunk());

    result.noteOns = receiver.noteOns;
    return result;
}
} // namespace soak
