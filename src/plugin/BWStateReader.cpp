// The reader of the state document. Lenient by design: missing attributes take reading
// defaults, missing elements leave the model as it is, unknown ones are ignored. Every value
// that later indexes a table, divides or sizes a list is checked against its domain here and
// takes its reading default when it falls outside, so a damaged or hostile document can
// never leave an impossible value in the model.

#include "plugin/BWManager.h"

#include "engine/BWMidiLearnEdits.h"
#include "plugin/BWSafeFiles.h"
#include "plugin/BWStateText.h"
#include "plugin/BWTextLists.h"

#include <cmath>
#include <limits>

namespace
{
// Elements are matched without regard to letter case, first match in document order.
const juce::XmlElement* findChild (const juce::XmlElement& parent, const char* tag)
{
    for (auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (tag))
            return child;

    return nullptr;
}

int readIntAttribute (const juce::XmlElement& e, const juce::Identifier& name, int fallback)
{
    if (e.hasAttribute (name))
        return readInt (e.getStringAttribute (name));

    return fallback;
}

// The attribute's value when it lies in lo..hi, else (also when missing) the fallback.
int readIntIn (const juce::XmlElement& e, const juce::Identifier& name, int lo, int hi, int fallback)
{
    const int value = readIntAttribute (e, name, fallback);
    return value >= lo && value <= hi ? value : fallback;
}

bool readBool (const juce::XmlElement& e, const juce::Identifier& name, bool fallback)
{
    return e.getBoolAttribute (name, fallback);
}

juce::String readText (const juce::XmlElement& e, const juce::Identifier& name)
{
    return e.getStringAttribute (name);
}

template <std::size_t N>
std::bitset<N> readBits (const juce::XmlElement& e, const char* name)
{
    return readBitSet<N> (readText (e, name));
}

// A range from its two attributes: start = min, end = the larger of min and max. A start
// outside lo..startHi or an end outside lo..hi gives the fallback range.
juce::Range<int> readRange (const juce::XmlElement& e, const char* minName, const char* maxName, int lo, int startHi,
                            int hi, juce::Range<int> fallback)
{
    const int start = readIntAttribute (e, minName, fallback.getStart());
    const int end = readIntAttribute (e, maxName, fallback.getEnd());

    if (start < lo || start > startHi || end < lo || end > hi)
        return fallback;

    return { start, juce::jmax (start, end) };
}

// Voice velocities and free timings are 0..127 as the editor sets them; a roll from a range
// ending at 128 can give 128. The chord editor carries the dice's values through chord bytes,
// so anything wider would be narrowed later and save differently.
constexpr int voiceValueMax = 128;
// Range starts stay on the editor's 0..122 scale: a roll rescales the start by 127 / 122, so a
// higher start would roll values past voiceValueMax.
constexpr int rangeStartMax = 122;
constexpr int arpeggiatorSwingMax = 127;
// Progression entries are pitch classes above the dice root; generation adds them to a note.
constexpr int progressionEntryMax = 11;

template <typename Array>
bool allIn (const Array& values, int lo, int hi) noexcept
{
    for (auto v : values)
        if ((int) v < lo || (int) v > hi)
            return false;

    return true;
}

// Five voice values, each in 0..voiceValueMax; anything else gives five zeros.
BWVoiceInts readVoiceValues (const juce::String& text)
{
    const auto values = readIntArray (text);
    return allIn (values, 0, voiceValueMax) ? values : BWVoiceInts {};
}

BWVoiceInts readVoiceValues (const juce::XmlElement& e, const char* name) { return readVoiceValues (readText (e, name)); }

// A chord's voice values, checked before they are narrowed to its bytes: the chord editor
// carries a triggered chord's values into the dice.
std::array<std::uint8_t, 5> readVoiceBytes (const juce::String& text)
{
    const auto values = readVoiceValues (text);
    std::array<std::uint8_t, 5> bytes {};

    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (std::uint8_t) values[i];

    return bytes;
}

// Exactly ten items: enabled flag, octave shift, for each of the five voices. Octave shifts
// are -1, 0 or +1 (the chord editor carries the dice's through chord bytes); any other gives
// the fallback.
template <typename Inversions, typename Store>
Inversions readInversions (const juce::String& text, Inversions fallback, Store&& store)
{
    const auto items = readIntList (text, 11);

    if (items.size() != 10)
        return fallback;

    for (std::size_t v = 0; v < 5; ++v)
        if (items[2 * v + 1] < -1 || items[2 * v + 1] > 1)
            return fallback;

    Inversions result {};

    for (std::size_t v = 0; v < 5; ++v)
        store (result[v], items[2 * v] != 0, items[2 * v + 1]);

    return result;
}

BWVoiceInversions readDiceInversions (const juce::XmlElement& e)
{
    BWVoiceInversions fallback {};

    for (auto& voice : fallback)
        voice = { true, 0 };

    return readInversions (readText (e, "inversions"), fallback, [] (BWVoiceInversion& v, bool enabled, int octave)
                           { v = { enabled, octave }; });
}

// Synchronised timings index the note-length table (12 = no delay); any item outside gives
// the attribute's default.
template <typename Array>
bool syncTimingsInDomain (const Array& values) noexcept
{
    return allIn (values, 0, (int) syncTimingNoDelay);
}

template <typename T, typename Undo>
void store (BWValue<T, Undo>& value, const T& contents)
{
    value.set (contents, BWWriteFlags::notify);
}

// New places of a list take this record.
BWChord newChordRecord() noexcept
{
    BWChord chord {};
    chord.chordInversion = 4;
    chord.velocities = { 100, 100, 100, 100, 100 };
    chord.arpeggiatorNoteLength = BWNoteLength::eighth;
    chord.absolute = 1;
    return chord;
}

// The values of an element's attributes for a fixed table of names, gathered in one walk.
// Attribute names are pooled identifiers, so equal names share their text.
class AttributeView
{
public:
    template <std::size_t N>
    AttributeView (const juce::XmlElement& e, const std::array<juce::Identifier, N>& names)
    {
        static_assert (N <= 32, "a view holds at most 32 names");
        const int n = e.getNumAttributes();

        for (int i = 0; i < n; ++i)
        {
            const auto* text = e.getAttributeName (i).getCharPointer().getAddress();

            for (std::size_t k = 0; k < N; ++k)
            {
                if (values[k] == nullptr && names[k].getCharPointer().getAddress() == text)
                {
                    values[k] = &e.getAttributeValue (i);
                    break;
                }
            }
        }
    }

