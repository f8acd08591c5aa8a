#include "ui/shell/BWPopupController.h"

#include "model/BWConstants.h"

BWPopupController::BWPopupController()
    : aliveToken (std::make_shared<AliveToken> (AliveToken { this }))
{
    setInterceptsMouseClicks (true, true);
    setVisible (false);

    titleLabel.setJustificationType (juce::Justification::centred);
    textLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (textLabel);
    addAndMakeVisible (okButton);
    okButton.onClick = [this] { closeCurrentPopup (okAnswer); };
}

BWPopupController::~BWPopupController()
{
    aliveToken->owner = nullptr;
}

void BWPopupController::addPopupMessage (BWPopupType kind, juce::String text, std::function<void (int)> callback)
{
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        // The token is only read and cleared on the message thread.
        juce::MessageManager::callAsync ([token = aliveToken, kind, text = std::move (text), callback = std::move (callback)]
                                         {
                                             if (auto* owner = token->owner)
                                                 owner->addPopupMessage (kind, text, callback);
                                         });
        return;
    }

    const auto* entry = findPopupText (kind);
    jassert (entry != nullptr);
    if (entry == nullptr)
        return;

    Popup popup;
    popup.contents.kind = kind;
    popup.contents.title = juce::String::fromUTF8 (entry->title);
    popup.contents.text = juce::String::fromUTF8 (entry->text);
    if (entry->appendsArgument)
        popup.contents.text += text;
    popup.callback = std::move (callback);

    waiting.push_back (std::move (popup));

    if (! current.has_value())
        showNext();
}

void BWPopupController::closeCurrentPopup (int answer)
{
    if (! current.has_value())
        return;

    // Taken out first: the callback may raise the next popup.
    auto callback = std::move (current->callback);
    current.reset();
    setVisible (false);

    if (callback)
        callback (answer);

    if (! current.has_value())
        showNext();
}

void BWPopupController::refreshVisibility()
{
    if (! current.has_value())
        showNext();

    setVisible (current.has_value());
}

void BWPopupController::showNext()
{
    if (waiting.empty())
        return;

    current = std::move (waiting.front());
    waiting.pop_front();
    shown.push_back (current->contents);

    titleLabel.setText (current->contents.title, juce::dontSendNotification);
    textLabel.setText (current->contents.text, juce::dontSendNotification);
    setVisible (true);
    toFront (false);
}

void BWPopupController::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.5f));

    const auto box = getLocalBounds().toFloat().reduced ((float) getWidth() * 0.25f, (float) getHeight() * 0.3f);
    g.setColour (palette[0]);
    g.fillRoundedRectangle (box, 6.0f);
}

void BWPopupController::resized()
{
    auto box = getLocalBounds().reduced (juce::roundToInt ((float) getWidth() * 0.25f),
                                         juce::roundToInt ((float) getHeight() * 0.3f));
    const int h = box.getHeight();
    titleLabel.setBounds (box.removeFromTop (h / 5));
    okButton.setBounds (box.removeFromBottom (h / 5).withSizeKeepingCentre (juce::jmax (1, box.getWidth() / 4), juce::jmax (1, h / 6)));
    textLabel.setBounds (box);
}
