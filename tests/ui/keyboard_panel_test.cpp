/*
 * Tests BWKeyboardPanel offscreen on a model fixture. The fixture sizes the panel to 1024 x 165.
 * Helpers find a key's body centre and name area from the same geometry functions the keyboard
 * draws with, light keys through renderer.activeKeys, and learn notes through MIDI mappings.
 * Snapshots then look for palette colours on lit, learned and idle keys. Direct clicks check what
 * the octave, bend, settings, PRESETS and slot buttons write into the manager and the preset
 * library, including failed saves and loads that must leave everything unchanged. Further tests
 * follow where the chord name comes from and how it fades, the drag buttons' enabling and veil,
 * and destruction mid-animation, and write screenshots.
 */
#include "UiHarness.h"

#include "plugin/BWManager.h"
#include "plugin/BWProcessor.h"
#include "plugin/BWSafeFiles.h"
#include "ui/kit/BWDefaultLAF.h"
#include "ui/kit/BWPalette.h"
#include "ui/performance/BWKeyboardPanel.h"
#include "ui/performance/BWMidiKeyboard.h"
#include "ui/shell/BWMainView.h"

#include <gtest/gtest.h>

#include <vector>

namespace keyboard_panel_test
{

// The keyboard strip offscreen: how keys light, what its buttons and slots write, how the chord
// name follows and fades, and how its buttons look.

namespace
{
// Records what the popup signal and the library's slot signals carry.
struct Recorder : BWListener
{
    explicit Recorder (BWManager& m)
    {
        // Only the popup's type and text are kept; its callback argument is ignored.
        bind (m.popupSignal, [this] (BWPopupType type, juce::String text, std::function<void (int)>)
              { popups.push_back ({ type, text }); });
        bind (m.presetManager.fastSlotsChanged, [this] (juce::String id, int slot) { slotChanges.push_back ({ id, slot }); });
        bind (m.presetManager.currentFastSlotChanged, [this] (std::int8_t slot) { currentSlots.push_back (slot); });
    }

    std::vector<std::pair<BWPopupType, juce::String>> popups;
    std::vector<std::pair<juce::String, int>> slotChanges;
    std::vector<int> currentSlots;
};

BWChord chordOn (int note, int type = 0)
{
    BWChord c;
    for (int i = 0; i < 3; ++i)
        c.inversions[(size_t) i].enabled = 1;
    c.note = (std::uint8_t) note;
    c.chord = (std::uint8_t) type;
    return c;
}

class KeyboardPanel : public ::testing::Test
{
protected:
    KeyboardPanel() { panel.setSize (1024, 165); }

    // The body centre of a note shown from range start 60, in the keyboard's coordinates.
    juce::Point<int> bodyCentre (int note) const
    {
        // The x offset is taken from note 60 because the panel starts its range there. A black
        // key's area gets only the top 30 % of the height before its body is computed.
        const float w = panel.keyboard.getKeyWidth();
        const float x = computeKeyPosition (note, w, 1.0f).getStart() - computeKeyPosition (60, w, 1.0f).getStart();
        const float h = (float) panel.keyboard.getHeight();
        const auto body = isBlackKey (note) ? computeBlackKeyBody ({ x, 0.0f, w, 0.3f * h })
                                            : computeWhiteKeyBody ({ x, 0.0f, w, h });
        return body.getCentre().toInt();
    }

    juce::Rectangle<int> nameArea (int note) const
    {
        const float w = panel.keyboard.getKeyWidth();
        const float x = computeKeyPosition (note, w, 1.0f).getStart() - computeKeyPosition (60, w, 1.0f).getStart();
        // The name area comes from the white body shape, so it is used only on white notes here.
        return computeNoteNameArea (computeWhiteKeyBody ({ x, 0.0f, w, (float) panel.keyboard.getHeight() })).toNearestInt();
    }

    void light (std::initializer_list<int> keys, std::initializer_list<int> notes)
    {
        // keys marks held keys and notes marks generated ones; either set lights a key.
        BWKeyBitset k;
        for (int n : keys)
            k.keys.set ((size_t) n);
        for (int n : notes)
            k.notes.set ((size_t) n);
        manager.renderer.activeKeys.set (k, BWWriteFlags::notify);
    }

    void learn (int row, int note)
    {
        // Maps the given row to a note-kind entry on that note, which is what makes the keyboard
        // treat the note as learned.
        manager.midiManager.setMapping (row, { 1, BWMidiManager::kindNote, (std::uint8_t) note });
    }

    // DirectMouse clicks 5 pixels into the button without any window.
    void click (juce::Button& button) { uitest::DirectMouse (button).click ({ 5.0f, 5.0f }); }

