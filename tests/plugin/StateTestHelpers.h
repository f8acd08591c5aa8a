/*
 * Supports the state-document tests and the chunk fuzzer by building host chunks, reading them
 * back, and checking them. frame and chunkText are inverses: one wraps text in an 8-byte header
 * plus a closing zero byte, the other strips them. randomiseModel fills a model within the same
 * bounds that domainViolations checks, so a random model always passes that check. FieldComparison
 * and valueText describe, name by name, where two models differ. checkChunk chains the pieces in a
 * fixed order: restore the chunk, test refusal, parse with expat, check domains, test that
 * save-restore-save is a fixpoint, compare fields, and count allocations in one block, returning
 * the first failure.
 */
#pragma once

// Shared by the state-document tests and the chunk fuzzer: a stand-in MIDI system for a whole
// model, a generator of random models within every value's domain, a check that a model
// holds only values inside their domains, a field-by-field comparison of two models, an
// independent well-formedness check, and the chunk entry the fuzzers drive.

#include "engine/BWMidiDevices.h"
#include "plugin/BWProcessor.h"

#include "AllocationCounter.h"
#include "FakeMidi.h"

#include <juce_core/juce_core.h>

#include <expat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <type_traits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace statetest
{
using FakeMidi = testsupport::FakeMidiSystem;
using testsupport::FakeDevices;

using testsupport::ScopedFakeMidi;

// The document as the host chunk holds it, without the frame.
inline juce::String chunkText (BWProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);

    // Nine bytes is the smallest frame: 8 header bytes plus the closing zero byte. Anything
    // shorter is taken to hold no document.
    if (block.getSize() < 9)
        return {};

    // Skips the magic and length fields at the front and leaves out the one trailing zero byte.
    // For example, a 20-byte block yields the 11 text bytes at offsets 8 to 18.
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}

// A chunk in the host frame around the given bytes.
inline juce::MemoryBlock frame (const void* data, size_t size)
{
    juce::MemoryBlock block;
    // Both header words are written little-endian whatever the host's byte order, which matches
    // the littleEndianInt read in chunkDocument.
    const juce::uint32 magic = juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x21324356);
    const juce::uint32 length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) size);
    block.append (&magic, 4);
    block.append (&length, 4);
    block.append (data, size);
    // Appends the string literal's terminator, one zero byte. The length field above counts only
    // the text, not this byte.
    block.append ("", 1);
    return block;
}

inline juce::MemoryBlock frame (const juce::String& text)
{
    return frame (text.toRawUTF8(), text.getNumBytesAsUTF8());
}


namespace detail
{
// Inclusive at both ends, and needs hi >= lo. For example, pick (r, -1, 1) draws nextInt (3),
// which gives 0..2, then shifts it to -1..1.
inline int pick (juce::Random& r, int lo, int hi) { return lo + r.nextInt (hi - lo + 1); }
inline bool coin (juce::Random& r) { return r.nextBool(); }

// Draws every field within the bounds domainViolations' chordOk accepts. velocities and timings
// reach 128 inclusive, and steps may be any byte since no check limits it.
inline BWChord randomChord (juce::Random& r, int firstStepMax)
{
    BWChord c;
    auto byte = [&r] { return (std::uint8_t) r.nextInt (256); };
    auto flag = [&r] { return (std::uint8_t) r.nextInt (2); };
    c.lock = flag();
    c.invertChord = flag();
    c.chordInversion = (std::uint8_t) pick (r, 0, 8);
    c.chordInversionTrigger = flag();
    for (auto& v : c.inversions)
        v = { flag(), (std::int8_t) pick (r, -1, 1) };
    for (auto& l : c.locks)
        l = flag();
    c.inversionsInfinity = flag();
    c.inversionsLock = flag();
    for (auto& v : c.velocities)
        v = (std::uint8_t) pick (r, 0, 128);
    c.velocitiesInfinity = flag();
    c.velocitiesLock = flag();
    c.mode = (BWChordMode) pick (r, 0, 2);
    for (auto& v : c.timings)
        v = (std::uint8_t) pick (r, 0, 128);
    c.timingsInfinity = flag();
    c.timingsLock = flag();
    c.arpeggiatorMode = (BWArpeggiatorMode) pick (r, 0, 5);
    c.arpeggiatorModeTrigger = flag();
    c.arpeggiatorNoteLength = (BWNoteLength) pick (r, 0, 11);
    c.arpeggiatorNoteLengthTrigger = flag();
    c.arpeggiatorSwing = (std::uint8_t) pick (r, 0, 127);
    for (auto& v : c.syncTimings)
        v = (std::uint8_t) pick (r, 0, 12);
    c.syncTimingsInfinity = flag();
    c.syncTimingsLock = flag();
    // The caller's bound separates chord-list entries (up to 255) from pads (up to 15), which is
    // the same split chordOk applies.
    c.firstStep = (std::uint8_t) pick (r, 0, firstStepMax);
    c.steps = byte();
    c.note = (std::uint8_t) pick (r, 0, 127);
    c.root = (std::uint8_t) pick (r, 0, 11);
    c.scale = (std::uint8_t) pick (r, 0, 41);
    c.chord = (std::uint8_t) pick (r, 0, 51);
    c.absolute = flag();
    return c;
}

// One independent coin per bit, so any subset of the N flags can occur, including none or all.
template <std::size_t N>
std::bitset<N> randomBits (juce::Random& r)
{
    std::bitset<N> b;
    for (std::size_t i = 0; i < N; ++i)
        b[i] = r.nextBool();
    return b;
}

inline BWVoiceInts randomInts (juce::Random& r, int lo, int hi)
{
    BWVoiceInts v {};
    for (auto& x : v)
        x = pick (r, lo, hi);
    return v;
}

// The start is drawn first, capped at startHi, and the end is then drawn between the start and hi,
// so a range is never reversed. For example, with (0, 128, 122) the start falls in 0..122 and the
// end in start..128.
inline juce::Range<int> randomRange (juce::Random& r, int lo, int hi, int startHi)
{
    const int a = pick (r, lo, startHi);
    return { a, pick (r, a, hi) };
}

inline juce::Range<int> randomRange (juce::Random& r, int lo, int hi) { return randomRange (r, lo, hi, hi); }
} // namespace detail

