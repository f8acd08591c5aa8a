/*
 * Checks BWSearchBox: its layout at 200 x 28 and at degenerate sizes, that typed text is filtered
 * and each change reported, that the clear button empties the field, and, in a real window, that
 * the placeholder shows only while the field is empty and unfocused. Whether the placeholder shows
 * is judged from pixels in a snapshot.
 */
#include "library_list_support.h"

#include "ui/kit/BWDefaultLAF.h"
#include "ui/kit/BWPalette.h"
#include "ui/library/BWSearchBox.h"

#include <gtest/gtest.h>

namespace library_search_box_test
{

// The library's search field: its layout, the text it reports, the clear icon, and the
// "Search.." placeholder that shows only while the field is empty and unfocused.

using librarytest::near;

namespace
{
// "Search.." is drawn in palette 53 inside the text area, where otherwise only the caret
// (palette 54, near it) may show: the probe starts past the caret's place.
bool showsPlaceholder (BWSearchBox& box)
{
    const auto l = BWSearchBoxLayout::compute (box.getWidth(), box.getHeight());
    // The probe trims a quarter of the height off the top and bottom, skips 10 px past the caret
    // and keeps 40 px of width; at a height of 28 that leaves 14 rows.
    const auto text = l.placeholder.toNearestInt().reduced (0, box.getHeight() / 4).withTrimmedLeft (10).withWidth (40);
    return uitest::regionContains (uitest::snapshot (box), text, palette[53], 16);
}
} // namespace

TEST (SearchBoxLayout, AtTheLibrarysSizeAndClampedWhenTiny)
{
    // The clear button is a 28-px square ending at x 200, where the editor ends (12.6 + 159.4 =
    // 172). The outline is inset 1.4 on every side, since 1.4 + 197.2 + 1.4 = 200, and its corner
    // is 0.46 of the height, 12.88.
    const auto l = BWSearchBoxLayout::compute (200, 28);
    EXPECT_TRUE (near (l.clear, 172, 0, 28, 28)) << l.clear.toString();
    EXPECT_TRUE (near (l.editor, 12.6f, 0, 159.4f, 28)) << l.editor.toString();
    EXPECT_FLOAT_EQ (l.fontHeight, 14.0f);
    EXPECT_TRUE (near (l.outline, 1.4f, 1.4f, 197.2f, 25.2f)) << l.outline.toString();
    EXPECT_NEAR (l.outlineCorner, 12.88f, 0.001f);
    EXPECT_NEAR (l.outlineThickness, 1.4f, 0.001f);

    for (auto [w, h] : { std::pair { 0, 0 }, std::pair { 10, 28 }, std::pair { 200, 1 } })
    {
        const auto t = BWSearchBoxLayout::compute (w, h);
        for (auto r : { t.clear, t.editor, t.outline, t.placeholder })
            EXPECT_TRUE (r.getWidth() >= 0.0f && r.getHeight() >= 0.0f) << w << " x " << h << " " << r.toString();
    }
}

TEST (SearchBox, ReportsEveryChangeFiltersTypedTextAndClears)
{
    BWSearchBox box;
    box.setSize (200, 28);
    juce::StringArray reported;
    box.onSearchTextChanged = [&] (const juce::String& text) { reported.add (text); };

    // The '/' and '.' are dropped from "a/b.c", and the whole insertion is reported once, as
    // "abc".
    box.editor.insertTextAtCaret ("a/b.c");
    uitest::flushMessages();
    EXPECT_EQ (box.editor.getText(), "abc");
    EXPECT_EQ (reported.joinIntoString ("|"), "abc");
    EXPECT_FALSE (showsPlaceholder (box));

    box.clearButton.triggerClick();
    uitest::flushMessages();
    EXPECT_EQ (box.editor.getText(), "");
    // Clearing reports the empty string, giving "abc|".
    EXPECT_EQ (reported.joinIntoString ("|"), "abc|");
    EXPECT_TRUE (showsPlaceholder (box));
}

TEST (SearchBoxWindow, PlaceholderOnlyWhileEmptyAndUnfocused)
{
    UITEST_REQUIRE_DISPLAY();
    BWDefaultLAF look;
    juce::Component content;
    content.setSize (240, 60);
    BWSearchBox box;
    box.setBounds (20, 16, 200, 28);
    content.addAndMakeVisible (box);
    // A second focusable button, so focus can be taken away from the editor.
    juce::TextButton elsewhere ("x");
    elsewhere.setBounds (0, 0, 10, 10);
    content.addAndMakeVisible (elsewhere);
    auto window = std::make_unique<uitest::HarnessWindow> ("Search", content, &look);
    ASSERT_TRUE (window->waitUntilReady());
    uitest::PeerInput input (*window);

    uitest::ContactSheet sheet (palette[11], 3);
    EXPECT_TRUE (showsPlaceholder (box));
    sheet.add ("empty", uitest::snapshot (box));

    input.click (box.editor, { 20, 10 });
    // Focus arrives through the window's peer, so messages are pumped until it does; focus with
    // empty text is already enough to hide the placeholder.
    ASSERT_TRUE (uitest::pumpUntil ([&] { return box.editor.hasKeyboardFocus (true); }));
    EXPECT_FALSE (showsPlaceholder (box));
    sheet.add ("focused", uitest::snapshot (box));

    input.type ("Jazz");
    uitest::flushMessages();
    EXPECT_EQ (box.editor.getText(), "Jazz");
    sheet.add ("with text", uitest::snapshot (box));
    uitest::writeScreenshot (sheet.render(), "search_box_states.png");

    box.editor.setText ({}, true);
    // The text is emptied and focus moved before the check, so both conditions for the placeholder
    // hold again.
    elsewhere.grabKeyboardFocus();
    ASSERT_TRUE (uitest::pumpUntil ([&] { return ! box.editor.hasKeyboardFocus (true); }));
    EXPECT_TRUE (showsPlaceholder (box));

    // The window goes first, and queued messages run while the box and content still exist.
    window.reset();
    uitest::flushMessages();
}
} // namespace library_search_box_test