    uitest::ModelFixture model;
    BWManager& manager = model.manager();
    // Declared after model, so the manager it binds to is built first and destroyed after it.
    BWKeyboardPanel panel { manager };
};
} // namespace

TEST_F (KeyboardPanel, KeysLightForEitherSetAndLearnedKeysKeepTheirFill)
{
    learn (0, 62);
    learn (1, 64);
    learn (2, 61);
    light ({ 60 }, { 64, 66 }); // 60 held; 64 and 66 generated only; 64 also learned

    const auto image = uitest::snapshot (panel.keyboard);
    // A learned key that is also lit keeps the learned colour, darkened by 0.2, rather than taking
    // the lit colour.
    const auto darker = [] (juce::Colour c) { return c.darker (0.2f); };
    const struct
    {
        int note;
        juce::Colour fill;
        const char* what;
    } cases[] = {
        { 60, palette[35], "held white key" },
        { 66, palette[35], "generated-only black key" },
        { 65, palette[28], "unlit white key" },
        { 63, palette[29], "unlit black key" },
        { 62, palette[23], "learned white key" },
        { 61, palette[23], "learned black key" },
        { 64, darker (palette[23]), "learned and lit" },
    };
    for (const auto& c : cases)
    {
        const auto p = bodyCentre (c.note);
        EXPECT_TRUE (uitest::pixelIs (image, p.x, p.y, c.fill, 10)) << c.what << " (" << c.note << ")";
    }

    // The name: palette 32 on a lit key that is not learned, palette 33 otherwise.
    EXPECT_TRUE (uitest::regionContains (image, nameArea (60), palette[32], 12)) << "C4 lit";
    EXPECT_FALSE (uitest::regionContains (image, nameArea (60), palette[33], 6));
    EXPECT_TRUE (uitest::regionContains (image, nameArea (65), palette[33], 12)) << "F4 unlit";
    EXPECT_FALSE (uitest::regionContains (image, nameArea (65), palette[32], 12));
    EXPECT_TRUE (uitest::regionContains (image, nameArea (64), palette[33], 12)) << "E4 lit but learned";
    EXPECT_FALSE (uitest::regionContains (image, nameArea (64), palette[32], 12));

    // No names (and so no glow) while the slots are shown.
    panel.keyboard.showNoteNames = false;
    const auto plain = uitest::snapshot (panel.keyboard);
    for (int note : { 60, 65, 64 })
    {
        EXPECT_FALSE (uitest::regionContains (plain, nameArea (note), palette[32], 12)) << note;
        EXPECT_FALSE (uitest::regionContains (plain, nameArea (note), palette[33], 12)) << note;
    }
    const auto p = bodyCentre (60);
    // Without names the held key's body still shows the lit fill.
    EXPECT_TRUE (uitest::pixelIs (plain, p.x, p.y, palette[35], 10));
}

TEST_F (KeyboardPanel, NewlyLearnedKeyShowsAfterTheMappingsChange)
{
    const auto before = uitest::snapshot (panel.keyboard);
    const auto p = bodyCentre (64);
    ASSERT_TRUE (uitest::pixelIs (before, p.x, p.y, palette[28]));

    learn (5, 64);
    // setMapping alone does not redraw the keyboard; the panel picks up new learned keys when this
    // notification arrives, so the test sends it.
    manager.midiManager.notifyListeners (&BWMidiManager::Listener::mappingsChanged);
    EXPECT_FALSE (panel.keyboard.getLocalBounds().isEmpty());
    const auto after = uitest::snapshot (panel.keyboard);
    EXPECT_TRUE (uitest::pixelIs (after, p.x, p.y, palette[23], 10));

    // Nothing else changed: every other key body keeps its colour.
    for (int note = 60; note <= 86; ++note)
    {
        // Each key body except note 64 must match its pixel in the earlier snapshot exactly.
        if (note == 64)
            continue;
        const auto q = bodyCentre (note);
        EXPECT_EQ (after.getPixelAt (q.x, q.y), before.getPixelAt (q.x, q.y)) << note;
    }

    // Rows whose note is out of range, or no row at all, are not learned keys.
    EXPECT_FALSE (panel.keyboard.isLearned (65));
    EXPECT_FALSE (panel.keyboard.isLearned (-1));
    EXPECT_FALSE (panel.keyboard.isLearned (128));
}

TEST_F (KeyboardPanel, OctaveButtonsMoveTheRangeAndStopAtTheEnds)
{
    struct Writes : BWListener
    {
        // Counts the writes to keyboardRangeStart, which the keyboard's range follows.
        explicit Writes (BWValue<int, DummyUndoManager>& v) { bind (v, [this] (int) { ++count; }, TriggerNotification::no); }
        int count = 0;
    } writes (manager.keyboardRangeStart);

    const auto range = [this] { return std::make_pair (panel.keyboard.getRangeStart(), panel.keyboard.getRangeEnd()); };
    EXPECT_EQ (range(), std::make_pair (60, 86));

    click (panel.octaveDownButton);
    // One octave down moves the start from 60 to 48, and the end is always the start plus 26.
    EXPECT_EQ (range(), std::make_pair (48, 74));
    for (int i = 0; i < 4; ++i)
        click (panel.octaveDownButton);
    EXPECT_EQ (range(), std::make_pair (0, 26));
    // One write for the first press plus four more, down to 0.
    EXPECT_EQ (writes.count, 5);
    click (panel.octaveDownButton);
    EXPECT_EQ (range(), std::make_pair (0, 26));
    EXPECT_EQ (writes.count, 5) << "no write when nothing changes";

    manager.keyboardRangeStart.set (60, BWWriteFlags::notify);
    for (int i = 0; i < 3; ++i)
        click (panel.octaveUpButton);
    EXPECT_EQ (range(), std::make_pair (96, 122));
    click (panel.octaveUpButton);
    // At 96 the up button leaves the start where it is.
    EXPECT_EQ (manager.keyboardRangeStart.get(), 96);
    EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), 0u) << "the range start is not undoable";

    // A stored start outside 0..96 still gives a range inside MIDI, and the next press pulls
    // it back.
    manager.keyboardRangeStart.set (120, BWWriteFlags::notify);
    EXPECT_EQ (range(), std::make_pair (120, 127));
    click (panel.octaveDownButton);
    // A start of 120 steps down to 96, the highest start a press can give, rather than one octave
    // down to 108.
    EXPECT_EQ (manager.keyboardRangeStart.get(), 96);
    manager.keyboardRangeStart.set (-30, BWWriteFlags::notify);
    // -30 + 26 = -4, and clamping both ends gives the range 0..0.
    EXPECT_EQ (range(), std::make_pair (0, 0));
    click (panel.octaveUpButton);
    EXPECT_EQ (manager.keyboardRangeStart.get(), 0);
}

