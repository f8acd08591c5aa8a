#include "engine/BWRenderer.h"

#include "engine/BWThreadRandom.h"
#include "plugin/BWManager.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <limits>

namespace
{
constexpr std::int32_t nothingDue = std::numeric_limits<std::int32_t>::max();

// A voice slot's channel byte as a MIDI channel: 0 means 1, anything above 16 means 16.
int slotChannel (std::uint8_t c) noexcept
{
    return c == 0 ? 1 : std::min<int> (c, 16);
}

int glideChannel (int c) noexcept
{
    return juce::jlimit (1, 16, c);
}

juce::MidiMessage noteOn (int channel, int note, int velocity) noexcept
{
    // A quiet voice scaled by a soft reference comes out at 0, and a note-on of velocity 0 is
    // a note-off to every receiver: the note would never sound and its own note-off would end
    // nothing. The softest note-on there is stands in.
    return juce::MidiMessage (0x90 | (channel - 1), note, juce::jlimit (1, 127, velocity));
}

juce::MidiMessage noteOff (int channel, int note) noexcept
{
    return juce::MidiMessage (0x80 | (channel - 1), note, 0);
}

juce::MidiMessage pitchBend (int channel, int value) noexcept
{
    return juce::MidiMessage (0xE0 | (channel - 1), value & 0x7F, (value >> 7) & 0x7F);
}

juce::MidiMessage channelPressure (int channel, int value) noexcept
{
    return juce::MidiMessage (0xD0 | (channel - 1), value & 0x7F);
}

// The sample counters run for as long as the plug-in plays; they wrap instead of
// overflowing, and differences between them stay right across the wrap.
void advance (std::int32_t& counter) noexcept
{
    counter = (std::int32_t) ((std::uint32_t) counter + 1u);
}

std::int32_t since (std::int32_t now, std::int32_t then) noexcept
{
    return (std::int32_t) ((std::uint32_t) now - (std::uint32_t) then);
}

constexpr std::int32_t glideUpdateInterval = 33;

int voiceLimit (std::int32_t count) noexcept
{
    return juce::jlimit (0, 5, (int) count);
}

// A note number that may index the 128-entry sets, or -1.
int keyIndex (int note) noexcept
{
    return note < 0 ? -1 : std::min (note, 127);
}

template <typename Value>
void refreshList (std::atomic<bool>& dirty, Value& list, BWChordList& copy,
                  std::array<std::uint8_t, BWRenderer::numSteps>& table)
{
    if (! dirty.exchange (false))
        return;

    copy = list.get();
    table.fill (BWRenderer::noChord);

    for (size_t i = 0; i < copy.size(); ++i)
    {
        const int first = copy[i].firstStep;
        const int end = std::min (first + (int) copy[i].steps, BWRenderer::numSteps);

        for (int s = first; s < end; ++s)
            table[(size_t) s] = (std::uint8_t) i;
    }
}
} // namespace

//==============================================================================
BWRenderer::GlideState::GlideState()
    : zone (juce::MPEZoneLayout::Zone::Type::lower, 15, 48, 2)
{
}

//==============================================================================
bool BWRenderer::VoiceGroup::hasValidStepLength() const noexcept
{
    return std::isfinite (stepLength) && stepLength > 0.0;
}

std::int32_t BWRenderer::VoiceGroup::stepIndexAt (std::int32_t samples) const noexcept
{
    const double x = samples / (2.0 * stepLength);
    const double f = std::floor (x);
    const double threshold = 0.5 + arpeggiatorSwing / 127.0 * 0.25;
    const double index = 2.0 * f + (x - f >= threshold ? 1.0 : 0.0);

    // A tiny step length must not overflow the conversion.
    return index >= (double) nothingDue ? nothingDue : (std::int32_t) index;
}

std::int32_t BWRenderer::VoiceGroup::checkTiming() const noexcept
{
    if (mode != 0)
    {
        if (voiceCount < 1)
            return nothingDue;

        std::int64_t best = nothingDue;

        for (int i = 0; i < voiceLimit (voiceCount); ++i)
        {
            const std::int64_t wait = (std::int64_t) timings[(size_t) i] - elapsed;

            if (wait >= 0 && wait < best)
                best = wait;
        }

        return (std::int32_t) best;
    }

    if (elapsed == 0)
        return 0;

    // Without a usable step length (tempo 0) no further step falls due; the note already
    // struck keeps sounding.
    if (! hasValidStepLength())
        return 1;

    return stepIndexAt (elapsed) == step ? 1 : 0;
}

void BWRenderer::VoiceGroup::makeNoteOns (NoteMessages& list) noexcept
{
    list.clear();

    // Starts slot s with voice v's pitch and velocity on slot s's channel.
    auto strike = [this, &list] (int s, int v)
    {
        ++startedCount;

        if (! sounds (v))
        {
            startedPitches[(size_t) s] = notStruck;
            return;
        }

        startedPitches[(size_t) s] = (std::uint8_t) std::min<int> (pitches[(size_t) v], 127);
        list.push_back (noteOn (slotChannel (channels[(size_t) s]), startedPitches[(size_t) s], velocities[(size_t) v]));
    };

    const int n = voiceLimit (voiceCount);

    if (mode != 0)
    {
        for (int i = 0; i < n; ++i)
        {
            if (timings[(size_t) i] == elapsed)
            {
                timings[(size_t) i] = -1;
                strike (i, i);
            }
        }
        return;
    }

    if (n == 0)
        return;

    const int stepInCycle = step % n;
    int v = 0;

    switch (arpeggiatorMode)
    {
        case 0: v = threadRandom().nextInt (n); break;
        case 1: v = stepInCycle; break;
        case 2: v = n - 1 - stepInCycle; break;
        case 3:
        case 4:
        {
            const int p = 2 * n - 2;

            if (p == 0)
            {
                v = 0;
                break;
            }

            const int r = step % p;

            if (arpeggiatorMode == 3)
                v = r < n ? r : p - r;
            else
                v = r < n ? n - 1 - r : r - n + 1;
            break;
        }
        case 5:
            for (int s = std::max (0, (int) startedCount); s < n; ++s)
                strike (s, s);
            return;
        default:
            return; // an unknown order strikes nothing
    }

    const int s = startedCount;

    if (s < 0 || s >= 5)
        return;

    strike (s, v);
}

