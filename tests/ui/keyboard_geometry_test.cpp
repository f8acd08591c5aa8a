/*
 * Checks the keyboard strip's geometry helpers as pure functions against tables worked out by
 * hand. The tables cover key positions, key bodies and the name area, range clamping and octave
 * steps, the panel layout and the slot row, the bend pill and drag icon, and the chord-name fade.
 * One test also builds a BWKeyboardPanel at 1024 x 165 and compares its live children's bounds
 * with the same computed layout, so the panel and the functions cannot drift apart.
 */
#include "UiHarness.h"

#include "plugin/BWManager.h"
#include "ui/performance/BWKeyboardLooks.h"
#include "ui/performance/BWKeyboardPanel.h"
#include "ui/performance/BWMidiKeyboard.h"
#include "ui/shell/BWMainView.h"

#include <gtest/gtest.h>

namespace keyboard_geometry_test
{

// Where the keyboard strip puts its keys, children and shapes: pure functions checked by
// tables, and the live children checked against them.

namespace
{
// The 727-pixel keyboard holds sixteen white keys, so each key width is 45.4375 pixels.
constexpr float keyWidthAt727 = 727.0f / 16.0f;
} // namespace

TEST (KeyboardGeometry, KeysFromSixtyFillTheWidthWithBlackKeysWhereTheMaskSaysSo)
{
    // Positions relative to the range start, as the framework draws them.
    const float w = keyWidthAt727;
    EXPECT_FLOAT_EQ (w, 45.4375f);
    // Note 60's start is the origin, so every case's start is measured in key widths from the
    // keyboard's left edge.
    const float origin = computeKeyPosition (60, w, 1.0f).getStart();

    const struct
    {
        int note;
        float start; // in key widths from the left edge
        bool black;
    } cases[] = {
        { 60, 0.0f, false }, { 61, 0.55f, true }, { 62, 1.0f, false }, { 63, 1.59f, true }, { 64, 2.0f, false },
        { 65, 3.0f, false }, { 66, 3.54f, true }, { 67, 4.0f, false }, { 68, 4.58f, true }, { 69, 5.0f, false },
        { 70, 5.58f, true }, { 71, 6.0f, false }, { 72, 7.0f, false }, { 73, 7.55f, true }, { 85, 14.55f, true },
        { 86, 15.0f, false },
    };
    for (const auto& c : cases)
    {
        const auto r = computeKeyPosition (c.note, w, 1.0f);
        EXPECT_NEAR (r.getStart() - origin, c.start * w, 1e-3f) << c.note;
        EXPECT_NEAR (r.getLength(), w, 1e-3f) << c.note << ": black keys are one key width wide too";
        EXPECT_EQ (isBlackKey (c.note), c.black) << c.note;
    }

    // Sixteen white keys of 60..86 end exactly at the right edge.
    EXPECT_NEAR (computeKeyPosition (86, w, 1.0f).getEnd() - origin, 727.0f, 1e-3f);

    int white = 0;
    for (int n = 60; n <= 86; ++n)
        white += isBlackKey (n) ? 0 : 1;
    EXPECT_EQ (white, 16);

    // The offset scale narrows the black keys and moves them; a negative width never inverts.
    const auto scaled = computeKeyPosition (61, 10.0f, 0.5f);
    // For note 61, whose start sits 0.45 widths before the next white key at scale 1, scale 0.5
    // halves that to 0.225. At width 10 it then starts 7.75 after note 60 and is 5 wide.
    EXPECT_NEAR (scaled.getStart() - computeKeyPosition (60, 10.0f, 0.5f).getStart(), (1.0f - 0.225f) * 10.0f, 1e-4f);
    EXPECT_NEAR (scaled.getLength(), 5.0f, 1e-4f);
    EXPECT_GE (computeKeyPosition (61, 10.0f, -1.0f).getLength(), 0.0f);
}

TEST (KeyboardGeometry, BodiesAndNameArea)
{
    // The white body is inset 3.5 % of the width, starts 1.02 widths plus 4 % of the height down,
    // and is 0.8 of the height minus 1.04 widths tall. At 45 by 40 that height is 32 - 46.8 =
    // -14.8, which is clamped to 0. The black body is 0.88 widths square, at 1 % and 6 % of the
    // width in, which gives 0.45, 2.7 and 39.6.
    const struct
    {
        juce::Rectangle<float> area;
        juce::Rectangle<float> white, black;
    } cases[] = {
        // x, y, w, h of the framework's key areas; expected bodies by the formulas.
        { { 10.0f, 0.0f, 45.4375f, 165.0f },
          { 10.0f + 0.035f * 45.4375f, 1.02f * 45.4375f + 0.04f * 165.0f, 0.93f * 45.4375f, 0.8f * 165.0f - 1.04f * 45.4375f },
          { 10.0f + 0.01f * 45.4375f, 0.06f * 45.4375f, 0.88f * 45.4375f, 0.88f * 45.4375f } },
        // Too short for a white body: its height stays 0.
        { { 0.0f, 0.0f, 45.0f, 40.0f }, { 0.035f * 45.0f, 1.02f * 45.0f + 1.6f, 0.93f * 45.0f, 0.0f },
          { 0.45f, 2.7f, 39.6f, 39.6f } },
    };
    for (const auto& c : cases)
    {
        const auto white = computeWhiteKeyBody (c.area), black = computeBlackKeyBody (c.area);
        EXPECT_NEAR (white.getX(), c.white.getX(), 1e-3f);
        EXPECT_NEAR (white.getY(), c.white.getY(), 1e-3f);
        EXPECT_NEAR (white.getWidth(), c.white.getWidth(), 1e-3f);
        EXPECT_NEAR (white.getHeight(), c.white.getHeight(), 1e-3f);
        EXPECT_NEAR (black.getX(), c.black.getX(), 1e-3f);
        EXPECT_NEAR (black.getY(), c.black.getY(), 1e-3f);
        EXPECT_NEAR (black.getWidth(), c.black.getWidth(), 1e-3f);
        EXPECT_NEAR (black.getHeight(), c.black.getHeight(), 1e-3f);
    }

    const auto name = computeNoteNameArea ({ 0.0f, 50.0f, 40.0f, 100.0f });
    // For a body at y 50 and 100 high, the lower 40 % starts at 110 and keeps the full 40-pixel
    // width.
    EXPECT_EQ (name, juce::Rectangle<float> (0.0f, 110.0f, 40.0f, 40.0f)) << "the lower 40 % of the body";
}

TEST (KeyboardGeometry, RangeAndOctaveSteps)
{
    const struct
    {
        int start, first, last;
    } ranges[] = { { 60, 60, 86 }, { 0, 0, 26 }, { 96, 96, 122 }, { 120, 120, 127 }, { -5, 0, 21 }, { 200, 127, 127 } };
    for (const auto& r : ranges)
    {
        const auto range = computeKeyboardRange (r.start);
        EXPECT_EQ (range.getStart(), r.first) << r.start;
        EXPECT_EQ (range.getEnd(), r.last) << r.start;
    }

    const struct
    {
        int start, direction, next;
    } steps[] = { { 60, -1, 48 }, { 12, -1, 0 }, { 0, -1, 0 }, { 5, -1, 0 }, { 84, 1, 96 }, { 96, 1, 96 },
                  { 90, 1, 96 }, { 130, -1, 96 }, { -20, 1, 0 }, { -20, -1, 0 } };
    for (const auto& s : steps)
        EXPECT_EQ (stepKeyboardOctave (s.start, s.direction), s.next) << s.start << " " << s.direction;
}

TEST (KeyboardGeometry, PanelLayoutAt1024By165)
{
    EXPECT_EQ (computeMainViewLayout (1024, 768, 0, false).keyboard, juce::Rectangle<int> (0, 611, 1024, 165));

    uitest::ModelFixture model;
    BWKeyboardPanel panel (model.manager());
    panel.setSize (1024, 165);

    // Layout with the slots hidden. Each case is checked twice, against the pure function's
    // rectangle and against the live child's bounds.
    const auto l = computeKeyboardPanelLayout (1024, 165, false);
    const struct
    {
        const char* name;
        juce::Component& child;
        juce::Rectangle<int> expected, computed;
    } cases[] = {
        { "bend settings", panel.bendSettingsButton, { 27, 6, 33, 31 }, l.bendSettings },
        { "bend switch", panel.bendButton, { 53, 7, 77, 31 }, l.bend },
        { "chord name", panel.chordNameLabel, { 27, 63, 95, 30 }, l.chordName },
        { "PRESETS", panel.presetsButton, { 27, 99, 95, 30 }, l.presets },
        { "octave down", panel.octaveDownButton, { 133, 6, 18, 31 }, l.octaveDown },
        { "octave up", panel.octaveUpButton, { 883, 6, 18, 31 }, l.octaveUp },
        { "DRAG CHORD", panel.chordDragButton, { 902, 63, 95, 30 }, l.chordDrag },
        { "DRAG SEQ", panel.sequenceDragButton, { 902, 99, 95, 30 }, l.sequenceDrag },
        { "keyboard", panel.keyboard, { 154, 0, 727, 165 }, l.keyboard },
        { "slots", panel.presetSelector, { 154, 165, 727, 66 }, l.slots },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (c.computed, c.expected) << c.name;
        EXPECT_EQ (c.child.getBounds(), c.expected) << c.name;
    }

    const auto shown = computeKeyboardPanelLayout (1024, 165, true);
    // With the slots shown, the keyboard shrinks to 112 pixels and the slot row takes 41 pixels
    // directly beneath it.
    EXPECT_EQ (shown.keyboard, juce::Rectangle<int> (154, 0, 727, 112));
    EXPECT_EQ (shown.slots, juce::Rectangle<int> (154, 112, 727, 41));
    // The slide ends on truncated rectangles; the next layout rounds them.
    EXPECT_EQ (shown.keyboardSlide, juce::Rectangle<int> (153, 0, 727, 112));
    EXPECT_EQ (shown.slotsSlide, juce::Rectangle<int> (153, 112, 727, 41));
    EXPECT_EQ (l.keyboardSlide, juce::Rectangle<int> (153, 0, 727, 165));
    EXPECT_EQ (l.slotsSlide, juce::Rectangle<int> (153, 165, 727, 66));

    // The keyboard's key width follows its width.
    EXPECT_FLOAT_EQ (panel.keyboard.getKeyWidth(), keyWidthAt727);
}

TEST (KeyboardGeometry, SlotRowSharesTheWidthWithEqualGaps)
{
    for (const int width : { 727, 400, 1000 })
    {
        // Each slot is 5.45 % of the row, with fifteen equal gaps between sixteen slots. At 727 a
        // slot is about 39.6 pixels and a gap about (727 - 633.9) / 15, roughly 6.2.
        const auto slots = computePresetSlotBounds (width, 41);
        const float slotWidth = 0.0545f * (float) width;
        EXPECT_EQ (slots.front().getX(), 0) << width;
        EXPECT_NEAR ((float) slots.back().getRight(), (float) width, 1.0f) << width;

        const float gap = ((float) width - 16.0f * slotWidth) / 15.0f;
        for (int i = 0; i < 16; ++i)
        {
            const auto& s = slots[(size_t) i];
            EXPECT_NEAR ((float) s.getWidth(), slotWidth, 1.0f) << width << " slot " << i;
            EXPECT_NEAR ((float) s.getX(), (float) i * (slotWidth + gap), 1.0f) << width << " slot " << i;
            EXPECT_EQ (s.getY(), 0);
            EXPECT_EQ (s.getHeight(), 41);
        }
    }
}

TEST (KeyboardGeometry, BendPillTrackAndDragIcon)
{
    // The pill's numbers equal 2.6 % and 9.3 % of the 1024 width and 4.7 % and 17.3 % of the 165
    // height.
    const auto b = computeKeyboardPanelBackdrop (1024, 165);
    EXPECT_NEAR (b.bendPill.getX(), 26.624f, 1e-3f);
    EXPECT_NEAR (b.bendPill.getY(), 7.755f, 1e-3f);
    EXPECT_NEAR (b.bendPill.getWidth(), 95.232f, 1e-3f);
    EXPECT_NEAR (b.bendPill.getHeight(), 28.545f, 1e-3f);

    // The track runs from 30 % of the pill's width to its right edge, inset by 5 % of its
    // height on every side.
    const float inset = 0.05f * 28.545f;
    EXPECT_NEAR (b.bendTrack.getX(), 26.624f + 0.3f * 95.232f + inset, 1e-3f);
    EXPECT_NEAR (b.bendTrack.getRight(), 26.624f + 95.232f - inset, 1e-3f);
    EXPECT_NEAR (b.bendTrack.getY(), 7.755f + inset, 1e-3f);
    EXPECT_NEAR (b.bendTrack.getHeight(), 28.545f - 2.0f * inset, 1e-3f);

    // Inset 4.74 on every side, which is 15.8 % of the 30-pixel height, leaving a 20.52 square;
    // the 95-pixel width plays no part.
    const auto icon = computeDragButtonIconArea (95, 30);
    EXPECT_NEAR (icon.getX(), 4.74f, 1e-3f);
    EXPECT_NEAR (icon.getY(), 4.74f, 1e-3f);
    EXPECT_NEAR (icon.getWidth(), 30.0f - 9.48f, 1e-3f);
    EXPECT_NEAR (icon.getHeight(), 30.0f - 9.48f, 1e-3f);
}

TEST (KeyboardGeometry, ChordNameFadeTakesFifteenTicks)
{
    juce::SmoothedValue<float> alpha;
    // juce::SmoothedValue::reset with an int sets a 30-step ramp; each fade call advances two of
    // those steps.
    alpha.reset (30);
    alpha.setCurrentAndTargetValue (0.0f);

    auto step = stepChordNameFade (alpha, false);
    EXPECT_EQ (step.alpha, 0) << "nothing sounded yet";
    EXPECT_FALSE (step.repaint);

    step = stepChordNameFade (alpha, true);
    EXPECT_EQ (step.alpha, 255);

    // Two of the thirty steps a tick: 255 * (30 - (2k - 1)) / 30 on tick k.
    for (int tick = 1; tick <= 15; ++tick)
    {
        step = stepChordNameFade (alpha, false);
        // Tick 1 gives 255 * 29 / 30, about 247, and tick 15 gives 255 / 30, about 9. Repainting
        // stops on that last tick.
        const int expected = juce::roundToInt (255.0f * (float) (30 - (2 * tick - 1)) / 30.0f);
        EXPECT_NEAR (step.alpha, expected, 1) << "tick " << tick;
        EXPECT_EQ (step.repaint, tick < 15) << "tick " << tick;
    }
    step = stepChordNameFade (alpha, false);
    EXPECT_EQ (step.alpha, 0);
    EXPECT_FALSE (step.repaint);

    // A new chord mid-fade is at full alpha at once.
    stepChordNameFade (alpha, true);
    // Two fade ticks leave alpha part way down; the next sounding chord must jump straight back to
    // 255 without ramping.
    stepChordNameFade (alpha, false);
    stepChordNameFade (alpha, false);
    EXPECT_EQ (stepChordNameFade (alpha, true).alpha, 255);
}
} // namespace keyboard_geometry_test
