/*
 * Checks the fluid-transition editor and its sliders on their own and inside a full `BWEditor`:
 * the value texts, snapping, captions, the layout from `computeFluidSliderGeometry`, the drawing,
 * and the binding to `manager.renderer`'s fluid-transition values. The `FluidEditor` fixture
 * builds the editor only in `open`, so a test that needs a model value at start sets it silently
 * before calling `open`. The binding tests go through `manager.undoManager`: one drag must be one
 * undo step, a gesture that changes nothing must record nothing, and a model change must move a
 * slider without writing back.
 */
#include "UiHarness.h"

#include "plugin/BWManager.h"
#include "plugin/BWProcessor.h"
#include "ui/kit/BWPalette.h"
#include "ui/shell/BWEditor.h"
#include "ui/shell/BWFluidChordEditor.h"
#include "ui/shell/BWMainView.h"

#include <gtest/gtest.h>

#include <memory>

namespace fluid_editor_slider_test
{

// The fluid-transition editor: its two spinner sliders, their drawing and their binding to the
// renderer's values through the main view.

namespace
{
using RF = juce::Rectangle<float>;

// Paints a component at a scale, so a small one can be looked at closely.
juce::Image magnified (juce::Component& c, float scale)
{
    // The image takes the rounded scaled size, so a 33 x 167 component at scale 3 gives 99 x 501;
    // `true` clears it, so pixels nobody paints stay transparent.
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) c.getWidth() * scale),
                       juce::roundToInt ((float) c.getHeight() * scale), true);
    juce::Graphics g (image);
    // The transform comes before painting, so the component draws in its own coordinates and each
    // of its pixels covers `scale` pixels of the image.
    g.addTransform (juce::AffineTransform::scale (scale));
    c.paintEntireComponent (g, true);
    return image;
}

TEST (FluidEditorSlider, ValueTexts)
{
    BWFluidChordEditor editor;
    const struct
    {
        juce::Slider& slider;
        double value;
        const char* text;
    } cases[] = {
        { editor.bendRangeSlider, 12.0, "12" },  { editor.bendRangeSlider, 24.0, "24" },
        { editor.bendRangeSlider, 36.0, "36" },  { editor.bendRangeSlider, 48.0, "48" },
        { editor.durationSlider, 0.0, "0%" },    { editor.durationSlider, 0.1, "10%" },
        { editor.durationSlider, 1.0, "100%" },  { editor.durationSlider, 0.07, "7%" },
        { editor.durationSlider, 0.35, "35%" },
    };
    // Duration values are fractions shown as whole percents, so 0.07 reads "7%" and 1.0 reads
    // "100%".
    for (const auto& c : cases)
        EXPECT_EQ (c.slider.textFromValueFunction (c.value), c.text) << c.value;

    // Only the interval's steps are shown.
    editor.bendRangeSlider.setValue (30.0, juce::dontSendNotification);
    // 30 lies halfway between the steps 24 and 36 and comes back as 36.
    EXPECT_EQ (editor.bendRangeSlider.getValue(), 36.0);
    // With snapping off, a press alone leaves the value where it is, which
    // `AGestureThatChangesNothingRecordsNothing` relies on.
    EXPECT_FALSE (editor.bendRangeSlider.getSliderSnapsToMousePosition());
    EXPECT_EQ (editor.bendRangeSlider.caption, "MPE\nRANGE");
    EXPECT_EQ (editor.durationSlider.caption, " AMT.");
}

