/*
 * Tests the transport pill, made up of the play toggle, the tempo slider with its text field, and
 * the SYNC button. It covers the pure layout function, the slider's snapping rule, parsing and
 * clamping of typed tempo text, drags, the mouse wheel, the input lock while synced to the host,
 * and the play button's images. The fixture builds a model with host sync off and sizes the
 * component to match the first layout case. Tests drive input through uitest::DirectMouse and then
 * read the renderer's values, and a Notifications listener counts which writes notified.
 */
#include "UiHarness.h"

#include "plugin/BWManager.h"
#include "ui/kit/BWPalette.h"
#include "ui/shell/BWTransportComponent.h"

#include <gtest/gtest.h>

#include <vector>

namespace transport_test
{

// The transport pill: play, the tempo field (dragged or typed) and SYNC.

namespace
{
// Counts notifications from the bound value while it lives; tests compare the count with how many
// writes carried BWWriteFlags::notify.
struct Notifications : BWListener
{
    template <typename V>
    explicit Notifications (V& value)
    {
        bind (value, [this] { ++count; }, TriggerNotification::no);
    }
    int count = 0;
};

class Transport : public ::testing::Test
{
protected:
    Transport()
    {
        // Sync is switched off before the component is built, so every test starts with a
        // transport that takes mouse input.
        manager.renderer.syncToHost.set (false, BWWriteFlags::notify);
        transport = std::make_unique<BWTransportComponent> (manager);
        transport->setSize (123, 26);
    }

    juce::Label& valueBox()
    {
        for (auto* child : transport->tempoSlider.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return *label;
        // Throws rather than returning something, so a test reaching for a missing field fails
        // loudly.
        throw std::runtime_error ("the tempo field has no value box");
    }

    // sendNotificationSync carries the text into the slider, and so into renderer.bpm, before this
    // returns, so each case can be checked straight away.
    void type (const juce::String& text) { valueBox().setText (text, juce::sendNotificationSync); }

    // Members initialise in declaration order, so the references bind to a model that already
    // exists; the transport, declared last, is destroyed before the model it uses.
    uitest::ModelFixture model;
    BWManager& manager = model.manager();
    BWRenderer& renderer = manager.renderer;
    std::unique_ptr<BWTransportComponent> transport;
};
} // namespace

TEST (TransportLayout, ChildrenOfThePill)
{
    const struct
    {
        int w, h;
        juce::Rectangle<int> play, tempo, sync;
    } cases[] = {
        { 123, 26, { 2, 2, 22, 22 }, { 26, 0, 54, 26 }, { 81, 1, 41, 24 } },
        { 98, 21, { 1, 1, 19, 19 }, { 21, 0, 43, 21 }, { 65, 1, 32, 19 } }, // 1.26 and 1.05 round to 1; 63.7 + 1
        { 10, 40, { 2, 2, 36, 36 }, { 40, 0, 0, 40 }, { 8, 2, 0, 36 } },     // too narrow for its tempo; 8.5 to even
        { 0, 0, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } },
    };
    // The 0x0 case checks that all three rectangles collapse to empty rather than going negative.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h));
        const auto l = computeTransportLayout (c.w, c.h);
        EXPECT_EQ (l.play, c.play);
        EXPECT_EQ (l.tempo, c.tempo);
        EXPECT_EQ (l.sync, c.sync);
    }
}

TEST (TransportSlider, DragsSnapToWholeBeatsHalvesToEven)
{
    BWTransportComponent::BWTransportSlider slider;
    const struct
    {
        double in;
        juce::Slider::DragMode mode;
        double out;
    } cases[] = {
        { 120.456, juce::Slider::notDragging, 120.456 },
        { 120.5, juce::Slider::absoluteDrag, 120.0 },
        { 121.5, juce::Slider::absoluteDrag, 122.0 },
        { 99.7, juce::Slider::velocityDrag, 100.0 },
    };
    // Both drag modes round to whole beats, with halves going to the even neighbour (120.5 to 120,
    // 121.5 to 122); notDragging, used for typed values, keeps the fractions.
    for (const auto& c : cases)
        EXPECT_EQ (slider.snapValue (c.in, c.mode), c.out) << c.in;
}

TEST_F (Transport, FieldShowsTwoDecimalsAndTypedTextIsClampedOrIgnored)
{
    EXPECT_EQ (valueBox().getText(), "90.00");

    const struct
    {
        const char* typed;
        double bpm;
        const char* shown;
    } cases[] = {
        { "120.456", 120.46, "120.46" },
        { "5", 10.0, "10.00" },
        { "2000", 999.0, "999.00" },
        { "abc", 999.0, "999.00" },
        { "", 999.0, "999.00" },
        { "-", 999.0, "999.00" },
        { " +97.5 bpm", 97.5, "97.50" },
    };
    // Cases run in order on one field: "abc", "" and "-" leave the 999 set by "2000" in place,
    // showing that unparsable text is ignored rather than read as zero. "5" clamps up to 10, and "
    // +97.5 bpm" shows that a leading space, a sign and a trailing unit are accepted.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        type (c.typed);
        EXPECT_NEAR (renderer.bpm.get(), c.bpm, 1e-9);
        EXPECT_EQ (valueBox().getText(), c.shown);
    }
}

