/*
 * Tests the slider box without a window. It checks the free layout and parsing helpers, and that a
 * sized box places its editor, arrows and icon button where those helpers say. It also checks
 * arrow stepping, setters that notify no one, the icon toggle, painted colours and a contact-sheet
 * screenshot. The sliderboxtest helpers set a box up as one of its kinds: steps, chords count or
 * infinity. Recorder logs each listener call as a string such as "committed 17" or "toggle on".
 * Arrow and icon clicks are posted by triggerClick, so each is followed by a flush before checks
 * run.
 */
#include "SliderBoxTestSupport.h"
#include "UiHarness.h"

#include <gtest/gtest.h>

namespace seq_slider_box_test
{

// The slider box offscreen: where its parts go, what it paints, its arrows and its icon.
// Drags and typing, which need the desktop's mouse handling, are in the window suite.

namespace
{
using sliderboxtest::Recorder;
using Events = std::vector<std::string>;

void clickAndDeliver (juce::Button& button)
{
    // The flush delivers the click that triggerClick posted; without it neither the value nor the
    // recorder would have changed yet.
    button.triggerClick();
    uitest::flushMessages();
}

// The outline is 3 % of the height thick; drawn four times larger, its colour shows plainly.
juce::Image enlargedSnapshot (juce::Component& c, float scale)
{
    // Renders the component with its children at the given scale, so a 100 × 40 box becomes 400 ×
    // 160 at scale 4.
    return c.createComponentSnapshot (c.getLocalBounds(), true, scale);
}

TEST (SeqSliderBoxLayout, PartsSitInShareOfTheBox)
{
    EXPECT_EQ (BWSliderBoxLayout::editorBounds (100, 40), juce::Rectangle<int> (55, 8, 22, 28));
    EXPECT_EQ (BWSliderBoxLayout::upArrowBounds (100, 40), juce::Rectangle<int> (80, 15, 8, 5));
    EXPECT_EQ (BWSliderBoxLayout::downArrowBounds (100, 40), juce::Rectangle<int> (80, 22, 8, 5));
    // Infinity at scale 1.2: 48 wide centred in the strip 5 … 50, and no taller than the box
    // (57.6 would stand out of it).
    EXPECT_EQ (BWSliderBoxLayout::iconBounds (100, 40, 1.2f), juce::Rectangle<int> (4, 0, 48, 40));
    EXPECT_EQ (BWSliderBoxLayout::iconBounds (100, 40, 0.75f), juce::Rectangle<int> (12, 9, 30, 22));
    // With both flags the number area is the strip 50 … 80, between the icon strip that ends at 50
    // and the arrows at 80. With neither flag it is the whole box, and with the first flag alone
    // only the arrows' right 20 px are taken.
    EXPECT_EQ (BWSliderBoxLayout::numberArea (100, 40, true, true), juce::Rectangle<float> (50, 0, 30, 40));
    EXPECT_EQ (BWSliderBoxLayout::numberArea (100, 40, false, false), juce::Rectangle<float> (0, 0, 100, 40));
    EXPECT_EQ (BWSliderBoxLayout::numberArea (100, 40, true, false), juce::Rectangle<float> (0, 0, 80, 40));
    // A zero-size box gives an empty editor rectangle, not a negative one.
    EXPECT_EQ (BWSliderBoxLayout::editorBounds (0, 0), juce::Rectangle<int>());

    BWSliderBox box ({ 2, 64 });
    sliderboxtest::configureSteps (box);
    box.setSize (100, 40);
    EXPECT_EQ (box.getEditor().getBounds(), juce::Rectangle<int> (55, 8, 22, 28));
    EXPECT_EQ (box.getUpButton().getBounds(), juce::Rectangle<int> (80, 15, 8, 5));
    EXPECT_EQ (box.getDownButton().getBounds(), juce::Rectangle<int> (80, 22, 8, 5));
    // A steps box shows its arrows. Its editor stays hidden until a click opens it, and it has no
    // icon.
    EXPECT_TRUE (box.getUpButton().isVisible());
    EXPECT_FALSE (box.getEditor().isVisible());
    EXPECT_FALSE (box.getIconButton().isVisible());
}

TEST (SeqSliderBoxLayout, TypedTextParsesItsLeadingDigitsAndClamps)
{
    struct Case
    {
        const char* text;
        int lo, hi, expected;
    };
    // Only leading digits count, so "7x" gives 7. "x7", "" and "-5" have none and give the lower
    // bound. A run of digits too long for an int still clamps to the top, 16, and a value below
    // the range, such as "0", rises to the bottom.
    const Case cases[] = {
        { "16", 2, 64, 16 }, { "99", 2, 64, 64 },  { "", 2, 64, 2 },         { "0", 1, 16, 1 },
        { "7x", 1, 16, 7 },  { "x7", 1, 16, 1 },   { "99999999999999", 1, 16, 16 }, { "-5", 1, 16, 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (BWSliderBoxLayout::parseTypedValue (c.text, { c.lo, c.hi }), c.expected) << c.text;
}

TEST (SeqSliderBox, ArrowsStepInsideTheRangeAndCommitOnlyAChange)
{
    struct Case
    {
        const char* what;
        int before;
        bool upArrow;
        int after;
        Events events;
    };
    // The step is applied first and the result is then clamped. Thus 64 + 1 clamps back to 64, and
    // since nothing changed nothing is committed. From 1, both 1 + 1 and 1 − 1 end at 2. From 99,
    // 99 − 1 = 98 clamps to 64.
    const Case cases[] = {
        { "up", 16, true, 17, { "committed 17" } },
        { "down", 16, false, 15, { "committed 15" } },
        { "up at the top", 64, true, 64, {} },
        { "down at the bottom", 2, false, 2, {} },
        { "up from below the range", 1, true, 2, { "committed 2" } },
        { "down from below the range", 1, false, 2, { "committed 2" } },
        { "down from above the range", 99, false, 64, { "committed 64" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        BWSliderBox box ({ 2, 64 });
        sliderboxtest::configureSteps (box);
        box.setSize (100, 40);
        Recorder recorder;
        box.addListener (&recorder);
        // setValue tells no one, so the recorder holds only what the arrow click causes.
        box.setValue (c.before);
        clickAndDeliver (c.upArrow ? box.getUpButton() : box.getDownButton());
        EXPECT_EQ (box.getValue(), c.after);
        EXPECT_EQ (recorder.events, c.events);
    }
}

TEST (SeqSliderBox, SettersTellNobodyAndLeaveTheValueAsGiven)
{
    BWSliderBox box ({ 1, 16 });
    sliderboxtest::configureInfinity (box);
    Recorder recorder;
    box.addListener (&recorder);
    box.setValue (1000);
    box.setToggleState (true);
    box.setRange ({ 1, 8 });
    // 1000 lies outside both 1 … 16 and the new 1 … 8, yet it is kept as given: neither the setter
    // nor setRange clamps it.
    EXPECT_EQ (box.getValue(), 1000);
    EXPECT_TRUE (box.getToggleState());
    EXPECT_EQ (box.getRange(), juce::Range<int> (1, 8));
    uitest::flushMessages();
    EXPECT_TRUE (recorder.events.empty());
}

TEST (SeqSliderBox, TheInfinityIconTogglesWithItsPillAndTellsOnce)
{
    BWSliderBox box ({ 1, 16 });
    sliderboxtest::configureInfinity (box);
    box.setSize (100, 40);
    box.setVisible (true);
    Recorder recorder;
    box.addListener (&recorder);

    // The pill lies behind the icon at (3.5, 3.5, 49, 33); its lower middle is clear of the
    // icon's strokes.
    const auto pillProbe = juce::Point<int> (28, 34);
    // The pill is not drawn in the on colour while the toggle is off.
    EXPECT_FALSE (uitest::pixelIs (uitest::snapshot (box), pillProbe.x, pillProbe.y, palette[25]));

    clickAndDeliver (box.getIconButton());
    EXPECT_TRUE (box.getToggleState());
    EXPECT_EQ (recorder.events, (Events { "toggle on" }));
    // Turned on, the pill at the probe takes the on colour.
    EXPECT_TRUE (uitest::pixelIs (uitest::snapshot (box), pillProbe.x, pillProbe.y, palette[25]));

    clickAndDeliver (box.getIconButton());
    EXPECT_FALSE (box.getToggleState());
    EXPECT_EQ (recorder.events, (Events { "toggle on", "toggle off" }));
    // Turned off again, the pill shows the body colour instead.
    EXPECT_TRUE (uitest::pixelIs (uitest::snapshot (box), pillProbe.x, pillProbe.y, palette[11]));

    // The chords-count icon is no toggle: it stays off and still tells its listeners.
    BWSliderBox chords ({ 1, 16 });
    sliderboxtest::configureChordsCount (chords);
    Recorder chordsRecorder;
    chords.addListener (&chordsRecorder);
    clickAndDeliver (chords.getIconButton());
    EXPECT_FALSE (chords.getToggleState());
    EXPECT_EQ (chordsRecorder.events, (Events { "toggle off" }));
}

TEST (SeqSliderBoxLook, BodyOutlineNumberAndTitleTakeTheirColours)
{
    BWSliderBox box ({ 2, 64 });
    sliderboxtest::configureSteps (box);
    box.setValue (32);
    box.setSize (100, 40);
    box.setVisible (true);

    const auto picture = uitest::snapshot (box);
    // (50, 5) and (50, 35) lie inside the body just below the top edge and just above the bottom
    // edge.
    EXPECT_TRUE (uitest::pixelIs (picture, 50, 5, palette[11]));
    EXPECT_TRUE (uitest::pixelIs (picture, 50, 35, palette[11]));
    EXPECT_TRUE (uitest::regionContains (picture, { 55, 10, 25, 22 }, palette[32], 24)); // the number
    EXPECT_TRUE (uitest::regionContains (picture, { 10, 10, 40, 22 }, palette[25], 24)); // the title
    // The title region must not contain the number's colour, so the number stays inside its own
    // area.
    EXPECT_FALSE (uitest::regionContains (picture, { 10, 10, 40, 22 }, palette[32], 24));

    // The outline at 4×: light violet at its left end, deep violet at its right.
    const auto big = enlargedSnapshot (box, 4.0f);
    // At scale 4, y 80 is the box's vertical middle. x 8 lies near the outline's left end and x
    // 391 near its right end in the 400-px image.
    EXPECT_TRUE (uitest::pixelIs (big, 8, 80, juce::Colour (0xff936debu), 12));
    EXPECT_TRUE (uitest::pixelIs (big, 391, 80, juce::Colour (0xff4f46a3u), 12));

    // The background is settable; the default is palette 1.
    BWSliderBox plain ({ 1, 16 });
    plain.setSize (100, 40);
    plain.setVisible (true);
    EXPECT_TRUE (uitest::pixelIs (uitest::snapshot (plain), 50, 5, palette[1]));
}

TEST (SeqSliderBoxLook, Screenshot)
{
    uitest::ContactSheet sheet (palette[2], 2);
    // Each box gets the same value, size, visibility and snapshot path before it is added to the
    // sheet.
    auto add = [&sheet] (const char* label, BWSliderBox& box, int value)
    {
        box.setValue (value);
        box.setSize (100, 40);
        box.setVisible (true);
        sheet.add (label, uitest::snapshot (box));
    };

    BWSliderBox steps ({ 2, 64 }), chords ({ 1, 16 }), infinityOff ({ 1, 16 }), infinityOn ({ 1, 16 }), held ({ 2, 64 });
    sliderboxtest::configureSteps (steps);
    sliderboxtest::configureChordsCount (chords);
    sliderboxtest::configureInfinity (infinityOff);
    sliderboxtest::configureInfinity (infinityOn);
    infinityOn.setToggleState (true);
    sliderboxtest::configureSteps (held);
    // Forces the up arrow into its pressed state so the sheet shows the held look without any
    // mouse input.
    held.getUpButton().setState (juce::Button::buttonDown);

    add ("steps", steps, 32);
    add ("chords count", chords, 4);
    add ("infinity off", infinityOff, 1);
    add ("infinity on", infinityOn, 3);
    add ("steps, up arrow held", held, 17);
    EXPECT_TRUE (uitest::writeScreenshot (sheet.render(), "slider_boxes.png").existsAsFile());
}
} // namespace
} // namespace seq_slider_box_test