TEST (FluidEditorSlider, GeometryOfItsParts)
{
    // For 30 x 80 the column is centred: 11.4 + 7.2 / 2 = 15. The up arrow ends at 18, where the
    // value band starts; the value band ends at 47, where the down arrow starts; the down arrow
    // ends at 62, where the caption band starts.
    const auto g = computeFluidSliderGeometry (30, 80);
    EXPECT_EQ (g.column, RF (11.4f, 3.0f, 7.2f, 74.0f));
    EXPECT_EQ (g.captionBand, RF (11.4f, 62.0f, 7.2f, 7.5f));
    EXPECT_EQ (g.upArrow, RF (11.4f, 3.0f, 7.2f, 15.0f));
    EXPECT_EQ (g.downArrow, RF (11.4f, 47.0f, 7.2f, 15.0f));
    EXPECT_FLOAT_EQ (g.valueBand.getY(), 18.0f);
    EXPECT_FLOAT_EQ (g.valueBand.getBottom(), 47.0f);
    EXPECT_EQ (g.textArea.toNearestInt().getX(), 1);
    EXPECT_FLOAT_EQ (g.textArea.getWidth(), 30.0f);
    EXPECT_EQ (g.captionArea, juce::Rectangle<int> (0, 62, 30, 8));

    // Too short: each removal takes only what is left.
    const struct
    {
        int w, h;
    } small[] = { { 30, 10 }, { 30, 4 }, { 0, 0 }, { 5, 200 }, { 30, 0 } };
    // Every rectangle must keep a non-negative size, and the slider must still paint at sizes
    // smaller than its margins, zero included.
    for (const auto& s : small)
    {
        const auto t = computeFluidSliderGeometry (s.w, s.h);
        for (auto r : { t.column, t.captionBand, t.upArrow, t.downArrow, t.valueBand, t.textArea })
        {
            EXPECT_GE (r.getWidth(), 0.0f);
            EXPECT_GE (r.getHeight(), 0.0f);
        }
        BWFluidChordEditorSlider slider ("X", 0.0, 1.0, 0.1);
        slider.setSize (s.w, s.h);
        uitest::snapshot (slider);
    }
}

TEST (FluidEditorSlider, DrawsCaptionArrowsAndValue)
{
    BWFluidChordEditorSlider slider ("MPE\nRANGE", 12.0, 48.0, 12.0);
    // The bare slider gets a plain number text, so 48.0 is drawn as "48".
    slider.textFromValueFunction = [] (double v) { return juce::String (v); };
    slider.setValue (48.0);
    slider.setSize (60, 160);
    const auto image = uitest::snapshot (slider);
    const auto g = computeFluidSliderGeometry (60, 160);
    // Caption and value are found by their palette colours, within a tolerance of 40.
    EXPECT_TRUE (uitest::regionContains (image, g.captionArea, palette[47], 40)) << "caption";
    EXPECT_TRUE (uitest::regionContains (image, g.valueBand.toNearestInt(), palette[32], 40)) << "value";
    // The veil of a disabled slider is `palette[11]` at half alpha; an enabled one must show none
    // of it anywhere.
    EXPECT_FALSE (uitest::regionContains (image, { 0, 0, 60, 160 }, palette[11].withAlpha ((juce::uint8) 0x80), 4))
        << "no veil while enabled";
}

//==============================================================================
struct FluidEditor : ::testing::Test
{
    uitest::ModelFixture model;
    BWManager& manager = model.manager();
    std::unique_ptr<BWEditor> editor;

    // This reaches into the editor's main view, so it is valid only after `open`.
    BWFluidChordEditor& fluid() { return *editor->mainView->fluidChordEditor; }

    void open()
    {
        // The bounds are set before the editor is built, so it lays out at 1024 x 768, the size at
        // which the fluid editor is 33 x 167.
        manager.editorBounds.set ({ 0, 0, 1024, 768 }, BWWriteFlags::silent);
        editor = std::make_unique<BWEditor> (model.processor());
        uitest::finishAnimations();
    }

    void TearDown() override
    {
        // The editor goes first, so the messages its destruction posts run within this test.
        editor.reset();
        uitest::flushMessages();
    }
};