TEST_F (KeyboardPanel, SlotCaptionsFollowTheFastSlots)
{
    auto& library = manager.presetManager;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (panel.presetSelector.slot (i).getButtonText(), "+") << i;

    library.fastSlots[3] = "UBass";
    // Emits the library's signal directly, as the library does after it changes a slot.
    library.fastSlotsChanged.emit ("UBass", 3);
    EXPECT_EQ (panel.presetSelector.slot (3).getButtonText(), "4");

    // The library's delete emits with an empty id.
    library.fastSlots[3] = {};
    library.fastSlotsChanged.emit ({}, 3);
    EXPECT_EQ (panel.presetSelector.slot (3).getButtonText(), "+");
}

TEST_F (KeyboardPanel, EmptySlotSavesTheFirstFreeNameAndLightsAlone)
{
    auto& library = manager.presetManager;
    // "Preset 1" and "Preset 2" are taken, so the first free name is "Preset 3". The current tags
    // are saved into the new file as t0..t2.
    library.userFolder.getChildFile ("Preset 1.bwp").replaceWithText ("x");
    library.userFolder.getChildFile ("Preset 2.bwp").replaceWithText ("x");
    library.currentTags = { 4, 5, 6 };
    Recorder recorder (manager);

    click (panel.presetSelector.slot (4));

    // The slot and the current preset both hold the id "U" followed by the new file's base name.
    EXPECT_EQ (library.fastSlots[4], "UPreset 3");
    EXPECT_TRUE (library.userFolder.getChildFile ("Preset 3.bwp").existsAsFile());
    EXPECT_EQ (library.currentPresetId, "UPreset 3");
    EXPECT_EQ (panel.presetSelector.slot (4).getButtonText(), "5");
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (panel.presetSelector.slot (i).getToggleState(), i == 4) << i;
    ASSERT_EQ (recorder.slotChanges.size(), 1u);
    EXPECT_EQ (recorder.slotChanges[0], std::make_pair (juce::String ("UPreset 3"), 4));
    EXPECT_EQ (library.currentFastSlot, 4);

    const auto saved = juce::parseXML (library.userFolder.getChildFile ("Preset 3.bwp"));
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getIntAttribute ("t0"), 4);
    EXPECT_EQ (saved->getIntAttribute ("t2"), 6);

    // The library file gets the slot.
    ASSERT_TRUE (uitest::pumpUntil ([&] { return library.libraryFile.loadFileAsString().contains ("UPreset 3"); }));
    uitest::fireTimer (manager.popupSignal);
    EXPECT_TRUE (recorder.popups.empty());

    // A name taken in another letter case is skipped too.
    library.userFolder.getChildFile ("preset 4.bwp").replaceWithText ("x");
    click (panel.presetSelector.slot (0));
    // "Preset 3" is taken by the slot 4 save and "preset 4" differs only in case, so the next free
    // name is "Preset 5".
    EXPECT_EQ (library.fastSlots[0], "UPreset 5");
}

