/*
 * Tests open a BWEditor over a ModelFixture's processor and check how its size ties to the
 * manager's stored editorBounds. They cover the size it opens at after correction, the write of
 * each new size, the animator's slide when collapsed changes, the resize corner's place and
 * drawing, and which look-and-feel stays the default as editors close. EditorFixture builds the
 * editor through open or openAt and destroys it in TearDown, so each test starts without one.
 * BoundsLog counts the stored-size notifications; the tests change the stored size with silent
 * writes so that only the editor's own writes show in it.
 */
#include "UiHarness.h"

#include "plugin/BWManager.h"
#include "plugin/BWProcessor.h"
#include "ui/kit/BWCheckableComboBox.h"
#include "ui/kit/BWDefaultLAF.h"
#include "ui/kit/BWPalette.h"
#include "ui/shell/BWEditor.h"
#include "ui/shell/BWMainView.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace editor_size_test
{

// The editor window over a real processor: the size it opens at, what it stores, the slide
// between the two sizes, its resize corner and what it leaves behind.

namespace
{
using R = juce::Rectangle<int>;

// Records every notification of the stored size.
struct BoundsLog : BWListener
{
    // Kept in arrival order, so a test can compare the whole sequence of writes and take the last
    // one as the final stored size.
    std::vector<R> seen;
    explicit BoundsLog (BWManager& m)
    {
        // TriggerNotification::no keeps the value present at bind time out of seen, so the log
        // starts empty and holds only later writes.
        bind (m.editorBounds, [this] (R r) { seen.push_back (r); }, TriggerNotification::no);
    }
};

struct EditorFixture : ::testing::Test
{
    uitest::ModelFixture model;
    BWManager& manager = model.manager();
    std::unique_ptr<BWEditor> editor;

    void open() { editor = std::make_unique<BWEditor> (model.processor()); }
    void openAt (R stored)
    {
        // Written silently before the editor exists, so the editor reads it at construction and no
        // listener sees this write.
        manager.editorBounds.set (stored, BWWriteFlags::silent);
        open();
    }

    static juce::ComponentAnimator& animator() { return juce::Desktop::getInstance().getAnimator(); }

    // The editor goes before the flush, so messages posted by its destruction are handled while
    // the model fixture is still alive.
    void TearDown() override
    {
        editor.reset();
        uitest::flushMessages();
    }
};

struct EditorSize : EditorFixture {};
struct EditorCollapse : EditorFixture {};
struct EditorCorner : EditorFixture {};

//==============================================================================
TEST_F (EditorSize, OpensAtTheStoredSizeAndCorrectsADamagedOne)
{
    // Each corrected size is 4:3. A zero or negative width falls to the minimum of 256 x 192. A
    // flat 1000 x 200 keeps its width and takes the height 1000 * 3 / 4 = 750. An oversized one is
    // clamped to 3072 x 2304, three times 1024 x 768.
    const struct
    {
        const char* what;
        R stored;
        int w, h;
    } cases[] = {
        { "defaults", { 0, 0, 1024, 768 }, 1024, 768 },
        { "last left at 900 x 675", { 0, 0, 900, 675 }, 900, 675 },
        { "zero size", { 0, 0, 0, 0 }, 256, 192 },
        { "negative width", { 0, 0, -300, 400 }, 256, 192 },
        { "too flat", { 0, 0, 1000, 200 }, 1000, 750 },
        { "far too big", { 0, 0, 99999, 99999 }, 3072, 2304 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // openAt overwrites the value the previous case left stored, so no case depends on the one
        // before.
        openAt (c.stored);
        EXPECT_EQ (editor->getWidth(), c.w);
        EXPECT_EQ (editor->getHeight(), c.h);
        EXPECT_EQ (manager.editorBounds.get(), R (0, 0, c.w, c.h)) << "the corrected size is what is stored";
        EXPECT_EQ (editor->mainView->getBounds(), editor->getLocalBounds());
        // Even a corrected size is set at once, not slid to.
        EXPECT_FALSE (animator().isAnimating (editor.get())) << "opening never animates";
        // Closed inside the loop so the next case builds a fresh editor, which reads its own
        // stored size.
        editor.reset();
    }
}

TEST_F (EditorSize, EveryNewSizeIsStoredAndTheSameSizeWritesNothing)
{
    open();
    BoundsLog log (manager);

    // The stored size changes behind the editor's back; resizing to it writes nothing.
    manager.editorBounds.set ({ 0, 0, 900, 675 }, BWWriteFlags::silent);
    // Equal to the stored 900 x 675, so no write and the log stays empty.
    editor->setSize (900, 675);
    EXPECT_TRUE (log.seen.empty());

    // The position 30, 40 does not reach the store; the stored rectangle always keeps its origin
    // at 0, 0.
    editor->setBounds (30, 40, 800, 600);
    EXPECT_EQ (log.seen, (std::vector<R> { { 0, 0, 800, 600 } }));
    EXPECT_EQ (editor->mainView->getBounds(), R (0, 0, 800, 600));

    // Closing stores the size the window has.
    manager.editorBounds.set ({ 0, 0, 512, 384 }, BWWriteFlags::silent);
    // Destroying the editor writes its current 800 x 600 back over the silently stored 512 x 384.
    editor.reset();
    EXPECT_EQ (manager.editorBounds.get(), R (0, 0, 800, 600));
}

TEST_F (EditorSize, RestoringAStateDoesNotResizeAnOpenEditor)
{
    // A state that differs from the current one only in the stored size.
    manager.editorBounds.set ({ 0, 0, 900, 675 }, BWWriteFlags::silent);
    juce::MemoryBlock state;
    // The saved state holds 900 x 675. The editor then opens at 1024 x 768, so the restore changes
    // only the stored size.
    model.processor().getStateInformation (state);
    manager.editorBounds.set ({ 0, 0, 1024, 768 }, BWWriteFlags::silent);

    open();
    model.processor().setStateInformation (state.getData(), (int) state.getSize());
    uitest::flushMessages();
    EXPECT_EQ (manager.editorBounds.get(), R (0, 0, 900, 675)) << "the restore did land";
    EXPECT_EQ (editor->getBounds().getWidth(), 1024);
    EXPECT_EQ (editor->getBounds().getHeight(), 768);
    EXPECT_FALSE (animator().isAnimating (editor.get()));

    // The editor's own size wins at its next resize.
    editor->setSize (800, 600);
    EXPECT_EQ (manager.editorBounds.get(), R (0, 0, 800, 600));
}

//==============================================================================
TEST_F (EditorCollapse, SlidesToTheCollapsedSizeAndBack)
{
    open();
    editor->setTopLeftPosition (20, 30);

    // Watches the main view: each bounds change is one step of the slide. firstStepMs is the time
    // from construction to the first step. mainViewFollowed stays true only while every step
    // matched the editor's local bounds.
    struct Steps : juce::ComponentListener
    {
        BWEditor& editor;
        std::vector<R> sizes;
        double firstStepMs = -1.0;
        const double startMs = juce::Time::getMillisecondCounterHiRes();
        bool mainViewFollowed = true;
        explicit Steps (BWEditor& e) : editor (e) { editor.mainView->addComponentListener (this); }
        ~Steps() override { editor.mainView->removeComponentListener (this); }
        void componentMovedOrResized (juce::Component& c, bool, bool) override
        {
            if (sizes.empty())
                firstStepMs = juce::Time::getMillisecondCounterHiRes() - startMs;

            sizes.push_back (c.getBounds());
            mainViewFollowed = mainViewFollowed && c.getBounds() == editor.getLocalBounds();
        }
    } steps (*editor);
    BoundsLog log (manager);

    manager.collapsed.set (true, BWWriteFlags::notify);
    ASSERT_TRUE (animator().isAnimating (editor.get()));
    // The target keeps the position 20, 30 and is 820 x 615, which is 4:3 like 1024 x 768.
    EXPECT_EQ (animator().getComponentDestination (editor.get()), R (20, 30, 820, 615));
    EXPECT_EQ (editor->getWidth(), 1024) << "a slide, not a jump";

    ASSERT_TRUE (uitest::pumpUntil ([&] { return ! animator().isAnimating (editor.get()); }));
    EXPECT_EQ (editor->getBounds(), R (20, 30, 820, 615));
    // A machine too slow to show a frame within the slide (a sanitizer build under load)
    // rightly gets the end size at once; otherwise the sizes on the way must show.
    if (steps.firstStepMs < BWEditor::resizeMilliseconds)
    {
        EXPECT_GT (steps.sizes.size(), 1u) << "sizes on the way reach the main view";
    }
    EXPECT_TRUE (steps.mainViewFollowed);
    ASSERT_FALSE (log.seen.empty());
    // Each size the slide passes through is written once, so the log and the main view's steps
    // have the same count.
    EXPECT_EQ (log.seen.size(), steps.sizes.size()) << "every step is stored";
    EXPECT_EQ (log.seen.back(), R (0, 0, 820, 615));
    EXPECT_EQ (manager.editorBounds.get(), R (0, 0, 820, 615));

    manager.collapsed.set (false, BWWriteFlags::notify);
    ASSERT_TRUE (uitest::pumpUntil ([&] { return ! animator().isAnimating (editor.get()); }));
    EXPECT_EQ (editor->getBounds(), R (20, 30, 1024, 768));
    // Sliding back stores the full 1024 x 768 again, with the origin still at 0, 0.
    EXPECT_EQ (manager.editorBounds.get(), R (0, 0, 1024, 768));
}

TEST_F (EditorCollapse, ASecondChangeMidSlideFirstSnapsToTheFirstTarget)
{
    manager.collapsed.set (true, BWWriteFlags::silent);
    openAt ({ 0, 0, 820, 615 });
    EXPECT_EQ (editor->getWidth(), 820);
    EXPECT_FALSE (animator().isAnimating (editor.get())) << "opening collapsed keeps the stored size";

    // The stored size and collapsed already agree at opening, so only this change starts a slide.
    manager.collapsed.set (false, BWWriteFlags::notify);
    ASSERT_TRUE (animator().isAnimating (editor.get()));
    manager.collapsed.set (true, BWWriteFlags::notify);
    // The second change jumps the editor to the first slide's end, 1024 x 768, before it starts
    // sliding towards 820.
    EXPECT_EQ (editor->getWidth(), 1024);
    EXPECT_EQ (editor->getHeight(), 768);
    ASSERT_TRUE (animator().isAnimating (editor.get()));
    EXPECT_EQ (animator().getComponentDestination (editor.get()).getWidth(), 820);

    ASSERT_TRUE (uitest::pumpUntil ([&] { return ! animator().isAnimating (editor.get()); }));
    EXPECT_EQ (editor->getWidth(), 820);
    EXPECT_EQ (manager.editorBounds.get(), R (0, 0, 820, 615));
}

TEST_F (EditorCollapse, OpeningCollapsedKeepsAnyStoredSize)
{
    manager.collapsed.set (true, BWWriteFlags::silent);
    openAt ({ 0, 0, 900, 675 });
    uitest::flushMessages();
    EXPECT_EQ (editor->getWidth(), 900);
    EXPECT_FALSE (animator().isAnimating (editor.get()));
}

TEST_F (EditorCollapse, ClosingMidSlideLeavesNothingRunning)
{
    open();
    manager.collapsed.set (true, BWWriteFlags::notify);
    ASSERT_TRUE (animator().isAnimating (editor.get()));
    // The editor is destroyed while the animator still moves it. The pump then shows that no
    // animation outlives it, and the zero count shows it left no listener on collapsed.
    editor.reset();
    ASSERT_TRUE (uitest::pumpUntil ([&] { return ! animator().isAnimating(); }));
    EXPECT_EQ (manager.collapsed.getNumListenerEntries(), 0u);
}

//==============================================================================
TEST_F (EditorCorner, SitsBottomRightAboveTheViewAndDrawsThreeStrokes)
{
    open();
    auto* corner = editor->resizableCorner.get();
    ASSERT_NE (corner, nullptr);
    // 18 x 18 in the bottom-right corner. A higher child index than the main view puts it in front
    // of the view.
    EXPECT_EQ (corner->getBounds(), R (1024 - 18, 768 - 18, 18, 18));
    EXPECT_TRUE (corner->isVisible());
    EXPECT_GT (editor->getIndexOfChildComponent (corner), editor->getIndexOfChildComponent (editor->mainView.get()));

    // The corner moves with a resize to stay in the new bottom-right.
    editor->setSize (820, 615);
    EXPECT_EQ (corner->getBounds(), R (820 - 18, 615 - 18, 18, 18));

    // Alone: no background, the strokes in palette 19 along the three diagonals.
    const auto image = uitest::snapshot (*corner);
    // Pixels centred on each stroke (x + y = 18, 23.9 and 29.9), between them and before them.
    EXPECT_TRUE (uitest::pixelIs (image, 8, 9, palette[19], 8)) << "the long diagonal";
    EXPECT_TRUE (uitest::pixelIs (image, 11, 12, palette[19], 16)) << "the middle one";
    EXPECT_TRUE (uitest::pixelIs (image, 14, 15, palette[19], 16)) << "the short one";
    EXPECT_EQ (image.getPixelAt (2, 2).getAlpha(), 0) << "no background";
    EXPECT_EQ (image.getPixelAt (10, 10).getAlpha(), 0) << "between the strokes";
    EXPECT_EQ (image.getPixelAt (17, 17).getAlpha(), 0) << "nothing beyond the last stroke";
}

TEST_F (EditorCorner, DraggingItKeepsFourByThree)
{
    open();
    auto& corner = *editor->resizableCorner;
    // The last drag goes far past the minimum, so the size must stop at 256 wide and still keep
    // 4:3.
    const struct
    {
        float dx, dy;
    } drags[] = { { -200.0f, -20.0f }, { 100.0f, -300.0f }, { -2000.0f, -2000.0f } };

    for (const auto& d : drags)
    {
        SCOPED_TRACE (juce::String (d.dx) + ", " + juce::String (d.dy));
        uitest::DirectMouse mouse (corner);
        // The press lands at 9, 9, the middle of the 18 x 18 corner.
        mouse.press ({ 9, 9 });
        mouse.dragTo ({ 9 + d.dx, 9 + d.dy });
        mouse.release();
        // Sizes are whole pixels, so the ratio is only near 4:3; the tolerance is 0.01.
        EXPECT_NEAR ((double) editor->getWidth() / editor->getHeight(), 4.0 / 3.0, 0.01);
        EXPECT_GE (editor->getWidth(), 256);
        EXPECT_EQ (manager.editorBounds.get(), R (0, 0, editor->getWidth(), editor->getHeight()));
    }
}

//==============================================================================
TEST (EditorLooks, EachClosingEditorLeavesTheOthersLookAsTheDefault)
{
    // Null whenever the current default is not a BWDefaultLAF, which is how the end of the test
    // sees that none is left.
    const auto ours = [] { return dynamic_cast<BWDefaultLAF*> (&juce::LookAndFeel::getDefaultLookAndFeel()); };
    const struct
    {
        const char* what;
        bool closeFirstOpenedFirst;
    } cases[] = { { "older closes first", true }, { "newer closes first", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        uitest::ModelFixture one, two;
        auto first = std::make_unique<BWEditor> (one.processor());
        auto second = std::make_unique<BWEditor> (two.processor());
        // The newest editor's look becomes the default.
        EXPECT_EQ (ours(), second->mainView->defaultLookAndFeel.get());

        // References to the unique_ptrs, so the reset calls act on the editors chosen by the case.
        auto& goesFirst = c.closeFirstOpenedFirst ? first : second;
        auto& staysOpen = c.closeFirstOpenedFirst ? second : first;
        goesFirst.reset();
        EXPECT_EQ (ours(), staysOpen->mainView->defaultLookAndFeel.get());
        uitest::snapshot (*staysOpen); // paints with the look that stays

        staysOpen.reset();
        EXPECT_EQ (ours(), nullptr) << "none of ours once both are closed";
        uitest::flushMessages();
    }
}

TEST (EditorLooks, ThreeEditorsHandTheDefaultToTheNewestOther)
{
    const auto current = [] { return &juce::LookAndFeel::getDefaultLookAndFeel(); };
    uitest::ModelFixture a, b, c;
    auto first = std::make_unique<BWEditor> (a.processor());
    auto second = std::make_unique<BWEditor> (b.processor());
    auto third = std::make_unique<BWEditor> (c.processor());

    // Not the default: closing it changes nothing.
    second.reset();
    EXPECT_EQ (current(), third->mainView->defaultLookAndFeel.get());
    // The default: it goes to the newest of those left.
    third.reset();
    EXPECT_EQ (current(), first->mainView->defaultLookAndFeel.get());
    first.reset();
    EXPECT_EQ (dynamic_cast<BWDefaultLAF*> (current()), nullptr);
    uitest::flushMessages();
}
} // namespace
} // namespace editor_size_test
