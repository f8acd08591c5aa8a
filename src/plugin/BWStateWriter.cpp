// The writer of the state document: the whole model below a root element the caller names.

#include "plugin/BWManager.h"
#include "plugin/BWSafeFiles.h"

#include "plugin/BWStateText.h"
#include "plugin/BWTextLists.h"

#include <array>
#include <optional>

namespace
{
// Two items per inversion, enabled as 0/1 and then octave, so each inversion adds a pair; for
// example, two inversions give "1;0;0;-1".
juce::String inversionsText (const BWVoiceInversions& inversions)
{
    juce::String text;

    for (std::size_t i = 0; i < inversions.size(); ++i)
    {
        if (i > 0)
            text << ";";

        text << (inversions[i].enabled ? 1 : 0) << ";" << inversions[i].octave;
    }

    return text;
}

// The same pair layout for the chord's five inversions, giving ten items. The casts make each
// field stream as a decimal number whatever its stored type.
juce::String inversionsText (const std::array<BWChord::Inversion, 5>& inversions)
{
    juce::String text;

    for (std::size_t i = 0; i < inversions.size(); ++i)
    {
        if (i > 0)
            text << ";";

        text << (int) inversions[i].enabled << ";" << (int) inversions[i].octave;
    }

    return text;
}

// The list element carries its entry count as "chordsCount", followed by one "chord" child per
// entry in list order, each filled by writeChord.
template <typename List>
void writeChordList (juce::XmlElement& parent, const char* tag, const List& list)
{
    auto* element = parent.createNewChildElement (tag);
    element->setAttribute ("chordsCount", (int) list.size());

    for (const auto& chord : list)
        BWManager::writeChord (chord, *element->createNewChildElement ("chord"));
}

int asInt (bool b) noexcept { return b ? 1 : 0; }
} // namespace

