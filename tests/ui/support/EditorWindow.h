#pragma once

#include "UiHarness.h"

#include "plugin/BWManager.h"
#include "plugin/BWProcessor.h"
#include "ui/shell/BWEditor.h"

#include <gtest/gtest.h>

#include <memory>

namespace uitest
{
// The whole editor in the harness window, driven through its peer. Tests that open the editor
// in a window hold one of these beside their model fixture and close it before the model goes:
// menus first, then the input, the window and the editor, with the messages they post on the
// way out delivered.
struct EditorWindow
{
    std::unique_ptr<BWEditor> editor;
    std::unique_ptr<HarnessWindow> window;
    std::unique_ptr<PeerInput> input;

    // Opens the editor at the stored size `width` x `height`; fails when the window never comes
    // up or the editor opens at another size.
    ::testing::AssertionResult open (ModelFixture& model, const juce::String& title, int width = 1024, int height = 768)
    {
        model.manager().editorBounds.set ({ 0, 0, width, height }, BWWriteFlags::silent);
        editor = std::make_unique<BWEditor> (model.processor());
        window = std::make_unique<HarnessWindow> (title, *editor);
        if (! window->waitUntilReady())
            return ::testing::AssertionFailure() << "the window never came up";
        input = std::make_unique<PeerInput> (*window);
        flushMessages();
        finishAnimations();
        if (editor->getWidth() != width || editor->getHeight() != height)
            return ::testing::AssertionFailure() << "the editor opened at " << editor->getBounds().toString();
        return ::testing::AssertionSuccess();
    }

    void close()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        flushMessages();
        input.reset();
        window.reset();
        editor.reset();
        flushMessages();
    }

    ~EditorWindow() { close(); }
};
} // namespace uitest
