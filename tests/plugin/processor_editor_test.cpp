/*
 * Tests that the editor opens at the stored size, corrected to a 4:3 shape within fixed limits,
 * switches between two sizes when the collapsed flag changes, and drops its listener bindings when
 * closed. Each test gets its own data home and processor from the fixture, and builds editors
 * through open(), which checks the type that createEditor returns.
 */
#include "plugin/BWProcessor.h"
#include "ui/shell/BWEditor.h"

#include "PluginTestHelpers.h"

#include <gtest/gtest.h>

#include <memory>

namespace processor_editor_test
{

namespace
{
class ProcessorEditor : public ::testing::Test
{
protected:
    plugintest::ScopedDataHome home;
    BWProcessor processor;

    std::unique_ptr<BWEditor> open()
    {
        // createEditor hands back a base pointer. If it is not a BWEditor, it is deleted here and
        // a null pointer is returned, so each caller asserts non-null before use.
        auto* editor = processor.createEditor();
        auto* typed = dynamic_cast<BWEditor*> (editor);
        EXPECT_NE (typed, nullptr);
        if (typed == nullptr)
            delete editor;
        return std::unique_ptr<BWEditor> (typed);
    }
};

double ratioOf (const juce::Component& c)
{
    return (double) c.getWidth() / (double) c.getHeight();
}
} // namespace

TEST_F (ProcessorEditor, OpensAtTheStoredSizeWithinItsShapeAndLimits)
{
    struct Case
    {
        juce::Rectangle<int> stored;
        int width, height;
    };
    // Each stored size is already 4:3 and within the limits, for example 820 / 615 ≈ 1.333, so it
    // opens unchanged.
    const Case cases[] = {
        { { 0, 0, 1024, 768 }, 1024, 768 }, // the defaults
        { { 0, 0, 820, 615 }, 820, 615 },
        { { 40, 30, 900, 675 }, 900, 675 }, // the position is ignored
    };

    for (const auto& c : cases)
    {
        processor.manager.editorBounds.set (c.stored, BWWriteFlags::notify);
        auto editor = open();
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), c.width) << c.stored.toString();
        EXPECT_EQ (editor->getHeight(), c.height) << c.stored.toString();
        EXPECT_EQ (editor->mainView->getBounds(), editor->getLocalBounds());

        auto* constrainer = editor->getConstrainer();
        ASSERT_NE (constrainer, nullptr);
        EXPECT_NEAR (constrainer->getFixedAspectRatio(), 4.0 / 3.0, 1.0e-6);
        EXPECT_EQ (constrainer->getMinimumWidth(), 256);
        EXPECT_EQ (constrainer->getMinimumHeight(), 144);
        EXPECT_EQ (constrainer->getMaximumWidth(), 4096);
        EXPECT_EQ (constrainer->getMaximumHeight(), 2304);
        EXPECT_TRUE (editor->isResizable());
    }
}

TEST_F (ProcessorEditor, StoredSizeOfAnotherShapeOrOutOfRangeIsCorrected)
{
    // Each size breaks a rule: 1000x1000 is square, 100x50 is below 256x144, and 9000x6000 is
    // above 4096x2304. Only the shape (within 0.01) and the limits are checked, not an exact
    // corrected size.
    const juce::Rectangle<int> stored[] = { { 0, 0, 1000, 1000 }, { 0, 0, 100, 50 }, { 0, 0, 9000, 6000 } };

    for (const auto& r : stored)
    {
        processor.manager.editorBounds.set (r, BWWriteFlags::notify);
        auto editor = open();
        ASSERT_NE (editor, nullptr);
        EXPECT_NEAR (ratioOf (*editor), 4.0 / 3.0, 0.01) << r.toString();
        EXPECT_GE (editor->getWidth(), 256) << r.toString();
        EXPECT_GE (editor->getHeight(), 144) << r.toString();
        EXPECT_LE (editor->getWidth(), 4096) << r.toString();
        EXPECT_LE (editor->getHeight(), 2304) << r.toString();
    }
}

TEST_F (ProcessorEditor, CollapsedFlagSwitchesBetweenTheTwoSizes)
{
    auto editor = open();
    ASSERT_NE (editor, nullptr);

    // The window slides; ending the slide at once puts it at its target.
    auto& animator = juce::Desktop::getInstance().getAnimator();
    processor.manager.collapsed.set (true, BWWriteFlags::notify);
    // Passing true moves the animated component to its final bounds, so the size can be read at
    // once.
    animator.cancelAllAnimations (true);
    EXPECT_EQ (editor->getBounds().getWidth(), 820);
    EXPECT_EQ (editor->getBounds().getHeight(), 615);

    processor.manager.collapsed.set (false, BWWriteFlags::notify);
    animator.cancelAllAnimations (true);
    EXPECT_EQ (editor->getBounds().getWidth(), 1024);
    EXPECT_EQ (editor->getBounds().getHeight(), 768);

    // Opening never resizes by the flag: a collapsed model opens at the stored size.
    editor.reset();
    processor.manager.collapsed.set (true, BWWriteFlags::notify);
    processor.manager.editorBounds.set ({ 0, 0, 900, 675 }, BWWriteFlags::notify);
    editor = open();
    EXPECT_EQ (editor->getWidth(), 900);
}

TEST_F (ProcessorEditor, ClosedEditorLeavesNoBindingBehind)
{
    // Counted before opening, because the processor may already hold entries of its own; closing
    // must return to this baseline.
    const auto before = processor.manager.popupSignal.getNumListenerEntries();
    {
        auto editor = open();
        EXPECT_GT (processor.manager.popupSignal.getNumListenerEntries(), before);
    }
    EXPECT_EQ (processor.manager.popupSignal.getNumListenerEntries(), before);
    // The collapsed flag ends with no entries at all, so only the editor listens to it.
    EXPECT_EQ (processor.manager.collapsed.getNumListenerEntries(), 0u);

    // Emits after the editor closed reach nobody that has gone.
    processor.manager.popupSignal.emit (BWPopupType::imageLoadFailed, {}, {});
    processor.manager.collapsed.set (true, BWWriteFlags::notify);
}
} // namespace processor_editor_test
