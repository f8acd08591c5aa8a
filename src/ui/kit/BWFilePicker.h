#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// What a file dialog is asked for: its title, the file or folder it starts in, the file
// patterns it offers ("*.wav;*.mid") and juce::FileBrowserComponent flags.
struct BWFileRequest
{
    juce::String title;
    juce::File initial;
    juce::String patterns;
    int flags = 0;
};

// A file dialog answered asynchronously on the message thread. Views hold one picker per
// open dialog; destroying the picker abandons its dialog, and its answer is never delivered.
// Tests put a fake in through the views' `makeFilePicker`.
class BWFilePicker
{
public:
    // The chosen files; empty when the dialog was cancelled.
    using Answer = std::function<void (const juce::Array<juce::File>&)>;

    virtual ~BWFilePicker() = default;
    virtual void launch (const BWFileRequest& request, Answer answer) = 0;

    // The system's own dialog through juce::FileChooser.
    static std::unique_ptr<BWFilePicker> makeSystemPicker();
};
