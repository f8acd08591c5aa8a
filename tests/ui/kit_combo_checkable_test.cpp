/*
 * Tests BWCheckableComboBox without opening its menu window. Layout functions are checked against
 * tables of expected rectangles, the closed box is painted over a coloured backdrop and probed for
 * colours, and rows receive synthetic mouse events directly on their trigger button. Recorder
 * appends every listener callback as text to one shared log, so tests can compare the exact order
 * of calls across several listeners. Fixtures own the box; rows are fetched from it, sized, and
 * parented to the backdrop only while being painted.
 */
#include "UiHarness.h"
#include "kit_combo_probes.h"

#include "model/BWConstants.h"
#include "ui/kit/BWAssets.h"
#include "ui/kit/BWCheckableComboBox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kit_combo_checkable_test
{

// The checkable combo box without its menu window: placement by tables, the closed box and the
// rows by probes, and the rows' trigger gestures delivered straight to the row as its trigger's
// mouse listener would receive them. Opening the menu is tested in the harness window.

namespace
{
using Row = BWCheckableComboBox::BWCheckableComponent;

// Twelve names, so fill (box, roots) gives indices 0 to 11, and any selectedIndex of 12 or more is
// out of range.
const juce::StringArray roots { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

// Ids start at 1 and rise by one, which is the only order IdsOutOfOrderAddNothing shows being
// accepted, so item i ends at index i.
void fill (BWCheckableComboBox& box, const juce::StringArray& texts)
{
    for (int i = 0; i < texts.size(); ++i)
        box.addItem (i + 1, texts[i]);
}

// Records every call, in order, as text.
struct Recorder : BWCheckableComboBox::Listener
{
    // The log is held by reference, so the vector must outlive the Recorder; the fixture declares
    // log before the recorders, so it is built first and destroyed last.
    Recorder (std::vector<std::string>& logTo, std::string nameToUse) : log (logTo), name (std::move (nameToUse)) {}

    void checkableItemChanged (BWCheckableComboBox*, int index) override
    {
        log.push_back (name + " item " + std::to_string (index));
        // onCall runs after the entry is logged, so a hook can read log.back() to see which
        // callback fired, as the double-click test does.
        if (onCall) onCall();
    }
    void checkableSelectionChanged (BWCheckableComboBox* box) override
    {
        // The index is read from the box at the moment of the call, not passed in by the caller.
        log.push_back (name + " selection " + std::to_string (box->selectedIndex));
        if (onCall) onCall();
    }
    void checkableItemDoubleClicked (BWCheckableComboBox*) override
    {
        log.push_back (name + " double");
        if (onCall) onCall();
    }

    std::vector<std::string>& log;
    std::string name;
    // Empty by default, so calls only log; tests set it to change the box or its listeners in the
    // middle of a notification walk.
    std::function<void()> onCall;
};

using comboprobe::eventOn;

// Calls the row's mouseUp directly with an event on the trigger button, bypassing hit testing, so
// no menu window or peer is needed.
void clickTrigger (Row& row)
{
    row.mouseUp (eventOn (row.getTriggerButton(), 1));
}

// Replays what a real double click delivers: two single clicks, each toggling the item and
// notifying every listener, and then the double-click event.
void doubleClickTrigger (Row& row)
{
    clickTrigger (row);
    clickTrigger (row);
    row.mouseDoubleClick (eventOn (row.getTriggerButton(), 2));
}

//==============================================================================
TEST (CheckableComboBoxLayout, ClosedBoxTextAndArrow)
{
    using namespace BWCheckableComboBoxLayout;
    struct Case { int w, h; juce::Rectangle<float> text, arrow; };
    // The 100 × 20 row is the 200 × 40 row halved. The text width 150 equals 200 − 10 − 40; for
    // width 30 the same sum is negative and the expected width is 0 rather than negative.
    const Case cases[] = {
        { 200, 40, { 10.0f, 1.2f, 150.0f, 40.0f }, { 169.2f, 16.8f, 10.8f, 6.4f } },
        { 100, 20, { 5.0f, 0.6f, 75.0f, 20.0f }, { 84.6f, 8.4f, 5.4f, 3.2f } },
        { 30, 40, { 10.0f, 1.2f, 0.0f, 40.0f }, { -0.8f, 16.8f, 10.8f, 6.4f } },   // no room for text
        { 10, 40, { 10.0f, 1.2f, 0.0f, 40.0f }, { -4.0f, 16.8f, 0.0f, 6.4f } },   // nor for the arrow
        { 0, 0, { 0.0f, 0.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 0.0f, 0.0f } },
    };
    for (const auto& c : cases)
    {
        const auto text = closedTextArea (c.w, c.h);
        const auto arrow = closedArrowArea (c.w, c.h);
        // Built once per case so every failing check below names the size that failed.
        const auto trace = testing::Message() << c.w << " x " << c.h;
        EXPECT_NEAR (text.getX(), c.text.getX(), 1e-4) << trace;
        EXPECT_NEAR (text.getY(), c.text.getY(), 1e-4) << trace;
        EXPECT_NEAR (text.getWidth(), c.text.getWidth(), 1e-4) << trace;
        EXPECT_NEAR (text.getHeight(), c.text.getHeight(), 1e-4) << trace;
        EXPECT_NEAR (arrow.getX(), c.arrow.getX(), 1e-4) << trace;
        EXPECT_NEAR (arrow.getY(), c.arrow.getY(), 1e-4) << trace;
        EXPECT_NEAR (arrow.getWidth(), c.arrow.getWidth(), 1e-4) << trace;
        EXPECT_NEAR (arrow.getHeight(), c.arrow.getHeight(), 1e-4) << trace;
    }
    // 16 is 0.4 of the height 40.
    EXPECT_FLOAT_EQ (closedFontHeight (40), 16.0f);
}

TEST (CheckableComboBoxLayout, RowTextAndTriggerBounds)
{
    using namespace BWCheckableComboBoxLayout;
    struct Case { int w, h; juce::Rectangle<int> text, trigger; };
    // The trigger is taller than the row and centred on it: for height 20 it is 30 high at y −5,
    // overhanging 5 px above and below. Its x, 78, is 100 − 22; at width 20 the same offset gives
    // −2, so the trigger may start left of the row.
    const Case cases[] = {
        { 100, 20, { 8, 3, 69, 14 }, { 78, -5, 24, 30 } },
        { 160, 40, { 13, 3, 104, 34 }, { 116, -10, 48, 60 } },
        { 20, 20, { 8, 3, 0, 14 }, { -2, -5, 24, 30 } },  // all trigger, no text
        { 10, 20, { 8, 3, 0, 14 }, { -2, -5, 14, 30 } },  // narrower than high
        { 4, 4, { 4, 3, 0, 0 }, { 0, -1, 5, 6 } },
        { 0, 0, { 3, 3, 0, 0 }, { 0, 0, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        // Integer rectangles, so the comparison is exact with no tolerance.
        EXPECT_EQ (rowTextArea (c.w, c.h), c.text) << c.w << " x " << c.h;
        EXPECT_EQ (triggerBounds (c.w, c.h), c.trigger) << c.w << " x " << c.h;
    }
}

//==============================================================================
TEST (CheckableComboBox, IdsOutOfOrderAddNothing)
{
    BWCheckableComboBox box (true);
    // Only the id one above the current count is kept: 1, 2 and finally 3 are added, while 5, the
    // repeated 2, 0 and −1 are dropped, so "D" with id 3 lands at index 2 and the count is 3.
    box.addItem (1, "C");
    box.addItem (2, "C#");
    box.addItem (5, "E");   // skips ahead
    box.addItem (2, "D");   // repeats
    box.addItem (0, "X");
    box.addItem (-1, "Y");
    box.addItem (3, "D");

    ASSERT_EQ (box.getNumItems(), 3);
    EXPECT_EQ (box.getItem (2)->text, "D");
    for (int i = 0; i < 3; ++i)
    {
        // ASSERT inside the loop stops the test before the next line dereferences a null row.
        ASSERT_NE (box.getRow (i), nullptr) << i;
        EXPECT_EQ (box.getRow (i)->getIndex(), i);
    }
    // Indices past the end and negative ones return nullptr.
    EXPECT_EQ (box.getRow (3), nullptr);
    EXPECT_EQ (box.getItem (3), nullptr);
    EXPECT_EQ (box.getItem (-1), nullptr);

    // A new item starts enabled and unchecked, the selection starts at index 0 and no menu is
    // showing.
    const auto* first = box.getItem (0);
    EXPECT_TRUE (first->enabled);
    EXPECT_FALSE (first->checked);
    EXPECT_EQ (box.selectedIndex, 0);
    EXPECT_FALSE (box.isMenuShowing());
    EXPECT_EQ (box.findColour (juce::TextButton::buttonColourId), palette[0]);
    EXPECT_EQ (box.findColour (juce::TextButton::textColourOnId), palette[32]);
}

//==============================================================================
struct CheckableComboClosed : ::testing::Test
{
    // Pixels the box does not paint keep this colour, which is how the tests show the box draws no
    // background.
    comboprobe::Backdrop backdrop { palette[43] };
    BWCheckableComboBox box { true };
    // Integer areas enclosing closedTextArea and closedArrowArea for 200 × 40 from the first table
    // (text at 10, 1.2 with width 150; arrow 169.2, 16.8, 10.8 × 6.4).
    const juce::Rectangle<int> textArea { 10, 1, 150, 39 };
    const juce::Rectangle<int> arrowArea { 168, 14, 14, 12 };

    void SetUp() override
    {
        // The backdrop is the box's size, so a snapshot covers exactly the box.
        backdrop.setSize (200, 40);
        box.setBounds (0, 0, 200, 40);
        backdrop.addAndMakeVisible (box);
    }
};

TEST_F (CheckableComboClosed, ShowsTheSelectedTextAndTheDownArrowOverTheParent)
{
    // selectedIndex starts at 0, so "Dorian" is the text drawn.
    fill (box, { "Dorian", "Lydian" });
    const auto image = uitest::snapshot (backdrop);
    EXPECT_TRUE (uitest::regionContains (image, textArea, palette[32], 24));
    EXPECT_TRUE (uitest::pixelIs (image, 2, 2, palette[43], 2));   // no background of its own
    // The closed box expects −1 from pointing; the look tests expect 1 from the same probe once
    // the popup is showing.
    EXPECT_EQ (comboprobe::pointing (image, arrowArea, palette[33]), -1);
    // A nonzero count shows the arrow colour is present in the area at all, independent of which
    // way it points.
    EXPECT_GT (comboprobe::count (image, arrowArea, palette[33]), 0);

    // A changed text colour is used.
    box.setColour (juce::TextButton::textColourOnId, juce::Colours::orange);
    const auto orange = uitest::snapshot (backdrop);
    EXPECT_TRUE (uitest::regionContains (orange, textArea, juce::Colours::orange, 24));
}

TEST_F (CheckableComboClosed, OutOfRangeSelectionOrNoItemsDrawOnlyTheArrow)
{
    fill (box, roots);
    // 12 is one past the last of the twelve roots, 60 is far past it, and −1 is negative; each
    // draws no text.
    for (int stored : { 12, 60, -1 })
    {
        box.selectedIndex = stored;
        const auto image = uitest::snapshot (backdrop);
        EXPECT_FALSE (uitest::regionContains (image, textArea, palette[32], 24)) << stored;
        EXPECT_GT (comboprobe::count (image, arrowArea, palette[33]), 0) << stored;
        // Painting neither clamps nor resets the stored index.
        EXPECT_EQ (box.selectedIndex, stored); // nothing written back
    }

    BWCheckableComboBox empty (true);
    empty.setBounds (0, 0, 200, 40);
    // The filled box is removed first so only the empty box is drawn in the same area.
    backdrop.removeChildComponent (&box);
    backdrop.addAndMakeVisible (empty);
    const auto image = uitest::snapshot (backdrop);
    EXPECT_FALSE (uitest::regionContains (image, textArea, palette[32], 24));
    EXPECT_GT (comboprobe::count (image, arrowArea, palette[33]), 0);
    // The count over the image trimmed to x ≥ 160 equals the count over the whole image, so no
    // pixel of the arrow colour lies left of x 160.
    EXPECT_EQ (comboprobe::count (image, image.getBounds().withTrimmedLeft (160), palette[33]),
               comboprobe::count (image, image.getBounds(), palette[33])); // the arrow is all there is
}

TEST_F (CheckableComboClosed, ZeroAndTinySizesDrawNothingAndDoNotFail)
{
    fill (box, roots);
    // Zero, one pixel, narrower than the 10 px text inset, and one pixel high.
    for (auto size : { juce::Point<int> (0, 0), { 1, 1 }, { 3, 40 }, { 200, 1 } })
    {
        box.setSize (size.x, size.y);
        // Only that painting does not fail is checked; no pixels are asserted.
        EXPECT_NO_FATAL_FAILURE (uitest::snapshot (backdrop));
    }
}

//==============================================================================
// Rows are painted and clicked without a menu window; the box keeps them alive.
struct CheckableComboRows : ::testing::Test
{
    comboprobe::Backdrop backdrop { palette[38] };
    // Held by unique_ptr so a listener can destroy the box during a notification walk, as
    // AListenerThatDeletesTheBoxEndsTheWalk does.
    std::unique_ptr<BWCheckableComboBox> box = std::make_unique<BWCheckableComboBox> (true);
    std::vector<std::string> log;
    // Declared after log so they are built after it and destroyed before it.
    Recorder first { log, "first" }, second { log, "second" }, third { log, "third" };

    void SetUp() override
    {
        fill (*box, roots);
        // The box's height is what rows report as their ideal height.
        box->setSize (200, 20);
        box->addListener (&first);
        box->addListener (&second);
        // Added first, second, third; the expected logs show them notified in the reverse order.
        box->addListener (&third);
    }

    Row& row (int index)
    {
        // EXPECT rather than ASSERT because ASSERT cannot be used in a function that returns a
        // value.
        auto* r = box->getRow (index);
        EXPECT_NE (r, nullptr);
        // Every call sizes the row to 100 × 20, the size whose rowTextArea and triggerBounds are
        // in the layout table.
        r->setSize (100, 20);
        return *r;
    }

    juce::Image paintRow (Row& r)
    {
        // The backdrop takes the row's size, so the snapshot is the row alone over palette[38].
        backdrop.setSize (r.getWidth(), r.getHeight());
        backdrop.addAndMakeVisible (r);
        r.setTopLeftPosition (0, 0);
        auto image = uitest::snapshot (backdrop);
        // Detached again so the row is not left as a child of the backdrop between paints.
        backdrop.removeChildComponent (&r);
        return image;
    }
};

TEST_F (CheckableComboRows, SelectedRowIsAccentOthersAreLightAndRowsAreAsHighAsTheBox)
{
    box->selectedIndex = 4;
    // Equals rowTextArea (100, 20) from the layout table.
    const auto text = juce::Rectangle<int> (8, 3, 69, 14);
    const auto selected = paintRow (row (4));
    EXPECT_TRUE (uitest::regionContains (selected, text, palette[25], 24));
    EXPECT_FALSE (uitest::regionContains (selected, text, palette[32], 24));

    const auto other = paintRow (row (2));
    EXPECT_TRUE (uitest::regionContains (other, text, palette[32], 24));
    EXPECT_FALSE (uitest::regionContains (other, text, palette[25], 24));
    // The pixel at (2, 2) still shows the backdrop, so the row paints no fill of its own.
    EXPECT_TRUE (uitest::pixelIs (other, 2, 2, palette[38], 2)); // no fill without the mouse

    for (int height : { 20, 40 })
    {
        box->setSize (200, height);
        int w = 0, h = 0;
        // The ideal height follows the box height, and the ideal width is the rounded width of
        // "C#" in a bold font at 0.45 × height plus twice the height; for height 20 that is a 9 px
        // font and width + 40.
        row (1).getIdealSize (w, h);
        EXPECT_EQ (h, height);
        const auto textWidth = BWAssets::getBoldFont (0.45f * (float) height).getStringWidthFloat ("C#");
        EXPECT_EQ (w, juce::roundToInt (textWidth) + 2 * height);
    }
}

TEST_F (CheckableComboRows, TriggerClicksFlipTheItemAndTellTheListenersLastFirst)
{
    auto& r = row (2);
    // resized places the trigger button at triggerBounds (100, 20) before its bounds are read.
    r.resized();
    EXPECT_FALSE (r.getTriggerButton().getToggleState());
    EXPECT_EQ (r.getTriggerButton().getBounds(), juce::Rectangle<int> (78, -5, 24, 30));

    clickTrigger (r);
    EXPECT_TRUE (box->getItem (2)->checked);
    EXPECT_TRUE (r.getTriggerButton().getToggleState());
    EXPECT_EQ (log, (std::vector<std::string> { "third item 2", "second item 2", "first item 2" }));

    log.clear();
    clickTrigger (r);
    EXPECT_FALSE (box->getItem (2)->checked);
    EXPECT_EQ (log, (std::vector<std::string> { "third item 2", "second item 2", "first item 2" }));

    // Checked is drawn with the violet trigger artwork.
    const auto off = paintRow (r);
    clickTrigger (r);
    const auto on = paintRow (r);
    // Lies inside the trigger's bounds (78, −5, 24, 30) and within the 20 px high row.
    const auto trigger = juce::Rectangle<int> (80, 0, 20, 20);
    EXPECT_TRUE (uitest::regionContains (on, trigger, palette[25], 30));
    EXPECT_FALSE (uitest::regionContains (off, trigger, palette[25], 30));
    EXPECT_TRUE (uitest::regionContains (off, trigger, palette[33], 30));
}

TEST_F (CheckableComboRows, DoubleClickFlipsTwiceThenAsksTheOwnerAndShowsWhatItLeft)
{
    // The owner answers a double click by checking every item.
    first.onCall = [this] {
        // Testing log.back() makes the hook act only on the double-click callback, not on the item
        // callbacks; first is called last, so it runs after every other listener has seen the
        // double click.
        if (log.back() == "first double")
            for (int i = 0; i < box->getNumItems(); ++i)
                box->getItem (i)->checked = true;
    };
    for (int i = 0; i < box->getNumItems(); ++i)
        row (i).resized();

    // The two clicks check row 5 and uncheck it again, then the owner checks every item.
    doubleClickTrigger (row (5));
    EXPECT_EQ (log, (std::vector<std::string> { "third item 5", "second item 5", "first item 5", "third item 5",
                                                "second item 5", "first item 5", "third double", "second double",
                                                "first double" }));
    // Every row's button is expected on, including rows that were not clicked, so after the
    // double-click walk the rows show the items' checked state.
    for (int i = 0; i < box->getNumItems(); ++i)
        EXPECT_TRUE (box->getRow (i)->getTriggerButton().getToggleState()) << i;
}

TEST_F (CheckableComboRows, OwnerChangesShowWhenTheRowsAreLaidOutAgain)
{
    auto& r = row (7);
    r.resized();
    // Writing the item directly changes no button; only the next resized reads the checked state
    // into it.
    box->getItem (7)->checked = true;
    EXPECT_FALSE (r.getTriggerButton().getToggleState());
    r.resized();
    EXPECT_TRUE (r.getTriggerButton().getToggleState());
}

TEST_F (CheckableComboRows, DisabledRowIgnoresEveryGestureAndIsVeiled)
{
    auto& r = row (3);
    r.resized();
    const auto before = paintRow (r);
    // Disabled before any gesture, so neither the click nor the double click may toggle or notify.
    r.setEnabled (false);
    clickTrigger (r);
    doubleClickTrigger (r);
    EXPECT_TRUE (log.empty());
    EXPECT_FALSE (box->getItem (3)->checked);

    const auto veiled = paintRow (r);
    // The expected veil is a fixed translucent colour laid over the backdrop colour, compared with
    // tolerance 3.
    const auto veil = palette[38].overlaidWith (juce::Colour (0xbf373664u));
    EXPECT_TRUE (uitest::pixelIs (veiled, 2, 2, veil, 3));
    EXPECT_TRUE (uitest::pixelIs (before, 2, 2, palette[38], 2));

    // A row under a disabled parent is disabled too.
    r.setEnabled (true);
    backdrop.addAndMakeVisible (r);
    // The row itself is enabled; Component::isEnabled is false under a disabled parent, so the
    // click is still ignored.
    backdrop.setEnabled (false);
    clickTrigger (r);
    EXPECT_TRUE (log.empty());
    backdrop.setEnabled (true);
    // Re-enabled and detached so the backdrop is left as the other tests expect.
    backdrop.removeChildComponent (&r);
}

TEST_F (CheckableComboRows, ListenersAreKeptOnceAndOneRemovedDuringTheWalkIsSkipped)
{
    // A null listener is ignored, and adding second again leaves it registered once: the log below
    // shows one second entry.
    box->addListener (nullptr);
    box->addListener (&second); // already there
    // The walk runs third, second, first, so first is removed after second is called but before
    // its own turn and is skipped.
    second.onCall = [this] { box->removeListener (&first); };
    clickTrigger (row (0));
    EXPECT_EQ (log, (std::vector<std::string> { "third item 0", "second item 0" }));
}

TEST_F (CheckableComboRows, AListenerThatDeletesTheBoxEndsTheWalk)
{
    // PopupMenu::CustomComponent is reference counted, so this pointer keeps the row alive after
    // the box that made it is destroyed.
    juce::ReferenceCountedObjectPtr<juce::PopupMenu::CustomComponent> keep (&row (1)); // as an open menu would
    // third is called first, so the box is gone before second or first could be reached.
    third.onCall = [this] { box.reset(); };
    clickTrigger (static_cast<Row&> (*keep));
    EXPECT_EQ (log, (std::vector<std::string> { "third item 1" }));
    EXPECT_EQ (box, nullptr);

    // The row outlives its box harmlessly.
    clickTrigger (static_cast<Row&> (*keep));
    int w = -1, h = -1;
    keep->getIdealSize (w, h);
    EXPECT_EQ (h, 0);
    EXPECT_EQ (log.size(), 1u);
}

TEST (CheckableComboBoxWithoutTriggers, RowsHaveNoTriggerAndIgnoreDoubleClicks)
{
    // Built with false: rows get no trigger child and, as below, ignore both clicks and double
    // clicks.
    BWCheckableComboBox box (false);
    fill (box, { "-2", "-1", "0", "+1", "+2" });
    std::vector<std::string> log;
    Recorder recorder (log, "owner");
    box.addListener (&recorder);

    auto* row = box.getRow (2);
    ASSERT_NE (row, nullptr);
    row->setSize (100, 20);
    row->resized();
    EXPECT_EQ (row->getNumChildComponents(), 0);
    row->mouseDoubleClick (eventOn (*row, 2));
    // getTriggerButton still returns a button that is not a child of the row; events on it change
    // nothing.
    row->mouseDoubleClick (eventOn (row->getTriggerButton(), 2));
    row->mouseUp (eventOn (row->getTriggerButton(), 1));
    EXPECT_TRUE (log.empty());
    EXPECT_FALSE (box.getItem (2)->checked);
}
} // namespace
} // namespace kit_combo_checkable_test
