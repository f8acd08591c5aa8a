/*
 * Drives the main view's overlays over a real processor, through the manager's values, button
 * clicks and the view's own methods. For each overlay it checks that the overlay mode, the
 * visibility values, the mask button, the preset button and each panel's bounds agree. The
 * fixture's helpers map an overlay mode to its value, its panel, and its open and closed
 * rectangles, taken both from computeSlideTargets and from computeMainViewLayout at 1024x768.
 * open() must run before view() is used, and tests use finishAnimations or pumpUntil before
 * reading bounds. Later tests cover slides that are interrupted by clicks, resizes, restored state
 * and closing the editor, plus screenshots of each overlay.
 */
#include "UiHarness.h"

#include "model/BWConstants.h"
#include "plugin/BWManager.h"
#include "plugin/BWProcessor.h"
#include "ui/library/BWLibraryPanel.h"
#include "ui/library/BWPresetController.h"
#include "ui/panels/BWNotePresetsPanel.h"
#include "ui/panels/BWRecognizerPanel.h"
#include "ui/panels/BWRhythmicPresetsPanel.h"
#include "ui/panels/BWSettingsPanel.h"
#include "ui/performance/BWPadsPanel.h"
#include "ui/performance/BWSequencerPanel.h"
#include "ui/shell/BWEditor.h"
#include "ui/shell/BWFluidChordEditor.h"
#include "ui/shell/BWHeaderPanel.h"
#include "ui/shell/BWInfoPanel.h"
#include "ui/shell/BWMainView.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace shell_overlays_state_test
{

// The main view's overlays, driven through the model's values and the buttons, over a real
// processor: which overlay is open, what the values say and where the panels end up.

namespace
{
using R = juce::Rectangle<int>;

// All editors share this desktop-wide animator, so isAnimating can be asked about a component in
// any view.
juce::ComponentAnimator& animator()
{
    return juce::Desktop::getInstance().getAnimator();
}

struct Counter : BWListener
{
    // Keyed by the watched value's address, so several values can share one Counter.
    std::map<const void*, int> counts;
    void watch (BWValue<bool, DummyUndoManager>& v)
    {
        // TriggerNotification::no keeps the binding itself from counting, so only changes made
        // after watch are counted.
        bind (v, [this, p = (const void*) &v] { ++counts[p]; }, TriggerNotification::no);
    }
    // operator[] inserts a zero, so a value that never notified, or was never watched, reads 0.
    int operator() (const void* v) { return counts[v]; }
};

// Counts the library's view changes.
struct ViewChanges : BWListener
{
    // Counts only emits that happen after construction, so a test creates it just before the step
    // it measures.
    explicit ViewChanges (BWManager& m) { bind (m.presetManager.selectionChanged, [this] { ++count; }); }
    int count = 0;
};

struct ShellOverlays : ::testing::Test
{
    uitest::ModelFixture model;
    BWManager& manager = model.manager();
    std::unique_ptr<BWEditor> editor;

    // A user preset file the library has not scanned yet; its id.
    juce::String addUserFileBehindTheLibrary (const juce::String& name)
    {
        // The file is written to disk without the library being told. Whether the id later appears
        // in the library's rows or userIds therefore shows whether a rescan happened.
        const juce::String id = "U" + name;
        manager.presetManager.getUserPresetFile (id).replaceWithText (
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<" + presetTag + "/>\r\n");
        return id;
    }

    BWMainView& view() { return *editor->mainView; }

    void open()
    {
        // The bounds are written silently before construction. The rectangles from shownAt,
        // closedAt and the layout helpers all assume this 1024x768 size.
        manager.editorBounds.set ({ 0, 0, 1024, 768 }, BWWriteFlags::silent);
        editor = std::make_unique<BWEditor> (model.processor());
        uitest::finishAnimations();
    }

    void TearDown() override
    {
        editor.reset();
        uitest::flushMessages();
    }

    // A click as the button gets it from the mouse: its toggle flips, then its listeners run.
    void click (juce::Button& b)
    {
        // triggerClick delivers the click as a posted message, so the flush is what runs the
        // listeners; finishing the animations then settles any slide they started.
        b.triggerClick();
        uitest::flushMessages();
        uitest::finishAnimations();
    }

    // Returns null for none and for library; the library has no visibility value here and is
    // opened through the preset button or libraryRequest.
    BWValue<bool, DummyUndoManager>* valueOf (int mode)
    {
        switch (mode)
        {
            case BWMainView::settings: return &manager.settingsVisible;
            case BWMainView::info: return &manager.infoVisible;
            case BWMainView::recognizer: return &manager.recognizerVisible;
            case BWMainView::notePresets: return &manager.notePresetsVisible;
            case BWMainView::rhythmicPresets: return &manager.rhythmicPresetsVisible;
            default: return nullptr;
        }
    }

    // For none nothing is set, so openOverlay(none) only finishes animations; this is how the
    // loops start from no overlay.
    void openOverlay (int mode)
    {
        if (mode == BWMainView::library)
            click (view().headerPanel->presetBar.presetButton);
        else if (auto* v = valueOf (mode))
            v->set (true, BWWriteFlags::notify);
        uitest::finishAnimations();
    }

    juce::Component* panelOf (int mode)
    {
        auto& v = view();
        switch (mode)
        {
            case BWMainView::settings: return v.settingsPanel.get();
            case BWMainView::library: return v.libraryPanel.get();
            case BWMainView::info: return v.infoPanel.get();
            case BWMainView::recognizer: return v.recognizerPanel.get();
            case BWMainView::notePresets: return v.notePresetsPanel.get();
            case BWMainView::rhythmicPresets: return v.rhythmicPresetsPanel.get();
            default: return nullptr;
        }
    }

    // The note and rhythmic presets panels share one pair of slide rectangles, picked by the
    // default branch; closedAt does the same.
    R shownAt (int mode)
    {
        const auto t = BWMainView::computeSlideTargets (1024, 768);
        switch (mode)
        {
            case BWMainView::settings: return t.settingsOpen;
            case BWMainView::library: return t.libraryOpen;
            case BWMainView::info: return t.infoOpen;
            case BWMainView::recognizer: return t.recognizerOpen;
            default: return t.presetsOpen;
        }
    }

    R closedAt (int mode)
    {
        const auto t = BWMainView::computeSlideTargets (1024, 768);
        switch (mode)
        {
            case BWMainView::settings: return t.settingsClosed;
            case BWMainView::library: return t.libraryClosed;
            case BWMainView::info: return t.infoClosed;
            case BWMainView::recognizer: return t.recognizerClosed;
            default: return t.presetsClosed;
        }
    }

    R layoutOpen (int mode) { return layoutClosed (mode, mode); }

    // The false argument lays out with the fluid chord editor hidden. By default no overlay is
    // open, giving each panel's resting place.
    R layoutClosed (int mode, int open = BWMainView::none)
    {
        const auto l = computeMainViewLayout (1024, 768, open, false);
        switch (mode)
        {
            case BWMainView::settings: return l.settings;
            case BWMainView::library: return l.library;
            case BWMainView::info: return l.info;
            case BWMainView::recognizer: return l.recognizer;
            case BWMainView::notePresets: return l.notePresets;
            default: return l.rhythmicPresets;
        }
    }

    // Everything that says which overlay is open agrees with `mode`.
    void expectOnly (int mode)
    {
        auto& v = view();
        EXPECT_EQ (v.overlayMode, mode);
        // Library has no value, so for it only the panel and the preset button's toggle are
        // checked.
        for (int m = BWMainView::settings; m <= BWMainView::rhythmicPresets; ++m)
        {
            SCOPED_TRACE (m);
            if (auto* value = valueOf (m))
            {
                EXPECT_EQ (value->get(), m == mode);
            }
            auto* panel = panelOf (m);
            EXPECT_TRUE (panel->isVisible());
            if (m == mode) // slid in (truncated), or laid out again since (rounded)
                EXPECT_TRUE (panel->getBounds() == shownAt (m) || panel->getBounds() == layoutOpen (m))
                    << panel->getBounds().toString();
            else // slid out (truncated), or never moved from where the layout (rounding) put it
                EXPECT_TRUE (panel->getBounds() == closedAt (m) || panel->getBounds() == layoutClosed (m))
                    << panel->getBounds().toString();
        }
        // The mask button shows only behind settings and info; every other mode, none included,
        // must hide it.
        EXPECT_EQ (v.maskButton.isVisible(), mode == BWMainView::settings || mode == BWMainView::info);
        EXPECT_EQ (v.headerPanel->presetBar.presetButton.getToggleState(), mode == BWMainView::library);
    }
};

//==============================================================================
TEST (ShellOverlayTargets, SlideTargetsAt1024x768)
{
    // Library and recogniser open at the same rectangle but close off opposite sides (x 1024 and
    // -1024). Info closes above the view at y -706, which is minus its height. The presets panels
    // close at y 768, the bottom edge.
    const auto t = BWMainView::computeSlideTargets (1024, 768);
    const struct
    {
        const char* name;
        R actual, expected;
    } cases[] = {
        { "library", t.libraryOpen, R (5, 65, 1014, 698) },
        { "library closed", t.libraryClosed, R (1024, 65, 1014, 698) },
        { "settings", t.settingsOpen, R (614, 69, 404, 690) },
        { "settings closed", t.settingsClosed, R (1024, 69, 404, 690) },
        { "info", t.infoOpen, R (0, 69, 1024, 706) },
        { "info closed", t.infoClosed, R (0, -706, 1024, 706) },
        { "recogniser", t.recognizerOpen, R (5, 65, 1014, 698) },
        { "recogniser closed", t.recognizerClosed, R (-1024, 65, 1014, 698) },
        { "presets", t.presetsOpen, R (5, 476, 1013, 287) },
        { "presets closed", t.presetsClosed, R (5, 768, 1013, 287) },
        { "fluid editor", t.fluidEditorShown, R (16, 436, 32, 164) },
        { "fluid editor hidden", t.fluidEditorHidden, R (-43, 436, 32, 164) },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.actual, c.expected) << c.name;
}

TEST_F (ShellOverlays, EveryOverlayOpensFromNoneAndFromEveryOtherAndClosesToNone)
{
    open();
    // none is listed so that each overlay is also opened from a fully closed view.
    const int modes[] = { BWMainView::none, BWMainView::settings, BWMainView::library, BWMainView::info,
                          BWMainView::recognizer, BWMainView::notePresets, BWMainView::rhythmicPresets };

    for (int from : modes)
    {
        for (int to : modes)
        {
            // Opening none is what closeOverlay checks below, and reopening the same overlay is no
            // switch, so both pairs are skipped.
            if (to == BWMainView::none || to == from)
                continue;
            SCOPED_TRACE ("from " + juce::String (from) + " to " + juce::String (to));

            openOverlay (from);
            expectOnly (from);

            // Declared inside the loop, so every pair counts from zero and the binding ends with
            // the iteration.
            Counter counter;
            auto* previous = valueOf (from);
            if (previous != nullptr)
                counter.watch (*previous);

            openOverlay (to);
            expectOnly (to);
            if (previous != nullptr)
            {
                // Exactly one notification: the switch must clear the previous value once, not
                // silently and not twice.
                EXPECT_EQ (counter (previous), 1) << "the previous overlay's value went false with notification";
            }

            if (to == BWMainView::library)
            {
                // While the library is open, the popup controller takes the library's open
                // rectangle.
                EXPECT_EQ (view().popupController.getBounds(), R (5, 65, 1014, 698));
            }

            // Every pair ends closed, so the next pair's openOverlay(from) starts from none.
            view().closeOverlay();
            uitest::finishAnimations();
            expectOnly (BWMainView::none);
        }
    }
}

TEST_F (ShellOverlays, OpeningTheEditorLeavesOnlyTheLastRestoredOverlayOpen)
{
    // The sequencer panel closes the note presets while the sequencer is off.
    manager.sequencer.enabled.set (true, BWWriteFlags::silent);
    // Two overlays are restored as open at once; after opening, only the note presets may remain,
    // so the recogniser value must have been cleared.
    manager.recognizerVisible.set (true, BWWriteFlags::silent);
    manager.notePresetsVisible.set (true, BWWriteFlags::silent);
    open();
    expectOnly (BWMainView::notePresets);
    editor.reset();

    // Each pass restores one of these values as true. After opening, it must be false with nothing
    // open, and the library must not have rescanned the user folder.
    for (auto* value : { &manager.settingsVisible, &manager.infoVisible, &manager.libraryRequest })
    {
        // The first open left the recogniser value false, and this resets the note presets, so
        // each pass starts with only the tested value set.
        manager.notePresetsVisible.set (false, BWWriteFlags::silent);
        value->set (true, BWWriteFlags::silent);
        const auto unseen = addUserFileBehindTheLibrary ("Unseen");
        open();
        uitest::flushMessages();
        EXPECT_FALSE (value->get());
        expectOnly (BWMainView::none);
        EXPECT_EQ (manager.presetManager.userIds.count (unseen), 0u) << "the library was not opened, so not rescanned";
        editor.reset();
        manager.presetManager.getUserPresetFile (unseen).deleteFile();
    }
}

TEST_F (ShellOverlays, LibraryRequestOpensTheLibraryWithTheSavePanelOnce)
{
    open();
    Counter counter;
    counter.watch (manager.libraryRequest);
    auto& library = *view().libraryPanel;

    // Writing false over false is no change, so even with notify nothing opens.
    manager.libraryRequest.set (false, BWWriteFlags::notify); // unchanged: nothing
    EXPECT_EQ (view().overlayMode, BWMainView::none);

    // Settings is open first, so the request must also close it.
    manager.settingsVisible.set (true, BWWriteFlags::notify);
    const auto added = addUserFileBehindTheLibrary ("Added On Disk");
    // Created after settings opened and after the file was added, so only the library request's
    // switch is counted.
    ViewChanges changes (manager);
    manager.libraryRequest.set (true, BWWriteFlags::notify);
    uitest::finishAnimations();

    EXPECT_EQ (view().overlayMode, BWMainView::library);
    EXPECT_FALSE (manager.settingsVisible.get());
    EXPECT_FALSE (manager.libraryRequest.get());
    EXPECT_EQ (counter (&manager.libraryRequest), 1) << "reset without a second notification";
    EXPECT_EQ (changes.count, 1) << "one switch to the user presets";
    EXPECT_NE (library.presetList.findRow (added), nullptr) << "the library was rescanned on opening";
    EXPECT_TRUE (library.savePresetPanel.isVisible());
    // Both values come from the user-presets view the save form switches to; their numbers are
    // only compared here.
    EXPECT_EQ (manager.presetManager.category, 2) << "the form opens on the user presets";
    EXPECT_EQ (manager.presetManager.packIndex, -1);
    EXPECT_EQ (library.getBounds(), R (5, 65, 1014, 698));
}

TEST_F (ShellOverlays, PresetAndSaveButtonsOpenAndCloseTheLibrary)
{
    open();
    auto& library = *view().libraryPanel;
    auto& presetButton = view().headerPanel->presetBar.presetButton;
    auto& saveButton = view().headerPanel->presetBar.saveButton;

    const auto added = addUserFileBehindTheLibrary ("Added On Disk");
    // The preset button opens the library with the save panel hidden and rescans, so the file
    // added behind it shows up.
    click (presetButton);
    expectOnly (BWMainView::library);
    EXPECT_FALSE (library.savePresetPanel.isVisible());
    EXPECT_NE (library.presetList.findRow (added), nullptr) << "the library was rescanned on opening";

    ViewChanges changes (manager);
    click (saveButton); // open: only toggles the save panel
    EXPECT_EQ (view().overlayMode, BWMainView::library);
    EXPECT_TRUE (library.savePresetPanel.isVisible());
    EXPECT_EQ (manager.presetManager.category, 2) << "the form opens on the user presets";
    EXPECT_EQ (changes.count, 1);
    click (saveButton);
    EXPECT_FALSE (library.savePresetPanel.isVisible());
    EXPECT_EQ (changes.count, 1) << "hiding the form leaves the view alone";

    click (presetButton);
    expectOnly (BWMainView::none);

    // With the library closed, the save button opens it and shows the save panel in one click.
    click (saveButton); // closed: opens with the save panel
    expectOnly (BWMainView::library);
    EXPECT_TRUE (library.savePresetPanel.isVisible());

    click (library.closeButton);
    expectOnly (BWMainView::none);
}

TEST_F (ShellOverlays, PadsButtonClearsModesAndSelectionAndSwapsThePanels)
{
    // Written silently before the editor exists; the pads button must clear them when clicked.
    manager.padDeleteMode.set (true, BWWriteFlags::silent);
    manager.chordLockMode.set (true, BWWriteFlags::silent);
    // The sequencer is enabled, so its panel is the one showing until the pads button swaps it
    // out.
    manager.sequencer.enabled.set (true, BWWriteFlags::silent);
    open();

    Counter counter;
    // Watched after open, so only the click's changes are counted; padEditMode was never set and
    // must stay unnotified.
    for (auto* v : { &manager.padDeleteMode, &manager.padEditMode, &manager.chordLockMode })
        counter.watch (*v);

    manager.dice.adapter.selectRobotChord (0);
    ASSERT_EQ (manager.dice.adapter.selector.get().kind, 2) << "a robot chord is selected";
    manager.rhythmicPresetsVisible.set (true, BWWriteFlags::notify);
    uitest::finishAnimations();
    // Recorded before the click, so the comparison shows the click added no undo step.
    const bool couldUndo = manager.undoManager.canUndo.get();

    click (*view().padsButton);

    EXPECT_FALSE (manager.padDeleteMode.get());
    EXPECT_FALSE (manager.chordLockMode.get());
    EXPECT_EQ (counter (&manager.padDeleteMode), 1);
    EXPECT_EQ (counter (&manager.padEditMode), 0) << "not notified when it was not set";
    EXPECT_EQ (counter (&manager.chordLockMode), 1);
    EXPECT_EQ (manager.dice.adapter.selector.get().kind, 0);

    EXPECT_TRUE (manager.padsVisible.get());
    EXPECT_EQ (manager.undoManager.canUndo.get(), couldUndo) << "no undo step";
    EXPECT_TRUE (view().padsPanel->isVisible());
    EXPECT_FALSE (view().sequencerPanel->isVisible());
    expectOnly (BWMainView::none);

    // Back to the sequencer; an open settings or recogniser overlay stays where it is.
    for (auto* value : { &manager.settingsVisible, &manager.recognizerVisible, &manager.notePresetsVisible })
    {
        click (*view().padsButton);
        value->set (true, BWWriteFlags::notify);
        uitest::finishAnimations();
        const int mode = view().overlayMode;
        click (*view().padsButton);
        EXPECT_TRUE (manager.padsVisible.get());
        if (value == &manager.notePresetsVisible)
            expectOnly (BWMainView::none);
        else
            expectOnly (mode);
        // No animation flush is needed here; the next pass's click finishes animations.
        view().closeOverlay();
    }
}

TEST_F (ShellOverlays, RestoredPadsTurnTheButtonOnWithoutAClick)
{
    // Pads and edit mode are restored silently; opening must turn the button on without running
    // the click's clearing of modes.
    manager.padsVisible.set (true, BWWriteFlags::silent);
    manager.padEditMode.set (true, BWWriteFlags::silent);
    open();
    EXPECT_TRUE (view().padsButton->getToggleState());
    EXPECT_TRUE (view().padsPanel->isVisible());
    EXPECT_TRUE (manager.padEditMode.get()) << "the click's side effects did not run";
}

TEST_F (ShellOverlays, SequencerOffClosesBothPresetOverlays)
{
    // Enabled before open, so the note presets overlay can open at all.
    manager.sequencer.enabled.set (true, BWWriteFlags::silent);
    open();

    // The sequencer panel turns its note-presets button off with a click.
    manager.notePresetsVisible.set (true, BWWriteFlags::notify);
    uitest::finishAnimations();
    expectOnly (BWMainView::notePresets);
    manager.sequencer.enabled.set (false, BWWriteFlags::notify);
    uitest::finishAnimations();
    expectOnly (BWMainView::none);
    EXPECT_FALSE (manager.notePresetsVisible.get());

    // Enabling, opening the rhythmic presets and disabling run without pumping between them, so
    // the close must happen even though the slide has not settled.
    manager.sequencer.enabled.set (true, BWWriteFlags::notify);
    manager.rhythmicPresetsVisible.set (true, BWWriteFlags::notify);
    manager.sequencer.enabled.set (false, BWWriteFlags::notify);
    uitest::finishAnimations();
    expectOnly (BWMainView::none);
}

TEST_F (ShellOverlays, PopupSignalReachesTheControllerUnchanged)
{
    open();
    manager.popupSignal.emit (BWPopupType::presetLoadFailed, "Bass 2", {});
    ASSERT_TRUE (view().popupController.isShowingPopup());
    const auto& shown = view().popupController.getShownPopups().back();
    EXPECT_EQ (shown.kind, BWPopupType::presetLoadFailed);
    EXPECT_NE (shown.text.indexOf ("Bass 2"), -1);

    // Ok answers nothing, so the callback is followed through a question: Escape says No.
    int answer = -5;
    manager.popupSignal.emit (BWPopupType::confirmPresetDelete, "Bass 2", [&] (int a) { answer = a; });
    ASSERT_EQ (view().popupController.getShownPopups().back().kind, BWPopupType::confirmPresetDelete);
    view().popupController.closeCurrentPopup();
    EXPECT_EQ (answer, 0) << "the callback is the one given";
}

//==============================================================================
// Slides belong to the view that started them.
TEST_F (ShellOverlays, AClickLeavesTheEditorsCollapseRunning)
{
    open();
    // Collapsing starts an animated resize of the editor itself, which the click below must not
    // cancel.
    manager.collapsed.set (true, BWWriteFlags::notify);
    ASSERT_TRUE (animator().isAnimating (editor.get()));

    view().buttonClicked (&view().maskButton);
    EXPECT_TRUE (animator().isAnimating (editor.get()));
    // Once the collapse ends, the editor sits at its collapsed size of 820x615.
    ASSERT_TRUE (uitest::pumpUntil ([&] { return ! animator().isAnimating (editor.get()); }));
    EXPECT_EQ (editor->getWidth(), 820);
    EXPECT_EQ (editor->getHeight(), 615);
}

TEST_F (ShellOverlays, AClickInOneViewLeavesTheOthersSlideRunning)
{
    open();
    // Set again so the second editor on the same processor also opens at 1024x768. Both listen to
    // one manager, so the next write starts a slide in each view.
    manager.editorBounds.set ({ 0, 0, 1024, 768 }, BWWriteFlags::silent);
    BWEditor other (model.processor());
    uitest::finishAnimations();

    manager.settingsVisible.set (true, BWWriteFlags::notify);
    ASSERT_TRUE (animator().isAnimating (other.mainView->settingsPanel.get()));

    view().buttonClicked (&view().maskButton);
    EXPECT_TRUE (animator().isAnimating (other.mainView->settingsPanel.get()));
    uitest::finishAnimations();
}

TEST_F (ShellOverlays, AClickDuringTheFluidEditorsSlideLeavesItVisibleAtItsTarget)
{
    open();
    manager.bendSettingsVisible.set (true, BWWriteFlags::notify);
    auto& fluid = *view().fluidChordEditor;
    ASSERT_TRUE (animator().isAnimating (&fluid));

    // A pads click during the fluid editor's slide ends that slide at once at its target instead
    // of cancelling it midway; the rectangle equals fluidEditorShown.
    view().buttonClicked (view().padsButton.get());
    EXPECT_FALSE (animator().isAnimating (&fluid));
    EXPECT_TRUE (fluid.isVisible());
    EXPECT_EQ (fluid.getBounds(), R (16, 436, 32, 164));

    // The next layout rounds instead of truncating.
    view().resized();
    EXPECT_EQ (fluid.getBounds(), R (16, 436, 33, 167));
}

//==============================================================================
// A slide takes its target from the view's size when it starts. When the size changes while
// it runs (the collapse, the host or the corner resizing, a restored project collapsing the
// editor), the panel must still end where the layout puts it for the new size. The editor's
// own resize ends first, as when it is the shorter one or the host's resize comes at once.
TEST_F (ShellOverlays, SlidesEndOnTheLayoutOfTheNewSize)
{
    // start begins a slide, resize changes the size while it runs, and overlay, bendSettings, w
    // and h give the expected final state.
    struct Case
    {
        const char* what;
        std::function<void (ShellOverlays&)> start, resize;
        int overlay;
        bool bendSettings;
        int w, h;
    };
    const auto collapse = [] (ShellOverlays& t)
    {
        t.manager.collapsed.set (true, BWWriteFlags::notify);
        ASSERT_TRUE (animator().isAnimating (t.editor.get()));
    };
    // Returns a resize step that sets the editor's size directly, with no animation.
    const auto sizeTo = [] (int w, int h) { return [w, h] (ShellOverlays& t) { t.editor->setSize (w, h); }; };
    // Uses valueOf, so it is only used with overlays that have a visibility value, never the
    // library.
    const auto show = [] (int mode) { return [mode] (ShellOverlays& t) { t.valueOf (mode)->set (true, BWWriteFlags::notify); }; };
    const auto showBend = [] (ShellOverlays& t) { t.manager.bendSettingsVisible.set (true, BWWriteFlags::notify); };
    const auto hideSettings = [] (ShellOverlays& t)
    {
        // The slide in is finished first, so the close that follows is the only slide running when
        // the resize comes.
        t.openOverlay (BWMainView::settings);
        t.manager.settingsVisible.set (false, BWWriteFlags::notify);
    };
    // Clicked as from the mouse, the button runs its listeners before the click returns, so
    // no message is pumped before the resize: the slide is still running however long the
    // machine takes.
    const auto openLibrary = [] (ShellOverlays& t)
    {
        uitest::DirectMouse (t.view().headerPanel->presetBar.presetButton).click ({ 5.0f, 5.0f });
        ASSERT_EQ (t.view().overlayMode, BWMainView::library);
        ASSERT_TRUE (animator().isAnimating (t.view().libraryPanel.get()));
    };
    // A project saved collapsed with the fluid editor shown, restored while the editor is open.
    const auto restoreCollapsedWithBend = [] (ShellOverlays& t)
    {
        // Both values are set silently, saved, and put back to false. Restoring the state then
        // changes both, so both slides start.
        t.manager.collapsed.set (true, BWWriteFlags::silent);
        t.manager.bendSettingsVisible.set (true, BWWriteFlags::silent);
        juce::MemoryBlock state;
        t.model.processor().getStateInformation (state);
        t.manager.collapsed.set (false, BWWriteFlags::silent);
        t.manager.bendSettingsVisible.set (false, BWWriteFlags::silent);

        // Restored on the message thread, the values reach the view before this returns; both
        // slides must be running now, as pumping first would let them end on a loaded machine.
        t.model.processor().setStateInformation (state.getData(), (int) state.getSize());
        ASSERT_TRUE (animator().isAnimating (t.editor.get()));
        ASSERT_TRUE (animator().isAnimating (t.view().fluidChordEditor.get()));
    };
    const auto nothing = [] (ShellOverlays&) {};

    const Case cases[] = {
        { "settings opening, collapsed", show (BWMainView::settings), collapse, BWMainView::settings, false, 820, 615 },
        { "settings opening, resized", show (BWMainView::settings), sizeTo (900, 675), BWMainView::settings, false, 900, 675 },
        { "settings closing, grown", hideSettings, sizeTo (1280, 960), BWMainView::none, false, 1280, 960 },
        { "library opening, grown", openLibrary, sizeTo (1280, 960), BWMainView::library, false, 1280, 960 },
        { "note presets opening, collapsed", show (BWMainView::notePresets), collapse, BWMainView::notePresets, false, 820, 615 },
        { "fluid editor showing, collapsed", showBend, collapse, BWMainView::none, true, 820, 615 },
        { "fluid editor showing, resized", showBend, sizeTo (900, 675), BWMainView::none, true, 900, 675 },
        { "fluid editor and collapse restored together", nothing, restoreCollapsedWithBend, BWMainView::none, true, 820, 615 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Values a case could leave set are cleared silently, so each editor opens expanded with
        // no presets or fluid editor shown.
        for (auto* value : { &manager.collapsed, &manager.bendSettingsVisible, &manager.notePresetsVisible })
            value->set (false, BWWriteFlags::silent);
        open();
        c.start (*this);
        c.resize (*this);

        // Cancelling with true moves the editor straight to its final bounds, so its own resize
        // ends before the panels' slides do.
        animator().cancelAnimation (editor.get(), true);
        uitest::finishAnimations();
        ASSERT_EQ (editor->getBounds().getWidth(), c.w);
        ASSERT_EQ (editor->getBounds().getHeight(), c.h);

        auto& v = view();
        EXPECT_EQ (v.overlayMode, c.overlay);
        // Expected rectangles are those the layout gives for the final size, overlay and fluid
        // editor state, not the targets computed when the slides started.
        const auto l = computeMainViewLayout (c.w, c.h, c.overlay, c.bendSettings);
        const std::tuple<const char*, juce::Component*, R> expected[] = {
            { "settings", v.settingsPanel.get(), l.settings },
            { "library", v.libraryPanel.get(), l.library },
            { "info", v.infoPanel.get(), l.info },
            { "recogniser", v.recognizerPanel.get(), l.recognizer },
            { "note presets", v.notePresetsPanel.get(), l.notePresets },
            { "rhythmic presets", v.rhythmicPresetsPanel.get(), l.rhythmicPresets },
            { "fluid editor", v.fluidChordEditor.get(), l.fluidEditor },
        };
        for (const auto& [name, panel, bounds] : expected)
        {
            SCOPED_TRACE (name);
            EXPECT_EQ (panel->getBounds(), bounds);
            EXPECT_TRUE (panel->isVisible());
        }

        // Each case builds its own editor; the flush clears messages left by this one before the
        // next opens.
        editor.reset();
        uitest::flushMessages();
    }
}

//==============================================================================
// Closing the editor while something is still pending must touch nothing that is gone.
TEST_F (ShellOverlays, ClosingDuringSlidesAndBeforeTheDelayedRepaintIsClean)
{
    // Each entry starts something pending. The library entry sets the toggle quietly and calls
    // buttonClicked directly, so the slide starts with no message pumped.
    const std::function<void()> starts[] = {
        [&] { manager.settingsVisible.set (true, BWWriteFlags::notify); },
        [&] { view().headerPanel->presetBar.presetButton.setToggleState (true, juce::dontSendNotification);
              view().buttonClicked (&view().headerPanel->presetBar.presetButton); },
        [&] { manager.infoVisible.set (true, BWWriteFlags::notify); },
        [&] { manager.notePresetsVisible.set (true, BWWriteFlags::notify); },
        [&] { manager.bendSettingsVisible.set (! manager.bendSettingsVisible.get(), BWWriteFlags::notify); },
    };

    for (const auto& start : starts)
    {
        open();
        start();
        // The editor is destroyed straight after the start, while its slide is still running.
        editor.reset();

        bool later = false;
        // Messages are pumped until a 260 ms timer fires, giving anything the destroyed view left
        // queued the chance to run; no animation may remain.
        juce::Timer::callAfterDelay (260, [&later] { later = true; });
        ASSERT_TRUE (uitest::pumpUntil ([&] { return later; }));
        EXPECT_FALSE (animator().isAnimating());
        // Cleared silently, so the next pass's editor does not open with an overlay restored.
        manager.settingsVisible.set (false, BWWriteFlags::silent);
        manager.infoVisible.set (false, BWWriteFlags::silent);
        manager.notePresetsVisible.set (false, BWWriteFlags::silent);
    }
}
} // namespace

namespace
{
TEST_F (ShellOverlays, Screenshots)
{
    open();
    const struct
    {
        int mode;
        bool savePanel;
        const char* name;
    } shots[] = {
        { BWMainView::settings, false, "overlay_settings.png" },
        { BWMainView::info, false, "overlay_info.png" },
        { BWMainView::recognizer, false, "overlay_recognizer.png" },
        { BWMainView::notePresets, false, "overlay_note_presets.png" },
        { BWMainView::rhythmicPresets, false, "overlay_rhythmic_presets.png" },
    };

    // Two snapshots are taken and only the second is returned.
    auto picture = [&]
    {
        uitest::snapshot (*editor);
        return uitest::snapshot (*editor);
    };

    for (const auto& s : shots)
    {
        // Each overlay is opened and settled, photographed, then closed and settled again before
        // the next.
        openOverlay (s.mode);
        uitest::writeScreenshot (picture(), s.name);
        view().closeOverlay();
        uitest::finishAnimations();
    }

    // The library with its save panel hidden and shown, side by side.
    uitest::ContactSheet sheet (juce::Colours::black, 2);
    // The preset button opens the library with its save panel hidden; the save button then shows
    // the panel for the second picture.
    click (view().headerPanel->presetBar.presetButton);
    sheet.add ("save panel hidden", picture());
    click (view().headerPanel->presetBar.saveButton);
    sheet.add ("save panel shown", picture());
    uitest::writeScreenshot (sheet.render(), "overlay_library.png");
}
} // namespace
} // namespace shell_overlays_state_test
