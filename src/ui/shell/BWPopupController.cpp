/*
 * Lays out, paints and runs the message boxes shown inside the editor. computePopupBounds gives
 * the one centred rectangle that all popups share. computePopupLayout splits that rectangle into a
 * title band, a message, an optional list and a row of buttons, according to the kind's entry from
 * findPopupText. BWPopupController owns the stack of Popup children: showPopup, reached directly
 * or through the call addPopupMessage posts, builds a Popup, records it in shown and raises the
 * layer. Each button's click runs answer, which fires the callback once and passes the popup to
 * closePopup; that unlinks it, frees it by a posted call and moves the focus to the next popup or
 * back to the component that first held it.
 */
#include "ui/shell/BWPopupController.h"

#include "model/BWConstants.h"
#include "ui/kit/BWAssets.h"
#include "ui/kit/BWHostKeyboard.h"

namespace
{
// p % of an integer size: the integer product divided in floating point.
float percentOf (int size, int p)
{
    // Multiplying before dividing keeps the integer precision: percentOf (150, 15) gives 2250 /
    // 100 = 22.5.
    return (float) (size * p) / 100.0f;
}

juce::Rectangle<int> rounded (float x, float y, float w, float h)
{
    return juce::Rectangle<float> (x, y, w, h).toNearestInt();
}

// Runs a user callback without letting an exception escape into the framework.
void runCallback (const std::function<void (int)>& callback, int value) noexcept
{
    if (! callback)
        return;

    try
    {
        callback (value);
    }
    catch (...)
    {
        // A throwing callback stops here in debug builds; otherwise it is swallowed, and answer
        // still closes the popup afterwards.
        jassertfalse;
    }
}

// True when `line` equals one of the lines of `list`.
bool listHasLine (const juce::String& list, const juce::String& line)
{
    juce::StringArray lines;
    // addLines splits at line breaks, so names joined by showPopup with "\r\n" are compared as
    // whole lines rather than as substrings.
    lines.addLines (list);
    return lines.contains (line);
}
} // namespace

//==============================================================================
juce::Rectangle<int> computePopupBounds (int W, int H)
{
    // Example: a layer of 800 x 600 gives w = 400 and h = 150, so the box is (200, 225, 400, 150).
    const float w = percentOf (W, 50), h = percentOf (H, 25);
    return { juce::roundToInt (((float) W - w) / 2.0f), juce::roundToInt (((float) H - h) / 2.0f), juce::roundToInt (w),
             juce::roundToInt (h) };
}

BWPopupLayout computePopupLayout (BWPopupType kind, int W, int H)
{
    BWPopupLayout l;
    // A kind missing from the table still gets a layout, with a single Ok button.
    const auto* entry = findPopupText (kind);
    const auto buttons = entry != nullptr ? entry->buttons : BWPopupButtons::ok;
    const bool isList = kind == BWPopupType::samplesMissing;

    // T is the height kept at the top, smaller for the list kind. M is the side margin and C the
    // width between the margins. A2 is the height under T less a 7 % bottom margin, and B is the
    // button height, capped at 16 % of H. The button row sits at the bottom of A2, and R is the
    // height left above it. For 400 x 150 with Ok only: T = 22.5, M = 48, C = 304, A2 = 117, B =
    // 24, Y = 115.5, R = 93.
    const float T = percentOf (H, isList ? 12 : 15);
    const float M = percentOf (W, 12);
    const float C = std::max (0.0f, (float) W - 2.0f * M);
    const float A = std::max (0.0f, (float) H - T);
    const float A2 = std::max (0.0f, A - percentOf (H, 7));
    const float B = std::min (A2, percentOf (H, 16));
    const float Y = T + A2 - B;
    float R = A2 - B;
    const float gap = percentOf (W, 2);

    switch (buttons)
    {
        case BWPopupButtons::ok:
            l.ok = rounded (M, Y, C, B);
            break;

        case BWPopupButtons::yesNo:
        {
            // Each half of C loses one gap. With C = 304 and gap = 8, Yes is 144 wide at M and No
            // is 144 wide at M + 160.
            const float half = std::min (C, C * 50.0f / 100.0f);
            l.yes = rounded (M, Y, std::max (0.0f, half - gap), B);
            l.no = rounded (M + half + gap, Y, std::max (0.0f, C - half - gap), B);
            break;
        }

        case BWPopupButtons::yesNoCancel:
        {
            // Yes, No and Cancel go left to right in thirds. Yes and Cancel each lose a gap, while
            // No keeps the whole middle share. With C = 304: t1 = t3 ≈ 101.2, Yes is ≈ 93.2 wide,
            // No is ≈ 101.5 wide at M + 101.2, and Cancel is ≈ 93.2 wide, starting one gap after
            // No ends.
            const float third = C * 33.3f / 100.0f;
            const float t1 = std::min (C, third);
            const float rest = C - t1;
            const float t3 = std::min (rest, third);
            l.yes = rounded (M, Y, std::max (0.0f, t1 - gap), B);
            l.cancel = rounded (M + t1 + rest - t3 + gap, Y, std::max (0.0f, t3 - gap), B);
            l.no = rounded (M + t1, Y, rest - t3, B);
            break;
        }
    }

    if (isList)
    {
        // The list takes the lower part of R, up to 40 % of H, less 6 % of H left as a gap above
        // the buttons; the message keeps what is above it. For 400 x 150: T = 18, R = 97.5, L =
        // 60, so the list starts at y = 55.5 with height 51, and the message is 37.5 high.
        const float L = std::min (R, percentOf (H, 40));
        l.list = rounded (M, T + R - L, C, std::max (0.0f, L - percentOf (H, 6)));
        l.listFontHeight = percentOf (H, 6);
        R -= L;
    }

    l.message = rounded (M, T, C, R);
    l.messageFontHeight = percentOf (H, 7);
    return l;
}