void BWRenderer::VoiceGroup::makeNoteOffs (NoteMessages& list) noexcept
{
    list.clear();

    for (int s = 0; s < voiceLimit (startedCount); ++s)
        if (startedPitches[(size_t) s] <= 127)
            list.push_back (noteOff (slotChannel (channels[(size_t) s]), startedPitches[(size_t) s]));

    if (startedCount > 0)
        ++step;

    startedCount = 0;
}

void BWRenderer::VoiceGroup::makeReleaseNoteOffs (NoteMessages& list) noexcept
{
    if (mode != 0)
    {
        list.clear();

        for (int i = 0; i < voiceLimit (voiceCount); ++i)
            if (timings[(size_t) i] < 0 && startedPitches[(size_t) i] <= 127)
                list.push_back (noteOff (slotChannel (channels[(size_t) i]), startedPitches[(size_t) i]));
    }
    else
    {
        makeNoteOffs (list);
    }

    voiceCount = 0;
}

bool BWRenderer::VoiceGroup::hasActiveGlides() const noexcept
{
    for (const auto& glide : glideState.glides)
        if (glide.active)
            return true;

    return false;
}

bool BWRenderer::VoiceGroup::glidesCarryEveryNote() const noexcept
{
    if (! hasActiveGlides())
        return false;

    auto carried = [this] (int pitch)
    {
        for (const auto& glide : glideState.glides)
            if (glide.active && glide.targetNote == pitch)
                return true;
        return false;
    };

    // The notes a stop would end (see makeReleaseNoteOffs).
    const bool timed = mode != 0;
    const int n = voiceLimit (timed ? voiceCount : startedCount);

    for (int s = 0; s < n; ++s)
        if ((! timed || timings[(size_t) s] < 0) && startedPitches[(size_t) s] <= 127 && ! carried (startedPitches[(size_t) s]))
            return false;

    return true;
}

void BWRenderer::GlideState::clear() noexcept
{
    // Only this group's channels go back: the other groups' voices keep theirs.
    if (channelAssigner != nullptr)
        for (const auto& glide : glides)
            if (glide.active)
                channelAssigner->noteOff (glide.note, glide.channel);

    glides = {};
    glideClock = 0;
    // Lets the first update after a fresh start run at once.
    lastGlideUpdate = -glideUpdateInterval;
}

void BWRenderer::VoiceGroup::prepareGlides (float transitionDuration, double rate) noexcept
{
    if (! hasActiveGlides())
    {
        glideState.clear();
        return;
    }

    // A stored duration may be anything; a glide never runs backwards or forever.
    const double duration = std::isfinite (transitionDuration) && transitionDuration > 0.0f
                                ? (double) transitionDuration
                                : 0.0;
    const double length = std::nearbyint (duration * rate);
    constexpr double maxLength = (double) std::numeric_limits<std::int32_t>::max();

    glideState.glideLength = ! (length > 0.0) ? 0 : length >= maxLength ? std::numeric_limits<std::int32_t>::max()
                                                                         : (std::int32_t) length;
}

void BWRenderer::VoiceGroup::assignGlides (NoteMessages& list, int bendRange) noexcept
{
    // A range below 1 can only come from a stored state; it must not divide by zero.
    const int range = std::max (1, bendRange);
    auto& state = glideState;
    NoteMessages struck;

    for (auto m : list)
    {
        const int n = m.getNoteNumber();
        const int velocity = m.getVelocity();

        // An arpeggio (other than "ALL") is one line that glides from note to note.
        int k = -1;

        if (mode == 0 && arpeggiatorMode != 5)
        {
            k = 0;
        }
        else
        {
            for (int j = 0; j < 5; ++j)
            {
                if (startedPitches[(size_t) j] == n)
                {
                    k = j;
                    break;
                }
            }
        }

        if (k < 0)
        {
            struck.push_back (m);
            continue;
        }

        auto& glide = state.glides[(size_t) k];

        if (glide.active)
        {
            glide.targetNote = n;
            glide.startTime = state.glideClock;
            glide.startBend = glide.bend;
            glide.startPressure = glide.pressure;

            const int d = juce::jlimit (-range, range, (int) (glide.targetNote - glide.note));
            // 8191 steps up, 8192 down: d = 0 is the centre 8192.
            const float bend = d > 0 ? 8192.0f + (float) d * 8191.0f / (float) range
                                     : (float) (d + range) * 8192.0f / (float) range;
            glide.targetBend = (std::int16_t) (int) bend;
            glide.targetPressure = velocity;
            continue;
        }

        const int channel = state.channelAssigner->findMidiChannelForNewNote (n);
        m.setChannel (channel);
        glide = Glide { true, channel, n, n, 0, 8192, 8192, 8192, velocity, velocity, velocity };
        struck.push_back (m);
    }

    list = struck;
}

