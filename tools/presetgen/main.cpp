// Writes the factory presets: one document per name, built through the model and its state
// writer exactly as a user preset is saved, then brought into the shipped form (LF line
// ends, no bend range, no external outputs). What each preset holds is planned in
// FactoryPresetPlan.cpp, seeded from the preset's name, never from the clock, so a rerun
// gives the same bytes.
//
//   tunehive-presetgen OUTPUT_FOLDER          writes every preset
//   tunehive-presetgen --check FOLDER         exit status 1 when FOLDER differs from a fresh run

#include "FactoryPresetNames.h"
#include "FactoryPresetPlan.h"

#include "plugin/BWProcessor.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <iostream>

namespace
{
// Sets the model up as the plan says.
void applyPlan (BWManager& m, const FactoryPresetPlan& plan)
{
    BWChordList chords;
    BWNoteProgression progression;
    int step = 0;

    for (const auto& planned : plan.chords)
    {
        BWChord chord;
        chord.firstStep = (std::uint8_t) step;
        chord.steps = (std::uint8_t) planned.length;
        chord.note = (std::uint8_t) (60 + planned.tone);
        chord.root = (std::uint8_t) plan.key;
        chord.scale = (std::uint8_t) plan.scale;
        chord.chord = (std::uint8_t) planned.type;
        chord.absolute = 0;
        chord.mode = plan.mode;

        for (size_t v = 0; v < 5; ++v)
        {
            chord.inversions[v].enabled = 1;
            chord.inversions[v].octave = 0;
            chord.velocities[v] = (std::uint8_t) planned.velocities[v];
            chord.timings[v] = (std::uint8_t) planned.timings[v];
            chord.syncTimings[v] = syncTimingNoDelay;
        }

        if (planned.lowestVoiceDown)
            chord.inversions[0].octave = -1;

        chord.arpeggiatorMode = plan.arpeggiatorMode;
        chord.arpeggiatorNoteLength = BWNoteLength::sixteenth;
        chord.arpeggiatorSwing = (std::uint8_t) plan.swing;

        chords.push_back (chord);
        step += planned.length;

        progression.notes.set ((size_t) planned.tone);
        if (progression.progression.size() < progression.progression.capacity())
            progression.progression.push_back (planned.tone);
    }

    constexpr int flags = BWWriteFlags::silent;
    auto& seq = m.sequencer;
    seq.robotChordsState.set (chords, flags);
    seq.enabled.set (true, flags);
    seq.steps.set (step, flags);
    seq.noteLength.set (plan.grid, flags);
    seq.activeRange.set (juce::Range<int> (0, step - 1), flags);
    seq.chordsCount.set ((int) chords.size(), flags);
    seq.noteProgression.set (progression, flags);
    seq.notePreset.set (-1, flags);

    auto& dice = m.dice;
    dice.root.set (plan.key, flags);
    dice.scale.set (plan.scale, flags);
    dice.chord.set (chords.front().chord, flags);
    dice.chordMode.set (plan.mode, flags);
    dice.arpeggiatorMode.set (plan.arpeggiatorMode, flags);
    dice.arpeggiatorNoteLength.set (BWNoteLength::sixteenth, flags);
    dice.arpeggiatorSwing.set (plan.swing, flags);

    m.renderer.fluidTransitions.set (plan.fluid, flags);
}

// The shipped text of preset `name`.
juce::String presetText (const FactoryPresetPlan& plan)
{
    BWProcessor processor;
    auto& m = processor.manager;
    applyPlan (m, plan);
    const auto& tags = plan.tags;

    juce::XmlElement root (presetTag);
    m.writeState (root, true);

    // Factory presets leave the bend range to the reader's default and open no device.
    if (auto* renderer = root.getChildByName ("Renderer"))
        renderer->removeAttribute ("fluidTransitionBendRange");

    if (auto* midi = root.getChildByName ("MidiManager"))
        if (auto* outputs = midi->getChildByName ("Outputs"))
            outputs->deleteAllChildElements();

    root.setAttribute ("t0", tags[0]);
    root.setAttribute ("t1", tags[1]);
    root.setAttribute ("t2", tags[2]);

    juce::XmlElement::TextFormat format;
    format.newLineChars = "\n";
    return root.toString (format);
}
} // namespace

int main (int argc, char* argv[])
{
    const bool check = argc == 3 && juce::String (argv[1]) == "--check";

    if (! (argc == 2 || check))
    {
        std::cerr << "usage: tunehive-presetgen OUTPUT_FOLDER | --check FOLDER\n";
        return 2;
    }

    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[argc - 1]);
    juce::ScopedJuceInitialiser_GUI juce;

    // The model prepares its data folder when it is built: keep it away from the user's.
    // mkdtemp names and creates it in one step: other test processes may run beside this one.
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("tunehive-presetgen-XXXXXX").getFullPathName().toStdString();

    if (mkdtemp (pattern.data()) == nullptr)
    {
        std::cerr << "cannot create a temporary data folder\n";
        return 2;
    }

    const juce::File dataHome (juce::String (pattern.c_str()));
    setenv ("XDG_DATA_HOME", dataHome.getFullPathName().toRawUTF8(), 1);

    int failures = 0;

    if (! check && ! folder.createDirectory().wasOk())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        failures = 1;
    }

    FactoryPresetPlanner planner;

    for (const auto* rawName : factoryPresetNames)
    {
        if (failures != 0 && ! check)
            break;

        const auto name = juce::String (juce::CharPointer_UTF8 (rawName));
        const auto file = folder.getChildFile (name + ".bwp");
        const auto text = presetText (planner.plan (name));

        if (check)
        {
            juce::MemoryBlock stored;

            if (! file.loadFileAsData (stored) || stored != juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()))
            {
                std::cerr << "differs: " << file.getFullPathName() << "\n";
                ++failures;
            }
        }
        else if (! file.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8()))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            failures = 1;
        }
    }

    // Nothing but the listed presets may be shipped.
    if (check)
    {
        const auto files = folder.findChildFiles (juce::File::findFiles, false, "*.bwp");

        if (files.size() != (int) factoryPresetNames.size())
        {
            std::cerr << files.size() << " files, " << factoryPresetNames.size() << " presets\n";
            ++failures;
        }
    }

    dataHome.deleteRecursively();
    return failures == 0 ? 0 : 1;
}