// Fills every stored value of the model with a random value inside its domain. Tempo is
// only changed where the document carries it (host sync off); learned rows never share a
// controller or note.
inline void randomiseModel (BWManager& m, juce::Random& r)
{
    using namespace detail;
    // Every set below notifies, just as an edit from the editor would, so listeners see each
    // random value.
    constexpr int n = BWWriteFlags::notify;

    m.collapsed.set (coin (r), n);
    m.editorBounds.set ({ pick (r, -100, 100), pick (r, -100, 100), pick (r, 0, 3000), pick (r, 0, 3000) }, n);
    m.padsVisible.set (coin (r), n);
    m.bendSettingsVisible.set (coin (r), n);

    auto& rd = m.renderer;
    // Set before the tempo so that get() on the next line sees this draw. With sync off, the tempo
    // is pick (2000, 30000) / 100 plus a fraction in [0, 1), which lands in 20.0 up to just under
    // 301.0.
    rd.syncToHost.set (coin (r), n);
    // The tempo is only in the document's hands while host sync is off.
    rd.bpm.set (rd.syncToHost.get() ? 90.0 : pick (r, 2000, 30000) / 100.0 + r.nextDouble(), n);
    rd.fluidTransitions.set (coin (r), n);
    rd.fluidTransitionBendRange.set (pick (r, 1, 96), n);
    // nextFloat lies in [0, 1), so the duration falls in [0, 2). It is always finite and never
    // negative, as the duration check requires.
    rd.fluidTransitionDuration.set (r.nextFloat() * 2.0f, n);
    rd.synthIsEnabled.set (coin (r), n);

    auto& d = m.dice;
    d.root.set (pick (r, 0, 11), n);
    d.rootTrigger.set (coin (r), n);
    d.rootsTriggered.set (randomBits<12> (r), n);
    d.scale.set (pick (r, 0, 41), n);
    d.scaleTrigger.set (coin (r), n);
    d.scalesTriggered.set (randomBits<42> (r), n);
    d.chord.set (pick (r, 0, 51), n);
    d.chordTrigger.set (coin (r), n);
    d.chordsTriggered.set (randomBits<52> (r), n);
    d.invertChord.set (coin (r), n);
    d.chordInversion.set (pick (r, 0, 8), n);
    d.chordInversionsTriggered.set (randomBits<9> (r), n);
    d.chordInversionTrigger.set (coin (r), n);
    BWVoiceInversions inversions {};
    for (auto& v : inversions)
        v = { coin (r), pick (r, -1, 1) };
    d.inversions.set (inversions, n);
    BWVoiceFlags locks {};
    for (auto& l : locks)
        l = coin (r);
    d.locks.set (locks, n);
    d.inversionsInfinity.set (coin (r), n);
    d.inversionsLock.set (coin (r), n);
    // Range starts stay on the editor's 0..122 scale.
    d.velocityRange.set (randomRange (r, 0, 128, 122), n);
    d.velocities.set (randomInts (r, 0, 128), n);
    d.velocitiesInfinity.set (coin (r), n);
    d.velocitiesLock.set (coin (r), n);
    d.chordMode.set ((BWChordMode) pick (r, 0, 2), n);
    d.timingRange.set (randomRange (r, 0, 128, 122), n);
    d.timings.set (randomInts (r, 0, 128), n);
    d.timingsInfinity.set (coin (r), n);
    d.timingsLock.set (coin (r), n);
    d.arpeggiatorMode.set ((BWArpeggiatorMode) pick (r, 0, 5), n);
    d.arpeggiatorModeTriggered.set (randomBits<6> (r), n);
    d.arpeggiatorModeTrigger.set (coin (r), n);
    d.arpeggiatorNoteLength.set ((BWNoteLength) pick (r, 0, 11), n);
    d.arpeggiatorNoteLengthTriggered.set (randomBits<12> (r), n);
    d.arpeggiatorNoteLengthTrigger.set (coin (r), n);
    d.arpeggiatorSwing.set (pick (r, 0, 127), n);
    d.syncTimingRange.set (randomRange (r, 0, 12), n);
    d.syncTimings.set (randomInts (r, 0, 12), n);
    d.syncTimingsInfinity.set (coin (r), n);
    d.syncTimingsLock.set (coin (r), n);
    d.absoluteChordRoot.set (coin (r), n);
    d.absoluteVelocity.set (coin (r), n);

    auto& mm = m.midiManager;
    // Zero is included, matching the 0..16 accepted for the input channel, while voice channels
    // below start at 1.
    mm.setInputChannel (pick (r, 0, 16));
    mm.clearMappings();
    // One set of used numbers per kind (controller or note). The same number may therefore be
    // learned once as a controller and once as a note.
    std::set<int> taken[2];
    for (int row = 0; row < BWMidiManager::numTargets; ++row)
    {
        const auto kind = (std::uint8_t) r.nextInt (2);
        // About one row in ten draws 255, the number that marks an unlearned row.
        int number = r.nextInt (10) == 0 ? 255 : r.nextInt (128);
        const bool enabled = coin (r);
        // Only enabled rows claim a number. A later enabled row that draws a number already taken
        // for its kind falls back to 255, and is therefore stored as not enabled.
        if (enabled && number != 255 && ! taken[kind].insert (number).second)
            number = 255;
        // A learned row always has a number.
        mm.setMapping (row, { (std::uint8_t) (enabled && number != 255 ? 1 : 0), kind, (std::uint8_t) number });
    }
    // Voice channels are drawn from 1..16, the range domainViolations requires of each voice
    // channel.
    for (int v = 0; v < BWMidiManager::numVoices; ++v)
        mm.setVoiceChannel (v, pick (r, 1, 16));

    auto& s = m.sequencer;
    s.enabled.set (coin (r), n);
    s.globalOctave.set (pick (r, -2, 2), n);
    s.steps.set (pick (r, 1, 64), n);
    s.noteLength.set ((BWNoteLength) pick (r, 0, 11), n);
    s.linear.set (coin (r), n);
    s.rhythmicPreset.set (pick (r, 0, numBuiltInRhythmicPresets - 1), n);
    BWNoteProgression progression;
    progression.notes = randomBits<12> (r);
    // nextInt (33) gives 0..32 entries, reaching exactly the 32-entry limit checked for
    // progressions.
    const int items = r.nextInt (33);
    for (int i = 0; i < items; ++i)
        progression.progression.push_back (pick (r, 0, 11));
    progression.randomize = coin (r);
    s.noteProgression.set (progression, n);
    // The draw includes -1, the lowest note preset value this generator produces.
    s.notePreset.set (pick (r, -1, 17), n);
    s.chordsCount.set (pick (r, 1, 64), n);
    s.infinityEnabled.set (coin (r), n);
    s.infinityCycles.set (pick (r, 1, 16), n);
    s.activeRange.set (randomRange (r, 0, 63), n);
    s.robotEnabled.set (coin (r), n);
    s.humanEnabled.set (coin (r), n);
    s.lockPadsToTempo.set (coin (r), n);

    BWChordList robot, human;
    // nextInt (65) allows an empty list and up to 64 chords. The loop counts down, so each
    // iteration draws a chord once.
    for (int i = r.nextInt (65); --i >= 0;)
        robot.push_back (randomChord (r, 255));
    for (int i = r.nextInt (65); --i >= 0;)
        human.push_back (randomChord (r, 255));
    BWPadList pads;
    // Pads stop at 16 and use firstStepMax 15, the pad bound that chordOk applies.
    for (int i = r.nextInt (17); --i >= 0;)
        pads.push_back (randomChord (r, 15));
    s.robotChordsState.set (robot, n);
    s.humanChordsState.set (human, n);
    s.padsState.set (pads, n);
}

