#pragma once

#include "ui/library/BWPresetList.h"
#include "ui/library/BWSavePresetPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class BWManager;

// Stand-in for the library panel until its contents are built: a flat area showing its name,
// with the preset list, the close button and the save-preset panel the main view reaches.
// The two commands only record how they were called (and the second shows or hides the
// save-preset panel), so the main view's handling of them can be checked.
class BWLibraryPanel : public juce::Component
{
public:
    explicit BWLibraryPanel (BWManager& manager);
    ~BWLibraryPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void refresh (bool keepSelection);
    void showSavePresetPanel (bool show);

    BWPresetList* getPresetList() noexcept { return &presetList; }

    BWManager& manager;
    BWPresetList presetList;
    juce::TextButton closeButton { "X" };
    BWSavePresetPanel savePresetPanel { manager, &presetList };

    std::vector<bool> refreshCalls;
    std::vector<bool> showSavePresetPanelCalls;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWLibraryPanel)
};