TEST_F (KeyboardPanel, FailedSlotSaveLeavesTheSlotEmptyAndSaysSo)
{
    auto& library = manager.presetManager;
    const auto libraryText = [&] { return library.libraryFile.loadFileAsString(); };

    // Two ways to make the save fail: a forced write failure, and a plain file standing where the
    // user folder must be. Each is undone right after the click.
    const struct
    {
        const char* what;
        std::function<void()> breakIt, mendIt;
    } cases[] = {
        { "a failed write", [] { BWSafeFiles::setWriteFailureForTests ([] (const juce::File&) { return true; }); },
          [] { BWSafeFiles::setWriteFailureForTests (nullptr); } },
        { "a file where the user folder must be",
          [&] { library.userFolder.deleteRecursively(); library.userFolder.replaceWithText ("in the way"); },
          [&] { library.userFolder.deleteFile(); library.userFolder.createDirectory(); } },
    };
    for (const auto& c : cases)
    {
        // Delivers pending writes first, so the library text taken as the baseline is settled.
        ASSERT_TRUE (uitest::flushMessages());
        const auto before = libraryText();
        Recorder recorder (manager);
        c.breakIt();
        click (panel.presetSelector.slot (2));
        c.mendIt();

        EXPECT_TRUE (library.fastSlots[2].isEmpty()) << c.what;
        EXPECT_EQ (panel.presetSelector.slot (2).getButtonText(), "+") << c.what;
        EXPECT_FALSE (panel.presetSelector.slot (2).getToggleState()) << c.what;
        EXPECT_TRUE (recorder.slotChanges.empty()) << c.what;
        EXPECT_TRUE (recorder.currentSlots.empty()) << c.what;

        uitest::fireTimer (manager.popupSignal);
        ASSERT_EQ (recorder.popups.size(), 1u) << c.what;
        EXPECT_EQ (recorder.popups[0].first, BWPopupType::presetSaveFailed) << c.what;
        // The popup names "Preset 1" because no user preset exists yet, so that is the first free
        // name in both cases.
        EXPECT_EQ (recorder.popups[0].second, "Preset 1") << c.what;

        ASSERT_TRUE (uitest::flushMessages());
        // After delivering pending writes, the library file must be exactly as it was before the
        // failed save.
        EXPECT_EQ (libraryText(), before) << c.what;
    }
}

TEST_F (KeyboardPanel, FilledSlotLoadsItsPresetWholeAndLightsAlone)
{
    auto& library = manager.presetManager;
    manager.dice.root.set (5, BWWriteFlags::notify);
    manager.sequencer.steps.set (16, BWWriteFlags::notify);
    ASSERT_TRUE (library.savePreset ("UMine", {}));
    library.fastSlots[7] = "UMine";
    library.fastSlotsChanged.emit ("UMine", 7);
    manager.dice.root.set (2, BWWriteFlags::notify);
    manager.sequencer.steps.set (32, BWWriteFlags::notify);
    // The preset is saved with root 5 and 16 steps, then both are changed and slot 1 is lit, so
    // the load must restore both values and move the light.
    panel.setActivePresetSlot (1);

    click (panel.presetSelector.slot (7));
    EXPECT_EQ (manager.dice.root.get(), 5);
    EXPECT_EQ (manager.sequencer.steps.get(), 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (panel.presetSelector.slot (i).getToggleState(), i == 7) << i;

    // A library slot of -1 means no current slot, so every slot goes dark.
    library.currentFastSlotChanged.emit ((std::int8_t) -1);
    for (int i = 0; i < 16; ++i)
        EXPECT_FALSE (panel.presetSelector.slot (i).getToggleState()) << i;
    // 16 is outside slots 0..15, so every slot goes dark here as well.
    panel.setActivePresetSlot (16);
    for (int i = 0; i < 16; ++i)
        EXPECT_FALSE (panel.presetSelector.slot (i).getToggleState()) << i;
}

TEST_F (KeyboardPanel, SlotWhosePresetCannotLoadChangesNothing)
{
    auto& library = manager.presetManager;
    // The ids are a missing file, a name that climbs out of the folder, and the bare prefix with
    // an empty name. All three must change nothing, but only the first two must raise a
    // load-failed popup.
    for (const char* id : { "UGone", "U../outside", "U" })
    {
        library.fastSlots[9] = id;
        manager.dice.root.set (3, BWWriteFlags::notify);
        const auto current = library.currentPresetId;
        Recorder recorder (manager);

        click (panel.presetSelector.slot (9));

        EXPECT_EQ (manager.dice.root.get(), 3) << id;
        EXPECT_EQ (library.currentPresetId, current) << id;
        EXPECT_EQ (library.fastSlots[9], juce::String (id)) << id;
        uitest::fireTimer (manager.popupSignal);
        if (juce::String (id) != "U")
        {
            ASSERT_EQ (recorder.popups.size(), 1u) << id;
            EXPECT_EQ (recorder.popups[0].first, BWPopupType::presetLoadFailed) << id;
        }
    }
}

TEST_F (KeyboardPanel, BendAndSettingsButtonsWriteAndFollowTheirValues)
{
    const auto trackColour = [this]
    {
        const auto image = uitest::snapshot (panel);
        const auto track = computeKeyboardPanelBackdrop (1024, 165).bendTrack;
        // Samples the track 4 pixels in from its left edge at its vertical centre: palette 28 when
        // bend is off, palette 25 when it is on.
        return image.getPixelAt (juce::roundToInt (track.getX()) + 4, juce::roundToInt (track.getCentreY()));
    };
    EXPECT_TRUE (uitest::coloursClose (trackColour(), palette[28], 8));

    click (panel.bendButton);
    EXPECT_TRUE (manager.renderer.fluidTransitions.get());
    EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), 1u) << "one undo step";
    EXPECT_TRUE (uitest::coloursClose (trackColour(), palette[25], 8));
    manager.undoManager.undo();
    // Pumps until the undone value reads false before the button's state is checked.
    ASSERT_TRUE (uitest::pumpUntil ([&] { return ! manager.renderer.fluidTransitions.get(); }));
    ASSERT_TRUE (uitest::flushMessages());
    EXPECT_FALSE (panel.bendButton.getToggleState());

    click (panel.bendSettingsButton);
    EXPECT_TRUE (manager.bendSettingsVisible.get());
    click (panel.bendSettingsButton);
    EXPECT_FALSE (manager.bendSettingsVisible.get());
    EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), 0u) << "showing the settings is not undoable";

    // Both follow their values without calling anybody back.
    struct Clicks : juce::Button::Listener
    {
        void buttonClicked (juce::Button*) override { ++count; }
        int count = 0;
    } clicks;
    panel.bendButton.addListener (&clicks);
    panel.bendSettingsButton.addListener (&clicks);
    // Writing the values directly must move both toggles without firing any click listener.
    manager.renderer.fluidTransitions.set (true, BWWriteFlags::notify);
    manager.bendSettingsVisible.set (true, BWWriteFlags::notify);
    EXPECT_TRUE (panel.bendButton.getToggleState());
    EXPECT_TRUE (panel.bendSettingsButton.getToggleState());
    EXPECT_EQ (clicks.count, 0);
    panel.bendButton.removeListener (&clicks);
    panel.bendSettingsButton.removeListener (&clicks);
}

