#include "ui/shell/BWBpmSliderLAF.h"

#include "model/BWConstants.h"
#include "ui/kit/BWAssets.h"

#include <utility>

BWBpmSliderLAF::DiceSliderTextBox::DiceSliderTextBox()
    : juce::Label ({}, {})
{
}

BWBpmSliderLAF::DiceSliderTextBox::~DiceSliderTextBox()
{
    if (watchingClicks)
        juce::Desktop::getInstance().removeGlobalMouseListener (&clickWatcher);
}

void BWBpmSliderLAF::DiceSliderTextBox::mouseUp (const juce::MouseEvent& event)
{
    juce::Label::mouseUp (event); // may open the editor
    leaveModalState();
}

void BWBpmSliderLAF::DiceSliderTextBox::focusGained (FocusChangeType cause)
{
    juce::Label::focusGained (cause); // may open the editor
    leaveModalState();
}

void BWBpmSliderLAF::DiceSliderTextBox::leaveModalState()
{
    if (isBeingEdited() && isCurrentlyModal (false))
        exitModalState (0);
}

void BWBpmSliderLAF::DiceSliderTextBox::editorShown (juce::TextEditor* shown)
{
    juce::Label::editorShown (shown);
    contextMenuShown = false;
    if (! watchingClicks)
    {
        juce::Desktop::getInstance().addGlobalMouseListener (&clickWatcher);
        watchingClicks = true;
    }
}

void BWBpmSliderLAF::DiceSliderTextBox::editorAboutToBeHidden (juce::TextEditor* hiding)
{
    if (watchingClicks)
    {
        juce::Desktop::getInstance().removeGlobalMouseListener (&clickWatcher);
        watchingClicks = false;
    }
    juce::Label::editorAboutToBeHidden (hiding);
}

void BWBpmSliderLAF::DiceSliderTextBox::clickedSomewhere (const juce::MouseEvent& event)
{
    if (! isBeingEdited())
        return;

    // Clicks on the field and its editor are the editor's own; a right click there opens the
    // editor's context menu.
    if (event.eventComponent == this || isParentOf (event.eventComponent))
    {
        contextMenuShown = event.mods.isPopupMenu();
        return;
    }

    // A click on a menu that is still up belongs to the menu.
    if (juce::Component::getNumCurrentlyModalComponents() > 0)
    {
        contextMenuShown = false;
        return;
    }

    // The click beside the context menu that closed it closes only the menu, as it did while
    // the field was modal underneath the menu.
    if (std::exchange (contextMenuShown, false))
        return;

    // What a click elsewhere does to a modal label: keep (or drop) the typed text, close.
    inputAttemptWhenModal();
}

void BWBpmSliderLAF::DiceSliderTextBox::resized()
{
    setBorderSize (juce::BorderSize<int> (juce::roundToInt ((float) getHeight() * 0.05f), 0, 0, 0));
    juce::Label::resized(); // an open editor fills the whole label
}

juce::TextEditor* BWBpmSliderLAF::DiceSliderTextBox::createEditorComponent()
{
    auto* field = juce::Label::createEditorComponent();
    field->setJustification (juce::Justification::centred);
    field->setIndents (field->getLeftIndent(), juce::roundToInt ((float) getHeight() * 0.05f));
    field->setColour (juce::CaretComponent::caretColourId, palette[32]);
    return field;
}

BWBpmSliderLAF::~BWBpmSliderLAF() = default;

juce::Font BWBpmSliderLAF::getLabelFont (juce::Label& label)
{
    return BWAssets::getBoldFont ((float) label.getHeight() * 0.37f);
}

juce::Label* BWBpmSliderLAF::createSliderTextBox (juce::Slider& slider)
{
    auto* box = new DiceSliderTextBox();
    box->setJustificationType (juce::Justification::centred);
    box->setKeyboardType (juce::TextInputTarget::decimalKeyboard);

    box->setColour (juce::Label::textColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    box->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    box->setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    box->setColour (juce::Label::outlineWhenEditingColourId, juce::Colours::transparentBlack);
    box->setColour (juce::TextEditor::textColourId, palette[32]);
    box->setColour (juce::TextEditor::highlightedTextColourId, palette[32]);
    box->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    box->setColour (juce::TextEditor::shadowColourId, juce::Colours::transparentBlack);
    return box;
}