void BWRenderer::VoiceGroup::updateGlides (GlideMessages& list) noexcept
{
    list.clear();
    auto& state = glideState;

    if (since (state.glideClock, state.lastGlideUpdate) < glideUpdateInterval || ! hasActiveGlides())
        return;

    for (auto& glide : state.glides)
    {
        if (! glide.active || (glide.bend == glide.targetBend && glide.pressure == glide.targetPressure))
            continue;

        const std::int32_t e = since (state.glideClock, glide.startTime);

        if (e < 0)
            continue;

        const int channel = glideChannel (glide.channel);

        // A glide of length 0 ends at its first update.
        if (state.glideLength <= 0 || e > state.glideLength)
        {
            if (glide.bend != glide.targetBend)
            {
                glide.bend = glide.targetBend;
                list.push_back (pitchBend (channel, glide.bend));
            }

            if (glide.pressure != glide.targetPressure)
            {
                glide.pressure = glide.targetPressure;
                list.push_back (channelPressure (channel, glide.pressure));
            }

            continue;
        }

        const float u = (float) e / (float) state.glideLength;

        if (glide.bend != glide.targetBend)
        {
            glide.bend = (std::int32_t) std::nearbyint ((float) glide.startBend + (float) (glide.targetBend - glide.startBend) * u);
            list.push_back (pitchBend (channel, glide.bend));
        }

        if (glide.pressure != glide.targetPressure)
        {
            glide.pressure = (std::int32_t) std::nearbyint ((float) glide.startPressure
                                                            + (float) (glide.targetPressure - glide.startPressure) * u);
            list.push_back (channelPressure (channel, glide.pressure));
        }
    }

    state.lastGlideUpdate = state.glideClock;
}

void BWRenderer::VoiceGroup::endGlides (NoteMessages& list) noexcept
{
    for (auto& m : list)
    {
        for (auto& glide : glideState.glides)
        {
            if (! glide.active || glide.targetNote != m.getNoteNumber())
                continue;

            glide.active = false;
            // The glide's own channel: another voice may hold the same note elsewhere.
            glideState.channelAssigner->noteOff (glide.note, glide.channel);
            m.setChannel (glideChannel (glide.channel));
            m.setNoteNumber (juce::jlimit (0, 127, (int) glide.note));
            break;
        }
    }
}

void BWRenderer::VoiceGroup::reset() noexcept
{
    static_cast<BWChordVoicing&> (*this) = BWChordVoicing {};
}

//==============================================================================
BWRenderer::BWRenderer (BWManager& owner)
    : manager (owner)
{
    fluidTransitions.undoManager = &manager.undoManager;
    fluidTransitionBendRange.undoManager = &manager.undoManager;
    fluidTransitionDuration.undoManager = &manager.undoManager;

    robotStepTable.fill (noChord);
    humanStepTable.fill (noChord);

    for (auto* g : { &robotGroup, &humanGroup, &playedGroup, &padGroup })
        g->glideState.channelAssigner = &channelAssigner;

    BWListener::bind (triggeredChord, [this] { triggeredChordChanged.store (true); }, TriggerNotification::yes);

    // Switching the source of the transport always starts the own transport from 0.
    BWListener::bind (syncToHost, [this]
                      {
                          if (playing.get())
                              playing.set (false, BWWriteFlags::notify);
                          if (playPosition.get() != 0)
                              playPosition.set (0, BWWriteFlags::notify);
                      },
                      TriggerNotification::yes);

    BWListener::bind (playing, [this]
                      {
                          if (playPosition.get() != 0)
                              playPosition.set (0, BWWriteFlags::notify);
                      },
                      TriggerNotification::yes);

    // A switch of fluid transitions is served by the blocks themselves (see process).
    requestAllNotesOff();
}

BWRenderer::~BWRenderer() = default;

void BWRenderer::bind()
{
    auto& sequencer = manager.sequencer;

    BWListener::bind (sequencer.robotChordsState, [this] { robotListDirty.store (true); }, TriggerNotification::yes);
    BWListener::bind (sequencer.humanChordsState, [this] { humanListDirty.store (true); }, TriggerNotification::yes);
    BWListener::bind (sequencer.padsState, [this]
                      {
                          if (activePad.get() != -1)
                              activePad.set (-1, BWWriteFlags::notify);
                          postPad (BWChord(), 127, false);
                      },
                      TriggerNotification::yes);
}

void BWRenderer::unbindAll()
{
    for (auto* object : boundObjects)
        object->unbind (this);

    boundObjects.clear();
}

void BWRenderer::requestAllNotesOff() noexcept
{
    allNotesOffRequested.exchange (true);
}

#if defined(TUNEHIVE_DROP_NOTE_OFF_EVERY) && TUNEHIVE_DROP_NOTE_OFF_EVERY > 0
// A deliberately faulty build, made only to show that the soak catches a lost note-off: every
// Nth note-off the renderer sends is dropped. Audio thread only; the counts are read between
// blocks.
long droppingBuildNoteOffsSent = 0;
long droppingBuildNoteOffsDropped = 0;
#endif

void BWRenderer::emit (const juce::MidiMessage& m, int t, juce::MidiBuffer& out)
{
#if defined(TUNEHIVE_DROP_NOTE_OFF_EVERY) && TUNEHIVE_DROP_NOTE_OFF_EVERY > 0
    if ((m.getRawData()[0] & 0xF0) == 0x80 && ++droppingBuildNoteOffsSent % TUNEHIVE_DROP_NOTE_OFF_EVERY == 0)
    {
        ++droppingBuildNoteOffsDropped;
        return;
    }
#endif

    appender.add (hostMidi, m, t);
    appender.add (out, m, t);
}

void BWRenderer::emitNoteOns (const NoteMessages& list, int t, juce::MidiBuffer& out, bool fluid)
{
    if (list.empty())
        return;

    BWValue<BWKeyBitset, DummyUndoManager>::ScopedChange keys (activeKeys, BWWriteFlags::notify);

    for (const auto& m : list)
    {
        const int ch = m.getChannel();
        const int n = m.getNoteNumber();
        auto& count = soundingNotes[n][ch];
        const auto before = count;
        // Saturates rather than wrapping to 0, which would read as silence.
        if (before < 255)
            count = (std::uint8_t) (before + 1);

        // Re-striking a sounding note: end it first so the receiver hears a new attack.
        if (before > 0)
            emit (noteOff (ch, n), t, out);

        // A member channel used before may still be bent.
        if (fluid)
            emit (pitchBend (ch, 8192), t, out);

        emit (m, t, out);
        keys->notes.set ((size_t) n);
    }
}

