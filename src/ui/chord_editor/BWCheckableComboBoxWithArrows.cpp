#include "ui/chord_editor/BWCheckableComboBoxWithArrows.h"

#include "ui/kit/BWAssets.h"
#include "ui/kit/BWDrawableHelpers.h"
#include "ui/kit/BWLayoutRounding.h"

#include <algorithm>

namespace BWComboBoxArrowsLayout
{
juce::Rectangle<int> leftButton (int width, int height)
{
    juce::ignoreUnused (width);
    const auto h = (float) juce::jmax (0, height);
    return roundedRect (0.0f, 0.0f, 0.8f * h, h);
}

juce::Rectangle<int> rightButton (int width, int height)
{
    const auto w = (float) juce::jmax (0, width);
    const auto h = (float) juce::jmax (0, height);
    return roundedRect (w - 0.8f * h, 0.0f, 0.8f * h, h);
}

// The name runs up to the arrow icons rather than to the arrow buttons' edges: the icons
// fill only the middle of their buttons (to 0.56 h from the box's ends), and the longest
// scale names and chord types need that room to be shown whole at the working sizes.
juce::Rectangle<int> textArea (int width, int height)
{
    const auto w = (float) juce::jmax (0, width);
    const auto h = (float) juce::jmax (0, height);
    return roundedRect (0.6f * h, 0.03f * h, juce::jmax (0.0f, w - 1.2f * h), h);
}

// 32 % of the height: small enough that "Six Tone Symetrical" and "mMaj7add13#Suspended"
// fit their boxes, squeezed no further than fitted text allows.
float fontHeight (int height)
{
    return (float) (juce::jmax (0, height) * 32) / 100.0f;
}

juce::Rectangle<float> iconArea (int buttonWidth, int buttonHeight)
{
    const auto bw = (float) juce::jmax (0, buttonWidth);
    const auto bh = (float) juce::jmax (0, buttonHeight);
    const auto m = juce::jmin (bw, bh);
    return { (bw - m) / 2.0f + 0.3f * m, (bh - m) / 2.0f + 0.3f * m, juce::jmax (0.0f, m - 0.6f * m),
             juce::jmax (0.0f, m - 0.6f * m) };
}

std::optional<int> steppedSelection (const std::vector<bool>& enabled, int selected, int direction)
{
    std::vector<int> steppable;

    for (size_t i = 0; i < enabled.size(); ++i)
        if (enabled[i])
            steppable.push_back ((int) i);

    if (steppable.empty())
        return std::nullopt;

    const auto at = std::find (steppable.begin(), steppable.end(), selected);

    if (at == steppable.end())
        return steppable.front();

    if (direction < 0)
        return at == steppable.begin() ? steppable.back() : *std::prev (at);

    const auto next = std::next (at);
    return next == steppable.end() ? steppable.front() : *next;
}
} // namespace BWComboBoxArrowsLayout

//==============================================================================
BWCheckableComboBoxWithArrows::BWCheckableComboBoxWithArrows()
    : BWCheckableComboBox (true)
{
    for (auto* button : { &leftArrowButton, &rightArrowButton })
    {
        button->setLookAndFeel (this);
        button->addListener (this);
        addAndMakeVisible (*button);
    }
}

BWCheckableComboBoxWithArrows::~BWCheckableComboBoxWithArrows()
{
    for (auto* button : { &rightArrowButton, &leftArrowButton })
    {
        button->removeListener (this);
        button->setLookAndFeel (nullptr);
    }
}

void BWCheckableComboBoxWithArrows::paint (juce::Graphics& g)
{
    // Out of range (a stored value the owner passed on) draws no text, like an empty box.
    const auto* item = getItem (selectedIndex);

    if (item == nullptr)
        return;

    const auto w = getWidth();
    const auto h = getHeight();
    g.setColour (juce::Component::findColour (juce::TextButton::textColourOnId));
    g.setFont (BWAssets::getBoldFont (BWComboBoxArrowsLayout::fontHeight (h)));
    g.drawFittedText (item->text, BWComboBoxArrowsLayout::textArea (w, h), juce::Justification::centred, 1);
}

void BWCheckableComboBoxWithArrows::resized()
{
    leftArrowButton.setBounds (BWComboBoxArrowsLayout::leftButton (getWidth(), getHeight()));
    rightArrowButton.setBounds (BWComboBoxArrowsLayout::rightButton (getWidth(), getHeight()));
}

void BWCheckableComboBoxWithArrows::buttonClicked (juce::Button* button)
{
    std::vector<bool> enabled;
    enabled.reserve ((size_t) items.size());

    for (const auto& item : items)
        enabled.push_back (item.enabled);

    const auto direction = button == &leftArrowButton ? -1 : 1;
    const auto next = BWComboBoxArrowsLayout::steppedSelection (enabled, selectedIndex, direction);

    // Nothing to step to: the selection stays as it is and nobody is told.
    if (! next.has_value())
        return;

    selectedIndex = *next;
    repaint();
    notifySelectionChanged();
}

void BWCheckableComboBoxWithArrows::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                          bool, bool shouldDrawButtonAsDown)
{
    const auto* icon = &button == &leftArrowButton ? BWAssets::getArrowLeftIcon (shouldDrawButtonAsDown)
                                                   : BWAssets::getArrowRightIcon (shouldDrawButtonAsDown);
    drawDrawableWithin (g, icon, BWComboBoxArrowsLayout::iconArea (button.getWidth(), button.getHeight()),
                        juce::RectanglePlacement::centred, 1.0f);
}
