/*
 * Runs the slider box inside a real window and drives it through the window's peer, so presses,
 * drags and keys travel the same desktop path as real input. Content holds a 2 … 64 steps box
 * starting at 16 with a Recorder, a text editor that takes the focus, and a plain area that does
 * not. SetUp needs a display, opens the window, waits until it is ready and only then attaches
 * PeerInput. The helpers move the input clock on by 1000 before each press so that presses are
 * spaced apart in time. They flush the message queue after each gesture so that posted commits
 * arrive before checks.
 */
#include "SliderBoxTestSupport.h"
#include "UiHarness.h"

#include <gtest/gtest.h>

namespace seq_slider_box_window_test
{

// The slider box in a real window, driven through the window's peer: the box listens to the
// whole desktop's mouse events, so JUCE hands it each of its own events twice, and only real
// input shows that the repeat changes nothing.

namespace
{
using sliderboxtest::Recorder;
using Events = std::vector<std::string>;

// A plain area that never takes the keyboard focus.
struct Plain : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
};

struct Content : juce::Component
{
    // The value is set before the recorder is attached, so the recorder starts each test empty.
    Content()
    {
        sliderboxtest::configureSteps (box);
        box.setValue (16);
        box.addListener (&recorder);
        addAndMakeVisible (box);
        addAndMakeVisible (other);
        addAndMakeVisible (plain);
        setSize (320, 200);
    }

    void resized() override
    {
        // The box is 100 × 40, so the presses at (65, 20) fall in the number strip 50 … 80 that
        // the offscreen layout tests give for this size.
        box.setBounds (20, 60, 100, 40);
        other.setBounds (160, 20, 120, 24);
        plain.setBounds (160, 120, 120, 60);
    }

    BWSliderBox box { { 2, 64 } };
    Recorder recorder;
    juce::TextEditor other;
    Plain plain;
};

class SeqSliderBoxWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UITEST_REQUIRE_DISPLAY();
        window = std::make_unique<uitest::HarnessWindow> ("Slider box", content);
        // PeerInput is built only after the window is ready, since it sends its events through
        // that window's peer.
        ASSERT_TRUE (window->waitUntilReady());
        input = std::make_unique<uitest::PeerInput> (content);
    }

    // Presses on the number, moves by dy in `steps` events and lets go.
    void drag (float dy, int steps)
    {
        input->advanceClock (1000);
        input->press (content.box, { 65.0f, 20.0f });
        input->dragBy (0.0f, dy, steps);
        input->release();
        uitest::flushMessages();
    }

    void clickNumber()
    {
        input->advanceClock (1000);
        input->click (content.box, { 65.0f, 20.0f });
        uitest::flushMessages();
    }

    // Waits for the editor to hold the keyboard focus before typing, because typed keys go to
    // whichever component is focused.
    void openEditorAndType (const juce::String& text)
    {
        clickNumber();
        ASSERT_TRUE (content.box.isEditing());
        ASSERT_TRUE (uitest::pumpUntil ([this] { return content.box.getEditor().hasKeyboardFocus (false); }));
        input->type (text);
        uitest::flushMessages();
    }

    Content content;
    std::unique_ptr<uitest::HarnessWindow> window;
    std::unique_ptr<uitest::PeerInput> input;
};

// Ten events of 10 px each carry the value from 2 to the top. The events show one "committed"
// holding the starting value, then "changing" entries ending at the final value.
TEST_F (SeqSliderBoxWindow, ADragUpByTheSpanReachesTheTopWithOneCommit)
{
    content.box.setValue (2);
    drag (-100.0f, 10);
    EXPECT_EQ (content.box.getValue(), 64);
    ASSERT_FALSE (content.recorder.events.empty());
    EXPECT_EQ (content.recorder.events.front(), "committed 2"); // the value from before the drag
    EXPECT_EQ (content.recorder.count ("committed"), 1);
    EXPECT_EQ (content.recorder.events.back(), "changing 64");
    EXPECT_FALSE (content.box.isEditing()); // a drag that moved the value opens no editor
}

TEST_F (SeqSliderBoxWindow, OnePixelDownLowersAtOnceAndOnePixelUpDoesNothing)
{
    content.box.setValue (32);
    drag (1.0f, 1);
    EXPECT_EQ (content.box.getValue(), 31);
    // The commit of the old value is recorded only once the value first moves, which is why it
    // comes before "changing 31".
    EXPECT_EQ (content.recorder.events, (Events { "committed 32", "changing 31" }));

    content.recorder.events.clear();
    content.box.setValue (32);
    input->advanceClock (1000);
    input->press (content.box, { 65.0f, 20.0f });
    input->dragBy (0.0f, -1.0f, 1);
    EXPECT_EQ (content.box.getValue(), 32);
    // A 1-px move up changes nothing, and nothing is recorded at all, not even the commit of 32.
    EXPECT_TRUE (content.recorder.events.empty());
    input->release();
}