juce::String popupMessageText (BWPopupType kind, const juce::String& argument)
{
    const auto* entry = findPopupText (kind);
    if (entry == nullptr)
        return {};

    // appended puts the argument after the text, and embedded puts it between the text and the
    // entry's suffix. Listed and ignored kinds show the text alone; a listed argument fills the
    // list editor instead.
    const auto text = juce::String::fromUTF8 (entry->text);
    switch (entry->argument)
    {
        case BWPopupArgument::appended: return text + argument;
        case BWPopupArgument::embedded: return text + argument + juce::String::fromUTF8 (entry->suffix);
        case BWPopupArgument::ignored:
        case BWPopupArgument::listed: break;
    }
    return text;
}

//==============================================================================
BWPopupController::Popup::Popup (BWPopupController& owner, BWPopupType k, const juce::String& text,
                                 std::function<void (int)> callback)
    : kind (k),
      controller (owner)
{
    // Return and Escape answer it: it keeps its keys in an editor that leaves the rest to
    // the host.
    setWantsKeyboardFocus (true);
    BWHostKeyboard::keepKeys (*this);

    messageLabel.setText (popupMessageText (kind, text), juce::dontSendNotification);
    messageLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (messageLabel);

    const auto* entry = findPopupText (kind);
    const auto buttons = entry != nullptr ? entry->buttons : BWPopupButtons::ok;

    if (buttons == BWPopupButtons::yesNoCancel)
        cancelButton = makeButton ("Cancel", callback, -1, true);

    if (buttons != BWPopupButtons::ok)
    {
        yesButton = makeButton ("Yes", callback, 1, true);
        noButton = makeButton ("No", callback, 0, true);
    }
    else
    {
        // Ok is built with answers false, so a callback passed for an Ok-only kind is never
        // called.
        okButton = makeButton ("Ok", {}, 0, false);
    }

    if (kind == BWPopupType::samplesMissing)
    {
        // The list starts with the first missing name; showPopup appends later names to this same
        // editor.
        listEditor = std::make_unique<juce::TextEditor>();
        listEditor->setMultiLine (true, true);
        listEditor->setReadOnly (true);
        listEditor->setColour (juce::TextEditor::backgroundColourId, palette[0]);
        listEditor->setColour (juce::TextEditor::textColourId, palette[32]);
        listEditor->setColour (juce::TextEditor::outlineColourId, palette[54]);
        listEditor->setText (text, true);
        addAndMakeVisible (*listEditor);
    }
}

BWPopupController::Popup::~Popup() = default;

std::unique_ptr<juce::TextButton> BWPopupController::Popup::makeButton (const juce::String& text,
                                                                       std::function<void (int)> callback, int value,
                                                                       bool answers)
{
    auto button = std::make_unique<juce::TextButton> (text);
    button->setLookAndFeel (&controller.buttonLook);
    // The popup keeps the focus, so Return and Escape always reach its own key handling.
    button->setWantsKeyboardFocus (false);
    // The handler owns its copy of the callback and holds the popup by pointer; the popup owns the
    // button, so the pointer lasts as long as the handler can run.
    button->onClick = [this, callback = std::move (callback), value, answers]() mutable { answer (callback, value, answers); };
    addAndMakeVisible (*button);
    return button;
}