void BWRenderer::endNote (const juce::MidiMessage& m, int t, juce::MidiBuffer& out, BWKeyBitset& keys)
{
    const int ch = m.getChannel();
    const int n = m.getNoteNumber();
    auto& count = soundingNotes[n][ch];

    // Already ended (or never counted): sending it could cut another group's note.
    if (count == 0)
        return;

    --count;

    // Only the last note-off of a nested note reaches the receivers.
    if (count == 0)
    {
        emit (m, t, out);
        keys.notes.reset ((size_t) n);
    }
}

void BWRenderer::renderVoiceGroup (int t, VoiceGroup& g, juce::MidiBuffer& out)
{
    const bool fluid = fluidMode();

    // A silent group without glide updates only moves its clocks on: most groups on most
    // samples.
    if (g.voiceCount == 0 && ! fluid)
    {
        advance (g.elapsed);
        advance (g.glideState.glideClock);
        return;
    }

    renderSoundingVoiceGroup (t, g, out, fluid);
}

void BWRenderer::renderSoundingVoiceGroup (int t, VoiceGroup& g, juce::MidiBuffer& out, bool fluid)
{
    const bool arpeggiator = g.mode == 0;

    if (g.voiceCount != 0 && (g.startedCount < g.voiceCount || arpeggiator) && g.checkTiming() == 0)
    {
        NoteMessages list;

        if (! arpeggiator)
        {
            g.makeNoteOns (list);
        }
        else if (! fluid)
        {
            releaseVoiceGroup (g, t, out, true);
            g.makeNoteOns (list);
        }
        else
        {
            // The previous step's note keeps sounding: it glides into the new one. A note
            // struck before fluid transitions were switched on has no glide: it ends here.
            const bool gliding = g.hasActiveGlides();
            g.prepareGlides (fluidTransitionDuration.get(), sampleRate);
            releaseVoiceGroup (g, t, out, ! gliding);
            g.makeNoteOns (list);
        }

        if (fluid)
            g.assignGlides (list, fluidTransitionBendRange.get());

        emitNoteOns (list, t, out, fluid);
    }

    if (fluid)
        emitGlideUpdate (g, t, out);

    // A silent group's step is never read: the next chord starts it from 0.
    if (arpeggiator && g.voiceCount != 0 && g.hasValidStepLength())
        g.step = g.stepIndexAt (g.elapsed);

    advance (g.elapsed);
    advance (g.glideState.glideClock);
}

void BWRenderer::emitGlideUpdate (VoiceGroup& g, int t, juce::MidiBuffer& out)
{
    GlideMessages list;
    g.updateGlides (list);

    for (const auto& m : list)
        emit (m, t, out);
}

void BWRenderer::releaseVoiceGroup (VoiceGroup& g, int t, juce::MidiBuffer& out, bool send)
{
    BWValue<BWKeyBitset, DummyUndoManager>::ScopedChange keys (activeKeys, BWWriteFlags::notify);

    NoteMessages list;
    g.makeNoteOffs (list);

    if (! send)
        return;

    // A gliding voice holds the note it first struck, on its own channel: the note-off goes
    // there. Also when fluid transitions were switched off since, or its note would sound on
    // beside the next step's.
    g.endGlides (list);

    for (const auto& m : list)
        endNote (m, t, out, *keys);
}

void BWRenderer::stopVoiceGroup (VoiceGroup& g, int t, juce::MidiBuffer& out, bool clearPlayingChord)
{
    // Disabled sequences are stopped on every sample, mostly while silent: a silent group
    // without glides whose key is already clear has nothing to send or write but the
    // playing chord.
    if (g.voiceCount == 0 && ! g.hasActiveGlides())
    {
        const int key = keyIndex (g.note);

        if (key < 0 || ! activeKeys.get().keys[(size_t) key])
        {
            if (clearPlayingChord)
            {
                clearPlayingChordOf (g);
                // Now neither the key nor the playing chord is this group's.
                g.quietStamp = quietStamp;
                g.quietNote = g.note;
            }

            return;
        }
    }

    BWValue<BWKeyBitset, DummyUndoManager>::ScopedChange keys (activeKeys, BWWriteFlags::notify);

    if (const int key = keyIndex (g.note); key >= 0)
        keys->keys.reset ((size_t) key);

    const bool fluid = fluidMode();

    if (fluid)
        for (int i = 0; i < voiceLimit (g.voiceCount); ++i)
            if (g.sounds (i))
                keys->notes.reset ((size_t) keyIndex (g.pitches[(size_t) i]));

    NoteMessages released;
    g.makeReleaseNoteOffs (released);

    if (fluid)
        g.endGlides (released);

    // Glides still running end here whether fluid transitions are on or not, so one left
    // over from an earlier setting does not hang.
    NoteMessages glideEnds;

    for (auto& glide : g.glideState.glides)
    {
        if (! glide.active)
            continue;

        glide.active = false;
        g.glideState.channelAssigner->noteOff (glide.note, glide.channel);
        glideEnds.push_back (noteOff (glideChannel (glide.channel), juce::jlimit (0, 127, (int) glide.note)));
    }

    for (const auto& m : released)
        endNote (m, t, out, *keys);

    for (const auto& m : glideEnds)
        endNote (m, t, out, *keys);

    if (clearPlayingChord)
        clearPlayingChordOf (g);
}

void BWRenderer::clearPlayingChordOf (const VoiceGroup& g)
{
    const auto current = playingChord.get();

    if (current.first && (std::int32_t) current.second.note == g.note)
        playingChord.set ({ false, BWChord() }, BWWriteFlags::notify);
}

void BWRenderer::clearActiveKeys (VoiceGroup& g)
{
    BWValue<BWKeyBitset, DummyUndoManager>::ScopedChange keys (activeKeys, BWWriteFlags::notify);

    if (const int key = keyIndex (g.note); key >= 0)
        keys->keys.reset ((size_t) key);

    for (int i = 0; i < voiceLimit (g.voiceCount); ++i)
        if (g.sounds (i))
            keys->notes.reset ((size_t) keyIndex (g.pitches[(size_t) i]));
}