// Empty when every value of the model lies in its domain and every list within capacity;
// otherwise what is wrong.
inline std::string domainViolations (BWManager& m)
{
    // Collects every failed check instead of stopping at the first, so one report lists all
    // out-of-domain values.
    std::string out;
    // Appends the name followed by "; " for each failed check. A model that passes every check
    // therefore yields an empty string.
    auto need = [&out] (bool ok, const char* what)
    {
        if (! ok)
            out += std::string (what) + "; ";
    };
    // Both bounds are inclusive, so in (v, 0, 11) accepts 0 and 11.
    auto in = [] (int v, int lo, int hi) { return v >= lo && v <= hi; };

    auto& s = m.sequencer;
    need (in (s.steps.get(), 1, 64), "steps");
    need (in ((int) s.noteLength.get(), 0, 11), "noteLength");
    need (in (s.globalOctave.get(), -2, 2), "globalOctave");
    need (in (s.chordsCount.get(), 1, 64), "chordsCount");
    need (s.infinityCycles.get() >= 1, "infinityCycles");
    const auto range = s.activeRange.get();
    need (in (range.getStart(), 0, 63) && in (range.getEnd(), range.getStart(), 63), "activeRange");
    need (s.noteProgression.get().progression.size() <= 32, "progression");
    for (auto p : s.noteProgression.get().progression)
        need (in (p, 0, 11), "progression entry");
    // The upper bound grows with the user presets. With no user presets, the last valid index is
    // numBuiltInRhythmicPresets - 1.
    need (in (s.rhythmicPreset.get(), 0, numBuiltInRhythmicPresets + (int) m.rhythmicPresetsManager.userPresets.get().size() - 1),
          "rhythmicPreset");

    // The same rules apply to chords and pads, apart from the firstStep ceiling passed in.
    auto chordOk = [&] (const BWChord& c, int firstStepMax)
    {
        bool ok = in (c.root, 0, 11) && in (c.scale, 0, 41) && in (c.chord, 0, 51) && in (c.chordInversion, 0, 8)
                  && in ((int) c.arpeggiatorMode, 0, 5) && in ((int) c.arpeggiatorNoteLength, 0, 11) && in ((int) c.mode, 0, 2)
                  && in (c.note, 0, 127) && in (c.firstStep, 0, firstStepMax);
        for (auto t : c.syncTimings)
            ok = ok && in (t, 0, 12);
        for (auto v : c.velocities)
            ok = ok && in (v, 0, 128);
        for (auto t : c.timings)
            ok = ok && in (t, 0, 128);
        for (const auto& voice : c.inversions)
            ok = ok && in (voice.octave, -1, 1);
        return ok && in (c.arpeggiatorSwing, 0, 127);
    };
    for (const auto& c : s.robotChordsState.get())
        need (chordOk (c, 255), "robot chord");
    for (const auto& c : s.humanChordsState.get())
        need (chordOk (c, 255), "human chord");
    for (const auto& c : s.padsState.get())
        need (chordOk (c, 15), "pad");

    auto& d = m.dice;
    need (in (d.root.get(), 0, 11), "dice root");
    need (in (d.scale.get(), 0, 41), "dice scale");
    need (in (d.chord.get(), 0, 51), "dice chord");
    need (in (d.chordInversion.get(), 0, 8), "dice chordInversion");
    need (in ((int) d.arpeggiatorMode.get(), 0, 5), "dice arpeggiatorMode");
    need (in ((int) d.arpeggiatorNoteLength.get(), 0, 11), "dice arpeggiatorNoteLength");
    need (in ((int) d.chordMode.get(), 0, 2), "dice chordMode");
    for (auto t : d.syncTimings.get())
        need (in (t, 0, 12), "dice syncTimings");
    const auto sync = d.syncTimingRange.get();
    need (in (sync.getStart(), 0, 12) && in (sync.getEnd(), sync.getStart(), 12), "syncTimingRange");
    // The velocity and timing ranges share one rule: the start lies on 0..122 and the end runs
    // from the start up to 128. The report name is chosen by comparing addresses.
    for (const auto* voiceRange : { &d.velocityRange, &d.timingRange })
        need (in (voiceRange->get().getStart(), 0, 122) && in (voiceRange->get().getEnd(), voiceRange->get().getStart(), 128),
              voiceRange == &d.velocityRange ? "velocityRange" : "timingRange");
    for (auto v : d.velocities.get())
        need (in (v, 0, 128), "dice velocities");
    for (auto t : d.timings.get())
        need (in (t, 0, 128), "dice timings");
    for (const auto& voice : d.inversions.get())
        need (in (voice.octave, -1, 1), "dice octave shift");
    need (in (d.arpeggiatorSwing.get(), 0, 127), "dice arpeggiatorSwing");

    auto& r = m.renderer;
    // Only a lower bound is checked for the bend range and the duration, matching the generator,
    // which draws both from above those floors.
    need (r.fluidTransitionBendRange.get() >= 1, "bendRange");
    need (std::isfinite (r.fluidTransitionDuration.get()) && r.fluidTransitionDuration.get() >= 0.0f, "duration");
    need (std::isfinite (r.bpm.get()) && r.bpm.get() > 0.0, "bpm");

    auto& mm = m.midiManager;
    // Read through load(), so the channel is an atomic value that may also be read elsewhere.
    need (in (mm.inputChannel.load(), 0, 16), "input channel");
    for (auto& c : mm.voiceChannels)
        need (in (c.load(), 1, 16), "voice channel");
    for (int row = 0; row < BWMidiManager::numTargets; ++row)
    {
        const auto map = mm.getMapping (row);
        // A row must be either learned with a number from 0 to 127, or unlearned with 255 and
        // disabled. An enabled row carrying 255 fails this check.
        need (map.kind <= 1 && (map.number <= 127 || (map.number == 255 && map.enabled == 0)), "mapping row");
        if (map.enabled == 1 && map.number <= 127)
        {
            // For each enabled row, looks up the reverse table for its kind and number, which must
            // point back to this row. Two enabled rows sharing a number of one kind would fail
            // here.
            const auto target = map.kind == BWMidiManager::kindController ? mm.getControllerTarget (map.number)
                                                                           : mm.getNoteTarget (map.number);
            need (target == row, "reverse table");
        }
    }

    auto& p = m.presetManager;
    // Each genre tag must index into presetGenres.
    for (auto t : p.currentTags)
        need (t < presetGenres.size(), "genre tag");
    return out;
}

