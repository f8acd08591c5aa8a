/*
 * Tests BWComboBoxLAF, the look for juce::ComboBox. Popup options, item sizes and layout
 * rectangles are checked against tables; menu backgrounds, items, separators, section headers and
 * closed boxes are painted into images and probed for colours. The menu parent is chosen by
 * walking up from the target to a BWMenuHost ancestor unless the options name one. The look
 * watches at most one popup window at a time, shadowing it and listening for its deletion, and
 * CountingLook counts those deletion callbacks to show which window is still heard.
 */
#include "UiHarness.h"
#include "kit_combo_probes.h"

#include "model/BWConstants.h"
#include "ui/kit/BWAssets.h"
#include "ui/kit/BWCheckableComboBox.h"
#include "ui/kit/BWComboBoxLAF.h"
#include "ui/kit/BWMenuHost.h"
#include "ui/kit/BWPalette.h"
#include "ui/shell/BWMainView.h"

#include <gtest/gtest.h>

#include <memory>

namespace kit_combo_look_test
{

// The combo-box look: placement by tables, drawing by probes, the parent of its menus and the
// bookkeeping of the menu windows it shadows.

namespace
{
// Searched with tolerance 50, so nearby shades at that end of the outline also match.
const auto violetStart = juce::Colour (0xff936debu);

void addItems (juce::ComboBox& box, int n)
{
    // Ids 1 to n, each shown as its own number.
    for (int i = 1; i <= n; ++i)
        box.addItem (juce::String (i), i);
}

juce::Image blankImage (int w, int h, juce::Colour fill)
{
    // Cleared and then filled opaque, so any pixel the look leaves untouched keeps the fill
    // colour.
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.fillAll (fill);
    return image;
}

//==============================================================================
TEST (ComboBoxLayout, MenuColumnsGrowWithTheItemsButNeverPastEight)
{
    BWComboBoxLAF look;
    juce::Label label;
    struct Case { int items, minimumColumns; };
    // The table fits one column plus one per full 25 items, capped at 8: 49 / 25 = 1 gives 2, 174
    // / 25 = 6 gives 7, and 175 reaches the cap of 8.
    for (const auto c : { Case { 0, 1 }, { 1, 1 }, { 24, 1 }, { 25, 2 }, { 49, 2 }, { 50, 3 }, { 174, 7 },
                          { 175, 8 }, { 200, 8 }, { 1000, 8 } })
    {
        juce::ComboBox box;
        box.setSize (120, 30);
        addItems (box, c.items);
        const auto options = look.getOptionsForComboBoxPopupMenu (box, label);
        EXPECT_EQ (options.getMinimumNumColumns(), c.minimumColumns) << c.items << " items";
        EXPECT_EQ (options.getMaximumNumColumns(), 8) << c.items << " items";
        EXPECT_LE (options.getMinimumNumColumns(), options.getMaximumNumColumns());
        EXPECT_EQ (options.getTargetComponent(), &box);
        // No parent is set here; getParentComponentForMenuOptions chooses it when the menu opens.
        EXPECT_EQ (options.getParentComponent(), nullptr); // left to the menu-parent rule
        EXPECT_EQ (options.getInitiallySelectedItemId(), 0);
        EXPECT_EQ (options.getItemThatMustBeVisible(), 0);
    }

    EXPECT_EQ (BWComboBoxLayout::minimumMenuColumns (-5, 25), 1);
    // With a per-column count of 1, 30 items would give 31 columns, capped to 8.
    EXPECT_EQ (BWComboBoxLayout::minimumMenuColumns (30, 0), 8); // a zero per-column count counts as 1
}

TEST (ComboBoxLayout, MenuIsAtLeastAsWideAsTheBoxWithItemsAlmostAsHigh)
{
    BWComboBoxLAF look;
    juce::Label label;
    struct Case { int w, h, itemHeight; };
    // The item heights fit 0.95 × box height rounded down: 33 gives 31.35 and so 31, 41 gives
    // 38.95 and so 38, and 1 gives 0.
    for (const auto c : { Case { 120, 20, 19 }, { 80, 33, 31 }, { 200, 40, 38 }, { 200, 41, 38 }, { 0, 0, 0 }, { 3, 1, 0 } })
    {
        juce::ComboBox box;
        box.setSize (c.w, c.h);
        const auto options = look.getOptionsForComboBoxPopupMenu (box, label);
        EXPECT_EQ (options.getMinimumWidth(), c.w);
        EXPECT_EQ (options.getStandardItemHeight(), c.itemHeight) << c.w << " x " << c.h;
    }
}

TEST (ComboBoxLayout, IdealItemSizesFollowTheStandardHeightOrTheMenuFont)
{
    BWComboBoxLAF look;
    const juce::String text ("Eighth triplet");
    const auto widthAt = [&] (float fontHeight) { return BWAssets::getBoldFont (fontHeight).getStringWidth (text); };
    EXPECT_FLOAT_EQ (look.getPopupMenuFont().getHeight(), 12.0f);

    struct Case { int standard; bool separator; int width, height; };
    // Item width is the text width plus the item height; a separator is a fifth of the standard
    // height, raised to whole pixels, with standard 0 falling back to 16.
    const Case cases[] = {
        { 0, false, widthAt (12.0f) + 16, 16 },          // 12 × 1.3 rounded
        { 40, false, widthAt (12.0f) + 40, 40 },         // the font fits: kept at 12
        { 13, false, widthAt (10.0f) + 13, 13 },         // the font shrinks to 13 / 1.3
        { 16, true, 16, 4 },                             // 3.2 raised to 4
        { 30, true, 30, 6 },
        { 0, true, 16, 4 },
    };

    for (const auto& c : cases)
    {
        int w = -1, h = -1;
        // A separator passes empty text so its width cannot depend on the string.
        look.getIdealPopupMenuItemSize (c.separator ? juce::String() : text, c.separator, c.standard, w, h);
        EXPECT_EQ (w, c.width) << "standard " << c.standard << (c.separator ? " separator" : "");
        EXPECT_EQ (h, c.height) << "standard " << c.standard << (c.separator ? " separator" : "");
    }
}

TEST (ComboBoxLayout, LabelSitsBetweenTheLeftInsetAndTheArrow)
{
    struct Case { int w, h; juce::Rectangle<int> expected; };
    for (const auto c : { Case { 100, 20, { 10, 1, 76, 18 } }, { 200, 40, { 20, 2, 152, 38 } },
                          { 10, 40, { 10, 2, 0, 38 } }, { 0, 0, { 0, 1, 0, 0 } }, { 4, 2, { 1, 1, 2, 0 } },
                          // Taller than 50 px: H - 2 from 2 % down would end below the box.
                          { 200, 104, { 52, 3, 75, 101 } }, { 200, 75, { 38, 2, 110, 73 } } })
        EXPECT_EQ (BWComboBoxLayout::labelBounds (c.w, c.h), c.expected) << c.w << " x " << c.h;

    BWComboBoxLAF look;
    juce::ComboBox box;
    juce::Label label;
    label.setJustificationType (juce::Justification::left);
    box.setSize (100, 20);
    // For a 20 px box the label font is 7 px, and the look's own justification replaces the
    // label's left setting: centred until setLabelJustification changes it.
    look.positionComboBoxText (box, label);
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (10, 1, 76, 18));
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 7.0f);
    EXPECT_EQ (label.getJustificationType(), juce::Justification (juce::Justification::centred));