void BWRenderer::refreshSequences()
{
    refreshList (robotListDirty, manager.sequencer.robotChordsState, robotChords, robotStepTable);
    refreshList (humanListDirty, manager.sequencer.humanChordsState, humanChords, humanStepTable);
}

//==============================================================================
namespace
{
// Stored size of one event in a juce::MidiBuffer: its sample position, its length and its
// bytes.
constexpr std::int64_t storedEventBytes (int messageBytes) noexcept
{
    return messageBytes + (std::int64_t) sizeof (std::int32_t) + (std::int64_t) sizeof (std::uint16_t);
}

// True when the event is a complete MIDI message whose data bytes are all below 0x80.
// System exclusive and file meta events count as malformed here: nothing in the renderer
// uses them and they may not fit a message without a heap block.
bool isWellFormed (const std::uint8_t* data, int numBytes) noexcept
{
    if (numBytes < 1)
        return false;

    const int status = data[0];

    if (status < 0x80 || status == 0xF0 || status == 0xF7)
        return false;

    // A lone 0xFF is System Reset; longer ones are file meta events.
    if (status == 0xFF)
        return numBytes == 1;

    if (numBytes < juce::MidiMessage::getMessageLengthFromFirstByte ((std::uint8_t) status))
        return false;

    for (int i = 1; i < numBytes; ++i)
        if (data[i] >= 0x80)
            return false;

    return true;
}

bool isUsableTempo (double bpm) noexcept
{
    return std::isfinite (bpm) && bpm > 0.0;
}
} // namespace

int BWRenderer::midiBufferBytesFor (int blockSamples) noexcept
{
    const std::int64_t n = std::max (1, blockSamples);
    constexpr std::int64_t event = storedEventBytes (3);
    constexpr std::int64_t groups = 4;

    // Per sample and group at most a whole strike: five note-offs ending an arpeggio step,
    // then for each of five note-ons a re-strike note-off, a centring bend and the note-on.
    constexpr std::int64_t strikeMessages = 5 + 5 * 3;
    // A stop ends five voices and at most five glides.
    constexpr std::int64_t stopMessages = 5 + 5;
    // Per sample both sequence groups may be stopped, and one incoming event may stop the
    // played group and pass itself through.
    constexpr std::int64_t perSample = groups * strikeMessages + 2 * stopMessages + (stopMessages + 1);

    // Each group sends at most ten glide messages per 33 samples.
    const std::int64_t glideUpdates = (n + glideUpdateInterval - 1) / glideUpdateInterval + 1;
    const std::int64_t glideMessages = groups * 10 * glideUpdates;

    // The all-notes-off: 16 controllers plus the stops of the four groups.
    constexpr std::int64_t allNotesOffMessages = 16 + groups * stopMessages;

    const std::int64_t bytes = event * (perSample * n + glideMessages + allNotesOffMessages);
    const std::int64_t floor = 16 * n;

    return (int) std::min<std::int64_t> (std::max (bytes, floor), std::numeric_limits<int>::max());
}

void BWRenderer::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    transportPlaying = false;
    // The host may have moved while it was suspended: the next block lands on its step.
    clockEndValid = false;

    // A rate that is not a finite number above 0, or too large for the whole samples the
    // voicings count in, is refused; the previous one stays.
    if (std::isfinite (newSampleRate) && newSampleRate > 0.0 && newSampleRate < 2147483648.0)
        sampleRate = newSampleRate;

    if (maximumExpectedSamplesPerBlock > 0)
    {
        const auto bytes = (size_t) midiBufferBytesFor (maximumExpectedSamplesPerBlock);

        for (auto* buffer : { &hostMidi, &robotMidi, &humanMidi, &padMidi, &playedMidi, &validatedMidi })
            buffer->ensureSize (bytes);
    }

    // Hosts suspend and resume mid-note (device restarts, rate or buffer changes, bypass,
    // freeze, offline renders). What sounds now still sounds at the receivers, so the groups
    // keep it: the first block after this ends every note with its own note-off and only then
    // silences the receivers. Receivers that ignore controller 123, and a recording of the
    // output, would keep a note that was only forgotten here.
    allNotesOffRequested.store (true);

    padGate = false;

    synth.setCurrentPlaybackSampleRate (sampleRate);
    manager.midiManager.sampleRate = sampleRate;

    // A new rate changes every note length.
    wholeNoteSamples = 0.0;
    updateNoteLengths();
}

double BWRenderer::noteLengthFor (int index) const noexcept
{
    return noteLengthSamples[(size_t) juce::jlimit (0, numNoteLengths - 1, index)];
}

void BWRenderer::updateTransport (int numSamples, const juce::Optional<juce::AudioPlayHead::PositionInfo>& position)
{
    double tempo = bpm.get();
    bool isPlaying = playing.get();

    if (syncToHost.get())
    {
        const auto hostBpm = position.hasValue() ? position->getBpm() : juce::Optional<double>();
        isPlaying = position.hasValue() && position->getIsPlaying();

        // A host without a usable tempo leaves the tempo (and the saved one) as it was.
        if (hostBpm.hasValue() && isUsableTempo (*hostBpm))
        {
            tempo = *hostBpm;

            if (tempo != bpm.get())
                bpm.set (tempo, BWWriteFlags::notify);
        }

        if (isPlaying != playing.get())
            playing.set (isPlaying, BWWriteFlags::notify);
    }

    // The note-length table never sees a tempo it cannot divide by.
    if (isUsableTempo (tempo))
        transportBpm = tempo;

    transportPlaying = isPlaying;
    updateNoteLengths();

    if (! syncToHost.get())
    {
        blockStartPosition = playPosition.get();

        if (transportPlaying)
            playPosition.set (blockStartPosition + numSamples, BWWriteFlags::notify);

        placeClock (numSamples, (double) blockStartPosition / noteLengthSamples[3], false, position);
        return;
    }

    blockStartPosition = 0;

    // The host's position in quarter notes keeps the step grid on its beats across tempo
    // changes; the time in samples, counted at the tempo of each moment, drifts off it after
    // the first change. It is rounded to the nearest sample: at a constant tempo the product
    // lands a hair below a whole sample as often as above it.
    const auto ppq = position.hasValue() ? position->getPpqPosition() : juce::Optional<double>();
    const double fromPpq = ppq.hasValue() ? std::floor (*ppq * noteLengthSamples[3] + 0.5) : 0.0;

    if (ppq.hasValue() && std::isfinite (fromPpq))
    {
        // A position beyond the 64-bit range cannot be converted.
        constexpr double limit = 9.0e18;
        blockStartPosition = (std::int64_t) juce::jlimit (-limit, limit, fromPpq);
        placeClock (numSamples, *ppq, true, position);
        return;
    }

    if (position.hasValue())
        if (const auto samples = position->getTimeInSamples(); samples.hasValue())
            blockStartPosition = *samples;

    placeClock (numSamples, (double) blockStartPosition / noteLengthSamples[3], false, position);
}

