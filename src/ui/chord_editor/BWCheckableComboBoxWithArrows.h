#pragma once

#include "ui/kit/BWCheckableComboBox.h"

#include <optional>
#include <vector>

// The checkable combo box with an arrow button at each end that steps the selection to the
// previous or next enabled item, wrapping round at both ends, and reports it as an ordinary
// selection change. The middle shows the selected item's name and opens the menu. The arrows
// never read or change the checked flags, and never touch the model: the owner's
// selection-changed callback applies the new choice.
class BWCheckableComboBoxWithArrows : public BWCheckableComboBox,
                                      public juce::Button::Listener,
                                      public juce::LookAndFeel_V4
{
public:
    BWCheckableComboBoxWithArrows();
    ~BWCheckableComboBoxWithArrows() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void buttonClicked (juce::Button*) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}

    juce::TextButton& getLeftArrowButton() noexcept { return leftArrowButton; }
    juce::TextButton& getRightArrowButton() noexcept { return rightArrowButton; }

private:
    juce::TextButton leftArrowButton, rightArrowButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWCheckableComboBoxWithArrows)
};

// Placement (w × h the box, bw × bh a button) and stepping, as pure functions.
namespace BWComboBoxArrowsLayout
{
juce::Rectangle<int> leftButton (int width, int height);
juce::Rectangle<int> rightButton (int width, int height);
juce::Rectangle<int> textArea (int width, int height);
float fontHeight (int height);
juce::Rectangle<float> iconArea (int buttonWidth, int buttonHeight);

// The selection after one step (direction < 0 left, else right) over the items whose flag in
// `enabled` is set: a selection that is not one of them goes to the lowest; none when no
// item is enabled.
std::optional<int> steppedSelection (const std::vector<bool>& enabled, int selected, int direction);
} // namespace BWComboBoxArrowsLayout