    // The value of the first attribute named by entry `index` of the table, or null.
    const juce::String* find (int index) const noexcept { return values[(std::size_t) index]; }

private:
    std::array<const juce::String*, 32> values {};
};

// As XmlElement::getBoolAttribute reads a present attribute.
bool boolText (const juce::String& text) noexcept
{
    const auto c = *text.getCharPointer().findEndOfWhitespace();
    return c == '1' || c == 't' || c == 'T' || c == 'y' || c == 'Y';
}

template <typename List>
void readList (List& list, const juce::XmlElement& element, int firstStepLimit)
{
    const int capacity = (int) list.capacity();
    const int count = juce::jlimit (0, capacity, readIntAttribute (element, "chordsCount", 0));

    while ((int) list.size() > count)
        list.pop_back();

    while ((int) list.size() < count)
        list.push_back (newChordRecord());

    int index = 0;

    for (auto* child : element.getChildIterator())
    {
        if (index >= count)
            break;

        auto& chord = list[(std::size_t) index];
        BWManager::readChord (chord, *child, index);

        if ((int) chord.firstStep > firstStepLimit)
            chord.firstStep = (std::uint8_t) index;

        ++index;
    }
}
} // namespace

void BWManager::readChordList (BWChordList& list, const juce::XmlElement& element)
{
    readList (list, element, 255);
}

void BWManager::readChordList (BWPadList& list, const juce::XmlElement& element)
{
    // A pad's first step is its pad index.
    readList (list, element, maxPadChords - 1);
}

