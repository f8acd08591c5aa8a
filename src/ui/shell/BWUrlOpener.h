#pragma once

#include <juce_core/juce_core.h>

// Opens a web page in the user's browser. Views take it by reference so tests can hand them a
// fake that records the page instead of starting a browser.
struct BWUrlOpener
{
    virtual ~BWUrlOpener() = default;
    virtual void open (const juce::URL& url) = 0;
};

// The system's default browser (xdg-open on Linux).
struct BWSystemUrlOpener : BWUrlOpener
{
    void open (const juce::URL& url) override { url.launchInDefaultBrowser(); }

    static BWSystemUrlOpener& instance()
    {
        static BWSystemUrlOpener opener;
        return opener;
    }
};
