#pragma once

#include "framework/BWListener.h"
#include "ui/kit/BWDrawableButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

class BWManager;
class BWPresetList;
class BWPresetManager;

// The preset bar in the header: the loaded preset's name in a rounded field between a
// previous and a next arrow, then a load and a save icon. The arrows step through the preset
// list's rows; the main view listens to the name and the save icon (the load icon clicks the
// name).
class BWPresetController : public juce::Component
{
public:
    // The name: text only, over the bar's field, in every button state.
    class PresetButton : public juce::TextButton, public BWListener
    {
    public:
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;
        void showPreset (juce::String id);
    };

    BWPresetController (BWManager& manager, BWPresetList* list);
    ~BWPresetController() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    BWManager& manager;
    BWPresetManager& presets;
    BWPresetList* list;
    PresetButton presetButton;
    BWDrawableButton previousButton { {}, juce::DrawableButton::ImageFitted };
    BWDrawableButton nextButton { {}, juce::DrawableButton::ImageFitted };
    BWDrawableButton loadButton { {}, juce::DrawableButton::ImageFitted };
    BWDrawableButton saveButton { {}, juce::DrawableButton::ImageFitted };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWPresetController)
};

// Where the bar's pieces go in a bar W x H, before rounding.
struct BWPresetControllerLayout
{
    juce::Rectangle<float> save, load, name, previous, next, field;
    float fieldCorner = 0.0f;

    static BWPresetControllerLayout compute (int width, int height);
    // The name's text area inside a name button w x h, and its font height.
    static juce::Rectangle<float> nameTextArea (int width, int height);
    static float nameFontHeight (int height);
};
