#include "ui/kit/BWFilePicker.h"

#include <utility>

namespace
{
// The dialog shown where the desktop offers none of its own. JUCE's own stand-in is modal, and
// a host closing the editor while a modal component exists gets the editor deleted only later,
// after its window is gone: the dialog stays behind, dead, and the late deletion names windows
// that no longer exist. This one is an ordinary window that nothing waits on, so the editor
// goes at once and its picker takes the window with it.
class FallbackDialog final : public juce::DocumentWindow, private juce::FileBrowserListener
{
public:
    using Done = std::function<void (const juce::Array<juce::File>&)>;

    FallbackDialog (const BWFileRequest& request, Done whenDone)
        : juce::DocumentWindow (request.title,
                                juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::AlertWindow::backgroundColourId),
                                juce::DocumentWindow::closeButton, false),
          filter ((request.flags & juce::FileBrowserComponent::canSelectFiles) != 0 ? request.patterns : juce::String(),
                  (request.flags & juce::FileBrowserComponent::canSelectDirectories) != 0 ? "*" : juce::String(), {}),
          browser (request.flags, request.initial, &filter, nullptr),
          warnAboutOverwriting ((request.flags & juce::FileBrowserComponent::warnAboutOverwriting) != 0),
          done (std::move (whenDone))
    {
        setName (request.title);
        browser.addListener (this);
        okButton.setButtonText (browser.isSaveMode() ? "Save" : "Open");
        okButton.onClick = [this] { accept(); };
        cancelButton.onClick = [this] { finish ({}); };
        question.setJustificationType (juce::Justification::centredLeft);
        content.addAndMakeVisible (browser);
        content.addAndMakeVisible (question);
        content.addAndMakeVisible (okButton);
        content.addAndMakeVisible (cancelButton);
        content.onResized = [this] { layOut(); };
        content.setSize (600, 460);
        setContentNonOwned (&content, true);
        setResizable (true, false);
        updateOkButton();

        addToDesktop (getDesktopWindowStyleFlags());
        centreWithSize (getWidth(), getHeight());
        setAlwaysOnTop (true);
        setVisible (true);
        toFront (true);
    }

    ~FallbackDialog() override { browser.removeListener (this); }

    void closeButtonPressed() override { finish ({}); }

private:
    struct Content : juce::Component
    {
        std::function<void()> onResized;
        void resized() override
        {
            if (onResized)
                onResized();
        }
    };

    void layOut()
    {
        auto area = content.getLocalBounds().reduced (8);
        auto buttons = area.removeFromBottom (28);
        cancelButton.setBounds (buttons.removeFromRight (90));
        buttons.removeFromRight (8);
        okButton.setBounds (buttons.removeFromRight (90));
        question.setBounds (buttons);
        area.removeFromBottom (8);
        browser.setBounds (area);
    }

    void updateOkButton()
    {
        okButton.setEnabled (browser.currentFileIsValid());
    }

    // In a save dialog, a file that exists is replaced only once the musician said so: the
    // first press asks, the second (on the same file) answers.
    void accept()
    {
        if (! browser.currentFileIsValid())
            return;

        const auto file = browser.getSelectedFile (0);

        if (warnAboutOverwriting && browser.isSaveMode() && file.exists() && file != confirmed)
        {
            confirmed = file;
            question.setText ("\"" + file.getFileName() + "\" already exists. Replace it?", juce::dontSendNotification);
            okButton.setButtonText ("Replace");
            return;
        }

        juce::Array<juce::File> files;
        for (int i = 0; i < browser.getNumSelectedFiles(); ++i)
            files.add (browser.getSelectedFile (i));

        finish (files);
    }

    void finish (const juce::Array<juce::File>& files)
    {
        setVisible (false);

        if (done)
            std::exchange (done, nullptr) (files);
    }

    void selectionChanged() override
    {
        // Another file asks its own question.
        confirmed = juce::File();
        question.setText ({}, juce::dontSendNotification);
        okButton.setButtonText (browser.isSaveMode() ? "Save" : "Open");
        updateOkButton();
    }

    void fileClicked (const juce::File&, const juce::MouseEvent&) override {}
    void fileDoubleClicked (const juce::File&) override { accept(); }
    void browserRootChanged (const juce::File&) override { updateOkButton(); }

    // The browser reads the filter while it is built: the filter comes first.
    juce::WildcardFileFilter filter;
    juce::FileBrowserComponent browser;
    const bool warnAboutOverwriting;
    Done done;
    juce::File confirmed;
    juce::Label question;
    juce::TextButton okButton, cancelButton { "Cancel" };
    Content content;
};

class SystemFilePicker final : public BWFilePicker
{
public:
    ~SystemFilePicker() override { *alive = false; }

    void launch (const BWFileRequest& request, Answer answer) override
    {
        chooser.reset();
        dialog.reset();

        if (! juce::FileChooser::isPlatformDialogAvailable())
        {
            // The dialog's answer comes from inside its own button: it is delivered once that
            // has returned, and only while this picker lives.
            dialog = std::make_unique<FallbackDialog> (
                request, [this, alive = alive, answer = std::move (answer)] (const juce::Array<juce::File>& files) {
                    juce::MessageManager::callAsync ([this, alive, answer, files] {
                        if (! *alive)
                            return;

                        dialog.reset();

                        if (answer)
                            answer (files);
                    });
                });
            return;
        }

        chooser = std::make_unique<juce::FileChooser> (request.title, request.initial, request.patterns, true);
        chooser->launchAsync (request.flags, [answer = std::move (answer)] (const juce::FileChooser& fc)
        {
            if (answer)
                answer (fc.getResults());
        });
    }

private:
    std::unique_ptr<juce::FileChooser> chooser;
    std::unique_ptr<FallbackDialog> dialog;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};
} // namespace

std::unique_ptr<BWFilePicker> BWFilePicker::makeSystemPicker()
{
    return std::make_unique<SystemFilePicker>();
}