TEST_F (Transport, DragGivesWholeBeatsWrittenWithoutNotification)
{
    Notifications bpmNotes (renderer.bpm);
    uitest::DirectMouse mouse (transport->tempoSlider);
    // Two drag steps to the right of the press; the result must be above the starting 90, whole,
    // shown by the slider, and written with no notification.
    mouse.press ({ 20.0f, 10.0f });
    mouse.dragTo ({ 45.0f, 10.0f });
    mouse.dragTo ({ 51.0f, 10.0f });
    mouse.release();

    const double bpm = renderer.bpm.get();
    EXPECT_GT (bpm, 90.0);
    EXPECT_EQ (bpm, std::round (bpm));
    EXPECT_EQ (transport->tempoSlider.getValue(), bpm);
    EXPECT_EQ (bpmNotes.count, 0) << "the tempo is written silently";
}

TEST_F (Transport, WheelNeverChangesTheTempo)
{
    // Both directions, on the field and on the slider; the tempo must stay at its starting 90.
    uitest::DirectMouse (valueBox()).wheel ({ 20.0f, 10.0f }, 1.0f);
    uitest::DirectMouse (transport->tempoSlider).wheel ({ 20.0f, 10.0f }, -1.0f);
    EXPECT_EQ (renderer.bpm.get(), 90.0);
    EXPECT_EQ (transport->tempoSlider.getValue(), 90.0);
}

TEST_F (Transport, SyncedTransportIgnoresTheMouseButShowsTheHost)
{
    transport->syncButton.triggerClick();
    // triggerClick delivers the click through the message loop, so the test pumps until the value
    // flips and stops here if it never does.
    ASSERT_TRUE (uitest::pumpUntil ([&] { return renderer.syncToHost.get(); }));
    EXPECT_TRUE (transport->syncButton.getToggleState());

    bool ownClicks = false, ownChildren = false;
    transport->playButton.getInterceptsMouseClicks (ownClicks, ownChildren);
    EXPECT_FALSE (ownClicks);
    transport->tempoSlider.getInterceptsMouseClicks (ownClicks, ownChildren);
    EXPECT_FALSE (ownClicks || ownChildren);

    // Even a click or drag that reaches them changes nothing.
    transport->playButton.triggerClick();
    // Delivers the asynchronous click before checking that play stayed off.
    uitest::flushMessages();
    EXPECT_FALSE (renderer.playing.get());
    EXPECT_FALSE (transport->playButton.getToggleState());

    uitest::DirectMouse mouse (transport->tempoSlider);
    mouse.press ({ 20.0f, 10.0f });
    mouse.dragTo ({ 60.0f, 10.0f });
    mouse.release();
    EXPECT_EQ (renderer.bpm.get(), 90.0);

    // The host's tempo and play state arrive through the renderer's values.
    renderer.bpm.set (133.0, BWWriteFlags::notify);
    renderer.playing.set (true, BWWriteFlags::notify);
    EXPECT_EQ (valueBox().getText(), "133.00");
    EXPECT_TRUE (transport->playButton.getToggleState());

    // Turning sync back off must give the play button its clicks again.
    transport->syncButton.triggerClick();
    ASSERT_TRUE (uitest::pumpUntil ([&] { return ! renderer.syncToHost.get(); }));
    transport->playButton.getInterceptsMouseClicks (ownClicks, ownChildren);
    EXPECT_TRUE (ownClicks);
}

TEST_F (Transport, SyncNotifiesEachTimeAndFollowsTheValue)
{
    Notifications syncNotes (renderer.syncToHost);
    struct Counter : juce::Button::Listener
    {
        void buttonClicked (juce::Button*) override { ++clicks; }
        int clicks = 0;
    } counter;
    transport->syncButton.addListener (&counter);

    uitest::DirectMouse sync (transport->syncButton);
    // Two clicks toggle sync on and then off again, so the value ends false after two
    // notifications.
    sync.click ({ 5.0f, 5.0f });
    sync.click ({ 5.0f, 5.0f });
    EXPECT_EQ (syncNotes.count, 2);
    EXPECT_FALSE (renderer.syncToHost.get());
    EXPECT_EQ (counter.clicks, 2);

    // Writing the value moves the toggle without calling buttonClicked, so the click count stays
    // at 2; the listener is removed before counter goes out of scope.
    renderer.syncToHost.set (true, BWWriteFlags::notify);
    EXPECT_TRUE (transport->syncButton.getToggleState());
    renderer.syncToHost.set (false, BWWriteFlags::notify);
    EXPECT_FALSE (transport->syncButton.getToggleState());
    EXPECT_EQ (counter.clicks, 2) << "moved by the value, not clicked";
    transport->syncButton.removeListener (&counter);
}

TEST_F (Transport, PlayToggleStartsAndStopsAndShowsItsImage)
{
    auto& play = transport->playButton;
    auto* playImage = play.getNormalImage();
    ASSERT_NE (playImage, nullptr);
    EXPECT_EQ (play.getCurrentImage(), playImage) << "stopped shows play";

    uitest::DirectMouse (play).click ({ 5.0f, 5.0f });
    EXPECT_TRUE (renderer.playing.get());
    EXPECT_NE (play.getCurrentImage(), playImage) << "playing shows stop";
    EXPECT_NE (play.getCurrentImage(), nullptr);

    // Stopping from the model side must bring back the normal play image.
    renderer.playing.set (false, BWWriteFlags::notify);
    EXPECT_EQ (play.getCurrentImage(), playImage);

    const auto image = uitest::snapshot (*transport);
    EXPECT_TRUE (uitest::pixelIs (image, 61, 1, palette[55])) << "the pill";
    EXPECT_TRUE (uitest::regionContains (image, transport->syncButton.getBounds(), palette[66])) << "SYNC off";
}
} // namespace transport_test
