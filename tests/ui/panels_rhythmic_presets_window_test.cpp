/*
 * Runs the panel in a real window and feeds it real mouse input through `PeerInput`. `SetUp` needs
 * a display, opens a `HarnessWindow` around the fixture's panel and waits until it is ready, and
 * only then makes the input driver, which needs the shown panel. Each test arranges the store and
 * sequencer, advances the input clock by 1000 before every gesture, and flushes messages before
 * checking the index, the list selection and `rhythmicPresetsVisible`.
 */
#include "RhythmicPresetsTestSupport.h"

#include <gtest/gtest.h>

namespace panels_rhythmic_presets_window_test
{

// The rhythmic presets panel in a real window: list rows, their delete buttons and the double
// clicks the panel hears as its buttons' mouse listener take real input.

namespace
{
using rhythmicpresetstest::Onsets;
using rhythmicpresetstest::chordsAt;
using rhythmicpresetstest::onsetsOf;

struct RhythmicPresetsWindow : rhythmicpresetstest::Fixture
{
    void SetUp() override
    {
        UITEST_REQUIRE_DISPLAY();
        window = std::make_unique<uitest::HarnessWindow> ("Rhythmic presets", *panel);
        // The window must be ready before any input is made or sent.
        ASSERT_TRUE (window->waitUntilReady());
        input = std::make_unique<uitest::PeerInput> (*panel);
    }

    // A point inside list row `row`, beside its delete button.
    juce::Point<float> inRow (int row) const { return { 100.0f, 27.0f * (float) row + 13.0f }; }

    // Null when the row has no component or that component is not a `BWPadItem`; callers assert on
    // the result.
    BWPadItem* item (int row)
    {
        return dynamic_cast<BWPadItem*> (panel->presetList->getComponentForRowNumber (row));
    }

    std::unique_ptr<uitest::HarnessWindow> window;
    std::unique_ptr<uitest::PeerInput> input;
};

TEST_F (RhythmicPresetsWindow, TheDeleteButtonOfALastOnlyOrMiddleRowDeletesWithoutApplying)
{
    struct Case
    {
        const char* what;
        std::initializer_list<const char*> names;
        int row;
        std::vector<juce::String> left;
    };
    const Case cases[] = {
        { "last", { "A", "B", "C" }, 2, { "A", "B" } },
        { "middle", { "A", "B", "C" }, 1, { "A", "C" } },
        { "only", { "A" }, 0, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        store().storeUserPresets ({});
        addUserPresets (c.names);
        // A factory selection and a known robot list are set, so any apply caused by the delete
        // would show.
        manager.sequencer.rhythmicPreset.set (8, BWWriteFlags::notify);
        manager.sequencer.robotChordsState.set (chordsAt ({ { 0, 32 } }), BWWriteFlags::notify);
        // Messages are flushed so the list builds its row components before one is fetched.
        ASSERT_TRUE (uitest::flushMessages());
        auto* row = item (c.row);
        ASSERT_NE (row, nullptr);

        input->advanceClock (1000);
        // (10, 10) is a point inside the row's remove button.
        input->click (row->removeButton, { 10.0f, 10.0f });
        uitest::flushMessages();

        std::vector<juce::String> names;
        for (const auto& p : store().copyUserPresets())
            names.push_back (p.name);
        EXPECT_EQ (names, c.left);
        // Deleting through the button neither applies the row nor selects it.
        EXPECT_EQ (manager.sequencer.rhythmicPreset.get(), 8);
        EXPECT_EQ (onsetsOf (manager.sequencer.robotChordsState.get()), (Onsets { { 0, 32 } }));
        EXPECT_EQ (panel->presetList->getNumSelectedRows(), 0);
    }
}

TEST_F (RhythmicPresetsWindow, AClickOnARowAppliesItAndADoubleClickClosesTheOverlay)
{
    addUserPresets ({ "A", "B" });
    manager.rhythmicPresetsVisible.set (true, BWWriteFlags::notify);
    manager.sequencer.robotChordsState.set (chordsAt ({ { 0, 32 } }), BWWriteFlags::notify);
    uitest::flushMessages();

    input->advanceClock (1000);
    // A single click on row 1 applies index 19 and leaves the overlay open.
    input->click (*panel->presetList, inRow (1));
    uitest::flushMessages();
    EXPECT_EQ (manager.sequencer.rhythmicPreset.get(), 19);
    EXPECT_TRUE (panel->presetList->isRowSelected (1));
    EXPECT_NE (onsetsOf (manager.sequencer.robotChordsState.get()), (Onsets { { 0, 32 } }));
    EXPECT_TRUE (manager.rhythmicPresetsVisible.get());

    input->advanceClock (1000);
    // A double click on row 0 applies index 18 and closes the overlay.
    input->doubleClick (*panel->presetList, inRow (0));
    uitest::flushMessages();
    EXPECT_EQ (manager.sequencer.rhythmicPreset.get(), 18);
    EXPECT_FALSE (manager.rhythmicPresetsVisible.get());

    // Below the last row nothing is applied.
    input->advanceClock (1000);
    // With y at 27 × 5 + 13, this click falls below the two rows.
    input->click (*panel->presetList, inRow (5));
    uitest::flushMessages();
    EXPECT_EQ (manager.sequencer.rhythmicPreset.get(), 18);
}

TEST_F (RhythmicPresetsWindow, ADoubleClickOnAFactoryButtonAppliesAndClosesElsewhereNothing)
{
    manager.rhythmicPresetsVisible.set (true, BWWriteFlags::notify);
    input->advanceClock (1000);
    // A double click on factory button 12 both applies it and closes the overlay.
    input->doubleClick (panel->presetButtons[12], { 20.0f, 10.0f });
    uitest::flushMessages();
    EXPECT_EQ (manager.sequencer.rhythmicPreset.get(), 12);
    EXPECT_FALSE (manager.rhythmicPresetsVisible.get());

    manager.rhythmicPresetsVisible.set (true, BWWriteFlags::notify);
    input->advanceClock (1000);
    input->doubleClick (*panel, { 520.0f, 5.0f }); // the background
    uitest::flushMessages();
    EXPECT_TRUE (manager.rhythmicPresetsVisible.get());

    // A disabled button neither applies nor closes on a double click.
    panel->presetButtons[4].setEnabled (false);
    input->advanceClock (1000);
    input->doubleClick (panel->presetButtons[4], { 20.0f, 10.0f });
    uitest::flushMessages();
    EXPECT_TRUE (manager.rhythmicPresetsVisible.get());
    EXPECT_EQ (manager.sequencer.rhythmicPreset.get(), 12);
}
} // namespace
} // namespace panels_rhythmic_presets_window_test