void BWManager::readChord (BWChord& c, const juce::XmlElement& e, int index)
{
    // The lists hold up to 144 chords of 30 attributes each: the element's attributes are
    // matched to the names once, by their pooled text.
    const AttributeView view (e, chordAttr::names());

    auto intOf = [&view] (int name, int fallback)
    {
        auto* value = view.find (name);
        return value != nullptr ? readInt (*value) : fallback;
    };
    auto byte = [&] (int name, int fallback) { return (std::uint8_t) (intOf (name, fallback) & 0xff); };
    auto byteIn = [&] (int name, int lo, int hi, int fallback)
    {
        const int value = intOf (name, fallback);
        return (std::uint8_t) (value >= lo && value <= hi ? value : fallback);
    };
    auto flag = [&view] (int name, bool fallback)
    {
        auto* value = view.find (name);
        return (std::uint8_t) ((value != nullptr ? boolText (*value) : fallback) ? 1 : 0);
    };
    auto text = [&view] (int name)
    {
        auto* value = view.find (name);
        return value != nullptr ? *value : juce::String();
    };

    c.lock = flag (chordAttr::lock, false);
    c.invertChord = flag (chordAttr::invertChord, false);
    c.chordInversion = byteIn (chordAttr::chordInversion, 0, 8, 4);
    c.chordInversionTrigger = flag (chordAttr::chordInversionTrigger, false);

    std::array<BWChord::Inversion, 5> allEnabled {};

    for (auto& voice : allEnabled)
        voice = { 1, 0 };

    c.inversions = readInversions (text (chordAttr::inversions), allEnabled,
                                   [] (BWChord::Inversion& v, bool enabled, int octave)
                                   {
                                       v.enabled = enabled ? 1 : 0;
                                       v.octave = (std::int8_t) octave;
                                   });

    const auto locks = readBoolArray (text (chordAttr::locks));

    for (std::size_t i = 0; i < locks.size(); ++i)
        c.locks[i] = locks[i] ? 1 : 0;

    c.inversionsInfinity = flag (chordAttr::inversionsInfinity, false);
    c.inversionsLock = flag (chordAttr::inversionsLock, false);
    c.velocities = readVoiceBytes (text (chordAttr::velocities));
    c.velocitiesInfinity = flag (chordAttr::velocitiesInfinity, false);
    c.velocitiesLock = flag (chordAttr::velocitiesLock, false);
    c.mode = (BWChordMode) byteIn (chordAttr::mode, 0, 2, 1);
    c.timings = readVoiceBytes (text (chordAttr::timings));
    c.timingsInfinity = flag (chordAttr::timingsInfinity, false);
    c.timingsLock = flag (chordAttr::timingsLock, false);
    c.arpeggiatorMode = (BWArpeggiatorMode) byteIn (chordAttr::arpeggiatorMode, 0, numArpeggiatorModes - 1, 0);
    c.arpeggiatorModeTrigger = flag (chordAttr::arpeggiatorModeTrigger, false);
    c.arpeggiatorNoteLength = (BWNoteLength) byteIn (chordAttr::arpeggiatorNoteLength, 0, numNoteLengths - 1, 7);
    c.arpeggiatorNoteLengthTrigger = flag (chordAttr::arpeggiatorNoteLengthTrigger, false);
    c.arpeggiatorSwing = byteIn (chordAttr::arpeggiatorSwing, 0, arpeggiatorSwingMax, 0);

    const auto syncTimings = readByteArray (text (chordAttr::syncTimings));
    c.syncTimings = syncTimingsInDomain (syncTimings) ? syncTimings : std::array<std::uint8_t, 5> {};

    c.syncTimingsInfinity = flag (chordAttr::syncTimingsInfinity, false);
    c.syncTimingsLock = flag (chordAttr::syncTimingsLock, false);
    c.firstStep = byte (chordAttr::firstStep, index);
    c.steps = byte (chordAttr::steps, 1);
    c.note = byteIn (chordAttr::note, 0, 127, 72);
    c.root = byteIn (chordAttr::root, 0, 11, 0);
    c.scale = byteIn (chordAttr::scale, 0, 41, 0);
    c.chord = byteIn (chordAttr::chord, 0, 51, 0);
    c.absolute = flag (chordAttr::absolute, true);
}

