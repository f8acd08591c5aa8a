#include "ui/shell/BWBpmSliderLAF.h"

#include "model/BWConstants.h"
#include "ui/kit/BWAssets.h"

BWBpmSliderLAF::DiceSliderTextBox::DiceSliderTextBox()
    : juce::Label ({}, {})
{
}

BWBpmSliderLAF::DiceSliderTextBox::~DiceSliderTextBox() = default;

void BWBpmSliderLAF::DiceSliderTextBox::resized()
{
    setBorderSize (juce::BorderSize<int> (juce::roundToInt ((float) getHeight() * 0.05f), 0, 0, 0));
    juce::Label::resized(); // an open editor fills the whole label
}

juce::TextEditor* BWBpmSliderLAF::DiceSliderTextBox::createEditorComponent()
{
    auto* editor = juce::Label::createEditorComponent();
    editor->setJustification (juce::Justification::centred);
    editor->setIndents (editor->getLeftIndent(), juce::roundToInt ((float) getHeight() * 0.05f));
    editor->setColour (juce::CaretComponent::caretColourId, palette[32]);
    return editor;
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
