#pragma once

#include "UiHarness.h"

#include "plugin/BWManager.h"
#include "ui/kit/BWAssets.h"
#include "ui/kit/BWPalette.h"
#include "ui/panels/BWNotePresetsPanel.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

// What the note-presets tests share: the panel at its size in the 1024 × 768 editor over a
// real model, and helpers that set and read the progression and the robot chords.
namespace notepresetstest
{
inline std::vector<int> listOf (const BWNoteProgression& p)
{
    return { p.progression.begin(), p.progression.end() };
}

struct Fixture : ::testing::Test
{
    Fixture()
    {
        panel = std::make_unique<BWNotePresetsPanel> (manager);
        panel->setSize (1013, 287);
        panel->setVisible (true);
    }

    void setProgression (std::initializer_list<int> notes, const std::vector<int>& list)
    {
        BWNoteProgression p;
        for (auto pc : notes)
            p.notes.set ((size_t) pc);
        p.progression.assign (list.begin(), list.end());
        manager.sequencer.noteProgression.set (p, BWWriteFlags::notify);
    }

    // Robot chords one step apart with these notes; chord `locked` (−1: none) is locked.
    void setRobotNotes (const std::vector<int>& notes, int locked = -1)
    {
        BWChordList list;
        for (size_t i = 0; i < notes.size(); ++i)
        {
            BWChord chord;
            chord.firstStep = (std::uint8_t) (4 * i);
            chord.steps = 4;
            chord.note = (std::uint8_t) notes[i];
            chord.lock = (int) i == locked ? 1 : 0;
            list.push_back (chord);
        }
        manager.sequencer.robotChordsState.set (list, BWWriteFlags::notify);
    }

    std::vector<int> robotNotes() const
    {
        std::vector<int> notes;
        for (const auto& chord : manager.sequencer.robotChordsState.get())
            notes.push_back (chord.note);
        return notes;
    }

    void clickPreset (int index)
    {
        panel->presetButtons[(size_t) index].triggerClick();
        uitest::flushMessages();
    }

    // Where the hint line is drawn (left column, bottom 8 %).
    juce::Rectangle<int> hintArea() const
    {
        const auto H = (float) panel->getHeight(), W = (float) panel->getWidth();
        const auto g = 0.02f * H, hc = H - 2.0f * g, cw = 0.5f * (W - 2.0f * g) - 0.01f * H;
        return juce::Rectangle<float> (g + 0.02f * cw, 0.92f * hc, 0.98f * cw, 0.08f * hc).toNearestInt();
    }

    uitest::ModelFixture model;
    BWManager& manager = model.manager();
    std::unique_ptr<BWNotePresetsPanel> panel;
};
} // namespace notepresetstest