void BWManager::readState (const juce::XmlElement* root, int mode, bool fromPreset)
{
    // Fast-slot loads reach this through the message thread; a block never reads a document
    // (it allocates and may open devices).
    jassert (! onAudioThread);

    if (root == nullptr || mode < 0 || mode > 2)
        return;

    if (mode == 0)
    {
        if (! fromPreset)
            restoreCurrentPreset (root->getStringAttribute ("loaded-preset"));

        if (! fromPreset)
        {
            store (collapsed, readBool (*root, "collapsed", false));

            const auto boundsText = root->getStringAttribute ("editorBounds");

            if (boundsText.isNotEmpty())
            {
                auto items = juce::StringArray::fromTokens (boundsText.trimStart(), ",; \t\r\n", "");
                items.removeEmptyStrings();
                auto item = [&items] (int i) { return i < items.size() ? readInt (items[i]) : 0; };
                store (editorBounds, juce::Rectangle<int> (item (0), item (1), item (2), item (3)));
            }
        }

        store (padsVisible, readBool (*root, "padsVisible", false));
        store (bendSettingsVisible, readBool (*root, "bendSettingsVisible", false));

        if (auto* r = findChild (*root, "Renderer"))
            readRenderer (*r, fromPreset);

        if (auto* d = findChild (*root, "Dice"))
            readDice (*d);

        if (auto* m = findChild (*root, "MidiManager"))
            readMidiManager (*m);
    }

    auto* sequencerElement = findChild (*root, "Sequencer");

    if (sequencerElement == nullptr)
        return;

    if (mode == 0 || mode == 1)
        readSequencer (*sequencerElement);

    if (mode == 0 || mode == 2)
    {
        if (auto* pads = findChild (*sequencerElement, "PadsState"))
        {
            auto list = sequencer.padsState.get();
            readChordList (list, *pads);
            store (sequencer.padsState, list);
        }
    }
}

void BWManager::readRenderer (const juce::XmlElement& r, bool fromPreset)
{
    if (! fromPreset)
    {
        store (renderer.syncToHost, readBool (r, "syncToHost", true));

        if (! renderer.syncToHost.get())
        {
            // Tempo divides the note lengths and the export's tempo: finite and positive only.
            const double bpm = r.getDoubleAttribute ("bpm", 90.0);
            store (renderer.bpm, std::isfinite (bpm) && bpm > 0.0 ? bpm : 90.0);
        }
    }

    store (renderer.fluidTransitions, readBool (r, "fluidTransitions", false));
    // The bend range divides every glide's pitch-bend step.
    const int bendRange = readIntAttribute (r, "fluidTransitionBendRange", 48);
    store (renderer.fluidTransitionBendRange, bendRange >= 1 ? bendRange : 48);

    const double duration = r.getDoubleAttribute ("fluidTransitionDuration", 0.1);
    const float durationF = (float) duration;
    store (renderer.fluidTransitionDuration, std::isfinite (durationF) && durationF >= 0.0f ? durationF : 0.1f);
    store (renderer.synthIsEnabled, readBool (r, "synthIsEnabled", true));
}