TEST_F (KeyboardPanel, PresetsSlidesTheSlotsInAndOut)
{
    // A click that finds the toggle already where the panel is does nothing.
    panel.buttonClicked (&panel.presetsButton);
    EXPECT_FALSE (panel.presetsShown);
    EXPECT_FALSE (juce::Desktop::getInstance().getAnimator().isAnimating (&panel.keyboard));

    click (panel.presetsButton);
    EXPECT_TRUE (panel.presetsShown);
    EXPECT_FALSE (panel.keyboard.showNoteNames);
    EXPECT_TRUE (juce::Desktop::getInstance().getAnimator().isAnimating (&panel.keyboard));
    uitest::finishAnimations();
    // After the slide the bounds are its truncated targets at x 153; resized() then lays them out
    // again at 154.
    EXPECT_EQ (panel.keyboard.getBounds(), juce::Rectangle<int> (153, 0, 727, 112));
    EXPECT_EQ (panel.presetSelector.getBounds(), juce::Rectangle<int> (153, 112, 727, 41));
    panel.resized();
    EXPECT_EQ (panel.keyboard.getBounds(), juce::Rectangle<int> (154, 0, 727, 112));

    const auto shown = uitest::snapshot (panel);
    // (164, 119) lies inside the first slot of the shown row, which is empty and so painted
    // palette 43.
    EXPECT_TRUE (uitest::pixelIs (shown, 164, 119, palette[43])) << "first slot, empty";

    click (panel.presetsButton);
    EXPECT_FALSE (panel.presetsShown);
    EXPECT_TRUE (panel.keyboard.showNoteNames);
    uitest::finishAnimations();
    // Hiding slides back to full height, with the slot row below the panel.
    EXPECT_EQ (panel.keyboard.getBounds(), juce::Rectangle<int> (153, 0, 727, 165));
    EXPECT_EQ (panel.presetSelector.getBounds(), juce::Rectangle<int> (153, 165, 727, 66));
}

TEST_F (KeyboardPanel, ChordNameShowsTheSoundingChordAndFades)
{
    auto& r = manager.renderer;
    const auto cm = chordOn (60), dm = chordOn (62, 1), em = chordOn (64, 2);
    const auto alpha = [this] { return panel.chordNameLabel.findColour (juce::Label::textColourId).getAlpha(); };

    r.playingChord.set ({ true, dm }, BWWriteFlags::notify);
    r.triggeredChord.set ({ true, cm }, BWWriteFlags::notify);
    // One timer tick moves the name on; with both sources sounding, the triggered chord's name is
    // shown.
    uitest::fireTimer (panel);
    EXPECT_EQ (panel.chordNameLabel.getText(), BWChord::getName (cm)) << "the triggered chord wins";
    EXPECT_EQ (alpha(), 255);

    r.triggeredChord.set ({ false, cm }, BWWriteFlags::notify);
    // Once the triggered chord is released, the playing chord's name shows without any timer tick.
    EXPECT_EQ (panel.chordNameLabel.getText(), BWChord::getName (dm));

    r.playingChord.set ({ false, dm }, BWWriteFlags::notify);
    EXPECT_EQ (panel.chordNameLabel.getText(), BWChord::getName (dm)) << "the text stays while it fades";
    int previous = 255;
    // With nothing sounding, alpha must fall on each of the fifteen ticks and reach 0 on the
    // sixteenth.
    for (int tick = 1; tick <= 15; ++tick)
    {
        uitest::fireTimer (panel);
        EXPECT_LT (alpha(), previous) << tick;
        previous = alpha();
    }
    uitest::fireTimer (panel);
    EXPECT_EQ (alpha(), 0);

    r.triggeredChord.set ({ true, em }, BWWriteFlags::notify);
    uitest::fireTimer (panel);
    EXPECT_EQ (alpha(), 255) << "a new chord at full alpha at once";
    EXPECT_EQ (panel.chordNameLabel.getText(), BWChord::getName (em));

    // A chord with no voice has an empty name: nothing shows, and it fades as usual.
    r.triggeredChord.set ({ true, BWChord() }, BWWriteFlags::notify);
    EXPECT_EQ (panel.chordNameLabel.getText(), "");
}