void BWPopupController::Popup::answer (std::function<void (int)>& callback, int value, bool answers)
{
    // A second press (two clicks beside the popup before it went) answers nothing.
    if (answered)
        return;
    answered = true;

    if (answers)
        runCallback (callback, value);

    // closePopup only detaches this popup; it is deleted later, so returning through the
    // button's handler stays safe.
    controller.closePopup (this);
}

juce::KeyPress BWPopupController::Popup::shortcutFor (const juce::Button* button) const noexcept
{
    if (button == nullptr)
        return {};
    if (button == yesButton.get())
        return juce::KeyPress (juce::KeyPress::returnKey);
    if (button == escapeButton())
        return juce::KeyPress (juce::KeyPress::escapeKey);
    return {};
}

juce::TextButton* BWPopupController::Popup::escapeButton() const noexcept
{
    if (okButton != nullptr)
        return okButton.get();
    if (cancelButton != nullptr)
        return cancelButton.get();
    return noButton.get();
}

juce::TextButton* BWPopupController::Popup::outsideClickButton() const noexcept
{
    // A stray click must not choose a destructive answer: with a Cancel it cancels.
    return escapeButton();
}

bool BWPopupController::Popup::keyPressed (const juce::KeyPress& key)
{
    // Each button's registered key is compared in turn; a match is clicked through the button, so
    // it reaches answer the same way a press does.
    for (auto* button : { okButton.get(), yesButton.get(), noButton.get(), cancelButton.get() })
    {
        if (button != nullptr && shortcutFor (button) == key)
        {
            button->triggerClick();
            return true;
        }
    }
    return false;
}

void BWPopupController::Popup::paint (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    const auto box = getLocalBounds().toFloat();
    const float corner = percentOf (H, 3);

    // The whole box is filled in one colour, then the same rounded shape is refilled in another
    // colour, clipped to the top 15 %. This gives a title band rounded only at its top corners.
    g.setColour (palette[61]);
    g.fillRoundedRectangle (box, corner);

    const auto band = juce::Rectangle<int> (0, 0, W, juce::roundToInt (std::max (0.0f, percentOf (H, 15))));
    {
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (band);
        g.setColour (palette[66]);
        g.fillRoundedRectangle (box, corner);
    }

    const auto* entry = findPopupText (kind);
    g.setColour (palette[32]);
    g.setFont (BWAssets::getSemiBoldFont (percentOf (H, 8)));
    // A kind missing from the table paints an empty title.
    g.drawText (entry != nullptr ? juce::String::fromUTF8 (entry->title) : juce::String(), band,
                juce::Justification::centred, true);
}

void BWPopupController::Popup::resized()
{
    const auto l = computePopupLayout (kind, getWidth(), getHeight());

    if (okButton != nullptr)
        okButton->setBounds (l.ok);
    if (yesButton != nullptr)
        yesButton->setBounds (l.yes);
    if (noButton != nullptr)
        noButton->setBounds (l.no);
    if (cancelButton != nullptr)
        cancelButton->setBounds (l.cancel);

    if (listEditor != nullptr)
    {
        listEditor->setBounds (l.list);
        // The font is applied again on each resize because its height follows the popup's height.
        listEditor->applyFontToAllText (BWAssets::getSemiBoldFont (l.listFontHeight));
    }

    messageLabel.setBounds (l.message);
    messageLabel.setFont (BWAssets::getSemiBoldFont (l.messageFontHeight));
}

//==============================================================================
BWPopupController::BWPopupController()
    : aliveToken (std::make_shared<AliveToken> (AliveToken { this }))
{
    // This look is shared by every popup's buttons; closePopup detaches a removed popup's buttons
    // from it.
    buttonLook.backgroundColour = palette[66];
    buttonLook.backgroundDownColour = palette[66].darker (0.4f);
    buttonLook.textColour = palette[32];
    buttonLook.textDownColour = palette[32];
    buttonLook.fontHeightPercent = 36;
    buttonLook.cornerPercent = 8;

    // Clicks on the layer itself reach mouseDown and answer the newest popup; clicks on a popup go
    // to that popup.
    setInterceptsMouseClicks (true, true);
    setVisible (false);
}

BWPopupController::~BWPopupController()
{
    // Clearing owner makes any call still posted by addPopupMessage find the controller gone and
    // drop its popup.
    aliveToken->owner = nullptr;

    // Newest first, and no callback: closing the editor answers nothing.
    while (! popups.empty())
        popups.pop_back();
}