void BWManager::readDice (const juce::XmlElement& e)
{
    auto& d = dice;

    store (d.root, readIntIn (e, "root", 0, 11, 0));
    store (d.rootTrigger, readBool (e, "rootTrigger", false));
    store (d.rootsTriggered, readBits<12> (e, "rootsTriggered"));
    store (d.scale, readIntIn (e, "scale", 0, 41, 0));
    store (d.scaleTrigger, readBool (e, "scaleTrigger", false));
    store (d.scalesTriggered, readBits<42> (e, "scalesTriggered"));
    store (d.chord, readIntIn (e, "chord", 0, 51, 0));
    store (d.chordTrigger, readBool (e, "chordTrigger", false));
    store (d.chordsTriggered, readBits<52> (e, "chordsTriggered"));
    store (d.invertChord, readBool (e, "invertChord", false));
    store (d.chordInversion, readIntIn (e, "chordInversion", 0, 8, 4));
    store (d.chordInversionsTriggered, readBits<9> (e, "chordInversionsTriggered"));
    store (d.chordInversionTrigger, readBool (e, "chordInversionTrigger", false));
    store (d.inversions, readDiceInversions (e));
    store (d.locks, readBoolArray (readText (e, "locks")));
    store (d.inversionsInfinity, readBool (e, "inversionsInfinity", false));
    store (d.inversionsLock, readBool (e, "inversionsLock", false));
    store (d.velocityRange, readRange (e, "velocityRangeMin", "velocityRangeMax", 0, rangeStartMax, voiceValueMax, { 0, 100 }));
    store (d.velocities, readVoiceValues (e, "velocities"));
    store (d.velocitiesInfinity, readBool (e, "velocitiesInfinity", false));
    store (d.velocitiesLock, readBool (e, "velocitiesLock", false));
    store (d.chordMode, (BWChordMode) readIntIn (e, "chordMode", 0, 2, 1));
    store (d.timingRange, readRange (e, "timingRangeMin", "timingRangeMax", 0, rangeStartMax, voiceValueMax, { 0, 0 }));
    store (d.timings, readVoiceValues (e, "timings"));
    store (d.timingsInfinity, readBool (e, "timingsInfinity", false));
    store (d.timingsLock, readBool (e, "timingsLock", false));
    store (d.arpeggiatorMode, (BWArpeggiatorMode) readIntIn (e, "arpeggiatorMode", 0, numArpeggiatorModes - 1, 0));
    store (d.arpeggiatorModeTriggered, readBits<6> (e, "arpeggiatorModeTriggered"));
    store (d.arpeggiatorModeTrigger, readBool (e, "arpeggiatorModeTrigger", false));
    store (d.arpeggiatorNoteLength, (BWNoteLength) readIntIn (e, "arpeggiatorNoteLength", 0, numNoteLengths - 1, 7));
    store (d.arpeggiatorNoteLengthTriggered, readBits<12> (e, "arpeggiatorNoteLengthTriggered"));
    store (d.arpeggiatorNoteLengthTrigger, readBool (e, "arpeggiatorNoteLengthTrigger", false));
    store (d.arpeggiatorSwing, readIntIn (e, "arpeggiatorSwing", 0, arpeggiatorSwingMax, 0));
    // Synchronised timings are note-length indices (12 = no delay).
    store (d.syncTimingRange, readRange (e, "syncTimingRangeMin", "syncTimingRangeMax", 0, syncTimingNoDelay,
                                         syncTimingNoDelay, { 3, 12 }));

    const auto syncTimings = readIntArray (readText (e, "syncTimings"));
    store (d.syncTimings, syncTimingsInDomain (syncTimings) ? syncTimings : BWVoiceInts {});

    store (d.syncTimingsInfinity, readBool (e, "syncTimingsInfinity", false));
    store (d.syncTimingsLock, readBool (e, "syncTimingsLock", false));
    store (d.absoluteChordRoot, readBool (e, "absoluteChordRoot", false));
    store (d.absoluteVelocity, readBool (e, "absoluteVelocity", true));
}