    look.setLabelJustification (juce::Justification::centredLeft);
    look.positionComboBoxText (box, label);
    EXPECT_EQ (label.getJustificationType(), juce::Justification (juce::Justification::centredLeft));
}

TEST (ComboBoxLayout, ArrowOutlineLetterAndMenuTextAreas)
{
    // The letter area starts at 30 and keeps the full box width, so it runs past the right edge;
    // the outline is the box inset by 2 on every side.
    EXPECT_EQ (BWComboBoxLayout::arrowArea (200, 40), juce::Rectangle<float> (172.0f, 0.0f, 12.0f, 40.0f));
    EXPECT_EQ (BWComboBoxLayout::outlineArea (200, 40), juce::Rectangle<float> (2.0f, 2.0f, 196.0f, 36.0f));
    EXPECT_EQ (BWComboBoxLayout::letterArea (200, 40), juce::Rectangle<float> (30.0f, 2.0f, 200.0f, 40.0f));
    EXPECT_TRUE (BWComboBoxLayout::outlineArea (0, 0).isEmpty());

    // Item text: the area less 1 on every side, less 35 % of that height at both ends.
    EXPECT_EQ (BWComboBoxLayout::menuItemTextArea ({ 0, 0, 200, 22 }), juce::Rectangle<float> (8.0f, 1.0f, 184.0f, 20.0f));
    // Too narrow for the 8 px text inset on both sides, so the width stops at 0 instead of going
    // negative.
    EXPECT_EQ (BWComboBoxLayout::menuItemTextArea ({ 0, 0, 10, 22 }).getWidth(), 0.0f);
    EXPECT_EQ (BWComboBoxLayout::menuItemTextArea ({ 0, 0, 0, 0 }).getWidth(), 0.0f);

    struct Case { juce::Rectangle<int> area, expected; };
    // Section headers lose 1 px on every side; heights of 2 or less end at 0 while x and y still
    // move in by 1.
    for (const auto c : { Case { { 0, 0, 100, 20 }, { 1, 1, 98, 18 } }, { { 0, 0, 100, 3 }, { 1, 1, 98, 1 } },
                          { { 0, 0, 100, 2 }, { 1, 1, 98, 0 } }, { { 4, 6, 100, 1 }, { 5, 7, 98, 0 } },
                          { { 0, 0, 0, 0 }, { 1, 1, 0, 0 } } })
        EXPECT_EQ (BWComboBoxLayout::sectionHeaderTextArea (c.area), c.expected) << c.area.toString();
}