namespace detail
{
// Declared first so that the container branch of the general template can call it recursively for
// its items, whatever overload those items need.
template <typename T>
std::string valueText (const T& v);

inline std::string valueText (const juce::String& v) { return "\"" + v.toStdString() + "\""; }
inline std::string valueText (const juce::Range<int>& v) { return std::to_string (v.getStart()) + ".." + std::to_string (v.getEnd()); }
inline std::string valueText (const juce::Rectangle<int>& v) { return v.toString().toStdString(); }
inline std::string valueText (const BWVoiceInversion& v) { return (v.enabled ? "on " : "off ") + std::to_string (v.octave); }

template <std::size_t N>
std::string valueText (const std::bitset<N>& v) { return v.to_string(); }

template <typename T>
std::string valueText (const T& v)
{
    // Enums are printed as their integer value.
    if constexpr (std::is_enum_v<T>)
        return std::to_string ((int) v);
    else if constexpr (std::is_arithmetic_v<T>)
    {
        std::ostringstream out;
        // 17 significant digits print a double exactly enough to tell apart two values that differ
        // only in the last bit.
        out.precision (17);
        // Unary plus promotes a byte-sized integer to int, so a uint8_t of 65 prints as "65" and
        // not as a character.
        out << +v;
        return out.str();
    }
    else
    {
        std::string out = "[";
        // Items are joined by spaces inside brackets, for example "[1 2 3]". A size above 1 means
        // something already follows the "[".
        for (const auto& item : v)
            out += (out.size() > 1 ? " " : "") + valueText (item);
        return out + "]";
    }
}
} // namespace detail

