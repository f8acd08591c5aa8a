#pragma once

#include "ui/kit/BWDrawableButton.h"
#include "ui/kit/BWPlainButtonLAF.h"
#include "ui/library/BWPresetListLooks.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class BWManager;
class BWPresetList;
class BWPresetManager;

// The "Save New Preset" form of the library: a name, three genre tags, SAVE and a close
// button whose action the library panel sets. A save goes through the library, which refuses
// names that cannot be a user preset file and writes atomically.
class BWSavePresetPanel : public juce::Component
{
public:
    BWSavePresetPanel (BWManager& manager, BWPresetList* presetList);
    ~BWSavePresetPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Prefills the form from the loaded preset: its name (a factory preset's followed by
    // " (edit)") and its tags, without telling the boxes' owners.
    void fillFromCurrentPreset();

    // SAVE, or the return key in the name.
    void save();

    BWManager& manager;
    BWPresetManager& presets;
    BWPresetList* presetList;
    BWPlainButtonLAF buttonLook;
    BWPresetTagComboLAF tagLook;
    juce::TextEditor nameEditor;
    std::array<juce::ComboBox, 3> tagBoxes;
    juce::TextButton saveButton { "SAVE" };
    BWDrawableButton closeButton { {}, juce::DrawableButton::ImageFitted };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWSavePresetPanel)
};

// Where the form's parts go in a panel W x H, before rounding.
struct BWSavePresetPanelLayout
{
    juce::Rectangle<float> name, save, close, fill, title;
    std::array<juce::Rectangle<float>, 3> tags;
    float nameFontHeight = 0.0f, titleFontHeight = 0.0f;

    static BWSavePresetPanelLayout compute (int width, int height);
};