void BWRenderer::placeClock (int numSamples, double beats, bool fromQuarterNotes,
                             const juce::Optional<juce::AudioPlayHead::PositionInfo>& position) noexcept
{
    clockBlockStart = blockStartPosition;
    clockRate = 1.0;
    clockWrapAt = std::numeric_limits<int>::max();

    const double quarter = noteLengthSamples[3];

    if (! transportPlaying || ! std::isfinite (beats))
    {
        clockEndValid = false;
        clockPaceValid = false;
        return;
    }

    // Hosts round a block's start (to ticks of 1/1920 beat or coarser), jitter it, or let it
    // fall behind where the last block ended when their tempo changed inside that block. The
    // clock keeps the boundaries it counted (see lastStepCount), so such a block simply goes
    // on from where it starts. A move of a step or more either way, or a loop's wrap, is a
    // jump: the clock lands on the host's step. So is the first block after a stop or a
    // prepare.
    constexpr double tick = 1.0 / 1920.0;
    const double rounding = tick + 1.0 / quarter;
    bool continues = clockEndValid && fromQuarterNotes == clockFromQuarterNotes;
    double back = 0.0;
    // The host's loop while its cycle is active: it plays on from the loop's start where its
    // position reaches the loop's end, also where that falls inside a block.
    juce::Optional<juce::AudioPlayHead::LoopPoints> cycle;
    juce::Optional<juce::AudioPlayHead::LoopPoints> loop;

    // Cycle points closer together than the host's rounding are no loop: no host plays one.
    if (position.hasValue() && position->getIsLooping())
        if (const auto points = position->getLoopPoints(); points.hasValue() && points->ppqEnd - points->ppqStart >= rounding)
            cycle = points;

    if (fromQuarterNotes && cycle.hasValue() && std::isfinite (cycle->ppqStart) && std::isfinite (cycle->ppqEnd))
        loop = cycle;

    // Many hosts report their cycle whenever their loop switch is on, and wrap only where
    // their position reaches the loop's end from inside the loop. The cycle is only a hint,
    // taken where the host's position lies within its rounding of the loop's end: anywhere
    // else the host's position is followed.
    const bool atLoopEnd = loop.hasValue() && std::abs (beats - loop->ppqEnd) <= rounding;

    // A host whose position lies a little behind the true one has not wrapped yet where the
    // clock already has: it still plays the end of its pass.
    bool endOfPass = false;

    if (continues)
    {
        // Without quarter notes the samples say whether the host moved.
        back = fromQuarterNotes ? clockEndBeats - beats : (double) (clockEndSamples - blockStartPosition) / quarter;
        const double stepBeats = sequencerStepSamples() / quarter;

        if (atLoopEnd)
        {
            const double behind = clockEndBeats - (beats - (loop->ppqEnd - loop->ppqStart));

            if (std::abs (behind) < std::abs (back) && std::abs (behind) < stepBeats - rounding)
            {
                back = behind;
                endOfPass = true;
            }
        }

        const bool wrapped = cycle.hasValue() && back >= (cycle->ppqEnd - cycle->ppqStart) / 2.0;

        if (wrapped || std::abs (back) >= stepBeats - rounding)
            continues = false;
    }

    if (! continues)
        clockResync = true;

    // A host without quarter notes (and the own transport) counts its samples at each block's
    // tempo, so that after a tempo change its samples no longer say where its beats are: the
    // clock goes on from the beat the last block reached, and keeps that offset to the samples
    // until the tempo changes again.
    if (! fromQuarterNotes)
    {
        if (! continues)
            clockBeatOffset = 0.0;
        else if (quarter != clockQuarter)
            clockBeatOffset = clockEndBeats - back - beats;
    }

    // Some hosts report a ramp's start tempo on every block while their beats follow the
    // ramp. Measured over stretches of at least paceSamples at one reported tempo (enough to
    // see past the rounding of the positions), beats that run off that tempo by more than two
    // ticks in two stretches running give the clock the pace they keep. A one-off move (a
    // seek by less than a step) runs off in one stretch only.
    constexpr std::int64_t paceSamples = 8192;
    constexpr double paceTolerance = 2.0 * tick;

    if (fromQuarterNotes && continues && clockPaceValid && transportBpm == clockPaceTempo)
    {
        clockPaceSamples += clockLastSamples;
        clockRate = clockPaceRate;

        if (clockPaceSamples >= paceSamples)
        {
            const double heard = beats - clockPaceBeats;
            const double told = (double) clockPaceSamples / quarter;
            const double off = heard > 0.0 && std::abs (heard - told) > paceTolerance ? heard - told : 0.0;

            clockRate = off != 0.0 && clockPaceOff != 0.0 && (off > 0.0) == (clockPaceOff > 0.0) ? heard / told : 1.0;
            clockPaceRate = clockRate;
            clockPaceOff = off;
            clockPaceBeats = beats;
            clockPaceSamples = 0;
        }
    }
    else
    {
        clockPaceValid = fromQuarterNotes;
        clockPaceBeats = beats;
        clockPaceTempo = transportBpm;
        clockPaceSamples = 0;
        clockPaceRate = 1.0;
        clockPaceOff = 0.0;
    }

    // Where the host's position lies within its rounding of where the last block ended, the
    // block goes on from there: a host that rounds to ticks then plays what an exact one does.
    // So it does at a loop's end, where the host's position a little off the true one lies on
    // the other side of the wrap than the clock: the host wraps at the true end.
    double start = beats;
    const bool aheadOverLoopEnd = atLoopEnd && clockEndBeats < loop->ppqEnd && beats >= loop->ppqEnd;

    if (continues && fromQuarterNotes && ((std::abs (beats - clockEndBeats) <= rounding && quarter == clockQuarter) || aheadOverLoopEnd || endOfPass))
        start = clockEndBeats;

    if (! fromQuarterNotes)
        start = beats + clockBeatOffset;

    if (start != beats || clockRate != 1.0)
    {
        constexpr double limit = 9.0e18;
        // Without quarter notes the offset alone is rounded: the samples stay exact.
        const double samples = fromQuarterNotes ? std::floor (start * quarter / clockRate + 0.5)
                                                : (double) blockStartPosition + std::floor (clockBeatOffset * quarter + 0.5);

        if (std::abs (samples) < limit)
        {
            clockBlockStart = (std::int64_t) samples;
        }
        else
        {
            start = beats;
            clockRate = 1.0;
            clockBeatOffset = 0.0;
        }
    }

    double end = start + numSamples * clockRate / quarter;

    // The wrap inside the block: at the first position at or past the loop's end the clock
    // goes on from the loop's start (again every loop length), so that no step at or past
    // the end sounds and the loop's first step comes on the wrap.
    if (loop.hasValue() && start < loop->ppqEnd)
    {
        constexpr double limit = 9.0e18;
        const double first = std::ceil (loop->ppqEnd * quarter / clockRate - 1.0e-6);
        const double from = std::floor (loop->ppqStart * quarter / clockRate + 0.5);
        const double wrapAt = std::max (0.0, first - (double) clockBlockStart);

        if (std::abs (first) < limit && std::abs (from) < limit && first - from >= 1.0 && wrapAt < numSamples)
        {
            clockWrapAt = (int) wrapAt;
            clockLoopStart = (std::int64_t) from;
            clockLoopLength = (std::int64_t) (first - from);

            const std::int64_t lastWrap = clockWrapAt + (numSamples - 1 - clockWrapAt) / clockLoopLength * clockLoopLength;
            end = loop->ppqStart + (double) (numSamples - lastWrap) * clockRate / quarter;

            // Beats measured across a wrap say nothing of the host's pace.
            clockPaceValid = false;
        }
    }

    if (endOfPass)
        clockPaceValid = false;

    clockEndValid = true;
    clockFromQuarterNotes = fromQuarterNotes;
    clockEndBeats = end;
    clockEndSamples = blockStartPosition + numSamples;
    clockQuarter = quarter;
    clockLastSamples = numSamples;
}

