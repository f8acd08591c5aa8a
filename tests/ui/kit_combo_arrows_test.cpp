/*
 * These tests cover the arrow-stepping combo box on three levels. The pure
 * `BWComboBoxArrowsLayout` functions are checked on their own against tables of sizes and
 * selections. A real `BWCheckableComboBoxWithArrows` is then driven by clicking its left and right
 * arrow buttons, while `Log` listeners append every notification to one shared vector to capture
 * order and count. The picture fixture places the box on a coloured backdrop and probes the text
 * area and both arrow areas. The final test writes a contact sheet image to disk.
 */
#include "UiHarness.h"
#include "kit_combo_probes.h"

#include "model/BWConstants.h"
#include "ui/chord_editor/BWCheckableComboBoxWithArrows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kit_combo_arrows_test
{

// The combo box with arrows: stepping by a table and through its real buttons, placement by a
// table, drawing by probes.

namespace
{
// Each callback is written as its listener's name plus the event into a shared log, so the order
// across several listeners shows. `onSelection` lets a test act during a notification.
struct Log : BWCheckableComboBox::Listener
{
    Log (std::vector<std::string>& to, std::string n) : log (to), name (std::move (n)) {}
    void checkableItemChanged (BWCheckableComboBox*, int) override { log.push_back (name + " item"); }
    void checkableSelectionChanged (BWCheckableComboBox* box) override
    {
        log.push_back (name + " " + std::to_string (box->selectedIndex));
        if (onSelection) onSelection();
    }
    void checkableItemDoubleClicked (BWCheckableComboBox*) override { log.push_back (name + " double"); }

    std::vector<std::string>& log;
    std::string name;
    std::function<void()> onSelection;
};

// Item IDs run from 1 to n, so item i sits at index i − 1.
void fillNumbered (BWCheckableComboBox& box, int n)
{
    for (int i = 1; i <= n; ++i)
        box.addItem (i, "Scale " + juce::String (i));
}

// Clicks the button's centre through the button itself, as a real press and release would.
void click (juce::Button& button)
{
    uitest::DirectMouse mouse (button);
    mouse.click (button.getLocalBounds().getCentre().toFloat());
}

//==============================================================================
TEST (ComboBoxArrowsStepping, WrapsSkipsDisabledItemsAndResetsOutOfRange)
{
    using BWComboBoxArrowsLayout::steppedSelection;
    const std::vector<bool> all42 (42, true), all52 (52, true), one { true }, none {}, allOff (5, false);
    const std::vector<bool> gaps { false, true, false, true, true };

    // `expected` is `nullopt` when no item is enabled, meaning the selection should stay as it is.
    struct Case { const std::vector<bool>* enabled; int selected, direction; std::optional<int> expected; };
    // With `gaps` enabled only at indices 1, 3 and 4: stepping up from 1 gives 3; stepping down
    // from 1 wraps to 4; stepping up from 4 wraps to 1. An index outside the list, such as 60 or
    // −3, goes to 0 in either direction.
    const Case cases[] = {
        { &all42, 41, +1, 0 }, { &all42, 0, -1, 41 }, { &all42, 7, +1, 8 }, { &all42, 7, -1, 6 },
        { &all52, 60, +1, 0 }, { &all52, 60, -1, 0 }, { &all52, -3, -1, 0 },
        { &one, 0, +1, 0 }, { &one, 0, -1, 0 },
        { &none, 0, +1, std::nullopt }, { &allOff, 2, -1, std::nullopt },
        { &gaps, 1, +1, 3 }, { &gaps, 1, -1, 4 }, { &gaps, 4, +1, 1 }, { &gaps, 3, -1, 1 },
        { &gaps, 2, -1, 1 }, { &gaps, 0, +1, 1 }, // on a disabled item: the lowest enabled one
    };
    for (const auto& c : cases)
        EXPECT_EQ (steppedSelection (*c.enabled, c.selected, c.direction), c.expected)
            << c.enabled->size() << " items, from " << c.selected << " by " << c.direction;
}

TEST (ComboBoxArrowsLayout, ButtonsTextAndIcons)
{
    using namespace BWComboBoxArrowsLayout;
    struct Case { int w, h; juce::Rectangle<int> left, right, text; };
    // Arrow buttons are 0.8 × height wide (32 for 40, 20 for 25); the text starts at 0.6 × height
    // and loses that amount on each side, so 200 − 48 = 152. When the buttons overlap, as at 40 ×
    // 40, the width is clamped to 0.
    const Case cases[] = {
        { 200, 40, { 0, 0, 32, 40 }, { 168, 0, 32, 40 }, { 24, 1, 152, 40 } },
        { 150, 25, { 0, 0, 20, 25 }, { 130, 0, 20, 25 }, { 15, 1, 120, 25 } },
        { 40, 40, { 0, 0, 32, 40 }, { 8, 0, 32, 40 }, { 24, 1, 0, 40 } },
        { 0, 0, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (leftButton (c.w, c.h), c.left) << c.w << " x " << c.h;
        EXPECT_EQ (rightButton (c.w, c.h), c.right) << c.w << " x " << c.h;
        EXPECT_EQ (textArea (c.w, c.h), c.text) << c.w << " x " << c.h;
    }
    // 12.8 is 0.32 × 40.
    EXPECT_FLOAT_EQ (fontHeight (40), 12.8f);

    // A 12.8 square centred in 32 × 40: (32 − 12.8) / 2 = 9.6 and (40 − 12.8) / 2 = 13.6.
    const auto icon = iconArea (32, 40);
    EXPECT_FLOAT_EQ (icon.getX(), 9.6f);
    EXPECT_FLOAT_EQ (icon.getY(), 13.6f);
    EXPECT_FLOAT_EQ (icon.getWidth(), 12.8f);
    EXPECT_FLOAT_EQ (icon.getHeight(), 12.8f);
    EXPECT_EQ (icon.getCentre(), juce::Point<float> (16.0f, 20.0f));
    EXPECT_TRUE (iconArea (0, 40).isEmpty());

    BWCheckableComboBoxWithArrows box;
    box.setSize (200, 40);
    EXPECT_EQ (box.getLeftArrowButton().getBounds(), juce::Rectangle<int> (0, 0, 32, 40));
    EXPECT_EQ (box.getRightArrowButton().getBounds(), juce::Rectangle<int> (168, 0, 32, 40));
    EXPECT_TRUE (box.getLeftArrowButton().isVisible());
    // The arrow buttons carry no text; they show only their artwork.
    EXPECT_EQ (box.getLeftArrowButton().getButtonText(), juce::String());
}

//==============================================================================
struct ComboArrows : ::testing::Test
{
    BWCheckableComboBoxWithArrows box;
    std::vector<std::string> log;
    Log owner { log, "owner" };

    void SetUp() override
    {
        box.setSize (200, 40);
        box.addListener (&owner);
    }

    void left() { click (box.getLeftArrowButton()); }
    void right() { click (box.getRightArrowButton()); }
};

TEST_F (ComboArrows, StepRoundTheScalesAndNotifyOncePerStep)
{
    fillNumbered (box, 42);
    box.selectedIndex = 41;
    right();
    EXPECT_EQ (box.selectedIndex, 0);
    left();
    EXPECT_EQ (box.selectedIndex, 41);
    box.selectedIndex = 7;
    right();
    EXPECT_EQ (box.selectedIndex, 8);
    box.selectedIndex = 7;
    left();
    EXPECT_EQ (box.selectedIndex, 6);
    // Four clicks give exactly four notifications, each carrying the new index.
    EXPECT_EQ (log, (std::vector<std::string> { "owner 0", "owner 41", "owner 8", "owner 6" }));
}

TEST_F (ComboArrows, CheckedFlagsPlayNoPart)
{
    fillNumbered (box, 5);
    box.getItem (1)->checked = true;
    box.getItem (3)->checked = true;
    box.selectedIndex = 2;
    // Checked flags do not block stepping, and stepping leaves them untouched.
    right();
    EXPECT_EQ (box.selectedIndex, 3);
    box.selectedIndex = 2;
    left();
    EXPECT_EQ (box.selectedIndex, 1);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (box.getItem (i)->checked, i == 1 || i == 3) << i;
}

TEST_F (ComboArrows, OutOfRangeGoesToTheFirstAndASingleItemStillNotifies)
{
    fillNumbered (box, 52);
    box.selectedIndex = 60;
    // From an index outside the 52 items, either arrow goes to 0.
    left();
    EXPECT_EQ (box.selectedIndex, 0);
    box.selectedIndex = 60;
    right();
    EXPECT_EQ (box.selectedIndex, 0);

    BWCheckableComboBoxWithArrows single;
    single.setSize (200, 40);
    single.addItem (1, "Major");
    single.addListener (&owner);
    log.clear();
    click (single.getRightArrowButton());
    click (single.getLeftArrowButton());
    EXPECT_EQ (single.selectedIndex, 0);
    // Stepping a single item lands on the same index, yet each click still notifies.
    EXPECT_EQ (log, (std::vector<std::string> { "owner 0", "owner 0" }));
}

TEST_F (ComboArrows, NothingToStepToChangesNothingAndTellsNobody)
{
    box.selectedIndex = 3;
    left();
    right();
    EXPECT_EQ (box.selectedIndex, 3);

    fillNumbered (box, 4);
    for (int i = 0; i < 4; ++i)
        box.getItem (i)->enabled = false;
    right();
    EXPECT_EQ (box.selectedIndex, 3);
    EXPECT_TRUE (log.empty());
}

TEST_F (ComboArrows, ListenersHearLastFirstAndOneRemovedMidWalkIsSkipped)
{
    fillNumbered (box, 3);
    Log second (log, "second"), third (log, "third");
    box.addListener (&second);
    box.addListener (&third);
    box.addListener (&second);
    box.addListener (nullptr);
    right();
    // Listeners are called most recent first; the second `&second` and the null listener add
    // nothing, since `second` is heard once and in its original place.
    EXPECT_EQ (log, (std::vector<std::string> { "third 1", "second 1", "owner 1" }));

    log.clear();
    // A listener removed by an earlier listener during the same notification is not called.
    third.onSelection = [&] { box.removeListener (&second); };
    right();
    EXPECT_EQ (log, (std::vector<std::string> { "third 2", "owner 2" }));
}

//==============================================================================
struct ComboArrowsPicture : ComboArrows
{
    comboprobe::Backdrop backdrop { palette[43] };
    // The probed text region lies between the two 32-pixel arrow buttons.
    const juce::Rectangle<int> textArea { 32, 1, 136, 39 };

    void SetUp() override
    {
        ComboArrows::SetUp();
        backdrop.setSize (200, 40);
        backdrop.addAndMakeVisible (box);
    }
};

TEST_F (ComboArrowsPicture, TextBetweenTheArrowsAndNoTextOutOfRange)
{
    box.addItem (1, "Dorian");
    auto image = uitest::snapshot (backdrop);
    EXPECT_TRUE (uitest::regionContains (image, textArea, palette[32], 24));
    // Above the text the backdrop colour shows, so the box paints no background of its own.
    EXPECT_TRUE (uitest::pixelIs (image, 100, 3, palette[43], 2));      // no background
    EXPECT_GT (comboprobe::count (image, { 0, 0, 32, 40 }, palette[33]), 0);   // left arrow artwork
    EXPECT_GT (comboprobe::count (image, { 168, 0, 32, 40 }, palette[33]), 0); // right arrow artwork
    EXPECT_FALSE (uitest::regionContains (image, { 0, 0, 32, 40 }, palette[32], 24)); // arrows show no text

    // Setting the index directly bypasses stepping; an index outside the list draws no text and
    // painting does not correct it.
    box.selectedIndex = 60;
    image = uitest::snapshot (backdrop);
    EXPECT_FALSE (uitest::regionContains (image, textArea, palette[32], 24));
    EXPECT_EQ (box.selectedIndex, 60);

    BWCheckableComboBoxWithArrows empty;
    empty.setSize (200, 40);
    backdrop.removeChildComponent (&box);
    backdrop.addAndMakeVisible (empty);
    image = uitest::snapshot (backdrop);
    EXPECT_FALSE (uitest::regionContains (image, textArea, palette[32], 24));
}

TEST_F (ComboArrowsPicture, HeldArrowShowsThePressedArtwork)
{
    box.addItem (1, "Dorian");
    const auto up = uitest::snapshot (backdrop);
    uitest::DirectMouse mouse (box.getRightArrowButton());
    mouse.press ({ 16, 20 });
    ASSERT_TRUE (box.getRightArrowButton().isDown());
    const auto held = uitest::snapshot (backdrop);
    mouse.release();

    const juce::Rectangle<int> right (168, 0, 32, 40), left (0, 0, 32, 40);
    EXPECT_GT (comboprobe::count (held, right, palette[32]), 0); // the pressed artwork is light
    // Tolerance 10 and a count of 0: the normal artwork's colour is gone from the held arrow.
    EXPECT_EQ (comboprobe::count (held, right, palette[33], 10), 0);
    EXPECT_EQ (comboprobe::count (up, right, palette[32], 10), 0);
    EXPECT_FALSE (comboprobe::differ (up, held, left));          // the other arrow is unchanged

    // The icon stays within its centred square (12.8 high, from 13.6).
    EXPECT_EQ (comboprobe::count (held, { 168, 0, 32, 13 }, palette[32], 60), 0);
    EXPECT_EQ (comboprobe::count (held, { 168, 27, 32, 13 }, palette[32], 60), 0);
}

TEST (ComboBoxArrowsLook, ArrowsBoxesPicture)
{
    // The sheet is only written to disk for viewing; the test asserts just that the file exists.
    uitest::ContactSheet sheet (palette[61], 1);
    struct Shot { const char* label; const char* name; bool held; };
    for (const auto shot : { Shot { "short name", "Major", false },
                             Shot { "long name", "Harmonic minor with a raised fourth and a flat ninth", false },
                             Shot { "right arrow held down", "Dorian", true } })
    {
        comboprobe::Backdrop backdrop (palette[43]);
        backdrop.setSize (200, 40);
        BWCheckableComboBoxWithArrows box;
        box.setBounds (0, 0, 200, 40);
        box.addItem (1, shot.name);
        backdrop.addAndMakeVisible (box);

        uitest::DirectMouse mouse (box.getRightArrowButton());
        // The arrow is pressed only for the held shot, and released after its snapshot.
        if (shot.held)
            mouse.press ({ 16, 20 });
        sheet.add (shot.label, uitest::snapshot (backdrop));
        if (shot.held)
            mouse.release();
    }
    EXPECT_TRUE (uitest::writeScreenshot (sheet.render(), "kit_combo_arrows.png").existsAsFile());
}
} // namespace
} // namespace kit_combo_arrows_test