TEST_F (FluidEditor, OffVeilsBothSlidersAndIgnoresTheMouse)
{
    open();
    // The model starts with fluid transitions off, and the sliders follow it as disabled.
    EXPECT_FALSE (manager.renderer.fluidTransitions.get());
    auto& slider = fluid().bendRangeSlider;
    EXPECT_FALSE (slider.isEnabled());

    const auto image = uitest::snapshot (slider);
    EXPECT_TRUE (uitest::pixelIs (image, 1, 1, palette[11].withAlpha ((juce::uint8) 0x80), 3));
    const auto amount = uitest::snapshot (fluid().durationSlider);
    EXPECT_TRUE (uitest::pixelIs (amount, 1, 1, palette[11].withAlpha ((juce::uint8) 0x80), 3));

    uitest::DirectMouse mouse (slider);
    mouse.press ({ 10.0f, 60.0f });
    mouse.dragTo ({ 10.0f, 140.0f });
    mouse.release();
    // The drag on the disabled slider leaves the value at its starting 48.
    EXPECT_EQ (manager.renderer.fluidTransitionBendRange.get(), 48);

    // A notifying write enables the slider through its binding, and the veil goes.
    manager.renderer.fluidTransitions.set (true, BWWriteFlags::notify);
    EXPECT_TRUE (slider.isEnabled());
    EXPECT_FALSE (uitest::pixelIs (uitest::snapshot (slider), 1, 1, palette[11].withAlpha ((juce::uint8) 0x80), 3));
}

TEST_F (FluidEditor, OneDragIsOneUndoStep)
{
    manager.renderer.fluidTransitions.set (true, BWWriteFlags::silent);
    open();
    auto& slider = fluid().bendRangeSlider;
    auto& value = manager.renderer.fluidTransitionBendRange;
    ASSERT_EQ (value.get(), 48);
    ASSERT_FALSE (manager.undoManager.canUndo.get());

    uitest::DirectMouse mouse (slider);
    const float x = 10.0f, y0 = 20.0f;
    mouse.press ({ x, y0 });
    float y = y0;
    // The pointer moves down one pixel at a time until the value reaches 24. The loop is bounded
    // at 2000 pixels, so a slider that never moves makes the assertion fail instead of hanging.
    while (value.get() != 24 && y < y0 + 2000.0f)
        mouse.dragTo ({ x, y += 1.0f });
    ASSERT_EQ (value.get(), 24);
    // Within the same press the pointer goes back up to 36, so the gesture writes more than one
    // value.
    while (value.get() != 36 && y > y0 - 2000.0f)
        mouse.dragTo ({ x, y -= 1.0f });
    ASSERT_EQ (value.get(), 36);
    mouse.release();

    uitest::flushMessages();
    ASSERT_TRUE (manager.undoManager.canUndo.get());
    manager.undoManager.undo();
    EXPECT_EQ (value.get(), 48);
    uitest::flushMessages();
    // One undo returns to 48 and leaves no further step, so the whole press-to-release gesture was
    // one entry.
    EXPECT_FALSE (manager.undoManager.canUndo.get()) << "one step for the whole drag";
    // The undo reaches the slider through its binding as well.
    EXPECT_EQ (slider.getValue(), 48.0);
}

// A press, or a drag too short to move the value, changes nothing and must record nothing:
// an empty step would undo nothing and push a real one out of the short history.
TEST_F (FluidEditor, AGestureThatChangesNothingRecordsNothing)
{
    manager.renderer.fluidTransitions.set (true, BWWriteFlags::silent);
    open();
    struct Case
    {
        const char* what;
        juce::Slider* slider;
        float dragBy;
    };
    // Half a pixel is too little to move either slider by a step.
    const Case cases[] = {
        { "bend range, press and release", &fluid().bendRangeSlider, 0.0f },
        { "bend range, a nudge", &fluid().bendRangeSlider, 0.5f },
        { "amount, press and release", &fluid().durationSlider, 0.0f },
        { "amount, a nudge", &fluid().durationSlider, 0.5f },
    };

    const auto bend = manager.renderer.fluidTransitionBendRange.get();
    const auto amount = manager.renderer.fluidTransitionDuration.get();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        uitest::DirectMouse mouse (*c.slider);
        mouse.press ({ 10.0f, 60.0f });
        if (c.dragBy != 0.0f)
            mouse.dragTo ({ 10.0f, 60.0f + c.dragBy });
        mouse.release();
        uitest::flushMessages();
        EXPECT_EQ (manager.renderer.fluidTransitionBendRange.get(), bend);
        EXPECT_EQ (manager.renderer.fluidTransitionDuration.get(), amount);
        // The cases share the manager, so the history must still be empty after every one of them,
        // not only after the last.
        EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), 0u);
    }
}