// Writes four attributes on root, then appends Renderer, Sequencer, Dice and MidiManager children
// in that order. Each value is read by its own get() at the moment it is written, except the note
// progression, which is copied once.
void BWManager::writeState (juce::XmlElement& root, bool presetMode)
{
    root.setAttribute ("collapsed", asInt (collapsed.get()));
    root.setAttribute ("editorBounds", editorBounds.get().toString());
    root.setAttribute ("padsVisible", asInt (padsVisible.get()));
    root.setAttribute ("bendSettingsVisible", asInt (bendSettingsVisible.get()));

    // Only a full state names the loaded preset; a document written in preset mode leaves this
    // attribute out.
    if (! presetMode)
        root.setAttribute ("loaded-preset", BWSafeFiles::storableText (presetManager.getCurrentPresetIdForState()));

    {
        auto* r = root.createNewChildElement ("Renderer");
        r->setAttribute ("syncToHost", asInt (renderer.syncToHost.get()));
        r->setAttribute ("bpm", renderer.bpm.get());
        r->setAttribute ("fluidTransitions", asInt (renderer.fluidTransitions.get()));
        r->setAttribute ("fluidTransitionBendRange", renderer.fluidTransitionBendRange.get());
        // The cast makes the value go through setAttribute's double form.
        r->setAttribute ("fluidTransitionDuration", (double) renderer.fluidTransitionDuration.get());
        r->setAttribute ("synthIsEnabled", asInt (renderer.synthIsEnabled.get()));
    }

    {
        auto& s = sequencer;
        auto* e = root.createNewChildElement ("Sequencer");
        // One copy, so the three progression attributes always belong together.
        const auto progression = s.noteProgression.get();

        e->setAttribute ("enabled", asInt (s.enabled.get()));
        e->setAttribute ("globalOctave", s.globalOctave.get());
        e->setAttribute ("steps", s.steps.get());
        // Enumerated settings such as this are stored as their integer value.
        e->setAttribute ("noteLength", (int) s.noteLength.get());
        e->setAttribute ("linear", asInt (s.linear.get()));
        e->setAttribute ("rhythmicPreset", s.rhythmicPreset.get());
        // Written highest bit first with exactly N characters; for example, a 4-bit set holding
        // bits 0 and 2 gives "0101".
        e->setAttribute ("notesTriggered", writeBitSet (progression.notes));
        // The progression is copied into a vector so writeIntList can join its items with ";".
        e->setAttribute ("noteProgression",
                         writeIntList (std::vector<int> (progression.progression.begin(), progression.progression.end())));
        e->setAttribute ("noteProgressionRandomize", asInt (progression.randomize));
        e->setAttribute ("notePreset", s.notePreset.get());
        e->setAttribute ("chordsCount", s.chordsCount.get());
        e->setAttribute ("infinityEnabled", asInt (s.infinityEnabled.get()));
        e->setAttribute ("infinityCycles", s.infinityCycles.get());
        // A range is stored as two attributes, its start and its end.
        const auto range = s.activeRange.get();
        e->setAttribute ("activeRangeMin", range.getStart());
        e->setAttribute ("activeRangeMax", range.getEnd());
        e->setAttribute ("robotEnabled", asInt (s.robotEnabled.get()));
        e->setAttribute ("humanEnabled", asInt (s.humanEnabled.get()));
        e->setAttribute ("lockPadsToTempo", asInt (s.lockPadsToTempo.get()));

        // Three separate lists, each under its own element with its own chordsCount.
        writeChordList (*e, "RobotChordsState", s.robotChordsState.get());
        writeChordList (*e, "HumanChordsState", s.humanChordsState.get());
        writeChordList (*e, "PadsState", s.padsState.get());
    }

    {
        auto& d = dice;
        auto* e = root.createNewChildElement ("Dice");

        e->setAttribute ("root", d.root.get());
        e->setAttribute ("rootTrigger", asInt (d.rootTrigger.get()));
        e->setAttribute ("rootsTriggered", writeBitSet (d.rootsTriggered.get()));
        e->setAttribute ("scale", d.scale.get());
        e->setAttribute ("scaleTrigger", asInt (d.scaleTrigger.get()));
        e->setAttribute ("scalesTriggered", writeBitSet (d.scalesTriggered.get()));
        e->setAttribute ("chord", d.chord.get());
        e->setAttribute ("chordTrigger", asInt (d.chordTrigger.get()));
        e->setAttribute ("chordsTriggered", writeBitSet (d.chordsTriggered.get()));
        e->setAttribute ("invertChord", asInt (d.invertChord.get()));
        e->setAttribute ("chordInversion", d.chordInversion.get());
        e->setAttribute ("chordInversionsTriggered", writeBitSet (d.chordInversionsTriggered.get()));
        e->setAttribute ("chordInversionTrigger", asInt (d.chordInversionTrigger.get()));
        // Written in the pair layout of inversionsText, so the item count is twice the number of
        // inversions.
        e->setAttribute ("inversions", inversionsText (d.inversions.get()));
        // Each lock becomes "0" or "1", joined by ";".
        e->setAttribute ("locks", writeBoolArray (d.locks.get()));
        e->setAttribute ("inversionsInfinity", asInt (d.inversionsInfinity.get()));
        e->setAttribute ("inversionsLock", asInt (d.inversionsLock.get()));
        const auto velocityRange = d.velocityRange.get();
        e->setAttribute ("velocityRangeMin", velocityRange.getStart());
        e->setAttribute ("velocityRangeMax", velocityRange.getEnd());
        // Signed decimals joined by ";", through writeIntArray.
        e->setAttribute ("velocities", writeIntArray (d.velocities.get()));
        e->setAttribute ("velocitiesInfinity", asInt (d.velocitiesInfinity.get()));
        e->setAttribute ("velocitiesLock", asInt (d.velocitiesLock.get()));
        e->setAttribute ("chordMode", (int) d.chordMode.get());
        const auto timingRange = d.timingRange.get();
        e->setAttribute ("timingRangeMin", timingRange.getStart());
        e->setAttribute ("timingRangeMax", timingRange.getEnd());
        e->setAttribute ("timings", writeIntArray (d.timings.get()));
        e->setAttribute ("timingsInfinity", asInt (d.timingsInfinity.get()));
        e->setAttribute ("timingsLock", asInt (d.timingsLock.get()));
        e->setAttribute ("arpeggiatorMode", (int) d.arpeggiatorMode.get());
        e->setAttribute ("arpeggiatorModeTriggered", writeBitSet (d.arpeggiatorModeTriggered.get()));
        e->setAttribute ("arpeggiatorModeTrigger", asInt (d.arpeggiatorModeTrigger.get()));
        e->setAttribute ("arpeggiatorNoteLength", (int) d.arpeggiatorNoteLength.get());
        e->setAttribute ("arpeggiatorNoteLengthTriggered", writeBitSet (d.arpeggiatorNoteLengthTriggered.get()));
        e->setAttribute ("arpeggiatorNoteLengthTrigger", asInt (d.arpeggiatorNoteLengthTrigger.get()));
        e->setAttribute ("arpeggiatorSwing", d.arpeggiatorSwing.get());
        const auto syncRange = d.syncTimingRange.get();
        e->setAttribute ("syncTimingRangeMin", syncRange.getStart());
        e->setAttribute ("syncTimingRangeMax", syncRange.getEnd());
        e->setAttribute ("syncTimings", writeIntArray (d.syncTimings.get()));
        e->setAttribute ("syncTimingsInfinity", asInt (d.syncTimingsInfinity.get()));
        e->setAttribute ("syncTimingsLock", asInt (d.syncTimingsLock.get()));
        e->setAttribute ("absoluteChordRoot", asInt (d.absoluteChordRoot.get()));
        e->setAttribute ("absoluteVelocity", asInt (d.absoluteVelocity.get()));
    }

    {
        auto& m = midiManager;
        auto* e = root.createNewChildElement ("MidiManager");

        // Only the input channel is stored; it is read with a relaxed load.
        e->createNewChildElement ("Inputs")->setAttribute ("channel", (int) m.inputChannel.load (std::memory_order_relaxed));

        auto* outputs = e->createNewChildElement ("Outputs");

        // The names are taken under the lock the audio thread sends under (copies that share
        // the text); the document is built after it.
        std::array<std::optional<juce::String>, BWMidiManager::numOutputs> deviceNames;
        {
            const juce::ScopedLock sl (m.outputLock);

            for (std::size_t slot = 0; slot < deviceNames.size(); ++slot)
                if (const auto& output = m.outputs[slot])
                    deviceNames[slot] = output->getDeviceInfo().name;
        }

        // Only occupied slots are written, with Type holding the slot index. The indices can
        // therefore skip: outputs in slots 0 and 2 give Types "0" and "2".
        for (std::size_t slot = 0; slot < deviceNames.size(); ++slot)
        {
            if (deviceNames[slot])
            {
                auto* o = outputs->createNewChildElement ("Output");
                o->setAttribute ("Type", juce::String ((int) slot));
                // A device may name itself with characters the reader refuses.
                o->setAttribute ("DeviceName", BWSafeFiles::storableText (*deviceNames[slot]));
            }
        }

        auto* mappings = e->createNewChildElement ("Mappings");

        // One Mapping per target index, written whether or not it is mapped.
        for (int i = 0; i < BWMidiManager::numTargets; ++i)
        {
            // The row is loaded once, and all three attributes are taken from that single copy.
            const auto row = m.mappings[(std::size_t) i].load();
            auto* r = mappings->createNewChildElement ("Mapping");
            r->setAttribute ("cid", i);
            // "cc" is 1 only for the controller kind and 0 for every other kind; "trigger" holds
            // the raw number.
            r->setAttribute ("mapped", asInt (row.enabled != 0));
            r->setAttribute ("cc", asInt (row.kind == BWMidiManager::kindController));
            r->setAttribute ("trigger", (int) row.number);
        }

        auto* channels = e->createNewChildElement ("Channels");

        // One Channel element per voice, with Voice written as the voice index in text.
        for (int voice = 0; voice < BWMidiManager::numVoices; ++voice)
        {
            auto* c = channels->createNewChildElement ("Channel");
            c->setAttribute ("Voice", juce::String (voice));
            c->setAttribute ("Channel", (int) m.voiceChannels[(std::size_t) voice].load (std::memory_order_relaxed));
        }
    }
}

