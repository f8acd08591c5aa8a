/*
 * Drives the twelve-toggle note selector through its public calls and through its buttons' own
 * click path. The tests cover how a click and a setter each change the mask, how often listeners
 * hear of it, the disabled current-note button, deletion during a notification or while a button
 * is held, the free layout function, and the painted colours. Each test builds its own selector.
 * Clicks go through the click helper, so the posted click is delivered before anything is checked.
 * Recorder stores the mask it reads in each callback: the vector's length counts the calls, and
 * its entries show what a listener saw.
 */
#include "UiHarness.h"

#include "ui/kit/BWPalette.h"
#include "ui/performance/BWChordNoteSelector.h"

#include <gtest/gtest.h>

namespace seq_note_selector_test
{

// The note selector of the sequencer: twelve round toggles, one always lit after a click, the
// sounding degree marked and deaf. Clicks go through the buttons' own click path
// (triggerClick, then the posted click is delivered).

namespace
{
// Reads getNoteMask inside the callback, so each entry is the mask after the click has been
// applied, not before.
struct Recorder : BWChordNoteSelector::Listener
{
    void noteSelectionChanged (BWChordNoteSelector* s) override { masks.push_back (s->getNoteMask()); }
    std::vector<int> masks;
};

void click (BWChordNoteSelector& selector, int index)
{
    // triggerClick only posts the click; without the flush on the next line the mask and the
    // listeners would still be unchanged when the test checks them.
    selector.getNoteButton (index).triggerClick();
    uitest::flushMessages();
}

TEST (SeqNoteSelector, AClickTogglesItsNoteButNeverTheLastLitOneAndAlwaysTellsEachListenerOnce)
{
    struct Case
    {
        const char* what;
        int maskBefore, button, maskAfter;
    };
    // Bits stand for buttons, bit i for button i. In case one, 0x010 is button 4 alone, so
    // clicking 4 would leave nothing lit and is refused. In case two, 0x010 | 1 << 7 gives 0x090.
    // In case three, clearing bit 7 of 0x091 leaves 0x011. In case four, clicking 11 with nothing
    // lit gives 1 << 11 = 0x800.
    const Case cases[] = {
        { "the only lit note stays lit", 0x010, 4, 0x010 },
        { "an unlit note lights", 0x010, 7, 0x090 },
        { "a lit note goes out", 0x091, 7, 0x011 },
        { "from nothing lit", 0x000, 11, 0x800 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        BWChordNoteSelector selector;
        Recorder first, second;
        selector.addListener (&first);
        selector.addListener (&second);
        // Adding the same listener twice and adding a null pointer must not break the walk. The
        // exact one-entry vectors below also show that the duplicate is called only once.
        selector.addListener (&second);
        selector.addListener (nullptr);
        // The listeners are already attached here, so any notification from the setter would show
        // up as an extra first entry in the vectors checked below.
        selector.setNoteMask (c.maskBefore);

        click (selector, c.button);
        EXPECT_EQ (selector.getNoteMask(), c.maskAfter);
        // There is one entry even in the refused case: the listener is told and reads the
        // unchanged 0x010.
        EXPECT_EQ (first.masks, std::vector<int> { c.maskAfter });
        EXPECT_EQ (second.masks, std::vector<int> { c.maskAfter });
    }
}

TEST (SeqNoteSelector, SettersTellNobodyAndIgnoreWhatIsOutOfRange)
{
    BWChordNoteSelector selector;
    Recorder recorder;
    selector.addListener (&recorder);

    selector.setNoteMask (0x0a5);
    EXPECT_EQ (selector.getNoteMask(), 0x0a5);
    selector.setNoteMask (0); // the one-lit rule belongs to clicks only
    EXPECT_EQ (selector.getNoteMask(), 0);
    selector.setNoteMask (0x1fff);
    // Bits above the twelfth are dropped: 0x1fff keeps only its low twelve bits, 0xfff.
    EXPECT_EQ (selector.getNoteMask(), 0xfff);
    selector.setNoteMask (-1);
    // -1 has every bit set, so it too reduces to the twelve bits 0xfff.
    EXPECT_EQ (selector.getNoteMask(), 0xfff);

    // None of these indices names a button, so none is disabled. -1 is also the value that
    // releases a marked note later on.
    for (const int note : { -1, 12, 200 })
    {
        selector.setCurrentNote (note);
        for (int i = 0; i < 12; ++i)
            EXPECT_TRUE (selector.getNoteButton (i).isEnabled()) << note << " " << i;
    }
    // Flushes first so that any notification the setters posted would have arrived before the
    // emptiness check.
    uitest::flushMessages();
    EXPECT_TRUE (recorder.masks.empty());
}

TEST (SeqNoteSelector, TheMarkedNoteIgnoresClicksUntilReleased)
{
    BWChordNoteSelector selector;
    Recorder recorder;
    selector.addListener (&recorder);
    selector.setNoteMask (0x001);

    selector.setCurrentNote (3);
    // Only the marked button turns deaf; the other eleven stay enabled.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (selector.getNoteButton (i).isEnabled(), i != 3) << i;
    // A click on the disabled button changes nothing and tells no one, not even with the unchanged
    // mask.
    click (selector, 3);
    EXPECT_EQ (selector.getNoteMask(), 0x001);
    EXPECT_TRUE (recorder.masks.empty());

    selector.setCurrentNote (-1);
    click (selector, 3);
    // Once released, button 3 toggles as usual: 0x001 | 1 << 3 gives 0x009.
    EXPECT_EQ (selector.getNoteMask(), 0x009);
    EXPECT_EQ (recorder.masks, std::vector<int> { 0x009 });
}

// The deleter is added after earlier, yet earlier never hears the change. So the walk reaches the
// deleter first and stops as soon as the selector is gone.
TEST (SeqNoteSelector, AListenerThatDeletesTheSelectorEndsTheWalk)
{
    struct Deleter : BWChordNoteSelector::Listener
    {
        void noteSelectionChanged (BWChordNoteSelector*) override { owned.reset(); }
        std::unique_ptr<BWChordNoteSelector> owned;
    };
    Recorder earlier;
    Deleter deleter;
    deleter.owned = std::make_unique<BWChordNoteSelector>();
    deleter.owned->addListener (&earlier);
    deleter.owned->addListener (&deleter);
    click (*deleter.owned, 5);
    // The listener destroyed the selector from inside its own callback; the walk must not touch it
    // afterwards.
    EXPECT_EQ (deleter.owned, nullptr);
    EXPECT_TRUE (earlier.masks.empty());
}

TEST (SeqNoteSelector, DestroyingItWhileAButtonIsHeldIsClean)
{
    auto selector = std::make_unique<BWChordNoteSelector>();
    selector->setSize (231, 65);
    Recorder recorder;
    selector->addListener (&recorder);
    // Presses and drags button 2 directly, then destroys the selector while the button is still
    // held; the flush must deliver nothing to the recorder.
    uitest::DirectMouse mouse (selector->getNoteButton (2));
    mouse.press ({ 10.0f, 10.0f });
    mouse.dragTo ({ 12.0f, 14.0f });
    selector.reset();
    uitest::flushMessages();
    EXPECT_TRUE (recorder.masks.empty());
}

//==============================================================================
TEST (SeqNoteSelectorLayout, ButtonsSitLikeAnOctaveOfKeysAndAreSquare)
{
    struct Case
    {
        int index, w, h;
        juce::Rectangle<int> expected;
    };
    // At 231 × 65 each button is 20 square. Naturals sit at y 37, 32 apart: C at 9, D at 41, E at
    // 73. Black keys sit at y 8, halfway between naturals, so C sharp is at 25. F at 105 follows E
    // directly, and B at 9 + 6 × 32 = 201. Indices outside 0 … 11 give an empty rectangle.
    const Case cases[] = {
        { 0, 100, 100, { 4, 57, 10, 10 } },  // (4, 57, 9, 29) made square
        { 0, 231, 65, { 9, 37, 20, 20 } },   // the size in the 1024 × 768 editor
        { 1, 231, 65, { 25, 8, 20, 20 } },
        { 4, 231, 65, { 73, 37, 20, 20 } },
        { 5, 231, 65, { 105, 37, 20, 20 } }, // no black key between E and F
        { 11, 231, 65, { 201, 37, 20, 20 } },
        { 0, 0, 0, { 0, 0, 1, 1 } }, // min (w + 1, h + 1) of a zero box
        { 12, 231, 65, {} },
        { -1, 231, 65, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (noteSelectorButtonBounds (c.index, c.w, c.h), c.expected) << c.index << " at " << c.w << " x " << c.h;

    BWChordNoteSelector selector;
    // The component applies the same layout function when resized, so its buttons match the table
    // row for 231 × 65.
    selector.setSize (231, 65);
    EXPECT_EQ (selector.getNoteButton (0).getBounds(), juce::Rectangle<int> (9, 37, 20, 20));
    EXPECT_EQ (selector.getNoteButton (1).getBounds(), juce::Rectangle<int> (25, 8, 20, 20));
}

TEST (SeqNoteSelectorLook, LitUnlitAndMarkedButtonsTakeTheirColours)
{
    BWChordNoteSelector selector;
    selector.setSize (231, 65);
    selector.setVisible (true);
    selector.setNoteMask (0x091); // 0, 4, 7 lit

    // Button 0 at (9, 37, 20, 20), lit; button 2 at (41, 37, 20, 20), unlit.
    auto picture = uitest::snapshot (selector);
    // (19, 47) is the centre of button 0, which is lit.
    EXPECT_TRUE (uitest::pixelIs (picture, 19, 47, palette[17]));
    EXPECT_TRUE (uitest::pixelIs (picture, 51, 47, palette[11]));       // inside the ring
    EXPECT_TRUE (uitest::pixelIs (picture, 41, 47, palette[25], 40));   // the ring, 1 px thick
    EXPECT_TRUE (uitest::pixelIs (picture, 3, 3, juce::Colours::transparentBlack)); // no background

    // Marked: a violet disc with a violet glow around it, lit or not.
    for (const int marked : { 2, 4 })
    {
        SCOPED_TRACE (marked);
        selector.setCurrentNote (marked);
        picture = uitest::snapshot (selector);
        const auto b = selector.getNoteButton (marked).getBounds();
        EXPECT_TRUE (uitest::pixelIs (picture, b.getCentreX(), b.getCentreY(), palette[25]));
        // Two pixels left of the disc's bounds lies outside the disc, so colour found there must
        // come from the glow.
        const auto glow = picture.getPixelAt (b.getX() - 2, b.getCentreY());
        EXPECT_GT (glow.getAlpha(), 0x20) << "no glow outside the disc";
        // The glow's alpha is forced to opaque before the comparison, so only its hue is checked
        // against the marked colour.
        EXPECT_TRUE (uitest::coloursClose (glow.withAlpha ((juce::uint8) 0xff), palette[25], 40));
    }

    // Released: the lit look comes back.
    selector.setCurrentNote (-1);
    picture = uitest::snapshot (selector);
    const auto b4 = selector.getNoteButton (4).getBounds();
    EXPECT_TRUE (uitest::pixelIs (picture, b4.getCentreX(), b4.getCentreY(), palette[17]));
}

TEST (SeqNoteSelectorLook, Screenshot)
{
    BWChordNoteSelector selector;
    selector.setSize (231, 65);
    selector.setVisible (true);
    selector.setNoteMask (0x091);
    selector.setCurrentNote (7);

    // The selector paints no background, so its snapshot is laid over a filled image to make the
    // screenshot readable.
    juce::Image image (juce::Image::ARGB, 231, 65, true);
    {
        juce::Graphics g (image);
        g.fillAll (palette[11]);
        g.drawImageAt (uitest::snapshot (selector), 0, 0);
    }
    EXPECT_TRUE (uitest::writeScreenshot (image, "note_selector.png").existsAsFile());
}
} // namespace
} // namespace seq_note_selector_test