void BWManager::readMidiManager (const juce::XmlElement& e)
{
    auto& m = midiManager;

    if (auto* inputs = findChild (e, "Inputs"))
    {
        m.setInputChannel (readIntIn (*inputs, "channel", 0, 16, 0));
        m.notifyListeners (&BWMidiManager::Listener::inputsChanged);
    }

    if (auto* outputs = findChild (e, "Outputs"))
    {
        // Slots are emptied under the lock; the devices close here, outside it, once their
        // last slot has let them go.
        std::array<std::shared_ptr<BWMidiDevices::Output>, BWMidiManager::numOutputs> released;
        {
            const juce::ScopedLock sl (m.outputLock);

            for (std::size_t slot = 0; slot < released.size(); ++slot)
                released[slot] = std::move (m.outputs[slot]);
        }

        for (auto& output : released)
            output.reset();

        for (auto* child : outputs->getChildIterator())
        {
            if (! child->hasAttribute ("Type") || ! child->hasAttribute ("DeviceName"))
                continue;

            const int slot = readIntAttribute (*child, "Type", 0);
            const auto name = child->getStringAttribute ("DeviceName");

            if (slot < 0 || slot >= BWMidiManager::numOutputs)
                continue;

            // A device named with characters a state cannot hold was stored with U+FFFD in
            // their place; the exact spelling wins. (storableText copies only such a name.)
            int deviceIndex = -1;
            {
                const juce::ScopedLock sl (m.outputLock);

                for (int i = 0; i < m.outputDevices.size(); ++i)
                {
                    const auto& deviceName = m.outputDevices.getReference (i).name;

                    if (deviceName == name)
                    {
                        deviceIndex = i;
                        break;
                    }

                    if (deviceIndex < 0 && BWSafeFiles::storableText (deviceName) == name)
                        deviceIndex = i;
                }
            }

            // Opens outside the lock and installs under a short one.
            if (deviceIndex >= 0)
                m.openOutput (slot, deviceIndex);
        }

        m.notifyListeners (&BWMidiManager::Listener::outputsChanged);
    }

    if (auto* mappings = findChild (e, "Mappings"))
    {
        // Read into a table of its own and installed whole: a block running meanwhile on the
        // audio thread must never find the table emptied, or a pad's key would play as a note
        // whose note-off, once the table is back, goes to the pad and leaves the chord hanging.
        auto table = BWMidiLearnTable::readFrom (m);
        BWMidiLearnEdits::clear (table);

        for (auto* row : mappings->getChildIterator())
        {
            if (! row->getTagName().equalsIgnoreCase ("Mapping"))
                continue;

            const int cid = readIntAttribute (*row, "cid", -1);
            const bool mapped = readBool (*row, "mapped", false);
            const bool cc = readBool (*row, "cc", true);
            const int trigger = readIntAttribute (*row, "trigger", -1);

            if (cid < 0 || cid >= BWMidiManager::numTargets)
                continue;

            if (! ((trigger >= 0 && trigger <= 127) || trigger == BWMidiManager::noNumber))
                continue;

            const auto kind = cc ? BWMidiManager::kindController : BWMidiManager::kindNote;

            // A row is learned only with a number to listen to; one without reads as not
            // mapped, as the settings list shows it. One controller or note drives one target:
            // the later row takes it and the earlier row that held it is disabled, so rows and
            // reverse tables agree. A row not learned keeps its number, disabled.
            if (mapped && trigger <= 127)
            {
                BWMidiLearnEdits::chooseNumber (table, cid, kind, trigger);
            }
            else
            {
                BWMidiLearnEdits::chooseNumber (table, cid, kind, BWMidiManager::noNumber);
                table.rows[(size_t) cid].number = (std::uint8_t) trigger;
            }
        }

        m.setMappings (table);
        m.notifyListeners (&BWMidiManager::Listener::mappingsChanged);
    }

    if (auto* channels = findChild (e, "Channels"))
    {
        for (auto* row : channels->getChildIterator())
        {
            if (! row->getTagName().equalsIgnoreCase ("Channel"))
                continue;

            if (! row->hasAttribute ("Voice") || ! row->hasAttribute ("Channel"))
                continue;

            const int voice = readIntAttribute (*row, "Voice", 0);

            if (voice < 0 || voice >= BWMidiManager::numVoices)
                continue;

            m.setVoiceChannel (voice, readIntIn (*row, "Channel", 1, 16, 1));
        }

        m.notifyListeners (&BWMidiManager::Listener::voiceChannelsChanged);
    }
}