void BWPopupController::addPopupMessage (BWPopupType kind, juce::String text, std::function<void (int)> callback)
{
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        // The posted call holds its own copy of the token, so it can still read it after the
        // controller is destroyed.
        juce::MessageManager::callAsync (
            [token = aliveToken, kind, text = std::move (text), callback = std::move (callback)]
            {
                if (auto* owner = token->owner)
                    owner->showPopup (kind, text, callback);
            });
        return;
    }

    showPopup (kind, text, std::move (callback));
}

void BWPopupController::showPopup (BWPopupType kind, const juce::String& text, std::function<void (int)> callback)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto* entry = findPopupText (kind);
    jassert (entry != nullptr);
    if (entry == nullptr)
        return;

    // Missing samples gather in the one open list: a name joins it unless already a line of it.
    if (kind == BWPopupType::samplesMissing)
    {
        // Only the first list popup found is used, and the call returns there whether or not the
        // name was added. No new popup and no entry in shown is made for it.
        for (auto& popup : popups)
        {
            if (popup->kind != BWPopupType::samplesMissing || popup->listEditor == nullptr)
                continue;

            const auto old = popup->listEditor->getText();
            if (! listHasLine (old, text))
                popup->listEditor->setText (old + "\r\n" + text, true);
            return;
        }
    }

    if (popups.empty())
    {
        // Only the first popup of a stack records the focus, and only a component outside this
        // layer, so a focus held by an older popup is never recorded.
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        keysBeforePopups = focused != nullptr && focused != this && ! isParentOf (focused) ? focused : nullptr;
    }

    popups.push_back (std::make_unique<Popup> (*this, kind, text, std::move (callback)));
    // shown gets each popup actually built, in order, with its title and final message; names
    // merged into a list do not appear.
    shown.push_back ({ kind, juce::String::fromUTF8 (entry->title), popupMessageText (kind, text) });
    addAndMakeVisible (*popups.back());

    refreshVisibility();
}

void BWPopupController::refreshVisibility()
{
    // Without a parent the popup waits hidden; calling this again once the layer is attached shows
    // it.
    if (getParentComponent() == nullptr || popups.empty())
        return;

    resized();
    setVisible (true);
    toFront (false);

    if (isShowing())
        popups.back()->grabKeyboardFocus();
}

void BWPopupController::closePopup (Popup* popup)
{
    auto it = std::find_if (popups.begin(), popups.end(), [popup] (const auto& p) { return p.get() == popup; });
    if (it == popups.end())
        return;

    // The shared_ptr keeps the popup alive after it leaves the vector; the posted lambda then
    // frees it on a later pass of the message loop.
    std::shared_ptr<Popup> detached (it->release());
    popups.erase (it);
    removeChildComponent (detached.get());

    // Its buttons let go of the controller's look now: the popup may outlive the controller
    // until the posted deletion runs.
    for (auto* button : { detached->okButton.get(), detached->yesButton.get(), detached->noButton.get(),
                          detached->cancelButton.get() })
        if (button != nullptr)
            button->setLookAndFeel (nullptr);

    juce::MessageManager::callAsync ([detached]() mutable { detached.reset(); });

    if (popups.empty())
    {
        setVisible (false);
        auto* before = keysBeforePopups.getComponent();
        keysBeforePopups = nullptr;
        // The focus goes back only if that component still exists, is on screen and accepts the
        // focus.
        if (before != nullptr && before->isShowing() && before->getWantsKeyboardFocus())
            before->grabKeyboardFocus();
    }
    else if (isShowing())
    {
        popups.back()->grabKeyboardFocus();
    }
}

void BWPopupController::closeCurrentPopup()
{
    // onClick is called directly rather than through triggerClick, so the popup's answer runs
    // before this returns.
    if (auto* top = getTopPopup())
        if (auto* button = top->escapeButton())
            if (button->onClick)
                button->onClick();
}

void BWPopupController::mouseDown (const juce::MouseEvent&)
{
    // Only clicks beside the popups land here: the popups take their own.
    if (auto* top = getTopPopup())
        if (auto* button = top->outsideClickButton())
            button->triggerClick();
}

void BWPopupController::paint (juce::Graphics& g)
{
    if (popups.empty())
        return;

    const auto box = computePopupBounds (getWidth(), getHeight());
    // One shadow, 5 % of the layer's height wide, is drawn around the shared box, however many
    // popups are stacked.
    juce::DropShadow (juce::Colour (0xA8000000u), juce::roundToInt (percentOf (getHeight(), 5)), {}).drawForRectangle (g, box);
}

void BWPopupController::resized()
{
    const auto box = computePopupBounds (getWidth(), getHeight());
    // Every popup takes the same box, so only the newest is seen whole.
    for (auto& popup : popups)
        popup->setBounds (box);
}
