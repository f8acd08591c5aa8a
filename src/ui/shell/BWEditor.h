#pragma once

#include "framework/BWListener.h"
#include "ui/kit/BWHostKeyboard.h"
#include "ui/shell/BWMainView.h"
#include "ui/shell/BWQueuedEventPump.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class BWProcessor;

// The plug-in's editor window: holds the main view, keeps a 4:3 shape within its size limits,
// opens at the size stored in the model, stores every new size back, and slides between the
// expanded and the collapsed size when the model's collapsed flag changes.
class BWEditor : public juce::AudioProcessorEditor, public BWListener
{
public:
    static constexpr double aspectRatio = 1.3333334;
    static constexpr int minimumWidth = 256, minimumHeight = 144;
    static constexpr int maximumWidth = 4096, maximumHeight = 2304;
    static constexpr int expandedWidth = 1024, expandedHeight = 768;
    static constexpr int collapsedWidth = 820, collapsedHeight = 615;
    static constexpr int resizeMilliseconds = 150;

    explicit BWEditor (BWProcessor& processor);
    ~BWEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void parentHierarchyChanged() override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override
    {
        return BWHostKeyboard::createTraverser();
    }

    // Bound to the model's collapsed flag: slides the window to the collapsed or the expanded
    // size. Not run when the editor opens.
    void collapsedChanged (bool collapsed);

    BWProcessor& owner;
    std::unique_ptr<BWMainView> mainView;

private:
    void storeSize();
    void endDragInProgress();

    // Where the running collapse or expand slide ends.
    juce::Rectangle<int> slideTarget;
    // The framework's component that holds this editor in the host's window.
    juce::Component::SafePointer<juce::Component> holder;
    // In a host: events the window system has already delivered get handled without waiting
    // for the host's next mouse movement. Null where no host wraps the processor (the view
    // tests, which drive input through the window's peer and pump their own message loop).
    std::unique_ptr<BWQueuedEventPump> queuedEvents;
    // Keys go to the host unless a text field or a list has the focus.
    std::unique_ptr<BWHostKeyboard> hostKeyboard;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWEditor)
};