// The values of two models that differ, each named and with both values, for every value the
// state document carries (outputs aside: the models compared have none open). Chords are
// compared field by field: two chord records never compare equal as wholes.
class FieldComparison
{
public:
    // Each same call adds one line to differences when the two values differ. The constructor does
    // the whole comparison, so the result is ready once it returns.
    FieldComparison (BWManager& a, BWManager& b)
    {
        same ("collapsed", a.collapsed, b.collapsed);
        same ("editorBounds", a.editorBounds, b.editorBounds);
        same ("padsVisible", a.padsVisible, b.padsVisible);
        same ("bendSettingsVisible", a.bendSettingsVisible, b.bendSettingsVisible);
        same ("loaded-preset", a.presetManager.currentPresetId, b.presetManager.currentPresetId);

        auto& ra = a.renderer;
        auto& rb = b.renderer;
        same ("Renderer syncToHost", ra.syncToHost, rb.syncToHost);
        sameReal ("Renderer bpm", ra.bpm.get(), rb.bpm.get());
        same ("Renderer fluidTransitions", ra.fluidTransitions, rb.fluidTransitions);
        same ("Renderer fluidTransitionBendRange", ra.fluidTransitionBendRange, rb.fluidTransitionBendRange);
        same ("Renderer fluidTransitionDuration", ra.fluidTransitionDuration, rb.fluidTransitionDuration);
        same ("Renderer synthIsEnabled", ra.synthIsEnabled, rb.synthIsEnabled);

// The macro builds the name by stringizing, so TUNEHIVE_SAME (Dice, root) reports as "Dice root"
// and reads da.root against db.root.
#define TUNEHIVE_SAME(owner, field) same (#owner " " #field, da.field, db.field)
        auto& da = a.dice;
        auto& db = b.dice;
        TUNEHIVE_SAME (Dice, root);
        TUNEHIVE_SAME (Dice, rootTrigger);
        TUNEHIVE_SAME (Dice, rootsTriggered);
        TUNEHIVE_SAME (Dice, scale);
        TUNEHIVE_SAME (Dice, scaleTrigger);
        TUNEHIVE_SAME (Dice, scalesTriggered);
        TUNEHIVE_SAME (Dice, chord);
        TUNEHIVE_SAME (Dice, chordTrigger);
        TUNEHIVE_SAME (Dice, chordsTriggered);
        TUNEHIVE_SAME (Dice, invertChord);
        TUNEHIVE_SAME (Dice, chordInversion);
        TUNEHIVE_SAME (Dice, chordInversionsTriggered);
        TUNEHIVE_SAME (Dice, chordInversionTrigger);
        TUNEHIVE_SAME (Dice, inversions);
        TUNEHIVE_SAME (Dice, locks);
        TUNEHIVE_SAME (Dice, inversionsInfinity);
        TUNEHIVE_SAME (Dice, inversionsLock);
        TUNEHIVE_SAME (Dice, velocityRange);
        TUNEHIVE_SAME (Dice, velocities);
        TUNEHIVE_SAME (Dice, velocitiesInfinity);
        TUNEHIVE_SAME (Dice, velocitiesLock);
        TUNEHIVE_SAME (Dice, chordMode);
        TUNEHIVE_SAME (Dice, timingRange);
        TUNEHIVE_SAME (Dice, timings);
        TUNEHIVE_SAME (Dice, timingsInfinity);
        TUNEHIVE_SAME (Dice, timingsLock);
        TUNEHIVE_SAME (Dice, arpeggiatorMode);
        TUNEHIVE_SAME (Dice, arpeggiatorModeTriggered);
        TUNEHIVE_SAME (Dice, arpeggiatorModeTrigger);
        TUNEHIVE_SAME (Dice, arpeggiatorNoteLength);
        TUNEHIVE_SAME (Dice, arpeggiatorNoteLengthTriggered);
        TUNEHIVE_SAME (Dice, arpeggiatorNoteLengthTrigger);
        TUNEHIVE_SAME (Dice, arpeggiatorSwing);
        TUNEHIVE_SAME (Dice, syncTimingRange);
        TUNEHIVE_SAME (Dice, syncTimings);
        TUNEHIVE_SAME (Dice, syncTimingsInfinity);
        TUNEHIVE_SAME (Dice, syncTimingsLock);
        TUNEHIVE_SAME (Dice, absoluteChordRoot);
        TUNEHIVE_SAME (Dice, absoluteVelocity);
#undef TUNEHIVE_SAME

        auto& ma = a.midiManager;
        auto& mb = b.midiManager;
        // Accessor results are plain values, so the generic same compares them without the BWValue
        // overload.
        same ("MidiManager input channel", ma.getInputChannel(), mb.getInputChannel());
        for (int row = 0; row < BWMidiManager::numTargets; ++row)
        {
            const auto x = ma.getMapping (row);
            const auto y = mb.getMapping (row);
            const auto name = "MidiManager mapping " + std::to_string (row);
            same (name + " mapped", x.enabled, y.enabled);
            same (name + " cc", x.kind, y.kind);
            same (name + " trigger", x.number, y.number);
        }
        for (int v = 0; v < BWMidiManager::numVoices; ++v)
            same ("MidiManager channel of voice " + std::to_string (v), ma.getVoiceChannel (v), mb.getVoiceChannel (v));

#define TUNEHIVE_SAME(owner, field) same (#owner " " #field, sa.field, sb.field)
        auto& sa = a.sequencer;
        auto& sb = b.sequencer;
        TUNEHIVE_SAME (Sequencer, enabled);
        TUNEHIVE_SAME (Sequencer, globalOctave);
        TUNEHIVE_SAME (Sequencer, steps);
        TUNEHIVE_SAME (Sequencer, noteLength);
        TUNEHIVE_SAME (Sequencer, linear);
        TUNEHIVE_SAME (Sequencer, rhythmicPreset);
        // The progression's three members are compared one by one, so a mismatch names the exact
        // member.
        same ("Sequencer notesTriggered", sa.noteProgression.get().notes, sb.noteProgression.get().notes);
        same ("Sequencer noteProgression", sa.noteProgression.get().progression, sb.noteProgression.get().progression);
        same ("Sequencer noteProgressionRandomize", sa.noteProgression.get().randomize, sb.noteProgression.get().randomize);
        TUNEHIVE_SAME (Sequencer, notePreset);
        TUNEHIVE_SAME (Sequencer, chordsCount);
        TUNEHIVE_SAME (Sequencer, infinityEnabled);
        TUNEHIVE_SAME (Sequencer, infinityCycles);
        TUNEHIVE_SAME (Sequencer, activeRange);
        TUNEHIVE_SAME (Sequencer, robotEnabled);
        TUNEHIVE_SAME (Sequencer, humanEnabled);
        TUNEHIVE_SAME (Sequencer, lockPadsToTempo);
#undef TUNEHIVE_SAME
        // Each list is compared chord by chord through sameList rather than by one equality test
        // on the whole list.
        sameList ("RobotChordsState", sa.robotChordsState.get(), sb.robotChordsState.get());
        sameList ("HumanChordsState", sa.humanChordsState.get(), sb.humanChordsState.get());
        sameList ("PadsState", sa.padsState.get(), sb.padsState.get());
    }

