#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class BWManager;

// Stand-in for the recognition-results panel until its contents are built: a flat area
// showing its name. It only keeps whether results are shown; tests set that flag directly.
class BWRecognizerPanel : public juce::Component
{
public:
    explicit BWRecognizerPanel (BWManager& manager);
    ~BWRecognizerPanel() override;

    void paint (juce::Graphics& g) override;

    // Forgets the results of the last recognition.
    void clearResults();
    bool isShowingResults() const noexcept { return showingResults; }

    BWManager& manager;
    bool showingResults = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWRecognizerPanel)
};
