#pragma once

#include "engine/BWScaleRecognizer.h"
#include "framework/BWListener.h"
#include "ui/kit/BWFilePicker.h"
#include "ui/kit/BWRoundDrawableButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class BWManager;

// Where the recogniser overlay's parts go in a panel w × h: the close button (a square of
// 2.75 % of w centred near the top right corner), the dashed open button, the progress bar,
// the hint line and the area whose top holds the message.
struct BWRecognizerPanelLayout
{
    juce::Rectangle<int> close, open, bar, hint, message;
    float hintFontHeight = 0.0f;
    float messageFontHeight = 0.0f;
};
BWRecognizerPanelLayout computeRecognizerPanelLayout (int w, int h);

// The results view w × h: its close button (as the panel's), the title area and the result
// buttons packed from the top of their column, each 12 % of the column's height tall with 3 %
// below it.
struct BWDetectionResultsLayout
{
    juce::Rectangle<int> close, title;
    float titleFontHeight = 0.0f;
    std::vector<juce::Rectangle<float>> buttons;
};
BWDetectionResultsLayout computeDetectionResultsLayout (int w, int h, int buttonCount);

// The dashed outline of the open button w × h: a rounded rectangle inset by 2 px, its corner
// 10 % of its height, and the dash pattern (dash, gap) that puts a hundred dashes on an
// outline of the given length.
juce::Rectangle<float> dropAreaOutline (int w, int h);
std::array<float, 2> dropAreaDashPattern (float outlineLength);

// The text of a result button ("Scale: C   Scale Type: Major" in two colours), or an empty
// text for a result whose root or scale lies outside the tables.
juce::AttributedString describeDetectedScale (const BWScaleRecognizer::DetectedScale& result, float fontHeight);
bool isValidDetectedScale (const BWScaleRecognizer::DetectedScale& result) noexcept;

// The open button: a dashed rounded outline with a plus, half transparent while disabled.
class BWRecognizerButtonLAF : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;
};

// The progress bar: a palette-8 pill filled in palette 25 up to the progress.
class BWProgressBarLAF : public juce::LookAndFeel_V4
{
public:
    void drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height, double progress,
                          const juce::String& text) override;
};

// The recogniser overlay: a file dropped on the editor or picked through the open button is
// analysed by the manager's recogniser; the panel shows the progress, then either a failure
// line or the three best proposals, one click on which sets the dice's key and scale.
class BWRecognizerPanel : public juce::Component,
                          public BWListener,
                          public juce::Button::Listener
{
public:
    // The proposals over the whole panel; it is the look of its result buttons.
    class DetectionResults : public juce::Component,
                             public juce::LookAndFeel_V4
    {
    public:
        DetectionResults (BWManager& manager, const std::vector<BWScaleRecognizer::DetectedScale>& results);
        ~DetectionResults() override;

        void paint (juce::Graphics& g) override;
        void resized() override;
        void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                   bool highlighted, bool down) override;
        void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;

        // Sets the dice to the result as one undo step (only what differs) and closes the
        // overlay. A result outside the tables writes nothing.
        void choose (const BWScaleRecognizer::DetectedScale& result);

        struct Entry
        {
            std::unique_ptr<juce::TextButton> button;
            BWScaleRecognizer::DetectedScale result;
        };

        BWManager& manager;
        BWRoundDrawableButton closeButton;
        std::vector<Entry> entries;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DetectionResults)
    };

    explicit BWRecognizerPanel (BWManager& manager);
    ~BWRecognizerPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    void showResults();
    void showNoScaleDetected();
    // Forgets the results of the last recognition and sets the bar back to 0.
    void clearResults();
    bool isShowingResults() const noexcept { return resultsView != nullptr && resultsView->isVisible(); }

    BWManager& manager;
    std::unique_ptr<BWProgressBarLAF> progressLAF;
    std::unique_ptr<BWRecognizerButtonLAF> buttonLAF;
    BWRoundDrawableButton closeButton;
    std::unique_ptr<juce::TextButton> openButton;
    bool noScaleDetected = false;
    double progress = 0.0;
    std::unique_ptr<juce::ProgressBar> progressBar;
    // Makes the dialog of the open button; tests replace it with a fake.
    std::function<std::unique_ptr<BWFilePicker>()> makeFilePicker = &BWFilePicker::makeSystemPicker;
    std::unique_ptr<BWFilePicker> fileChooser;
    std::unique_ptr<DetectionResults> resultsView;

private:
    void openFileDialog();
    void busyChanged (bool busy);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWRecognizerPanel)
};
