#include "AudioBlockThread.h"
#include "UiHarness.h"
#include "XTestInput.h"

#include "plugin/BWManager.h"
#include "plugin/BWProcessor.h"
#include "ui/kit/BWDefaultLAF.h"
#include "ui/performance/BWKeyboardPanel.h"

#include <gtest/gtest.h>

#include <atomic>

namespace keyboard_window_test
{

// The keyboard strip in a real window: notes played with the mouse through the peer and with
// real keys through the X server, and what the audio thread sees of them.

namespace
{
class KeyboardWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UITEST_REQUIRE_DISPLAY();
        panel = std::make_unique<BWKeyboardPanel> (model.manager());
        panel->setSize (1024, 165);
        window = std::make_unique<uitest::HarnessWindow> ("Keyboard", *panel, &look);
        ASSERT_TRUE (window->waitUntilReady());
    }

    void TearDown() override
    {
        window.reset();
        panel.reset();
        uitest::flushMessages();
    }

    // A point low on white key `note` (below the row of black keys), range start 60.
    juce::Point<float> whiteKey (int note) const
    {
        const float w = panel->keyboard.getKeyWidth();
        const float x = computeKeyPosition (note, w, 1.0f).getStart() - computeKeyPosition (60, w, 1.0f).getStart();
        return { x + 0.5f * w, 0.75f * (float) panel->keyboard.getHeight() };
    }

    bool noteOn (int note) const { return state().isNoteOn (1, note); }
    bool anyNoteOn() const
    {
        for (int n = 0; n < 128; ++n)
            if (state().isNoteOnForChannels (0xffff, n))
                return true;
        return false;
    }
    juce::MidiKeyboardState& state() const { return model.manager().renderer.keyboardState; }

    // Gives the keyboard the keyboard focus, as a host handing the plug-in window its keys.
    bool focusKeyboard (uitest::XTestInput& keys)
    {
        // The first key from the XTEST device brings the window a late focus-in of the
        // window system, on which JUCE gives the focus to the window itself: send a modifier
        // first and let that land before the keyboard takes the focus.
        keys.keyDown ("Shift_L");
        keys.keyUp ("Shift_L");
        uitest::pumpUntil ([] { return false; }, 300);
        panel->keyboard.grabKeyboardFocus();
        return uitest::pumpUntil ([this] { return panel->keyboard.hasKeyboardFocus (false); });
    }

    mutable uitest::ModelFixture model;
    BWDefaultLAF look;
    std::unique_ptr<BWKeyboardPanel> panel;
    std::unique_ptr<uitest::HarnessWindow> window;
};
} // namespace

TEST_F (KeyboardWindow, MousePressPlaysAKeyUntilRelease)
{
    uitest::PeerInput input (*panel);
    input.press (panel->keyboard, whiteKey (64));
    EXPECT_TRUE (noteOn (64));
    input.release();
    EXPECT_FALSE (noteOn (64));

    // Past the last key of a short range nothing plays.
    model.manager().keyboardRangeStart.set (120, BWWriteFlags::notify);
    input.press (panel->keyboard, { 700.0f, 120.0f });
    EXPECT_FALSE (anyNoteOn());
    input.release();
    EXPECT_FALSE (anyNoteOn());
}

TEST_F (KeyboardWindow, RealKeyPlaysTheCOfOctaveSix)
{
    uitest::XTestInput keys;
    ASSERT_TRUE (keys.available());
    ASSERT_TRUE (focusKeyboard (keys));

    ASSERT_TRUE (keys.keyDown ("a"));
    EXPECT_TRUE (uitest::pumpUntil ([this] { return noteOn (72); }));
    ASSERT_TRUE (keys.keyUp ("a"));
    EXPECT_TRUE (uitest::pumpUntil ([this] { return ! noteOn (72); }));
    EXPECT_FALSE (anyNoteOn());
}

TEST_F (KeyboardWindow, DestroyingTheKeyboardEndsNotesHeldByMouseOrKey)
{
    {
        uitest::PeerInput input (*panel);
        input.press (panel->keyboard, whiteKey (62));
        ASSERT_TRUE (noteOn (62));
        window.reset();
        panel.reset();
        EXPECT_FALSE (anyNoteOn()) << "held by the mouse";
    }

    panel = std::make_unique<BWKeyboardPanel> (model.manager());
    panel->setSize (1024, 165);
    window = std::make_unique<uitest::HarnessWindow> ("Keyboard", *panel, &look);
    ASSERT_TRUE (window->waitUntilReady());

    uitest::XTestInput keys;
    ASSERT_TRUE (keys.available());
    ASSERT_TRUE (focusKeyboard (keys));
    ASSERT_TRUE (keys.keyDown ("s")); // D of octave 6
    ASSERT_TRUE (uitest::pumpUntil ([this] { return noteOn (74); }));
    window.reset();
    panel.reset();
    EXPECT_FALSE (anyNoteOn()) << "held by a key";
    keys.keyUp ("s");
    uitest::flushMessages();
}

TEST_F (KeyboardWindow, NotesReachTheAudioThreadWithoutAllocatingAndAllEnd)
{
    uitest::AudioBlockThread blocks (model.processor(), 256);
    uitest::PeerInput input (*panel);
    bool ok = blocks.afterBlocks (2);
    for (int note : { 60, 64, 67, 72, 65 })
    {
        input.press (panel->keyboard, whiteKey (note));
        ok = ok && blocks.afterBlocks (4);
        input.release();
        ok = ok && blocks.afterBlocks (4);
    }
    blocks.stop();
    ASSERT_TRUE (ok) << "the audio thread stalled";

    EXPECT_EQ (blocks.allocations, 0u);
    EXPECT_GT (blocks.receiver.noteOns, 0) << "the keys played something";
    EXPECT_TRUE (blocks.receiver.silent()) << blocks.receiver.describe() << " still sounds";
}
} // namespace keyboard_window_test