//==============================================================================
TEST (ComboBoxLook, MenuBackgroundHasAOnePixelFrameAroundTheInside)
{
    BWComboBoxLAF look;
    // Black shows any pixel the background fails to paint.
    auto image = blankImage (120, 60, juce::Colours::black);
    {
        juce::Graphics g (image);
        look.drawPopupMenuBackground (g, 120, 60);
    }
    // The outer edge pixels, corners included, are palette[40]; the pixels one in are palette[38].
    for (auto p : { juce::Point<int> (0, 0), { 60, 0 }, { 0, 30 }, { 119, 59 }, { 119, 30 } })
        EXPECT_TRUE (uitest::pixelIs (image, p.x, p.y, palette[40], 2)) << p.toString();
    for (auto p : { juce::Point<int> (1, 1), { 60, 30 }, { 118, 58 } })
        EXPECT_TRUE (uitest::pixelIs (image, p.x, p.y, palette[38], 2)) << p.toString();
    // Border size 0 and a transparent background colour, so the one-pixel frame is the only edge
    // the menu gets.
    EXPECT_EQ (look.getPopupMenuBorderSize(), 0);
    EXPECT_EQ (look.findColour (juce::PopupMenu::backgroundColourId), juce::Colours::transparentBlack);
}

TEST (ComboBoxLook, ItemsAreAccentWhenTickedAndHighlightedOnlyWhenActive)
{
    BWComboBoxLAF look;
    const auto ground = palette[38];
    const juce::Rectangle<int> area (0, 0, 200, 30);
    const auto text = area.reduced (8, 4);

    struct Case { bool active, highlighted, ticked; };
    // Seven combinations, including highlighted but inactive ones, which must show no highlight
    // fill.
    for (const auto c : { Case { true, false, false }, { true, true, false }, { true, false, true }, { true, true, true },
                          { false, true, false }, { false, true, true }, { false, false, true } })
    {
        auto image = blankImage (200, 30, ground);
        {
            juce::Graphics g (image);
            look.drawPopupMenuItem (g, area, false, c.active, c.highlighted, c.ticked, false, "MMMMMMMM", "Ctrl+M",
                                    nullptr, &juce::Colours::red);
        }
        // The highlight fill is expected only when the item is both active and highlighted.
        const auto fill = (c.active && c.highlighted) ? menuHighlightColour : ground;
        const auto trace = testing::Message() << "active " << c.active << " highlighted " << c.highlighted << " ticked " << c.ticked;
        EXPECT_TRUE (uitest::pixelIs (image, 0, 0, fill, 2)) << trace;
        EXPECT_TRUE (uitest::pixelIs (image, 199, 29, fill, 2)) << trace;
        EXPECT_TRUE (uitest::regionContains (image, text, c.ticked ? palette[25] : palette[32], 24)) << trace;
        EXPECT_FALSE (uitest::regionContains (image, text, c.ticked ? palette[32] : palette[25], 24)) << trace;
        EXPECT_FALSE (uitest::regionContains (image, area, juce::Colours::red, 40)) << trace; // the text colour argument is not used
    }
}