TEST_F (SeqSliderBoxWindow, ADragStartsFromTheShownValueClampedIntoTheRange)
{
    // A stored 1 in a 2 … 64 box starts from 2: 2 px down computes 2 − 2 = 0 and lands on 2.
    // A stored 200 starts from 64: 10 px down gives 64 − 7.
    content.box.setValue (1);
    drag (2.0f, 1);
    EXPECT_EQ (content.box.getValue(), 2);
    EXPECT_EQ (content.recorder.events, (Events { "committed 1", "changing 2" }));

    content.recorder.events.clear();
    content.box.setValue (200);
    drag (10.0f, 2);
    EXPECT_EQ (content.box.getValue(), 57);
    // Two move events still give exactly one commit for the gesture.
    EXPECT_EQ (content.recorder.count ("committed"), 1);
}

TEST_F (SeqSliderBoxWindow, AClickOnTheNumberOpensTheEditorWithTheValueSelectedAndAnArrowDoesNot)
{
    input->advanceClock (1000);
    // Pressing the up arrow steps the value, from 16 to 17, and must not open the editor.
    input->click (content.box.getUpButton(), { 4.0f, 2.0f });
    uitest::flushMessages();
    EXPECT_FALSE (content.box.isEditing());
    EXPECT_EQ (content.box.getValue(), 17);
    EXPECT_EQ (content.recorder.events, (Events { "committed 17" }));

    content.recorder.events.clear();
    clickNumber();
    ASSERT_TRUE (content.box.isEditing());
    auto& editor = content.box.getEditor();
    EXPECT_TRUE (editor.isVisible());
    EXPECT_EQ (editor.getText(), "17");
    // The whole text, both characters of "17", is selected, so typing replaces it.
    EXPECT_EQ (editor.getHighlightedRegion(), juce::Range<int> (0, 2));
    EXPECT_TRUE (uitest::pumpUntil ([&] { return editor.hasKeyboardFocus (false); }));
    // Opening the editor is not a change, so listeners hear nothing.
    EXPECT_TRUE (content.recorder.events.empty());
}

