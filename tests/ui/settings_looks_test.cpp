/*
 * Checks how the settings lists are drawn: the mapping combo look-and-feel's pill, menu item
 * sizes, colours and popup options, and the mapping row's CC/KEY switch. Most checks are pixel
 * probes on snapshots or exact rectangles from the pure geometry helpers. A small Pill helper sets
 * up a combo box with the look-and-feel under test and detaches it on destruction. The last test
 * assembles contact sheets of both lists, the pills, the switch and the menu items and writes them
 * as screenshots.
 */
#include "UiHarness.h"
#include "kit_combo_probes.h"

#include "FakeMidi.h"
#include "plugin/BWManager.h"
#include "ui/kit/BWAssets.h"
#include "ui/kit/BWPalette.h"
#include "ui/panels/BWMidiMappingComboLAF.h"
#include "ui/panels/BWSettingsPanel.h"

#include <gtest/gtest.h>

namespace settings_looks_test
{

// The looks of the settings lists: the number and device pills, their menus and the CC/KEY
// switch, checked by probes and by their pure geometry; and the pictures of both lists.

namespace
{
// Owns the look-and-feel and the combo box it draws. Items get IDs from 1, a negative
// selectedIndex leaves nothing selected, and the default size is 70 by 20.
struct Pill
{
    BWMidiMappingComboLAF look;
    juce::ComboBox box;

    Pill (const juce::StringArray& items, int selectedIndex, int w = 70, int h = 20)
    {
        box.setLookAndFeel (&look);
        box.addItemList (items, 1);
        if (selectedIndex >= 0)
            box.setSelectedItemIndex (selectedIndex, juce::dontSendNotification);
        box.setSize (w, h);
    }
    // The box is detached from the look-and-feel before either member is destroyed.
    ~Pill() { box.setLookAndFeel (nullptr); }
};

const juce::StringArray numbers { "-", "CC19", "CC20" };
} // namespace

TEST (SettingsLooks, ThePillIsDarkForNoneAndVioletOtherwiseWithCentredExtraBoldText)
{
    struct Case
    {
        int selected;
        juce::Colour fill;
    };
    // Index 0 is "-", which fills with palette 0; a chosen number and no selection at all both
    // fill with palette 25.
    for (const auto& c : { Case { 0, palette[0] }, Case { 2, palette[25] }, Case { -1, palette[25] } })
    {
        Pill pill (numbers, c.selected);
        const auto image = uitest::snapshot (pill.box);
        EXPECT_TRUE (uitest::pixelIs (image, 6, 10, c.fill, 4)) << c.selected;
        // A pixel near the right end still shows the fill, so no arrow is drawn there.
        EXPECT_TRUE (uitest::pixelIs (image, 63, 10, c.fill, 4)) << "no arrow at the right end, " << c.selected;
        // The top-left two by two corner holds no fill, because the pill's corners are rounded.
        EXPECT_FALSE (uitest::regionContains (image, { 0, 0, 2, 2 }, c.fill, 4)) << "rounded corners";
    }

    Pill pill (numbers, 2);
    juce::Label label;
    pill.look.positionComboBoxText (pill.box, label);
    // The text label covers the whole box and is centred, in the extra bold font at 17 for a
    // 20-high box.
    EXPECT_EQ (label.getBounds(), pill.box.getLocalBounds());
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 17.0f);
    EXPECT_EQ (label.getFont().getTypefaceName(), BWAssets::getExtraBoldFont (17.0f).getTypefaceName());
    EXPECT_EQ (label.getJustificationType(), juce::Justification (juce::Justification::centred));
}

