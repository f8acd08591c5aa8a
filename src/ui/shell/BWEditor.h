#pragma once

#include "framework/BWListener.h"
#include "ui/shell/BWMainView.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class BWProcessor;

// The plug-in's editor window: holds the main view, keeps a 4:3 shape within its size limits
// and opens at the size stored in the model.
class BWEditor : public juce::AudioProcessorEditor, public BWListener
{
public:
    static constexpr double aspectRatio = 1.3333334;
    static constexpr int minimumWidth = 256, minimumHeight = 144;
    static constexpr int maximumWidth = 4096, maximumHeight = 2304;
    static constexpr int expandedWidth = 1024, expandedHeight = 768;
    static constexpr int collapsedWidth = 820, collapsedHeight = 615;

    explicit BWEditor (BWProcessor& processor);
    ~BWEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Bound to the model's collapsed flag: the window takes the collapsed or the expanded size.
    void collapsedChanged (bool collapsed);

    BWProcessor& owner;
    std::unique_ptr<BWMainView> mainView;

private:
    // Set once the constructor has taken the stored size.
    bool opened = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWEditor)
};