TEST_F (KeyboardPanel, ChordNameHiddenWhileNeitherPadsNorSequencerPlay)
{
    const auto label = panel.chordNameLabel.getBounds();
    // Samples 4 pixels into the label's area at its vertical centre; palette 14 appears there only
    // while the label is visible.
    const auto backdropAt = [&] { return uitest::snapshot (panel).getPixelAt (label.getX() + 4, label.getCentreY()); };

    EXPECT_FALSE (panel.chordNameLabel.isVisible());
    EXPECT_FALSE (uitest::coloursClose (backdropAt(), palette[14], 4));

    manager.padsVisible.set (true, BWWriteFlags::notify);
    EXPECT_TRUE (panel.chordNameLabel.isVisible());
    EXPECT_TRUE (uitest::coloursClose (backdropAt(), palette[14], 4));
    manager.padsVisible.set (false, BWWriteFlags::notify);
    manager.sequencer.enabled.set (true, BWWriteFlags::notify);
    EXPECT_TRUE (panel.chordNameLabel.isVisible());
    manager.sequencer.enabled.set (false, BWWriteFlags::notify);
    EXPECT_FALSE (panel.chordNameLabel.isVisible());
}

TEST_F (KeyboardPanel, DragButtonsFollowCaptureAndChordLists)
{
    auto& s = manager.sequencer;
    s.robotChordsState.set ({}, BWWriteFlags::notify);
    s.humanChordsState.set ({}, BWWriteFlags::notify);
    // With both chord lists empty and no chord captured, both drag buttons start disabled.
    EXPECT_FALSE (panel.sequenceDragButton.isEnabled());
    EXPECT_FALSE (panel.chordDragButton.isEnabled());

    // The veil is palette 11 at alpha 0xbf laid over the button's palette 14 fill.
    const auto veil = palette[14].overlaidWith (palette[11].withAlpha ((juce::uint8) 0xbf));
    // The probe sits 8 pixels in from the right edge at mid height, on the button's pill.
    const auto pillPoint = [&] (juce::Button& b) { return juce::Point<int> (b.getWidth() - 8, b.getHeight() / 2); };
    auto image = uitest::snapshot (panel.sequenceDragButton);
    auto p = pillPoint (panel.sequenceDragButton);
    EXPECT_TRUE (uitest::pixelIs (image, p.x, p.y, veil, 6)) << "veiled while disabled";

    BWChordList one;
    one.push_back (chordOn (60));
    s.humanChordsState.set (one, BWWriteFlags::notify);
    EXPECT_TRUE (panel.sequenceDragButton.isEnabled());
    image = uitest::snapshot (panel.sequenceDragButton);
    EXPECT_TRUE (uitest::pixelIs (image, p.x, p.y, palette[14], 6)) << "no veil";
    s.humanChordsState.set ({}, BWWriteFlags::notify);
    EXPECT_FALSE (panel.sequenceDragButton.isEnabled());
    s.robotChordsState.set (one, BWWriteFlags::notify);
    // Either chord list being non-empty is enough to enable DRAG SEQ.
    EXPECT_TRUE (panel.sequenceDragButton.isEnabled());

    manager.renderer.chordCaptured.set (true, BWWriteFlags::notify);
    EXPECT_TRUE (panel.chordDragButton.isEnabled());

    // A disabled parent veils both.
    panel.setEnabled (false);
    for (auto* b : { &panel.chordDragButton, &panel.sequenceDragButton })
    {
        image = uitest::snapshot (*b);
        EXPECT_TRUE (uitest::pixelIs (image, p.x, p.y, veil, 6));
    }
    panel.setEnabled (true);

    // While down: the caption in palette 32, otherwise palette 48.
    const auto caption = juce::Rectangle<int> (33, 0, 60, 30);
    image = uitest::snapshot (panel.chordDragButton);
    EXPECT_TRUE (uitest::regionContains (image, caption, palette[48], 10));
    EXPECT_FALSE (uitest::regionContains (image, caption, palette[32], 10));
    panel.chordDragButton.setState (juce::Button::buttonDown);
    image = uitest::snapshot (panel.chordDragButton);
    EXPECT_TRUE (uitest::regionContains (image, caption, palette[32], 10));
    panel.chordDragButton.setState (juce::Button::buttonNormal);
}

