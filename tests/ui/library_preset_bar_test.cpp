/*
 * Checks BWPresetController, the header's preset bar, against a ListFixture's manager, library and
 * list. BWPresetControllerLayout is tested as plain arithmetic. The bar itself is then tested as a
 * component: the name button follows the library's currentPresetChanged signal, the arrows step
 * through the list's rows and load through the library, and the load button passes a click on to
 * the name button. Ids carry a one-character prefix that the shown name leaves off. The painting
 * tests snapshot the bar at two sizes and write contact sheets as PNG files.
 */
#include "library_list_support.h"

#include "ui/kit/BWPalette.h"
#include "ui/library/BWPresetController.h"

#include <gtest/gtest.h>

#include <thread>

namespace library_preset_bar_test
{

// The header's preset bar: its layout, the loaded preset's name, the arrows stepping
// through the preset list and the load icon standing in for a click on the name.

using namespace librarytest;

namespace
{
// Counts every buttonClicked call from the buttons it is added to, which proves that the load
// button's click reaches the name button's listeners.
struct ClickCounter : juce::Button::Listener
{
    void buttonClicked (juce::Button*) override { ++clicks; }
    int clicks = 0;
};

class PresetBar : public ::testing::Test, public ListFixture
{
protected:
    PresetBar() { bar.setSize (266, 26); }

