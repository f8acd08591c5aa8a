#include "ui/shell/BWEditor.h"

#include "model/BWConstants.h"
#include "plugin/BWProcessor.h"

BWEditor::BWEditor (BWProcessor& p)
    : juce::AudioProcessorEditor (p),
      owner (p),
      mainView (std::make_unique<BWMainView> (p.manager))
{
    auto& manager = owner.manager;

    setOpaque (true);
    bind (manager.collapsed, &BWEditor::collapsedChanged, TriggerNotification::yes);

    setResizable (true, true);

    // Only the stored width and height count; the position is the host's.
    const auto stored = manager.editorBounds.get();
    setSize (juce::jmax (1, stored.getWidth()), juce::jmax (1, stored.getHeight()));

    getConstrainer()->setFixedAspectRatio (aspectRatio);
    // Also makes the constrainer correct a stored size of another shape or out of range.
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);

    addAndMakeVisible (*mainView);
    mainView->setBounds (getLocalBounds());
    opened = true;
}

BWEditor::~BWEditor()
{
    for (auto* object : boundObjects)
        object->unbind (this);

    boundObjects.clear();
    mainView.reset();
}

void BWEditor::paint (juce::Graphics& g)
{
    g.fillAll (palette[0]);
}

void BWEditor::resized()
{
    if (mainView != nullptr)
        mainView->setBounds (getLocalBounds());
}

void BWEditor::collapsedChanged (bool collapsed)
{
    // Opening the editor takes the stored size; only later changes resize the window.
    if (! opened)
        return;

    if (collapsed)
        setSize (collapsedWidth, collapsedHeight);
    else
        setSize (expandedWidth, expandedHeight);
}