TEST (ComboBoxLook, SeparatorIsABarAndSectionHeadersTooLowDrawNothing)
{
    BWComboBoxLAF look;
    auto image = blankImage (100, 10, palette[38]);
    {
        juce::Graphics g (image);
        // Passed as highlighted and ticked, yet the test expects neither a highlight nor ticked
        // text.
        look.drawPopupMenuItem (g, { 0, 0, 100, 10 }, true, true, true, true, false, "X", {}, nullptr, nullptr);
    }
    EXPECT_TRUE (uitest::pixelIs (image, 50, 5, palette[32], 4));
    EXPECT_TRUE (uitest::pixelIs (image, 5, 5, palette[38], 4));   // the bar is narrower than the item
    EXPECT_TRUE (uitest::pixelIs (image, 50, 0, palette[38], 4));  // no highlight on a separator

    // For these heights sectionHeaderTextArea has height 0, and nothing of the header colour is
    // drawn.
    for (int height : { 0, 1, 2 })
    {
        auto header = blankImage (100, 10, palette[38]);
        {
            juce::Graphics g (header);
            look.drawPopupMenuSectionHeader (g, { 0, 0, 100, height }, "MMMMMMMM");
        }
        EXPECT_FALSE (uitest::regionContains (header, header.getBounds(), palette[33], 30)) << height;
    }

    auto header = blankImage (100, 20, palette[38]);
    {
        juce::Graphics g (header);
        look.drawPopupMenuSectionHeader (g, { 0, 0, 100, 20 }, "MMMMMMMM");
    }
    EXPECT_TRUE (uitest::regionContains (header, header.getBounds(), palette[33], 30));
}

//==============================================================================
struct ClosedBox
{
    // Members are destroyed in reverse order, so the look outlives the box that uses it.
    BWComboBoxLAF look;
    comboprobe::Backdrop backdrop { palette[43] };
    std::unique_ptr<juce::ComboBox> box = std::make_unique<juce::ComboBox>();

    explicit ClosedBox (bool flat)
    {
        look.setFlat (flat);
        backdrop.setSize (200, 40);
        box->setLookAndFeel (&look);
        box->setBounds (0, 0, 200, 40);
        box->addItem ("1/8", 1);
        // No notification, so setting the selection queues no change message.
        box->setSelectedId (1, juce::dontSendNotification);
        backdrop.addAndMakeVisible (*box);
    }

    ~ClosedBox()
    {
        // The box goes first and pending messages are delivered while the look and backdrop still
        // exist.
        box.reset();
        uitest::flushMessages();
    }

    // A snapshot with the popup marked as showing. A press asks for the menu through an
    // asynchronous call; the box is gone before that call runs, so no menu opens.
    juce::Image withPopupShowing()
    {
        // A press in the middle of the box marks its popup active before the snapshot.
        uitest::DirectMouse (*box).press ({ 100, 20 });
        EXPECT_TRUE (box->isPopupActive());
        auto image = uitest::snapshot (backdrop);
        box.reset();
        return image;
    }
};

TEST (ComboBoxLook, ClosedBoxIsAPillWithGradientOutlineLetterAndDownArrow)
{
    ClosedBox closed (false);
    const auto image = uitest::snapshot (closed.backdrop);
    // Spans the arrow column from x 172 with width 12, matching arrowArea (200, 40), cut to the
    // middle 20 px of height.
    const auto arrow = juce::Rectangle<int> (172, 10, 12, 20);

    EXPECT_TRUE (uitest::pixelIs (image, 0, 0, palette[43], 4));        // outside the pill
    EXPECT_TRUE (uitest::pixelIs (image, 60, 8, palette[11], 4));       // inside it
    EXPECT_TRUE (uitest::regionContains (image, { 4, 0, 40, 5 }, violetStart, 50)); // the outline's bright end
    EXPECT_TRUE (uitest::regionContains (image, { 30, 0, 16, 40 }, palette[25], 30)); // "Q" in its band
    EXPECT_TRUE (uitest::regionContains (image, { 40, 2, 130, 36 }, palette[32], 40)); // the label
    EXPECT_EQ (comboprobe::pointing (image, arrow, palette[32]), -1);

    // After this call the box is destroyed; the destructor's reset of an empty pointer does
    // nothing.
    const auto open = closed.withPopupShowing();
    EXPECT_EQ (comboprobe::pointing (open, arrow, palette[32]), 1);
}

