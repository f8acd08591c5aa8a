/*
 * Builds a BWRhythmicPresetsPanel over the BWManager of a uitest::ModelFixture and lets tests
 * drive it. Chord lists convert to and from (first step, length) pairs. User presets are appended
 * to the store, and robot and human chord lists are written through the sequencer's states. A name
 * is saved through the panel's editor and save button, and the lit preset button can be read back.
 */
#pragma once

#include "UiHarness.h"

#include "engine/BWThreadRandom.h"
#include "plugin/BWManager.h"
#include "plugin/BWRhythmicPresetsModel.h"
#include "ui/kit/BWPalette.h"
#include "ui/panels/BWRhythmicPresetsPanel.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

// What the rhythmic-presets tests share: the panel at its size in the 1024 × 768 editor over a
// real model and store, and helpers for chord lists and user presets.
namespace rhythmicpresetstest
{
using Onsets = std::vector<std::pair<int, int>>;

inline BWChordList chordsAt (const Onsets& chords)
{
    BWChordList list;
    for (const auto& [first, length] : chords)
    {
        BWChord chord;
        // Both values are narrowed to std::uint8_t, so for example 260 would become 4.
        chord.firstStep = (std::uint8_t) first;
        chord.steps = (std::uint8_t) length;
        list.push_back (chord);
    }
    return list;
}

// Pairs come out in the set's own ordering of Step, not in insertion order.
inline Onsets onsetsOf (const std::set<BWRhythmicPreset::Step>& steps)
{
    Onsets onsets;
    for (const auto& s : steps)
        onsets.emplace_back (s.first, s.length);
    return onsets;
}

inline Onsets onsetsOf (const BWChordList& list)
{
    Onsets onsets;
    for (const auto& c : list)
        onsets.emplace_back (c.firstStep, c.steps);
    return onsets;
}

struct Fixture : ::testing::Test
{
    Fixture()
    {
        panel = std::make_unique<BWRhythmicPresetsPanel> (manager);
        panel->setSize (1013, 287);
        panel->setVisible (true);
    }

    BWPresetsManager& store() { return manager.rhythmicPresetsManager; }
    BWRhythmicPresetsModel& model() { return *store().listModel; }

    void addUserPresets (std::initializer_list<const char*> names)
    {
        // The store's current user presets are kept and the new ones appended after them; each
        // added preset gets the same 16-step pattern, and a repeated name is appended again as
        // given.
        auto presets = store().copyUserPresets();
        for (const auto* name : names)
        {
            BWRhythmicPreset p;
            p.name = name;
            p.stepsCount = 16;
            p.steps = { { 0, 4 }, { 4, 4 }, { 8, 8 } };
            presets.push_back (p);
        }
        store().storeUserPresets (presets);
    }

    void setLists (const Onsets& robot, const Onsets& human)
    {
        manager.sequencer.robotChordsState.set (chordsAt (robot), BWWriteFlags::notify);
        manager.sequencer.humanChordsState.set (chordsAt (human), BWWriteFlags::notify);
    }

    void save (const juce::String& name)
    {
        // With false the editor sends no text-change message.
        panel->nameEditor->setText (name, false);
        // triggerClick posts the click as a message, so the messages must be flushed before the
        // save has taken effect.
        panel->saveButton->triggerClick();
        uitest::flushMessages();
    }

    int litButton() const
    {
        // Returns -1 when no button is lit and -2 when more than one is; for example with buttons
        // 3 and 7 lit, lit becomes 3 and then -2.
        int lit = -1;
        for (int k = 0; k < 18; ++k)
            if (panel->presetButtons[(size_t) k].getToggleState())
                lit = lit == -1 ? k : -2;
        return lit;
    }

    // Declared before manager, whose reference is taken from it, and before panel, so the panel is
    // destroyed first.
    uitest::ModelFixture fixture;
    BWManager& manager = fixture.manager();
    std::unique_ptr<BWRhythmicPresetsPanel> panel;
};
} // namespace rhythmicpresetstest