TEST (SettingsLooks, MenuItemsAreMeasuredFromTheExtraBoldFontAndTheStandardHeight)
{
    BWMidiMappingComboLAF look;
    EXPECT_FLOAT_EQ (look.getPopupMenuFont().getHeight(), 23.0f);

    int w = 0, h = 0;
    look.getIdealPopupMenuItemSize ("CC20", false, 0, w, h);
    // With no standard item height the item is 30 high, and its width is the text's width at 23
    // points plus 30.
    EXPECT_EQ (h, 30);
    EXPECT_EQ (w, BWAssets::getExtraBoldFont (23.0f).getStringWidth ("CC20") + 30);

    look.getIdealPopupMenuItemSize ("CC20", false, 20, w, h);
    EXPECT_EQ (h, 20);
    // With a standard height of 20 the font shrinks to 20 / 1.3, about 15.4 points, and the
    // padding added to the width follows the height, 20.
    EXPECT_EQ (w, BWAssets::getExtraBoldFont (20.0f / 1.3f).getStringWidth ("CC20") + 20);

    // A separator is measured like an item.
    look.getIdealPopupMenuItemSize ("", true, 0, w, h);
    EXPECT_EQ (h, 30);

    // The area is inset by 1 on every side, giving 58 by 28 at (1, 1); the horizontal margin is
    // then 5 % of that width, 2.9 on each side.
    const auto narrow = mappingMenuItemTextArea ({ 0, 0, 60, 30 }); // 5 % of 58 is below 5
    EXPECT_FLOAT_EQ (narrow.getX(), 1.0f + 2.9f);
    EXPECT_FLOAT_EQ (narrow.getWidth(), 58.0f - 5.8f);
    EXPECT_FLOAT_EQ (narrow.getHeight(), 28.0f);
    // At 300 wide the inner width is 298, and 5 % of it is 14.9, so the margin is capped at 5: x
    // is 1 + 5 = 6 and the width is 298 - 10 = 288.
    EXPECT_EQ (mappingMenuItemTextArea ({ 0, 0, 300, 30 }), juce::Rectangle<float> (6.0f, 1.0f, 288.0f, 28.0f));
}

TEST (SettingsLooks, MenuSheetAndItemsTakeTheirColours)
{
    BWMidiMappingComboLAF look;
    // Each image is drawn with the menu background first and one "CC20" item over it, not
    // ticked-on-separator, with no shortcut, icon or colour.
    const auto draw = [&look] (bool active, bool highlighted, bool ticked)
    {
        juce::Image image (juce::Image::ARGB, 120, 30, true);
        juce::Graphics g (image);
        look.drawPopupMenuBackground (g, 120, 30);
        look.drawPopupMenuItem (g, { 0, 0, 120, 30 }, false, active, highlighted, ticked, false, "CC20", {}, nullptr,
                                nullptr);
        return image;
    };

    const auto normal = draw (true, false, false);
    EXPECT_TRUE (uitest::pixelIs (normal, 3, 3, juce::Colour (0xff373664u), 2));
    EXPECT_TRUE (uitest::regionContains (normal, { 30, 2, 60, 26 }, palette[32], 30));
    // An unticked item's text is drawn in palette 32, not in palette 25.
    EXPECT_FALSE (uitest::regionContains (normal, { 30, 2, 60, 26 }, palette[25], 30));

    const auto ticked = draw (true, false, true);
    EXPECT_TRUE (uitest::regionContains (ticked, { 30, 2, 60, 26 }, palette[25], 30));

    const auto highlighted = draw (true, true, false);
    EXPECT_TRUE (uitest::pixelIs (highlighted, 3, 3, juce::Colour (0xff32305du), 2));
    // The highlight starts one pixel inside the item, so the corner pixel keeps the background
    // colour.
    EXPECT_TRUE (uitest::pixelIs (highlighted, 0, 0, juce::Colour (0xff373664u), 2)) << "the item shrunk by 1";
    const auto inactive = draw (false, true, false);
    // An inactive item is not highlighted even when highlighted is passed.
    EXPECT_TRUE (uitest::pixelIs (inactive, 3, 3, juce::Colour (0xff373664u), 2));
}

TEST (SettingsLooks, MenuOptionsTargetTheBoxAtItsWidthInFourColumnsAtMost)
{
    // The box is 17 high here, so the standard item height below can be traced to the box.
    Pill pill (numbers, 1, 70, 17);
    juce::Label label;
    pill.look.positionComboBoxText (pill.box, label);
    const auto options = pill.look.getOptionsForComboBoxPopupMenu (pill.box, label);
    EXPECT_EQ (options.getTargetComponent(), &pill.box);
    EXPECT_EQ (options.getMinimumWidth(), 70);
    EXPECT_EQ (options.getMaximumNumColumns(), 4);
    EXPECT_EQ (options.getStandardItemHeight(), 17);
    EXPECT_EQ (options.getItemThatMustBeVisible(), 0);
    // The box has "CC19" selected, ID 2, yet the options carry 0 both for the item that must be
    // visible and for the initially selected ID.
    EXPECT_EQ (options.getInitiallySelectedItemId(), 0);
    EXPECT_EQ (pill.look.getParentComponentForMenuOptions (options), nullptr) << "outside a main view";

    juce::Component parent;
    // A parent component given explicitly in the options is returned unchanged.
    EXPECT_EQ (pill.look.getParentComponentForMenuOptions (options.withParentComponent (&parent)), &parent);
}