void BWRenderer::updateNoteLengths() noexcept
{
    const double whole = 240.0 / transportBpm * sampleRate;

    if (std::isfinite (whole) && (whole != wholeNoteSamples || std::isnan (wholeNoteSamples)))
    {
        wholeNoteSamples = whole;

        for (size_t i = 0; i < noteLengthSamples.size(); ++i)
            noteLengthSamples[i] = whole * noteLengthDurations[i];
    }

    // A tempo change reaches running arpeggios at the next block.
    for (auto* g : { &robotGroup, &humanGroup, &playedGroup, &padGroup })
        if (g->mode == 0)
            g->stepLength = noteLengthFor (g->arpeggiatorNoteLength);
}

void BWRenderer::mergeKeyboard (juce::MidiBuffer& midi, int numSamples)
{
    // Malformed events are dropped before anything reads them: the keyboard state would
    // read bytes a truncated message does not have, and a long message would take a heap
    // block on this thread.
    bool malformed = false;

    for (const auto event : midi)
    {
        if (! isWellFormed (event.data, event.numBytes))
        {
            malformed = true;
            break;
        }
    }

    if (malformed)
    {
        validatedMidi.clear();

        for (const auto event : midi)
            if (isWellFormed (event.data, event.numBytes))
                validatedMidi.addEvent (event.data, event.numBytes, event.samplePosition);

        midi.clear();
        midi.addEvents (validatedMidi, 0, -1, 0);
    }

    if (numSamples > 0)
        keyboardState.processNextMidiBuffer (midi, 0, numSamples, true);
}

void BWRenderer::serveAllNotesOff (int t)
{
    stopVoiceGroup (playedGroup, t, playedMidi, true);
    stopVoiceGroup (padGroup, t, padMidi, true);
    stopVoiceGroup (robotGroup, t, robotMidi, true);
    stopVoiceGroup (humanGroup, t, humanMidi, true);

    for (auto* buffer : { &hostMidi, &robotMidi, &humanMidi, &padMidi, &playedMidi })
        for (int channel = 1; channel <= 16; ++channel)
            buffer->addEvent (juce::MidiMessage::controllerEvent (channel, 123, 0), t);

    // Every glide has just sent its note-off; the glides start afresh.
    for (auto* g : { &playedGroup, &padGroup, &robotGroup, &humanGroup })
    {
        g->reset();
        g->glideState.clear();
    }

    channelAssigner.allNotesOff();
    std::memset (soundingNotes, 0, sizeof (soundingNotes));

    if (activeKeys.get() != BWKeyBitset())
        activeKeys.set (BWKeyBitset(), BWWriteFlags::notify);
}