void BWManager::readSequencer (const juce::XmlElement& e)
{
    auto& s = sequencer;

    store (s.enabled, readBool (e, "enabled", false));
    store (s.globalOctave, readIntIn (e, "globalOctave", -2, 2, 0));
    const int steps = readIntIn (e, "steps", 1, maxSequenceChords, 32);
    store (s.steps, steps);
    store (s.noteLength, (BWNoteLength) readIntIn (e, "noteLength", 0, numNoteLengths - 1, 3));
    store (s.linear, readBool (e, "linear", true));

    {
        const int preset = readIntAttribute (e, "rhythmicPreset", 0);
        const int available = numBuiltInRhythmicPresets + (int) rhythmicPresetsManager.userPresets.get().size();

        if (preset >= 0 && preset < available)
            store (s.rhythmicPreset, preset);
    }

    {
        BWNoteProgression progression;
        progression.notes = readBits<12> (e, "notesTriggered");

        for (auto item : readIntList (readText (e, "noteProgression"), progression.progression.capacity()))
        {
            if (progression.progression.size() == progression.progression.capacity())
                break;

            progression.progression.push_back (item);
        }

        // An entry that is no pitch class leaves no progression (chords then take random
        // notes from the set), as a missing one does.
        if (! allIn (progression.progression, 0, progressionEntryMax))
            progression.progression.clear();

        progression.randomize = readBool (e, "noteProgressionRandomize", false);
        store (s.noteProgression, progression);
    }

    store (s.notePreset, readIntAttribute (e, "notePreset", -1));
    store (s.chordsCount, readIntIn (e, "chordsCount", 1, maxSequenceChords, 4));
    store (s.infinityEnabled, readIntAttribute (e, "infinityEnabled", 0) != 0);
    store (s.infinityCycles, readIntIn (e, "infinityCycles", 1, std::numeric_limits<int>::max(), 4));

    {
        const int start = readIntIn (e, "activeRangeMin", 0, maxSequenceChords - 1, 0);
        const int end = readIntIn (e, "activeRangeMax", 0, maxSequenceChords - 1, juce::jmax (0, steps - 1));
        store (s.activeRange, juce::Range<int> (start, juce::jmax (start, end)));
    }

    store (s.robotEnabled, readBool (e, "robotEnabled", true));
    store (s.humanEnabled, readBool (e, "humanEnabled", true));
    store (s.lockPadsToTempo, readBool (e, "lockPadsToTempo", true));

    if (auto* robot = findChild (e, "RobotChordsState"))
    {
        auto list = s.robotChordsState.get();
        readChordList (list, *robot);
        store (s.robotChordsState, list);
    }

    if (auto* human = findChild (e, "HumanChordsState"))
    {
        auto list = s.humanChordsState.get();
        readChordList (list, *human);
        store (s.humanChordsState, list);
    }
}

void BWManager::restoreCurrentPreset (const juce::String& id)
{
    auto& presets = presetManager;
    auto stream = presets.openPreset (id);

    if (stream == nullptr)
        return;

    const auto length = stream->getTotalLength();

    if (length > BWSafeFiles::maxStateDocumentSize)
        return;

    juce::MemoryBlock bytes;
    stream->readIntoMemoryBlock (bytes, (ssize_t) BWSafeFiles::maxStateDocumentSize + 1);
    stream.reset();

    auto element = BWSafeFiles::parseOuterElementSafely (bytes.getData(), bytes.getSize(), BWSafeFiles::maxStateDocumentSize);

    if (element == nullptr || ! element->getTagName().equalsIgnoreCase (presetTag))
        return;

    // Genre tags index the tag names: anything else reads as "none".
    BWPresetManager::Tags tags {};
    for (int i = 0; i < 3; ++i)
    {
        const int tag = readIntAttribute (*element, ("t" + juce::String (i)).toRawUTF8(), 0);
        tags[(std::size_t) i] = (std::uint8_t) (tag >= 0 && tag < presetGenres.size() ? tag : 0);
    }

    // Reading the preset above touches no library data; making it current does, so the
    // library does that on its own thread.
    presets.restoreCurrentPreset (id, tags);
}