    // One line per differing value; empty when the models agree.
    std::string differences;

private:
    // Uses only operator== and valueText, so any type with both can be reported.
    template <typename T>
    void same (const std::string& name, const T& x, const T& y)
    {
        if (! (x == y))
            differences += name + ": " + detail::valueText (x) + " / " + detail::valueText (y) + "\n";
    }

    // A real is stored in the document's text form, which keeps up to 16 significant digits:
    // two reals are the same when that form is.
    void sameReal (const std::string& name, double x, double y)
    {
        // Both values go through the same attribute formatting the document uses, so they count as
        // equal exactly when their saved text matches.
        juce::XmlElement e ("real");
        e.setAttribute ("x", x);
        e.setAttribute ("y", y);
        same (name, e.getStringAttribute ("x"), e.getStringAttribute ("y"));
    }

    // For non-const BWValue arguments this overload is a closer match than the generic one, so a
    // model value is compared by what get() returns.
    template <typename T, typename U>
    void same (const std::string& name, BWValue<T, U>& x, BWValue<T, U>& y)
    {
        same (name, x.get(), y.get());
    }

    template <typename List>
    void sameList (const std::string& name, const List& x, const List& y)
    {
        // A size mismatch is reported under the "chordsCount" label, and the loop below still
        // compares the chords the two lists share.
        same (name + " chordsCount", x.size(), y.size());

        // Stops at the shorter list, so extra chords are reported only through the size line
        // above.
        for (std::size_t i = 0; i < std::min (x.size(), y.size()); ++i)
        {
            const auto& cx = x[i];
            const auto& cy = y[i];
            const auto prefix = name + " chord " + std::to_string (i) + " ";
#define TUNEHIVE_SAME(field) same (prefix + #field, cx.field, cy.field)
            TUNEHIVE_SAME (lock);
            TUNEHIVE_SAME (invertChord);
            TUNEHIVE_SAME (chordInversion);
            TUNEHIVE_SAME (chordInversionTrigger);
            // Each voice's inversion is compared through its two fields, one at a time.
            for (std::size_t v = 0; v < cx.inversions.size(); ++v)
            {
                TUNEHIVE_SAME (inversions[v].enabled);
                TUNEHIVE_SAME (inversions[v].octave);
            }
            TUNEHIVE_SAME (locks);
            TUNEHIVE_SAME (inversionsInfinity);
            TUNEHIVE_SAME (inversionsLock);
            TUNEHIVE_SAME (velocities);
            TUNEHIVE_SAME (velocitiesInfinity);
            TUNEHIVE_SAME (velocitiesLock);
            TUNEHIVE_SAME (mode);
            TUNEHIVE_SAME (timings);
            TUNEHIVE_SAME (timingsInfinity);
            TUNEHIVE_SAME (timingsLock);
            TUNEHIVE_SAME (arpeggiatorMode);
            TUNEHIVE_SAME (arpeggiatorModeTrigger);
            TUNEHIVE_SAME (arpeggiatorNoteLength);
            TUNEHIVE_SAME (arpeggiatorNoteLengthTrigger);
            TUNEHIVE_SAME (arpeggiatorSwing);
            TUNEHIVE_SAME (syncTimings);
            TUNEHIVE_SAME (syncTimingsInfinity);
            TUNEHIVE_SAME (syncTimingsLock);
            TUNEHIVE_SAME (firstStep);
            TUNEHIVE_SAME (steps);
            TUNEHIVE_SAME (note);
            TUNEHIVE_SAME (root);
            TUNEHIVE_SAME (scale);
            TUNEHIVE_SAME (chord);
            TUNEHIVE_SAME (absolute);
#undef TUNEHIVE_SAME
        }
    }
};

