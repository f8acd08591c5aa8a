#pragma once

#include "ui/shell/BWPopupType.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Shows the messages raised for the user, one at a time, in the order they arrived. Each
// popup shows its kind's title and text and one Ok button; the Ok answer goes to the popup's
// callback when it has one. The controller is a layer of the main view: it covers the view
// while a popup is shown and is hidden otherwise.
class BWPopupController : public juce::Component
{
public:
    // The answer passed to a popup's callback when the user presses Ok.
    static constexpr int okAnswer = 1;

    struct ShownPopup
    {
        BWPopupType kind;
        juce::String title;
        juce::String text;
    };

    BWPopupController();
    ~BWPopupController() override;

    // Queues a popup. May be called from any thread; off the message thread the call is
    // posted there and returns at once. Kinds without a text entry are not shown.
    void addPopupMessage (BWPopupType kind, juce::String text, std::function<void (int)> callback);

    // The user's Ok on the popup shown now: closes it, passes the answer to its callback
    // and shows the next waiting popup. Does nothing while no popup is shown.
    void closeCurrentPopup (int answer = okAnswer);

    // Shows the next waiting popup when none is shown, and shows the layer exactly while a
    // popup is shown.
    void refreshVisibility();

    bool isShowingPopup() const noexcept { return current.has_value(); }
    std::size_t getNumWaiting() const noexcept { return waiting.size(); }

    // Every popup shown so far, in the order it was shown.
    const std::vector<ShownPopup>& getShownPopups() const noexcept { return shown; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    struct Popup
    {
        ShownPopup contents;
        std::function<void (int)> callback;
    };

    // Lets a call posted from another thread find out that the controller has gone.
    struct AliveToken
    {
        BWPopupController* owner;
    };

    void showNext();

    std::deque<Popup> waiting;
    std::optional<Popup> current;
    std::vector<ShownPopup> shown;

    juce::Label titleLabel, textLabel;
    juce::TextButton okButton { "Ok" };

    std::shared_ptr<AliveToken> aliveToken;

    JUCE_DECLARE_NON_COPYABLE (BWPopupController)
};