void BWRenderer::stopDisabledSequences (int t)
{
    const bool enabled = manager.sequencer.enabled.get();

    // Within one walk, a stop that already found its group quiet is not repeated.
    auto stop = [this, t] (VoiceGroup& g, juce::MidiBuffer& out)
    {
        if (g.voiceCount == 0 && g.quietStamp == quietStamp && g.quietNote == g.note && ! g.hasActiveGlides())
            return;

        stopVoiceGroup (g, t, out, true);
    };

    if (sequencerStarted && ! transportPlaying)
    {
        infinityCycleCount = 0;
        sequencerStarted = false;

        if (sequencerRunning.get())
            sequencerRunning.set (false, BWWriteFlags::notify);

        stop (robotGroup, robotMidi);
        stop (humanGroup, humanMidi);
        return;
    }

    if (! (enabled && manager.sequencer.robotEnabled.get()))
        stop (robotGroup, robotMidi);

    if (! (enabled && manager.sequencer.humanEnabled.get()))
        stop (humanGroup, humanMidi);
}

void BWRenderer::revoiceTriggeredChord()
{
    auto& g = playedGroup;

    if (g.mode != 0 || g.voiceCount == 0 || g.startedCount == 0)
        return;

    const auto triggered = triggeredChord.get();

    if (! triggered.first || triggered.second.mode != BWChordMode::arpeggiator)
        return;

    BWVoicingContext context;
    context.noteLengths = noteLengthSamples;

    for (size_t i = 0; i < 5; ++i)
        context.voiceChannels[i] = g.channels[i];

    // The key's own reference: a soft key's arpeggio stays soft.
    const auto voicing = BWChord::computeVoicing (triggered.second, (int) sampleRate, manager.sequencer.globalOctave.get(),
                                                  playedVelocityReference, context);

    // The arpeggio keeps running: its note, channels, struck notes, clock and step stay.
    g.voiceCount = voicing.voiceCount;
    g.pitches = voicing.pitches;
    g.velocities = voicing.velocities;
    g.arpeggiatorMode = voicing.arpeggiatorMode;
    g.arpeggiatorNoteLength = voicing.arpeggiatorNoteLength;
    g.arpeggiatorSwing = voicing.arpeggiatorSwing;
    g.stepLength = noteLengthFor (g.arpeggiatorNoteLength);
}

void BWRenderer::postPad (const BWChord& chord, int velocity, bool gate) noexcept
{
    padPost.post ({ chord, velocity, gate });
}

void BWRenderer::takePadPost() noexcept
{
    BWPadPost::Item item;
    if (! padPost.take (item))
        return;

    if (item.gate)
    {
        padChord = item.chord;
        padVelocity = item.velocity;
    }
    padGate = item.gate;
    padEvent.store (true);
}

void BWRenderer::process (juce::MidiBuffer& midi, int numSamples,
                          const juce::Optional<juce::AudioPlayHead::PositionInfo>& position)
{
    // One fluid-transition mode for the whole block: a state loaded on another thread
    // switches it between blocks, never between a note's strike and its end in one walk.
    // Until the switch is served below, blockFluid still holds the mode of the last block,
    // under which everything that sounds now was struck.
    const bool fluid = fluidTransitions.get();
    inBlock = true;
    numSamples = std::max (0, numSamples);
    // Nothing of a block is ever stamped past its last sample.
    const int lastSample = std::max (0, numSamples - 1);

    forgetQuietStops();
    updateTransport (numSamples, position);

    if (blockStartPosition < 0)
        preRoll = blockStartPosition < -(std::int64_t) numSamples ? numSamples : (int) -blockStartPosition;
    else
        preRoll = 0;

    walkLength = numSamples - preRoll;

    mergeKeyboard (midi, numSamples);
    takePadPost();

    for (auto* buffer : { &hostMidi, &robotMidi, &humanMidi, &padMidi, &playedMidi })
        buffer->clear();

    // An empty block has no sample to stamp the all-notes-off at: the request waits, and so
    // does a switch of fluid transitions. Served at the block's first sample, before anything
    // of the block can sound. A switch ends every note under the mode it was struck in, here
    // on the audio thread: a state loaded between blocks faster than real time (an offline
    // bounce, a host rendering ahead) must not wait for a listener on the message thread, by
    // whose turn notes struck under the new mode would be ended under the old one or the
    // other way round.
    if (numSamples > 0)
    {
        const bool requested = allNotesOffRequested.exchange (false);

        if (requested || fluid != blockFluid)
            serveAllNotesOff (0);

        blockFluid = fluid;
    }

    refreshSequences();

    auto event = midi.cbegin();
    const auto end = midi.cend();

    // The walk covers the whole block, the samples before position 0 too (a count-in, a
    // negative timeline): keys, pads and the stops must work there. Only the sequencer clock
    // waits for position 0. i is the clock's index, counted from the block's position 0.
    // Unless the reference walk is asked for, it visits only the samples where something is
    // due and jumps over the rest.
    for (int t = 0; t < numSamples; ++t)
    {
        const int i = t - preRoll;

        for (; event != end && (*event).samplePosition <= t; ++event)
            handleEvent (*event, t);

        if (i >= 0 && transportPlaying && manager.sequencer.enabled.get())
            runSequencerClock (i);

        if (currentStep.get() != sequenceStep)
            currentStep.set (sequenceStep, BWWriteFlags::notify);

        stopDisabledSequences (t);

        if (triggeredChordChanged.load (std::memory_order_relaxed) && triggeredChordChanged.exchange (false))
            revoiceTriggeredChord();

        renderVoiceGroup (t, playedGroup, playedMidi);
        renderVoiceGroup (t, robotGroup, robotMidi);
        renderVoiceGroup (t, humanGroup, humanMidi);

        runPads (i);

        if (! referenceWalk)
        {
            const int next = std::min (numSamples, nextBusySample (t, event != end ? (*event).samplePosition : numSamples));

            // The samples in between would only move clocks on.
            skipIdleSamples (t + 1, next);

            t = std::max (t, next - 1);
        }
    }

    // Events stamped past the block's end still count: a lost note-off would leave a chord
    // sounding. They take effect at the block's last sample.
    for (; event != end; ++event)
        handleEvent (*event, lastSample);

    midi.swapWith (hostMidi);
    inBlock = false;
}