// One block on a thread of its own (the processor marks its thread as the audio thread).
// Returns the number of allocations the block made.
inline std::size_t renderOneBlock (BWProcessor& processor)
{
    // Written by the audio thread and read only after join, so the value returned is final.
    std::size_t allocations = 0;
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        // Reserves the MIDI buffer up front so that adding the event below cannot grow it during
        // the counted block.
        midi.ensureSize ((size_t) BWRenderer::midiBufferBytesFor (512));
        // Any allocation caused by first use on a new thread happens in this warm-up block,
        // outside the counter.
        processor.processBlock (buffer, midi); // first use of everything on this thread
        midi.clear();
        // A note-on at sample 10 (channel 1, note 60, velocity 100) makes the counted block do
        // real work rather than render silence.
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);
        // Counts allocations only from here until the lambda returns, so that covers just the
        // second processBlock.
        testsupport::ScopedAllocationCounter counter;
        processor.processBlock (buffer, midi);
        allocations = counter.count();
    });
    // Waits for the block to finish, so the processor is idle and allocations is set before
    // returning.
    audio.join();
    return allocations;
}

// The whole framed chunk, header included, as a byte vector that tests can compare with == or pass
// back to setStateInformation.
inline std::vector<juce::uint8> saveChunk (BWProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    auto* p = static_cast<const juce::uint8*> (block.getData());
    return { p, p + block.getSize() };
}

