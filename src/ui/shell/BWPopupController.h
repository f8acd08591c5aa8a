#pragma once

#include "ui/kit/BWPlainButtonLAF.h"
#include "ui/shell/BWPopupType.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

// Where the parts of one popup go, for a popup of W x H pixels. Rectangles that the kind
// does not have stay empty.
struct BWPopupLayout
{
    juce::Rectangle<int> message, list, ok, yes, no, cancel;
    float messageFontHeight = 0.0f;
    float listFontHeight = 0.0f;
};
BWPopupLayout computePopupLayout (BWPopupType kind, int width, int height);

// The one rectangle every popup of a layer W x H takes: half its width and a quarter of its
// height, centred.
juce::Rectangle<int> computePopupBounds (int width, int height);

// The message a popup of that kind shows for the given argument (kind 10's argument goes
// into its list, not into the message). Empty for a kind outside the table.
juce::String popupMessageText (BWPopupType kind, const juce::String& argument);

// The layer that shows the messages raised for the user as message boxes inside the editor.
// Popups stack: each new one lies on top of the others in the same centred rectangle, and
// the user answers the newest first, by its buttons, Return or Escape, or by a click beside
// it. The layer is hidden while it has no popup.
class BWPopupController : public juce::Component
{
public:
    // What a popup showed, kept for inspection in the order the popups were made.
    struct ShownPopup
    {
        BWPopupType kind;
        juce::String title;
        juce::String text;
    };

    class Popup : public juce::Component
    {
    public:
        Popup (BWPopupController& owner, BWPopupType kind, const juce::String& text, std::function<void (int)> callback);
        ~Popup() override;

        void paint (juce::Graphics& g) override;
        void resized() override;
        bool keyPressed (const juce::KeyPress& key) override;

        // The key registered for one of this popup's buttons (invalid for none): Escape for
        // Ok and Cancel, Return for Yes, Escape for No unless a Cancel exists. Keys reach the
        // newest popup only (it holds the focus), so one Escape never answers several
        // stacked popups at once, as the framework's window-wide button shortcuts would.
        juce::KeyPress shortcutFor (const juce::Button* button) const noexcept;
        // The button Escape presses, or null.
        juce::TextButton* escapeButton() const noexcept;
        // The button a click beside the popup presses: Ok, else Cancel, else No.
        juce::TextButton* outsideClickButton() const noexcept;

        const BWPopupType kind;
        std::unique_ptr<juce::TextEditor> listEditor;
        BWPopupController& controller;
        juce::Label messageLabel;
        std::unique_ptr<juce::TextButton> okButton, yesButton, noButton, cancelButton;

    private:
        std::unique_ptr<juce::TextButton> makeButton (const juce::String& text, std::function<void (int)> callback, int answer,
                                                      bool answers);
        void answer (std::function<void (int)>& callback, int value, bool answers);

        bool answered = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Popup)
    };

    BWPopupController();
    ~BWPopupController() override;

    // Shows a popup. May be called from any thread; off the message thread the call is
    // posted there and returns at once, and is dropped if the controller has gone by then.
    void addPopupMessage (BWPopupType kind, juce::String text, std::function<void (int)> callback);

    // Message thread only. A kind outside the table is not shown.
    void showPopup (BWPopupType kind, const juce::String& text, std::function<void (int)> callback);

    // Lays the popups out and shows the layer when it has a parent and popups; focuses the
    // newest popup when the layer is on screen.
    void refreshVisibility();

    // Removes that popup (wherever it stands) and hides the layer after the last one, giving
    // the keys back to the component that had them when the first popup came (the preset
    // list that asked about Delete; none for a question a button raised). The popup object
    // itself is deleted by a posted call, so a button handler that closes its own popup
    // returns through live objects.
    void closePopup (Popup* popup);

    // Answers the newest popup as Escape does (closes it if it has an Ok). Nothing when
    // there is none.
    void closeCurrentPopup();

    bool isShowingPopup() const noexcept { return ! popups.empty(); }
    const std::vector<std::unique_ptr<Popup>>& getPopups() const noexcept { return popups; }
    Popup* getTopPopup() const noexcept { return popups.empty() ? nullptr : popups.back().get(); }
    const std::vector<ShownPopup>& getShownPopups() const noexcept { return shown; }

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    BWPlainButtonLAF buttonLook;

private:
    // Lets a call posted from another thread find out that the controller has gone. Read
    // and cleared on the message thread only.
    struct AliveToken
    {
        BWPopupController* owner;
    };

    std::vector<std::unique_ptr<Popup>> popups;
    std::vector<ShownPopup> shown;
    juce::Component::SafePointer<juce::Component> keysBeforePopups;
    std::shared_ptr<AliveToken> aliveToken;

    JUCE_DECLARE_NON_COPYABLE (BWPopupController)
};