TEST (SettingsLooks, TheSwitchShowsItsKindByKnobAndCaption)
{
    const auto key = computeMappingSwitchGeometry (120, 20, true);
    const auto ccGeometry = computeMappingSwitchGeometry (120, 20, false);
    // The 44-wide track is centred in 120: (120 - 44) / 2 = 38.
    EXPECT_EQ (key.track, juce::Rectangle<float> (38.0f, 0.0f, 44.0f, 20.0f));
    // The 16-square knob sits 2 inside the track, at the left for KEY (38 + 2 = 40) and at the
    // right for CC (38 + 44 - 2 - 16 = 64).
    EXPECT_EQ (key.knob, juce::Rectangle<float> (40.0f, 2.0f, 16.0f, 16.0f));
    EXPECT_EQ (ccGeometry.knob, juce::Rectangle<float> (64.0f, 2.0f, 16.0f, 16.0f));
    EXPECT_EQ (key.keyText, juce::Rectangle<int> (0, 0, 33, 20));
    // Both captions are 33 wide, one on each side: 120 - 33 = 87, which leaves 5 pixels between
    // each caption and the track.
    EXPECT_EQ (key.ccText, juce::Rectangle<int> (87, 0, 33, 20));
    EXPECT_FLOAT_EQ (key.textHeight, 12.0f);

    // Drawn by the row, as the look of its own switch.
    BWSettingsPanel::MidiMappingsListItem row;
    row.setSize (120, 20);
    // The real switch of a mapping row is used, so the drawing comes from the row acting as its
    // look-and-feel.
    auto& s = row.kindSwitch;
    s.setBounds (0, 0, 120, 20);

    for (const bool isKey : { true, false })
    {
        s.setToggleState (isKey, juce::dontSendNotification);
        const auto image = uitest::snapshot (s);
        // The knob's centre is its left edge plus 8, 48 for KEY and 72 for CC; the probe at the
        // other end of the track must show the track's palette 29.
        const auto knobCentre = isKey ? juce::Point<int> (48, 10) : juce::Point<int> (72, 10);
        const auto otherEnd = isKey ? juce::Point<int> (74, 10) : juce::Point<int> (46, 10);
        EXPECT_TRUE (uitest::pixelIs (image, knobCentre.x, knobCentre.y, palette[25], 4)) << isKey;
        EXPECT_TRUE (uitest::pixelIs (image, otherEnd.x, otherEnd.y, palette[29], 4)) << isKey;
        // The caption for the current kind is drawn in palette 32 and the other caption in palette
        // 33.
        EXPECT_EQ (uitest::regionContains (image, { 0, 0, 33, 20 }, palette[32], 20), isKey);
        EXPECT_EQ (uitest::regionContains (image, { 0, 0, 33, 20 }, palette[33], 20), ! isKey);
        EXPECT_EQ (uitest::regionContains (image, { 87, 0, 33, 20 }, palette[32], 20), ! isKey);
        EXPECT_EQ (uitest::regionContains (image, { 87, 0, 33, 20 }, palette[33], 20), isKey);

        // Hover and press change nothing.
        juce::Image pressed (juce::Image::ARGB, 120, 20, true);
        {
            juce::Graphics g (pressed);
            row.drawToggleButton (g, s, true, true);
        }
        juce::Image plain (juce::Image::ARGB, 120, 20, true);
        {
            juce::Graphics g (plain);
            row.drawToggleButton (g, s, false, false);
        }
        // The row's drawToggleButton is called directly with hover and press both on and both off,
        // and the two images must not differ anywhere.
        EXPECT_FALSE (comboprobe::differ (pressed, plain, plain.getBounds()));
    }
    EXPECT_EQ (&s.getLookAndFeel(), static_cast<juce::LookAndFeel*> (&row));
}

//==============================================================================
namespace
{
// Snapshots have transparent areas; drawing one over a filled image shows them in the given
// colour. Each side is at least 1, so a component with no size still gives a valid image.
juce::Image withBackdrop (juce::Component& c, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    juce::Graphics g (image);
    g.fillAll (colour);
    g.drawImageAt (uitest::snapshot (c), 0, 0);
    return image;
}
} // namespace