TEST_F (SeqSliderBoxWindow, TypedValuesAreClampedAndCommittedOnceOnReturn)
{
    struct Case
    {
        const char* what;
        int before;
        juce::String typed;
        int after;
        Events events;
    };
    // "123" gives 12 because the field takes only two characters, and "a5b" gives 5 because only
    // digits are accepted. Typing nothing empties the field, which commits the lower bound unless
    // the value is already there. Returning the same value commits nothing.
    const Case cases[] = {
        { "too large", 16, "99", 64, { "committed 64" } },
        { "empty gives the lower bound", 16, "", 2, { "committed 2" } },
        { "empty at the lower bound", 2, "", 2, {} },
        { "the same value", 16, "16", 16, {} },
        { "in range", 16, "40", 40, { "committed 40" } },
        { "only two characters", 16, "123", 12, { "committed 12" } },
        { "digits only", 16, "a5b", 5, { "committed 5" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        content.box.setValue (c.before);
        content.recorder.events.clear();
        openEditorAndType (c.typed);
        // Typing nothing leaves the selected text in place; the backspace deletes it so the field
        // is truly empty.
        if (c.typed.isEmpty())
            input->keyPress (juce::KeyPress (juce::KeyPress::backspaceKey));
        input->keyPress (juce::KeyPress (juce::KeyPress::returnKey));
        uitest::flushMessages();
        EXPECT_FALSE (content.box.isEditing());
        EXPECT_FALSE (content.box.getEditor().isVisible());
        EXPECT_EQ (content.box.getValue(), c.after);
        EXPECT_EQ (content.recorder.events, c.events);
    }
}

TEST_F (SeqSliderBoxWindow, EscapeClosesTheEditorWithoutAChange)
{
    openEditorAndType ("40");
    input->keyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    uitest::flushMessages();
    EXPECT_FALSE (content.box.isEditing());
    // Escape keeps the value from before the editor opened and tells no one.
    EXPECT_EQ (content.box.getValue(), 16);
    EXPECT_TRUE (content.recorder.events.empty());
}

TEST_F (SeqSliderBoxWindow, APressElsewhereAcceptsTheTypedValueWhetherOrNotItTakesTheFocus)
{
    openEditorAndType ("40");
    input->advanceClock (1000);
    // The text editor takes the focus on this click, while the plain area used next does not. Both
    // presses must still accept the typed value.
    input->click (content.other, { 10.0f, 10.0f });
    uitest::flushMessages();
    EXPECT_FALSE (content.box.isEditing());
    EXPECT_EQ (content.box.getValue(), 40);
    EXPECT_EQ (content.recorder.events, (Events { "committed 40" }));

    content.recorder.events.clear();
    openEditorAndType ("25");
    input->advanceClock (1000);
    input->click (content.plain, { 10.0f, 10.0f });
    uitest::flushMessages();
    EXPECT_FALSE (content.box.isEditing());
    EXPECT_EQ (content.box.getValue(), 25);
    EXPECT_EQ (content.recorder.events, (Events { "committed 25" }));
}

// Keys typed before the message thread has caught up with the click that opened the field (a
// busy host, a fast typist) stay typed: nothing the opening left pending puts the old value back.
TEST_F (SeqSliderBoxWindow, ADigitTypedAsTheFieldOpensStaysTyped)
{
    input->advanceClock (1000);
    // No flush runs between the click and the typing, so the editor must be open and focused
    // synchronously. Later flushes must not write "16" back over the digits typed.
    input->click (content.box, { 65.0f, 20.0f });
    ASSERT_TRUE (content.box.isEditing());
    ASSERT_TRUE (content.box.getEditor().hasKeyboardFocus (false));
    input->type ("1");
    uitest::flushMessages();
    EXPECT_EQ (content.box.getEditor().getText(), "1");
    input->type ("2");
    input->keyPress (juce::KeyPress (juce::KeyPress::returnKey));
    uitest::flushMessages();
    // Both digits stay, so Return commits 12, not 16 and not 2.
    EXPECT_EQ (content.box.getValue(), 12);
}

TEST_F (SeqSliderBoxWindow, LosingTheFocusToAnotherWindowCancels)
{
    openEditorAndType ("40");

    Plain elsewhere;
    elsewhere.setSize (100, 60);
    {
        // Opening a second window takes the focus away from the editor. That cancels the typed 40,
        // so the value stays 16 with no events. The window closes at the end of this scope.
        uitest::HarnessWindow second ("Elsewhere", elsewhere);
        ASSERT_TRUE (second.waitUntilReady());
        uitest::flushMessages();
        EXPECT_FALSE (content.box.isEditing());
        EXPECT_EQ (content.box.getValue(), 16);
        EXPECT_TRUE (content.recorder.events.empty());
    }
}

TEST_F (SeqSliderBoxWindow, DestroyingTheBoxWithItsEditorFocusedIsClean)
{
    auto box = std::make_unique<BWSliderBox> (juce::Range<int> (2, 64));
    sliderboxtest::configureSteps (*box);
    Recorder recorder;
    box->addListener (&recorder);
    content.addAndMakeVisible (*box);
    box->setBounds (20, 130, 100, 40);

    input->advanceClock (1000);
    input->click (*box, { 65.0f, 20.0f });
    ASSERT_TRUE (box->isEditing());
    ASSERT_TRUE (uitest::pumpUntil ([&] { return box->getEditor().hasKeyboardFocus (false); }));
    input->type ("3");

    // The box is destroyed with its editor focused and a digit typed; the pending digit must not
    // be committed to a listener.
    box.reset();
    uitest::flushMessages();
    EXPECT_TRUE (recorder.events.empty());

    // The desktop no longer calls the box: a click anywhere still works.
    input->advanceClock (1000);
    input->click (content.other, { 10.0f, 10.0f });
    uitest::flushMessages();
}

TEST_F (SeqSliderBoxWindow, DestroyingTheBoxMidDragIsClean)
{
    auto box = std::make_unique<BWSliderBox> (juce::Range<int> (2, 64));
    content.addAndMakeVisible (*box);
    box->setBounds (20, 130, 100, 40);
    input->advanceClock (1000);
    input->press (*box, { 65.0f, 20.0f });
    input->dragBy (0.0f, -20.0f, 2);
    // Moves and a release continue after the box is gone and must reach nothing that was freed.
    box.reset();
    input->dragBy (0.0f, -20.0f, 2);
    input->release();
    uitest::flushMessages();
}

TEST_F (SeqSliderBoxWindow, Screenshot)
{
    openEditorAndType ("16");
    EXPECT_TRUE (uitest::writeScreenshot (uitest::snapshot (content.box), "slider_box_editing.png").existsAsFile());
    // Escape closes the editor without a commit after the snapshot.
    input->keyPress (juce::KeyPress (juce::KeyPress::escapeKey));
}
} // namespace
} // namespace seq_slider_box_window_test
