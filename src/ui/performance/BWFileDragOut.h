#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Dragging a file out of the editor to the desktop or a host track: the seam between the
// keyboard panel and the operating system's drag and drop. The panel gets one by reference
// (the main view hands it the system's); tests hand it a fake that records the drag.
struct BWFileDragOut
{
    virtual ~BWFileDragOut() = default;

    // Starts a drag of `file` (not movable) from `source`, the pressed button. `finished` is
    // called on the message thread when the drag ends. False when the drag could not start;
    // `finished` is then never called.
    virtual bool start (const juce::File& file, juce::Component& source, std::function<void()> finished) = 0;
};

// The system's drag and drop.
struct BWSystemFileDragOut : BWFileDragOut
{
    bool start (const juce::File& file, juce::Component& source, std::function<void()> finished) override
    {
        // A percent-encoded file URI: given a bare path, JUCE prefixes "file://" without
        // encoding it, and a target misreads a path holding a space or "%".
        return juce::DragAndDropContainer::performExternalDragDropOfFiles (
            juce::StringArray (juce::URL (file).toString (false)), false, &source, std::move (finished));
    }
};
