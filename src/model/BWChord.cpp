#include "model/BWChord.h"

#include <algorithm>

#include "model/BWChordTables.h"

namespace
{
const ChordNameMap& chordNameMap()
{
    // Built once, on the first request for a name; the initialisation of a function-local
    // static is thread-safe, and the map is only read afterwards.
    static const ChordNameMap map = buildChordNameMap();
    return map;
}

bool voiceEnabled (const BWChord& chord, int voice) noexcept
{
    return chord.inversions[static_cast<std::size_t> (voice)].enabled != 0;
}
} // namespace

PitchClasses BWChord::getPitchClasses (const BWChord& chord) noexcept
{
    const auto& scale = scaleAt (chord.scale);
    const auto& type = chordTypeAt (chord.chord);
    const int root = validRoot (chord.root);
    const int n = std::min<int> (type.noteCount, 5);

    std::array<int, 5> retained {};
    int count = 0;

    for (int k = 0; k < n; ++k)
    {
        if (! voiceEnabled (chord, k))
            continue;

        const int x = chord.note + type.intervals[static_cast<std::size_t> (k)] + (chord.absolute != 0 ? 0 : root);
        const int p = snapTone (x, root, scale);
        const int pc = pitchClassOf (p);

        bool seen = false;
        for (int i = 0; i < count; ++i)
            seen = seen || pitchClassOf (retained[static_cast<std::size_t> (i)]) == pc;

        if (! seen)
            retained[static_cast<std::size_t> (count++)] = p;
    }

    PitchClasses result;
    result.count = count;
    if (count > 0)
    {
        result.bass = pitchClassOf (retained[0]);
        // Snap rows never decrease and intervals ascend, so no later pitch lies below the first.
        for (int i = 0; i < count; ++i)
            result.relative[static_cast<std::size_t> (i)] = static_cast<std::uint8_t> (retained[static_cast<std::size_t> (i)] - retained[0]);
    }
    return result;
}

juce::String BWChord::getName (const BWChord& chord)
{
    const auto& map = chordNameMap();

    bool anyEnabled = false;
    for (int k = 0; k < 5; ++k)
        anyEnabled = anyEnabled || voiceEnabled (chord, k);

    if (! anyEnabled)
        return {};

    const auto classes = getPitchClasses (chord);

    // Voices enabled only beyond the chord type's note count sound nothing: no bass to name.
    if (classes.count == 0)
        return {};

    std::uint64_t mask = 0;
    std::array<int, 5> relative {};
    for (int i = 0; i < classes.count; ++i)
    {
        relative[static_cast<std::size_t> (i)] = classes.relative[static_cast<std::size_t> (i)];
        mask |= std::uint64_t { 1 } << pitchClassOf (relative[static_cast<std::size_t> (i)] + classes.bass);
    }

    const auto candidates = map.equal_range (mask);
    int bass = classes.bass;

    for (int attempt = 0; attempt < classes.count; ++attempt)
    {
        for (auto it = candidates.first; it != candidates.second; ++it)
            if (it->second.first == bass)
                return juce::String (NoteNames[static_cast<std::size_t> (bass)])
                     + ChordTypeTable[static_cast<std::size_t> (it->second.second)].symbol;

        // Try the next sounding pitch class as the bass, the old bass moving up an octave.
        // Relative values can turn negative after a few turns (an interval above an octave),
        // hence the non-negative modulo.
        const int last = classes.count - 1;
        for (int i = 0; i < last; ++i)
            relative[static_cast<std::size_t> (i)] = relative[static_cast<std::size_t> (i + 1)];
        relative[static_cast<std::size_t> (last)] = 12;

        const int first = relative[0];
        bass = pitchClassOf (bass + first);
        for (int i = 0; i < classes.count; ++i)
            relative[static_cast<std::size_t> (i)] -= first;
    }

    return NoteNames[static_cast<std::size_t> (classes.bass)];
}

BWChordVoicing BWChord::computeVoicing (const BWChord& chord, int timeUnit, int octaveOffset,
                                        int velocityReference, BWVoicingContext context) noexcept
{
    const auto& scale = scaleAt (chord.scale);
    const auto& type = chordTypeAt (chord.chord);
    const int root = validRoot (chord.root);
    const int n = std::min<int> (type.noteCount, 5);

    BWChordVoicing voicing;
    voicing.note = chord.note;
    voicing.mode = static_cast<std::uint8_t> (chord.mode);
    voicing.arpeggiatorMode = static_cast<std::uint8_t> (chord.arpeggiatorMode);
    voicing.arpeggiatorNoteLength = static_cast<std::uint8_t> (chord.arpeggiatorNoteLength);
    voicing.arpeggiatorSwing = chord.arpeggiatorSwing;

    int voiceCount = 0;
    for (int k = 0; k < n; ++k)
        if (voiceEnabled (chord, k))
            ++voiceCount;

    voicing.voiceCount = voiceCount;
    if (voiceCount == 0)
        return voicing;

    // Inversion: whole-octave shifts per voice, wrapping over the chord type's voices.
    std::array<int, 5> shifts {};
    const int inversion = chord.chordInversion;
    if (chord.invertChord != 0 && inversion != 4 && inversion <= 8)
    {
        if (inversion > 4)
            for (int j = 0; j <= inversion - 5; ++j)
                shifts[static_cast<std::size_t> (j % n)] += 1;
        else
            for (int j = 0; j <= 3 - inversion; ++j)
                shifts[static_cast<std::size_t> ((2 * n - 1 - j) % n)] -= 1;
    }

    // Beyond +-11 octaves every pitch is out of MIDI range anyway; clamping keeps the
    // arithmetic far from overflow.
    const int octaves = juce::jlimit (-11, 11, octaveOffset);
    const auto mode = static_cast<std::uint8_t> (chord.mode);

    int slot = 0;
    for (int k = 0; k < n && slot < voiceCount; ++k)
    {
        if (! voiceEnabled (chord, k))
            continue;

        const auto voice = static_cast<std::size_t> (k);
        const auto j = static_cast<std::size_t> (slot);

        const int x = chord.note + 12 * chord.inversions[voice].octave + type.intervals[voice]
                    + (chord.absolute != 0 ? 0 : root);
        int p = snapTone (x, root, scale) + 12 * shifts[voice];

        while (p > 127)
            p -= 12;
        if (p < 0)
            p = pitchClassOf (p);

        // The offset goes on after the fold: the pitch may leave 0..127, which marks the slot
        // silent rather than wrapping or clamping it onto another note.
        voicing.pitches[j] = static_cast<std::int16_t> (p + 12 * octaves);

        voicing.velocities[j] = static_cast<std::uint8_t> (
            static_cast<int> (static_cast<float> (chord.velocities[voice] * velocityReference) / 127.0f));

        voicing.channels[j] = static_cast<std::uint8_t> (context.voiceChannels[voice] & 0xff);

        std::int32_t timing = 0;
        if (mode == static_cast<std::uint8_t> (BWChordMode::timing))
        {
            timing = static_cast<std::int32_t> (static_cast<float> (chord.timings[voice]) / 127.0f
                                                * static_cast<float> (timeUnit) * 0.5f);
        }
        else if (mode == static_cast<std::uint8_t> (BWChordMode::syncTiming))
        {
            const int s = chord.syncTimings[voice];
            // 12 means no delay; anything larger cannot come from the editors and gets the same.
            if (s < numNoteLengths)
                timing = static_cast<std::int32_t> (context.noteLengths[static_cast<std::size_t> (s)]);
        }
        voicing.timings[j] = timing;

        ++slot;
    }

    return voicing;
}
