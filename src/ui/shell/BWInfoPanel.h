#pragma once

#include "ui/shell/BWUrlOpener.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The about box: the product's name and version, the legal line with the build year and the
// maker's web address. A click on the address opens the maker's page; a click anywhere else
// reaches the close button that covers the box, which the main view listens to.
class BWInfoPanel : public juce::Component
{
public:
    // A button that draws nothing: a click area.
    class TransparentButton : public juce::Button
    {
    public:
        TransparentButton() : juce::Button ({}) {}
        void paintButton (juce::Graphics&, bool, bool) override {}
    };

    // The link's click goes through the opener, so tests never start a browser.
    class LinkButton : public juce::HyperlinkButton
    {
    public:
        LinkButton (const juce::URL& page, BWUrlOpener& opener);
        void clicked() override;
        void clicked (const juce::ModifierKeys&) override { clicked(); }
        BWUrlOpener* opener;
    };

    static constexpr const char* webPage = "https://brindlewick.example/tunehive";
    static constexpr const char* webAddress = "brindlewick.example";
    static constexpr const char* makerName = "Brindlewick";

    explicit BWInfoPanel (BWUrlOpener& opener = BWSystemUrlOpener::instance());
    ~BWInfoPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void setUrlOpener (BWUrlOpener& opener) noexcept { linkButton.opener = &opener; }

    // The year the plug-in was compiled in, shown in the legal line.
    static int getBuildYear();

    // The bands the texts are drawn in, for a box of the given height, measured from its top.
    struct Bands
    {
        juce::Rectangle<float> version, legal, address;
        float versionFontHeight = 0.0f, smallFontHeight = 0.0f;
    };
    static Bands computeBands (int width, int height);

    // Destroyed in reverse order: the link first, then the close button.
    TransparentButton closeButton;
    LinkButton linkButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWInfoPanel)
};