TEST (SettingsLooks, Screenshots)
{
    testsupport::ScopedFakeMidi fake;
    uitest::ModelFixture model;
    auto& midi = model.manager().midiManager;
    BWSettingsPanel panel (model.manager());
    panel.setSize (404, 690);

    auto& list = *panel.mappingsList;
    auto& outputs = *panel.outputsList;
    // The panel is given the size it has in the main view, and the list width and both row heights
    // follow from it.
    EXPECT_EQ (list.getBounds().getWidth(), 379);
    EXPECT_EQ (list.getRowHeight(), 34);
    EXPECT_EQ (outputs.getRowHeight(), 24);

    // Same as the window fixture's helper: the row is scrolled on screen so its component exists.
    const auto rowCombo = [&list] (int r) -> juce::ComboBox&
    {
        list.scrollToEnsureRowIsOnscreen (r);
        return static_cast<BWSettingsPanel::MidiMappingsListItem*> (list.getComponentForRowNumber (r))->numberCombo;
    };

    uitest::ContactSheet lists (palette[41], 2);
    list.scrollToEnsureRowIsOnscreen (0);
    lists.add ("defaults", withBackdrop (list, palette[42]));
    // Sync notification makes the choice take effect at once, as a menu click would. The sheet
    // label records row 6 showing "-" afterwards.
    rowCombo (3).setSelectedItemIndex (21, juce::sendNotificationSync);
    auto& sw = static_cast<BWSettingsPanel::MidiMappingsListItem*> (
                   (list.scrollToEnsureRowIsOnscreen (10), list.getComponentForRowNumber (10)))->kindSwitch;
    // Clicking row 10's switch turns it to KEY, after which its box is expected to read "C1".
    uitest::DirectMouse (sw).click (sw.getLocalBounds().getCentre().toFloat());
    list.scrollToEnsureRowIsOnscreen (0);
    // Scrolling back to row 0 and setting the view position to the top gives the same starting
    // view for each picture.
    list.getViewport()->setViewPosition (0, 0);
    lists.add ("row 6 \"-\", row 10 KEY C1", withBackdrop (list, palette[42]));
    EXPECT_EQ (rowCombo (10).getText(), "C1");
    panel.clearMappings();
    list.getViewport()->setViewPosition (0, 0);
    lists.add ("cleared", withBackdrop (list, palette[42]));
    uitest::writeScreenshot (lists.render(), "mappings_list.png");
    // Mappings are reset once the mappings pictures are written, before the outputs part.
    midi.resetMappings();

    uitest::ContactSheet outs (palette[41], 2);
    outs.add ("no devices", withBackdrop (outputs, palette[42]));
    fake.addOutput ("Synth A", "a");
    fake.addOutput ("Drum Machine", "b");
    // The manager's timer callback is run at once rather than waiting for its timer, ahead of
    // opening outputs from the two fake devices.
    midi.timerCallback();
    midi.openOutput (1, 0);
    // Slots 1 and 3 both open device 0, and the fake must then report a single connection to "a".
    midi.openOutput (3, 0);
    // The outputs list is told to refresh its rows after the outputs change.
    outputs.updateContent();
    outs.add ("slots 1 and 3 share Synth A", withBackdrop (outputs, palette[42]));
    EXPECT_EQ (fake.midi->connectionsTo ("a"), 1);
    uitest::writeScreenshot (outs.render(), "outputs_list.png");

    uitest::ContactSheet looks (palette[42], 4);
    const juce::StringArray keys { "-", "C#4" };
    for (const auto& [items, index, label] : { std::tuple (numbers, 0, "\"-\""), std::tuple (numbers, 2, "CC20"),
                                               std::tuple (keys, 1, "C#4"), std::tuple (numbers, -1, "none selected") })
    {
        Pill pill (items, index);
        looks.add (label, withBackdrop (pill.box, palette[42]));
    }
    BWSettingsPanel::MidiMappingsListItem switchRow;
    // The switch is drawn at its usual size and at a smaller one, each in both states.
    for (const auto& [w, h] : { std::pair (120, 20), std::pair (108, 18) })
        for (const bool isKey : { true, false })
        {
            switchRow.kindSwitch.setBounds (0, 0, w, h);
            switchRow.kindSwitch.setToggleState (isKey, juce::dontSendNotification);
            looks.add ((isKey ? "KEY " : "CC ") + juce::String (w) + "x" + juce::String (h),
                       withBackdrop (switchRow.kindSwitch, palette[42]));
        }
    BWMidiMappingComboLAF look;
    // The same menu item is drawn plain, ticked and highlighted, over the menu background, as in
    // the colour test.
    for (const auto& [label, highlighted, ticked] : { std::tuple ("item", false, false), std::tuple ("ticked", false, true),
                                                      std::tuple ("highlighted", true, false) })
    {
        juce::Image item (juce::Image::ARGB, 90, 30, true);
        juce::Graphics g (item);
        look.drawPopupMenuBackground (g, 90, 30);
        look.drawPopupMenuItem (g, { 0, 0, 90, 30 }, false, true, highlighted, ticked, false, "CC20", {}, nullptr, nullptr);
        looks.add (label, item);
    }
    uitest::writeScreenshot (looks.render(), "settings_looks.png");

}
} // namespace settings_looks_test
