#pragma once

#include "framework/BWListener.h"
#include "ui/kit/BWDrawableButton.h"
#include "ui/kit/BWHeaderButtonLAF.h"
#include "ui/library/BWPresetController.h"
#include "ui/shell/BWTransportComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

class BWManager;
class BWPresetList;

// Where the header's children go in a header W x H.
struct BWHeaderLayout
{
    juce::Rectangle<int> logo, transport, presetBar, undo, redo, reset, panic, settings, collapse;
    int undoEdgeIndent = 0;
};
BWHeaderLayout computeHeaderLayout (int width, int height);

// Sets every value the reset touches to its factory setting as one undo step. The chord
// selection is dropped first (outside the step), so the chord settings go to the dice.
void resetToFactorySettings (BWManager& manager);

// The strip across the top of the editor: the logo (which opens the about box), the
// transport, the preset bar, undo and redo, RESET, PANIC, and the settings and collapse
// toggles. Undo and Redo are enabled exactly while there is something to undo or redo.
class BWHeaderPanel : public juce::Component,
                      public juce::Button::Listener,
                      public BWListener
{
public:
    BWHeaderPanel (BWManager& manager, BWPresetList* list);
    ~BWHeaderPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    BWManager& manager;
    BWHeaderButtonLAF buttonLook;
    juce::DrawableButton logoButton { "Logo", juce::DrawableButton::ImageFitted };
    BWTransportComponent transport;
    BWPresetController presetBar;
    juce::DrawableButton undoButton { "Undo", juce::DrawableButton::ImageFitted };
    juce::DrawableButton redoButton { "Redo", juce::DrawableButton::ImageFitted };
    juce::TextButton resetButton { "RESET" };
    juce::TextButton panicButton { "PANIC" };
    BWDrawableButton settingsButton { {}, juce::DrawableButton::ImageFitted };
    BWDrawableButton collapseButton { {}, juce::DrawableButton::ImageFitted };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWHeaderPanel)
};