TEST (ComboBoxLook, FlatBoxIsALighterPillWithoutOutlineButKeepsLetterAndArrow)
{
    ClosedBox closed (true);
    const auto image = uitest::snapshot (closed.backdrop);
    const auto arrow = juce::Rectangle<int> (172, 10, 12, 20);

    EXPECT_TRUE (uitest::pixelIs (image, 60, 8, palette[42], 4));
    EXPECT_TRUE (uitest::pixelIs (image, 60, 2, palette[42], 4));       // where the outline would be
    EXPECT_FALSE (uitest::regionContains (image, { 4, 0, 192, 5 }, violetStart, 50));
    EXPECT_TRUE (uitest::regionContains (image, { 30, 0, 16, 40 }, palette[25], 30));
    EXPECT_EQ (comboprobe::pointing (image, arrow, palette[32]), -1);
    EXPECT_EQ (comboprobe::pointing (closed.withPopupShowing(), arrow, palette[32]), 1);
}

TEST (ComboBoxLook, ClosedBoxesPicture)
{
    uitest::ContactSheet sheet (palette[61], 2);
    for (bool flat : { false, true })
    {
        const juce::String kind (flat ? "flat combo box" : "combo box");
        // A fresh box for each kind, since withPopupShowing destroys the box.
        ClosedBox closed (flat);
        sheet.add (kind + ", closed", uitest::snapshot (closed.backdrop));
        sheet.add (kind + ", popup showing", closed.withPopupShowing());
    }

    comboprobe::Backdrop backdrop (palette[43]);
    backdrop.setSize (200, 40);
    BWCheckableComboBox checkable (true);
    checkable.setBounds (0, 0, 200, 40);
    backdrop.addAndMakeVisible (checkable);
    for (auto* scale : { "Dorian", "Lydian", "Mixolydian" })
        checkable.addItem (checkable.getNumItems() + 1, scale);
    sheet.add ("checkable box, closed", uitest::snapshot (backdrop));
    // Out of range for three items, so only the arrow is expected in this picture.
    checkable.selectedIndex = 60;
    sheet.add ("checkable box, selection 60 of 3", uitest::snapshot (backdrop));

    // The picture is only written and checked to exist; its pixels are not asserted.
    const auto file = uitest::writeScreenshot (sheet.render(), "kit_combo_closed.png");
    EXPECT_TRUE (file.existsAsFile());
}

//==============================================================================
struct Host : juce::Component, BWMenuHost
{
};

TEST (ComboBoxMenuParent, FirstMarkedAncestorAboveTheTargetOrTheNamedParent)
{
    BWComboBoxLAF look;
    Host outer, inner;
    juce::Component panel, unmarked, named;
    juce::ComboBox box, lonely;
    // outer and inner are both hosts; lonely sits under a component with no host above it.
    outer.addChildComponent (inner);
    inner.addChildComponent (panel);
    panel.addChildComponent (box);
    unmarked.addChildComponent (lonely);

    using Options = juce::PopupMenu::Options;
    // Walks up from box past panel to inner, the nearest host.
    EXPECT_EQ (look.getParentComponentForMenuOptions (Options().withTargetComponent (&box)), &inner);
    EXPECT_EQ (look.getParentComponentForMenuOptions (Options().withTargetComponent (&panel)), &inner);
    // The walk starts above the target: a marked target opens in the next marked ancestor.
    EXPECT_EQ (look.getParentComponentForMenuOptions (Options().withTargetComponent (&inner)), &outer);
    // outer has no host above it, so no parent is chosen.
    EXPECT_EQ (look.getParentComponentForMenuOptions (Options().withTargetComponent (&outer)), nullptr);
    EXPECT_EQ (look.getParentComponentForMenuOptions (Options().withTargetComponent (&lonely)), nullptr);
    EXPECT_EQ (look.getParentComponentForMenuOptions (Options()), nullptr);
    // A named parent wins over whatever the target's ancestors hold.
    EXPECT_EQ (look.getParentComponentForMenuOptions (Options().withTargetComponent (&box).withParentComponent (&named)), &named);
    EXPECT_EQ (look.getParentComponentForMenuOptions (Options().withParentComponent (&named)), &named);
}

