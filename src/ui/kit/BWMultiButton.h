#pragma once

#include "ui/kit/BWHeaderButtonLAF.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <type_traits>
#include <vector>

// Told when the user clicks a segment of a BWMultiButton. Not owned by the selector.
struct BWMultiButtonListener
{
    virtual void multiButtonChanged (juce::Component* sender, int selectedIndex) = 0;

protected:
    ~BWMultiButtonListener() = default;
};

// A segmented selector of N text segments ("ARP" / "TIME", "-12" / "0" / "+12"), exactly one
// of them selected: a dark pill with a lit violet pill behind the selected segment. A click on
// a segment selects it (clicking the selected one keeps it and tells the listeners again);
// with advancesOnClick every click selects the segment after the selected one, wrapping
// around. Listeners hear of every click, the last registered first; setSelectedIndex, used to
// show a model value, tells nobody. An index outside 0 … N − 1 lights no segment and leaves
// selectedIndex at −1; the next advancing click then selects the first segment.
//
// The selector is the look of its own segments and draws their texts itself.
template <int N>
class BWMultiButton : public juce::Component,
                      public juce::Button::Listener,
                      public BWHeaderButtonLAF
{
    static_assert (N == 2 || N == 3, "a selector has two or three segments");

public:
    template <int M = N, std::enable_if_t<M == 2, int> = 0>
    BWMultiButton (const char* label0, const char* label1, bool withGradientOutline)
        : BWMultiButton (std::array<const char*, (size_t) N> { label0, label1 }, withGradientOutline)
    {
    }

    template <int M = N, std::enable_if_t<M == 3, int> = 0>
    BWMultiButton (const char* label0, const char* label1, const char* label2, bool withGradientOutline)
        : BWMultiButton (std::array<const char*, (size_t) N> { label0, label1, label2 }, withGradientOutline)
    {
    }

    ~BWMultiButton() override;

    void addListener (BWMultiButtonListener* listener);

    void setSelectedIndex (int index);
    int getSelectedIndex() const noexcept { return selectedIndex; }

    void setSegmentWidthPercent (int percent);
    void setBackgroundColour (juce::Colour colour);
    void setTextHeightPercent (float percent);
    void setAdvancesOnClick (bool shouldAdvance) { advancesOnClick = shouldAdvance; }

    int getSegmentWidthPercent() const noexcept { return segmentWidthPercent; }
    juce::Colour getBackgroundColour() const noexcept { return backgroundColour; }
    float getTextHeightPercent() const noexcept { return textHeightPercent; }
    bool getAdvancesOnClick() const noexcept { return advancesOnClick; }

    // index is limited to 0 … N − 1.
    juce::TextButton& getSegment (int index) { return buttons[(size_t) juce::jlimit (0, N - 1, index)]; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    void buttonClicked (juce::Button* button) override;

    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    BWMultiButton (const std::array<const char*, (size_t) N>& labels, bool withGradientOutline);

    std::array<juce::TextButton, (size_t) N> buttons;
    std::vector<BWMultiButtonListener*> listeners;
    int selectedIndex = 0;
    int segmentWidthPercent = 25;
    bool advancesOnClick = false;
    juce::Colour backgroundColour;
    float textHeightPercent = 42.0f;
    bool gradientOutline;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWMultiButton)
};

extern template class BWMultiButton<2>;
extern template class BWMultiButton<3>;

// The bounds of the segments of a selector w × h: an inner area 10 % of the height (truncated)
// in from every edge; segments of segmentWidthPercent of the whole width, spread from edge to
// edge of the area, shrinking evenly when together they are wider than it.
std::vector<juce::Rectangle<int>> multiButtonSegmentBounds (int segments, int w, int h, int segmentWidthPercent);

// The selected segment's lit pill for segment bounds B: B less 1 % of its height on every side.
juce::Rectangle<float> multiButtonPillBounds (juce::Rectangle<int> segmentBounds);