TEST_F (FluidEditor, ModelChangesMoveTheSlidersSilently)
{
    open();
    struct Counter : BWListener
    {
        int bend = 0, amount = 0;
    } counter;
    // `TriggerNotification::no` keeps the binding from counting at once, so each counter sees only
    // the writes that follow.
    counter.bind (manager.renderer.fluidTransitionBendRange, [&] { ++counter.bend; }, TriggerNotification::no);
    counter.bind (manager.renderer.fluidTransitionDuration, [&] { ++counter.amount; }, TriggerNotification::no);

    manager.renderer.fluidTransitionBendRange.set (24, BWWriteFlags::notify);
    manager.renderer.fluidTransitionDuration.set (0.35f, BWWriteFlags::notify);
    EXPECT_EQ (fluid().bendRangeSlider.getValue(), 24.0);
    EXPECT_DOUBLE_EQ (fluid().durationSlider.getValue(), 0.35);
    // A count of 2 would mean the moved slider wrote its value back into the model.
    EXPECT_EQ (counter.bend, 1) << "no write back";
    EXPECT_EQ (counter.amount, 1);
    EXPECT_FALSE (manager.undoManager.canUndo.get());
}

TEST_F (FluidEditor, RestoredValuesOutsideTheRangesShowTheNearestAndStay)
{
    const struct
    {
        int bend;
        float amount;
        double shownBend, shownAmount;
    } cases[] = { { 5, 3.0f, 12.0, 1.0 }, { 60, -1.0f, 48.0, 0.0 } };

    for (const auto& c : cases)
    {
        manager.renderer.fluidTransitionBendRange.set (c.bend, BWWriteFlags::silent);
        manager.renderer.fluidTransitionDuration.set (c.amount, BWWriteFlags::silent);
        open();
        EXPECT_EQ (fluid().bendRangeSlider.getValue(), c.shownBend);
        EXPECT_EQ (fluid().durationSlider.getValue(), c.shownAmount);
        uitest::flushMessages();
        // Showing the nearest value writes nothing, so a restored value survives opening the
        // editor.
        EXPECT_EQ (manager.renderer.fluidTransitionBendRange.get(), c.bend) << "kept until the user drags";
        EXPECT_EQ (manager.renderer.fluidTransitionDuration.get(), c.amount);
        // The editor is reset each round, so the next `open` reads the new values.
        editor.reset();
    }
}

TEST_F (FluidEditor, ScreenshotOnAndOff)
{
    uitest::ContactSheet sheet (palette[11], 4);
    for (bool on : { true, false })
    {
        manager.renderer.fluidTransitions.set (on, BWWriteFlags::silent);
        manager.bendSettingsVisible.set (true, BWWriteFlags::silent);
        open();
        auto& f = fluid();
        f.setSize (33, 167); // its size in a 1024 x 768 view
        sheet.add (on ? "on, 33x167" : "off, 33x167", magnified (f, 3.0f));

        BWFluidChordEditorSlider single ("MPE\nRANGE", 12.0, 48.0, 12.0);
        single.textFromValueFunction = [] (double v) { return juce::String (v); };
        single.setValue (48.0);
        // The lone slider follows `on`, so the "off" cell shows its veil.
        single.setEnabled (on);
        single.setSize (30, 80);
        sheet.add (on ? "slider 30x80" : "slider off", magnified (single, 4.0f));
        editor.reset();
    }
    // Both states go into one image: the editor at its real size scaled by 3, and the lone slider
    // scaled by 4.
    uitest::writeScreenshot (sheet.render(), "fluid_editor_on_off.png");
}
} // namespace
} // namespace fluid_editor_slider_test