TEST_F (KeyboardPanel, LooksOfSlotsSwitchAndShadows)
{
    auto& library = manager.presetManager;
    library.fastSlots[1] = "UA";
    library.fastSlots[2] = "UB";
    // fastSlots were written directly without a signal, so the captions are refreshed by hand; the
    // row is then placed where it sits when shown.
    panel.refreshPresetSlots();
    panel.setActivePresetSlot (2);
    panel.presetSelector.setBounds (154, 110, 727, 41);

    const auto probeSlot = [&] (int i, juce::Colour colour, const char* what)
    {
        auto& b = panel.presetSelector.slot (i);
        const auto image = uitest::snapshot (b);
        // Probes 3 pixels in from the slot's bottom-left corner.
        EXPECT_TRUE (uitest::pixelIs (image, 3, b.getHeight() - 3, colour, 6)) << what;
        return image;
    };
    const auto empty = probeSlot (0, palette[43], "empty slot");
    EXPECT_TRUE (uitest::regionContains (empty, empty.getBounds(), palette[33], 12)) << "\"+\" in palette 33";
    probeSlot (1, palette[44], "filled slot");
    probeSlot (2, palette[25], "active slot");
    panel.presetSelector.slot (1).setState (juce::Button::buttonDown);
    // A pressed filled slot darkens its fill by 0.1, while a pressed empty slot brightens its fill
    // by 0.1.
    probeSlot (1, palette[44].darker (0.1f), "pressed filled slot");
    panel.presetSelector.slot (1).setState (juce::Button::buttonNormal);
    panel.presetSelector.slot (0).setState (juce::Button::buttonDown);
    probeSlot (0, palette[43].brighter (0.1f), "pressed empty slot");
    panel.presetSelector.slot (0).setState (juce::Button::buttonNormal);

    // The switch carries "BEND" (palette 33 off, 32 on) and its icon.
    auto bend = uitest::snapshot (panel.bendButton);
    // The caption occupies the switch's left 53 pixels and the icon spans x 44..77.
    EXPECT_TRUE (uitest::regionContains (bend, { 0, 0, 53, 31 }, palette[33], 12));
    EXPECT_TRUE (uitest::regionContains (bend, { 44, 0, 33, 31 }, palette[33], 12)) << "icon";
    manager.renderer.fluidTransitions.set (true, BWWriteFlags::notify);
    bend = uitest::snapshot (panel.bendButton);
    EXPECT_TRUE (uitest::regionContains (bend, { 0, 0, 53, 31 }, palette[32], 12));
    EXPECT_TRUE (uitest::regionContains (bend, { 44, 0, 33, 31 }, palette[32], 12)) << "pressed icon";

    // Panel shadows fall under both octave buttons.
    const auto image = uitest::snapshot (panel);
    for (auto* b : { &panel.octaveDownButton, &panel.octaveUpButton })
    {
        // Probes 7 pixels below each octave button's centre, where the shadow must be dark but not
        // transparent.
        const auto below = juce::Point<int> (b->getBounds().getCentreX(), b->getBounds().getCentreY() + 7);
        const auto pixel = image.getPixelAt (below.x, below.y);
        EXPECT_GT (pixel.getAlpha(), 0) << "shadow under " << b->getName();
        EXPECT_LT (pixel.getBrightness(), 0.2f) << b->getName();
    }
}

TEST_F (KeyboardPanel, DestroyedMidSlideAndMidFadeCleanly)
{
    // A second panel is first ticked through a chord's rise and release and then starts its slide.
    // Destroying it mid-slide and mid-fade must leave the animator idle and the message queue able
    // to flush.
    auto other = std::make_unique<BWKeyboardPanel> (manager);
    other->setSize (1024, 165);
    manager.renderer.triggeredChord.set ({ true, chordOn (60) }, BWWriteFlags::notify);
    uitest::fireTimer (*other);
    manager.renderer.triggeredChord.set ({ false, chordOn (60) }, BWWriteFlags::notify);
    uitest::fireTimer (*other);
    uitest::DirectMouse (other->presetsButton).click ({ 5.0f, 5.0f });
    ASSERT_TRUE (juce::Desktop::getInstance().getAnimator().isAnimating (&other->keyboard));
    other.reset();
    EXPECT_FALSE (juce::Desktop::getInstance().getAnimator().isAnimating());
    ASSERT_TRUE (uitest::flushMessages());
}