// Takes the attribute names from the pooled table instead of building Identifiers for each chord.
// The attributes are set in the enumerator order of chordAttr::Index.
void BWManager::writeChord (const BWChord& c, juce::XmlElement& e)
{
    const auto& n = chordAttr::names();

    e.setAttribute (n[chordAttr::lock], (int) c.lock);
    e.setAttribute (n[chordAttr::invertChord], (int) c.invertChord);
    e.setAttribute (n[chordAttr::chordInversion], (int) c.chordInversion);
    e.setAttribute (n[chordAttr::chordInversionTrigger], (int) c.chordInversionTrigger);
    e.setAttribute (n[chordAttr::inversions], inversionsText (c.inversions));
    e.setAttribute (n[chordAttr::locks], writeBoolArray (c.locks));
    e.setAttribute (n[chordAttr::inversionsInfinity], (int) c.inversionsInfinity);
    e.setAttribute (n[chordAttr::inversionsLock], (int) c.inversionsLock);
    // Velocities, timings and sync timings are stored as unsigned bytes, so each item is in
    // 0..255.
    e.setAttribute (n[chordAttr::velocities], writeByteArray (c.velocities));
    e.setAttribute (n[chordAttr::velocitiesInfinity], (int) c.velocitiesInfinity);
    e.setAttribute (n[chordAttr::velocitiesLock], (int) c.velocitiesLock);
    e.setAttribute (n[chordAttr::mode], (int) c.mode);
    e.setAttribute (n[chordAttr::timings], writeByteArray (c.timings));
    e.setAttribute (n[chordAttr::timingsInfinity], (int) c.timingsInfinity);
    e.setAttribute (n[chordAttr::timingsLock], (int) c.timingsLock);
    e.setAttribute (n[chordAttr::arpeggiatorMode], (int) c.arpeggiatorMode);
    e.setAttribute (n[chordAttr::arpeggiatorModeTrigger], (int) c.arpeggiatorModeTrigger);
    e.setAttribute (n[chordAttr::arpeggiatorNoteLength], (int) c.arpeggiatorNoteLength);
    e.setAttribute (n[chordAttr::arpeggiatorNoteLengthTrigger], (int) c.arpeggiatorNoteLengthTrigger);
    e.setAttribute (n[chordAttr::arpeggiatorSwing], (int) c.arpeggiatorSwing);
    e.setAttribute (n[chordAttr::syncTimings], writeByteArray (c.syncTimings));
    e.setAttribute (n[chordAttr::syncTimingsInfinity], (int) c.syncTimingsInfinity);
    e.setAttribute (n[chordAttr::syncTimingsLock], (int) c.syncTimingsLock);
    // The remaining scalar fields are written as plain integers through their casts.
    e.setAttribute (n[chordAttr::firstStep], (int) c.firstStep);
    e.setAttribute (n[chordAttr::steps], (int) c.steps);
    e.setAttribute (n[chordAttr::note], (int) c.note);
    e.setAttribute (n[chordAttr::root], (int) c.root);
    e.setAttribute (n[chordAttr::scale], (int) c.scale);
    e.setAttribute (n[chordAttr::chord], (int) c.chord);
    e.setAttribute (n[chordAttr::absolute], (int) c.absolute);
}