// The document a chunk frame holds, as the plug-in reads it: the text after the magic and
// the length field, as long as the field says or as far as the data goes, up to a zero byte.
// Empty for a frame the plug-in refuses before reading any text.
inline std::string chunkDocument (const juce::uint8* data, size_t size)
{
    // Null data, a frame with no byte past the header, or a wrong magic gives an empty document.
    if (data == nullptr || size <= 8 || std::memcmp (data, "VC2!", 4) != 0)
        return {};

    // The length field is read little-endian, the same byte order frame writes.
    const auto declared = (size_t) juce::ByteOrder::littleEndianInt (data + 4);
    const auto* text = reinterpret_cast<const char*> (data + 8);
    // The declared length is capped by the bytes actually present. For example, a 20-byte frame
    // declaring 100 yields at most 12 text bytes.
    const auto length = std::min (declared, size - 8);
    // Ends at the first zero byte within that span, so a frame built by frame, which ends in one
    // zero byte, yields just its text.
    return { text, std::find (text, text + length, 0) };
}

// Whether an independent parser finds the text well-formed XML 1.0. The state writer keeps
// control characters as numeric references, which XML 1.0 does not allow but the plug-in
// reads back; only those are let through, as references to a space.
inline bool isWellFormedXml (std::string text)
{
    // Walks every numeric character reference. The next search starts two characters further on,
    // so a reference just replaced is not scanned again as new text.
    for (size_t at = text.find ("&#"); at != std::string::npos; at = text.find ("&#", at + 2))
    {
        // Only a lowercase x marks a hex reference. With "&#X" the X counts as a digit and fails
        // the digit test below.
        const bool hex = at + 2 < text.size() && text[at + 2] == 'x';
        const auto digits = at + (hex ? 3 : 2);
        const auto end = text.find (';', digits);

        // Skips references with no semicolon, no digits or more than 8 digits, and leaves them for
        // expat to judge. The 8-digit limit keeps stoul within the range of unsigned long.
        if (end == std::string::npos || end == digits || end - digits > 8)
            continue;

        const auto number = text.substr (digits, end - digits);

        // Any character outside the digit set leaves the reference unchanged.
        if (number.find_first_not_of (hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
            continue;

        // At this point the digit string is non-empty and valid for its base, so stoul cannot
        // reject it.
        const auto value = std::stoul (number, nullptr, hex ? 16 : 10);

        // Only control characters 1 to 31 other than tab, line feed and carriage return are
        // rewritten. A reference to 0, or to a value above 31, stays for expat to judge.
        if (value >= 1 && value < 0x20 && value != 0x09 && value != 0x0a && value != 0x0d)
            text.replace (at, end + 1 - at, "&#32;");
    }

    // A null encoding argument lets expat take the encoding from the document's own declaration.
    const auto parser = XML_ParserCreate (nullptr);
    // The whole text is passed in one call marked final, so an unclosed element or missing root
    // also fails.
    const bool ok = XML_Parse (parser, text.data(), (int) text.size(), 1) == XML_STATUS_OK;
    XML_ParserFree (parser);
    return ok;
}

// The fuzzing entry: restores `data` as a chunk into a fresh model and checks that the chunk
// was either refused (the model saves as before) or left every value in its domain, that
// save, restore into another fresh model and save again is a fixpoint, and that one block
// renders without allocating. Returns an empty string or the first failure.
inline std::string checkChunk (const juce::uint8* data, size_t size)
{
    BWProcessor processor;
    // The model is prepared first so that the render check at the end can run a block on it.
    processor.prepareToPlay (48000.0, 512);
    // The baseline a refused chunk must leave unchanged, byte for byte.
    const auto before = saveChunk (processor);
    // Refusal is decided by the static parser on the same bytes that setStateInformation receives
    // next, with the size capped at the largest int in both calls.
    const bool refused = BWProcessor::parseChunk (data, (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max())) == nullptr;
    processor.setStateInformation (data, (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max()));
    const auto after = saveChunk (processor);

    // A refused chunk passes only if the model still saves exactly as before. None of the later
    // checks apply to it.
    if (refused)
        return after == before ? std::string() : std::string ("a refused chunk changed the model");

    // Runs on the document text taken from the input frame, not on what the plug-in saved
    // afterwards.
    if (! isWellFormedXml (chunkDocument (data, size)))
        return "a chunk that is not well-formed was read";

    auto violations = domainViolations (processor.manager);

    if (! violations.empty())
        return "out of domain: " + violations;

    // A model that never saw the fuzzed chunk, so the round trip starts only from what was saved.
    BWProcessor fresh;
    fresh.setStateInformation (after.data(), (int) after.size());

    // The saved bytes must come back unchanged after one restore, otherwise saving loses or
    // changes something.
    if (saveChunk (fresh) != after)
        return "save, restore, save is not a fixpoint";

    // Equal bytes are not enough: the restored values must also match field by field, which
    // catches two models that happen to save to the same text.
    const auto differences = FieldComparison (processor.manager, fresh.manager).differences;

    if (! differences.empty())
        return "restoring the saved chunk gave other values: " + differences;

    // Rendered on the model that took the fuzzed chunk, so any state it restored must play without
    // allocating.
    if (renderOneBlock (processor) != 0)
        return "the block after the restore allocated";

    return {};
}

} // namespace statetest
