#pragma once

#include "ui/kit/BWPanelShadow.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The look of every component that has no look of its own: text buttons become pills,
// progress bars violet-filled pills, text editors lightly rounded fields without an outline,
// tabs get rounded top corners, and document-window title bars use the interface's colours
// and fonts. The main view owns one instance, sets its colours and makes it the default look.
class BWDefaultLAF : public juce::LookAndFeel_V4
{
public:
    BWDefaultLAF() = default;
    ~BWDefaultLAF() override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                          double progress, const juce::String& textToShow) override;

    void fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    void drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;

    void drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                     int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                     bool drawTitleTextOnLeft) override;

    int getTabButtonOverlap (int tabDepth) override;
    int getTabButtonBestWidth (juce::TabBarButton& button, int tabDepth) override;
    void drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWDefaultLAF)
};

// Where the title bar draws the window's name: x and width within the bar, given the bar's
// width, the space the buttons leave for the title and the name's width in the title font.
// Kept apart from the drawing so the placement can be checked without fonts.
struct BWTitlePlacement
{
    int x = 0;
    int width = 0;
};
BWTitlePlacement placeWindowTitle (int barWidth, int titleSpaceX, int titleSpaceW, int textWidth, bool onLeft);