TEST (KeyboardScreenshots, KeyboardLooksAndStrip)
{
    // Sets the default look for this test only and clears it on exit, so no other test inherits
    // it.
    struct DefaultLook
    {
        DefaultLook() { juce::LookAndFeel::setDefaultLookAndFeel (&look); }
        ~DefaultLook() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
        BWDefaultLAF look;
    } defaultLook;

    uitest::ModelFixture model;
    auto& manager = model.manager();

    // The keyboard: C4 held, A4 generated only, D4 learned, E4 learned and held.
    manager.midiManager.setMapping (0, { 1, BWMidiManager::kindNote, 62 });
    manager.midiManager.setMapping (1, { 1, BWMidiManager::kindNote, 64 });
    BWKeyBitset keys;
    keys.keys.set (60);
    keys.keys.set (64);
    keys.notes.set (69);
    manager.renderer.activeKeys.set (keys, BWWriteFlags::notify);
    {
        // Scoped, so this keyboard is gone before the panel below binds to the same manager.
        BWMidiKeyboard keyboard (manager);
        keyboard.setSize (727, 165);
        uitest::ContactSheet sheet (palette[2], 1);
        sheet.add ("C4 held, D4 learned, E4 learned and held, A4 generated only", uitest::snapshot (keyboard));
        keyboard.showNoteNames = false;
        sheet.add ("the same without note names (slots shown)", uitest::snapshot (keyboard));
        uitest::writeScreenshot (sheet.render(), "keyboard.png");
    }

    // The looks.
    {
        BWKeyboardPanel panel (manager);
        panel.setSize (1024, 165);
        auto& library = manager.presetManager;
        library.fastSlots[1] = "UA";
        library.fastSlots[2] = "UB";
        library.fastSlots[3] = "UC";
        panel.refreshPresetSlots();
        panel.setActivePresetSlot (2);
        panel.presetSelector.setBounds (154, 110, 727, 41);
        // Slot 3 held down, so the clip shows empty, filled, active and pressed slots side by
        // side.
        panel.presetSelector.slot (3).setState (juce::Button::buttonDown);

        uitest::ContactSheet sheet (palette[2], 4);
        // The first 200 pixels cover slots 0..3 at about 39.6 pixels plus 6.2 of gap each.
        sheet.add ("slots: empty, filled, active, pressed", uitest::snapshot (panel.presetSelector)
                                                                     .getClippedImage ({ 0, 0, 200, 41 }));
        manager.renderer.fluidTransitions.set (false, BWWriteFlags::notify);
        const auto bendArea = juce::Rectangle<int> (20, 0, 120, 45);
        sheet.add ("BEND off", uitest::snapshot (panel).getClippedImage (bendArea));
        manager.renderer.fluidTransitions.set (true, BWWriteFlags::notify);
        sheet.add ("BEND on", uitest::snapshot (panel).getClippedImage (bendArea));

        manager.renderer.chordCaptured.set (true, BWWriteFlags::notify);
        sheet.add ("DRAG CHORD", uitest::snapshot (panel.chordDragButton));
        panel.chordDragButton.setState (juce::Button::buttonDown);
        sheet.add ("DRAG CHORD down", uitest::snapshot (panel.chordDragButton));
        panel.chordDragButton.setState (juce::Button::buttonNormal);
        manager.sequencer.robotChordsState.set ({}, BWWriteFlags::notify);
        manager.sequencer.humanChordsState.set ({}, BWWriteFlags::notify);
        sheet.add ("DRAG SEQ disabled", uitest::snapshot (panel.sequenceDragButton));
        sheet.add ("PRESETS off", uitest::snapshot (panel.presetsButton));
        panel.presetsButton.setToggleState (true, juce::dontSendNotification);
        sheet.add ("PRESETS on", uitest::snapshot (panel.presetsButton));
        uitest::writeScreenshot (sheet.render(), "keyboard_looks.png");
    }

    // The strip over the main view's background, with a chord name.
    {
        BWMainView view (manager);
        view.setSize (1024, 768);
        manager.padsVisible.set (true, BWWriteFlags::notify);
        BWChord chord;
        for (int i = 0; i < 4; ++i)
            chord.inversions[(size_t) i].enabled = 1;
        chord.note = 57;
        chord.chord = 5;
        manager.renderer.triggeredChord.set ({ true, chord }, BWWriteFlags::notify);
        // One tick brings the triggered chord's name up at full alpha.
        uitest::fireTimer (*view.keyboardPanel);
        const auto area = computeMainViewLayout (1024, 768, 0, false).keyboard;

        auto hidden = uitest::snapshot (view).getClippedImage (area);
        EXPECT_TRUE (uitest::regionContains (hidden, view.keyboardPanel->chordNameLabel.getBounds(), palette[32], 12))
            << "the chord name at full alpha";
        uitest::writeScreenshot (hidden, "keyboard_strip_slots_hidden.png");

        uitest::DirectMouse (view.keyboardPanel->presetsButton).click ({ 5.0f, 5.0f });
        uitest::finishAnimations();
        // resized() replaces the slide's truncated rectangles with the rounded layout before the
        // snapshot.
        view.keyboardPanel->resized();
        auto shown = uitest::snapshot (view).getClippedImage (area);
        EXPECT_TRUE (uitest::pixelIs (shown, 164, 119, palette[43]));
        uitest::writeScreenshot (shown, "keyboard_strip_slots_shown.png");
    }
}
} // namespace keyboard_panel_test