    // Given the fixture's list so the arrows have rows to step through; a bar with a null list is
    // checked at the end of the arrows test.
    BWPresetController bar { manager, &list };
};
} // namespace

TEST (PresetBarLayout, AtTheHeadersSizeAndClampedWhenTiny)
{
    // At 266 x 26 the field spans x 0 to 186.2 with a corner of 13, half the height. The previous
    // arrow takes the field's left 23.4, and the next arrow ends at 162.8 + 23.4 = 186.2, the
    // field's right edge. The name sits 2 inside the field on every side: 2 + 182.2 = 184.2 =
    // 186.2 - 2.
    const auto l = BWPresetControllerLayout::compute (266, 26);
    EXPECT_TRUE (near (l.save, 226.1f, 0, 39.9f, 26)) << l.save.toString();
    EXPECT_TRUE (near (l.load, 191.52f, 0, 39.9f, 26)) << l.load.toString();
    EXPECT_TRUE (near (l.name, 2, 2, 182.2f, 22)) << l.name.toString();
    EXPECT_TRUE (near (l.previous, 0, 0, 23.4f, 26)) << l.previous.toString();
    EXPECT_TRUE (near (l.next, 162.8f, 0, 23.4f, 26)) << l.next.toString();
    EXPECT_TRUE (near (l.field, 0, 0, 186.2f, 26)) << l.field.toString();
    EXPECT_FLOAT_EQ (l.fieldCorner, 13.0f);
    // The text area keeps 22 free at each side of a 182-wide name, since 22 + 138 + 22 = 182. The
    // font is 0.42 of the height: 0.42 x 22 = 9.24.
    EXPECT_TRUE (near (BWPresetControllerLayout::nameTextArea (182, 22), 22, 0, 138, 22));
    EXPECT_NEAR (BWPresetControllerLayout::nameFontHeight (22), 9.24f, 0.001f);

    // A zero size, a width narrower than the arrows and a one-pixel height must still give no
    // rectangle with a negative width or height.
    for (auto [w, h] : { std::pair { 0, 0 }, std::pair { 10, 26 }, std::pair { 266, 1 } })
    {
        SCOPED_TRACE (juce::String (w) + " x " + juce::String (h));
        const auto t = BWPresetControllerLayout::compute (w, h);
        for (auto r : { t.save, t.load, t.name, t.previous, t.next, t.field })
        {
            EXPECT_GE (r.getWidth(), 0.0f) << r.toString();
            EXPECT_GE (r.getHeight(), 0.0f) << r.toString();
        }
        EXPECT_GE (BWPresetControllerLayout::nameTextArea (w, h).getWidth(), 0.0f);
    }
}

TEST_F (PresetBar, TheNameFollowsTheLoadedPreset)
{
    // Before any signal is emitted, the bar already shows INIT.
    EXPECT_EQ (bar.presetButton.getButtonText(), "INIT");

    // The shown text is the id without its first character: "UBass 2" shows "Bass 2" and "FINIT"
    // shows "INIT"; an empty id shows nothing.
    const std::pair<juce::String, juce::String> cases[] = {
        { "UBass 2", "Bass 2" },
        { juce::String (juce::CharPointer_UTF8 ("\xc3\x9c" "ber")), "ber" }, // a two-byte first letter goes whole
        { "", "" },
        { "FINIT", "INIT" },
    };

    for (const auto& [id, shown] : cases)
    {
        // Emitting the signal directly loads nothing, so only the bar's answer to the signal is
        // checked.
        library.currentPresetChanged.emit (id);
        EXPECT_EQ (bar.presetButton.getButtonText(), shown) << id;
    }

    // A slot played from the audio thread loads on the message thread; the name follows.
    writeUser ("Slot");
    library.fastSlots[0] = "USlot";
    // The push runs on its own thread and is joined before the check. The load itself waits for
    // the message thread, so the test pumps messages until the name changes instead of checking at
    // once.
    std::thread audio ([this] { manager.renderer.fastSlotQueue.push (0); });
    audio.join();
    ASSERT_TRUE (uitest::pumpUntil ([this] { return bar.presetButton.getButtonText() == "Slot"; }));
}

TEST_F (PresetBar, ArrowsStepThroughTheListAndTheLoadIconClicksTheName)
{
    writeUser ("A");
    writeUser ("B");
    writeUser ("C");
    show (2);
    // With rows A, B and C and UA loaded, previous wraps to the last row, UC, and next from UC
    // wraps back to UA.
    library.loadPreset ("UA", 0);

    bar.previousButton.triggerClick();
    // Queued messages are run before each check, so whatever the click posted has happened by
    // then.
    uitest::flushMessages();
    EXPECT_EQ (library.currentPresetId, "UC");
    EXPECT_EQ (bar.presetButton.getButtonText(), "C");
    bar.nextButton.triggerClick();
    uitest::flushMessages();
    EXPECT_EQ (library.currentPresetId, "UA");

    // The list keeps its rows while the library is closed; with none, nothing happens.
    show (6);
    // With no rows, the click leaves UA loaded.
    bar.nextButton.triggerClick();
    uitest::flushMessages();
    EXPECT_EQ (library.currentPresetId, "UA");

    ClickCounter counter;
    bar.presetButton.addListener (&counter);
    // The load button's click reaches the name button's listener once and leaves the name button
    // toggled on.
    bar.loadButton.triggerClick();
    uitest::flushMessages();
    EXPECT_EQ (counter.clicks, 1);
    EXPECT_TRUE (bar.presetButton.getToggleState());
    // Removed before counter goes out of scope, so the button keeps no pointer to it.
    bar.presetButton.removeListener (&counter);

    // Without a list the arrows do nothing.
    BWPresetController alone (manager, nullptr);
    alone.previousButton.triggerClick();
    uitest::flushMessages();
    EXPECT_EQ (library.currentPresetId, "UA");
}

TEST_F (PresetBar, LooksTheSameInEveryStateAndScreenshot)
{
    // Pixel (60, 3) lies inside the field above the text. It must match palette 55 in both the up
    // and the pressed snapshot, so no state changes the field's fill.
    const auto fieldProbe = [] (const juce::Image& image) {
        return uitest::pixelIs (image, 60, 3, palette[55], 4); // inside the field, above the text
    };

    uitest::ContactSheet sheet (palette[0], 2);
    // 213 x 21 is about four fifths of 266 x 26.
    for (auto [w, h] : { std::pair { 266, 26 }, std::pair { 213, 21 } })
    {
        BWPresetController sized (manager, &list);
        sized.setSize (w, h);

        for (const juce::String id : { "FINIT", "UA preset with a rather long name indeed" })
        {
            library.currentPresetChanged.emit (id);
            const auto up = uitest::snapshot (sized);
            EXPECT_TRUE (fieldProbe (up));
            EXPECT_TRUE (uitest::regionContains (up, sized.presetButton.getBounds(), palette[32], 30));
            // The label drops the id's prefix and keeps at most 11 characters.
            sheet.add (juce::String (w) + " up " + id.substring (1, 12), up);

            // Toggle, press and hover are set without notification, so nothing is clicked or
            // loaded while the pressed look is captured.
            sized.presetButton.setToggleState (true, juce::dontSendNotification);
            sized.saveButton.setState (juce::Button::buttonDown);
            sized.loadButton.setState (juce::Button::buttonDown);
            sized.presetButton.setState (juce::Button::buttonOver);
            const auto down = uitest::snapshot (sized);
            EXPECT_TRUE (fieldProbe (down));
            const auto name = sized.presetButton.getBounds();
            // The share of text-coloured pixels in the name must be the same up and pressed, so
            // neither the toggle nor the hover changes how the name is drawn.
            EXPECT_EQ (uitest::regionShare (down, name, palette[32], 30), uitest::regionShare (up, name, palette[32], 30));
            sheet.add (juce::String (w) + " down " + id.substring (1, 12), down);
            // The states are put back so the next name's up snapshot starts from the normal look.
            sized.presetButton.setToggleState (false, juce::dontSendNotification);
            sized.saveButton.setState (juce::Button::buttonNormal);
            sized.loadButton.setState (juce::Button::buttonNormal);
            sized.presetButton.setState (juce::Button::buttonNormal);
        }
    }

    uitest::writeScreenshot (sheet.render(), "preset_bar_2_sizes.png");
}

// The longest factory names fit the bar once narrowed a little; cut with an ellipsis they
// would lose their key ("... - F sharp"). Two names that differ only in their last letter
// must look different at the bar's sizes of 1024 x 768 and 820 x 615.
TEST_F (PresetBar, ALongFactoryNameIsNarrowedNotCut)
{
    uitest::ContactSheet sheet (palette[0], 1);
    for (auto [w, h] : { std::pair { 266, 26 }, std::pair { 213, 21 } })
    {
        BWPresetController sized (manager, &list);
        sized.setSize (w, h);
        SCOPED_TRACE (juce::String (w) + " x " + juce::String (h));

        library.currentPresetChanged.emit ("FHIP HOP Songstarter 05 - F sharp");
        const auto sharp = uitest::snapshot (sized.presetButton);
        // The two ids differ only in their last letter. A name cut before its end would draw both
        // alike, so at least one differing pixel is required.
        library.currentPresetChanged.emit ("FHIP HOP Songstarter 05 - F sharx");
        const auto other = uitest::snapshot (sized.presetButton);

        int different = 0;
        for (int y = 0; y < sharp.getHeight(); ++y)
            for (int x = 0; x < sharp.getWidth(); ++x)
                different += sharp.getPixelAt (x, y) != other.getPixelAt (x, y) ? 1 : 0;
        EXPECT_GT (different, 0);
        // The real name is emitted again so the contact sheet shows it instead of the altered one.
        library.currentPresetChanged.emit ("FHIP HOP Songstarter 05 - F sharp");
        sheet.add (juce::String (w) + " x " + juce::String (h), uitest::snapshot (sized));
    }
    uitest::writeScreenshot (sheet.render(), "preset_bar_long_factory_name.png");
}
} // namespace library_preset_bar_test