TEST (ComboBoxMenuParent, TheEditorsMainViewHostsTheMenusOfItsBoxes)
{
    // Supplies the model manager BWMainView needs to be constructed.
    uitest::ModelFixture model;
    BWComboBoxLAF look;
    {
        BWMainView view (model.manager());
        juce::Component panel;
        juce::ComboBox box;
        view.addChildComponent (panel);
        panel.addChildComponent (box);
        EXPECT_EQ (look.getParentComponentForMenuOptions (juce::PopupMenu::Options().withTargetComponent (&box)), &view);
        // findMenuHostAbove gives the same answer as the look.
        EXPECT_EQ (findMenuHostAbove (&box), &view);
    }
    // Delivers messages the destroyed view may have posted before the fixture goes.
    uitest::flushMessages();
}

//==============================================================================
// Counts the deletions of windows the look still listens to.
struct CountingLook : BWComboBoxLAF
{
    int deletions = 0;
    void componentBeingDeleted (juce::Component& c) override
    {
        ++deletions;
        // The base call still runs so the look's own bookkeeping, such as forgetting the watched
        // window, happens as usual.
        BWComboBoxLAF::componentBeingDeleted (c);
    }
};

TEST (ComboBoxMenuWindows, ASecondWindowReplacesTheFirstWhichIsNoLongerWatched)
{
    CountingLook look;
    auto first = std::make_unique<juce::Component>();
    auto second = std::make_unique<juce::Component>();

    look.preparePopupMenuWindow (*first);
    EXPECT_EQ (look.getWatchedWindow(), first.get());
    // Preparing a window makes it the watched one and gives the look a drop shadower.
    EXPECT_TRUE (look.hasDropShadower());

    look.preparePopupMenuWindow (*second);
    EXPECT_EQ (look.getWatchedWindow(), second.get());

    // The look stopped listening to first when second replaced it, so this deletion reaches no
    // override.
    first.reset(); // no longer listened to: the look hears nothing
    EXPECT_EQ (look.deletions, 0);
    EXPECT_EQ (look.getWatchedWindow(), second.get());
    EXPECT_TRUE (look.hasDropShadower());

    look.preparePopupMenuWindow (*second); // the same window again: still one registration
    second.reset();
    // Preparing second twice still yields one deletion callback, not two.
    EXPECT_EQ (look.deletions, 1);
    EXPECT_EQ (look.getWatchedWindow(), nullptr);
    EXPECT_FALSE (look.hasDropShadower());
}

TEST (ComboBoxMenuWindows, LookDestroyedBeforeOrAfterItsWindowLeavesNoListener)
{
    // Before: the window outlives the look. Were the look still a listener, deleting the
    // window would call into freed memory (caught by the sanitiser build).
    {
        auto look = std::make_unique<BWComboBoxLAF>();
        auto window = std::make_unique<juce::Component>();
        look->preparePopupMenuWindow (*window);
        look.reset();
        window.reset();
    }
    // After: the window goes first; the look forgets it and is destroyed cleanly.
    {
        auto look = std::make_unique<BWComboBoxLAF>();
        auto window = std::make_unique<juce::Component>();
        look->preparePopupMenuWindow (*window);
        window.reset();
        EXPECT_EQ (look->getWatchedWindow(), nullptr);
        EXPECT_FALSE (look->hasDropShadower());
        look.reset();
    }
    // Two windows, the look in between, then the older one.
    {
        auto look = std::make_unique<BWComboBoxLAF>();
        auto first = std::make_unique<juce::Component>();
        auto second = std::make_unique<juce::Component>();
        look->preparePopupMenuWindow (*first);
        look->preparePopupMenuWindow (*second);
        // The look is destroyed while still watching second, then both windows are deleted after
        // it.
        look.reset();
        second.reset();
        first.reset();
    }
}
} // namespace
} // namespace kit_combo_look_test
