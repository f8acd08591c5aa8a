#pragma once

// Pictures laid out side by side: the contact sheet a view test writes of its states, the
// sheets of the host window's review captures, one a window size, and the index of every
// picture in the screenshot folder.

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace uitest
{
// Labelled snapshots laid out in a grid on one background.
class ContactSheet
{
public:
    explicit ContactSheet (juce::Colour background, int columns = 4);

    void add (const juce::String& label, const juce::Image& picture);
    juce::Image render() const;

private:
    juce::Colour background;
    int columns;
    std::vector<std::pair<juce::String, juce::Image>> items;
};

// What the name of one of the host review's captures says: host_review_<state>_<W>x<H>.png.
// The state may hold underscores; the size is the window's size when the editor opened.
struct ReviewCaptureName
{
    juce::String state;
    int width = 0, height = 0;

    juce::String size() const { return juce::String (width) + "x" + juce::String (height); }
};
std::optional<ReviewCaptureName> parseReviewCaptureName (const juce::String& fileName);

// The host review's captures in `folder`, grouped by size (keyed "WxH"), each group in the
// order of its states' names.
std::map<juce::String, std::vector<std::pair<ReviewCaptureName, juce::File>>> findReviewCaptures (const juce::File& folder);

// One size's captures on one sheet, each labelled with its state. Pictures wider than
// `thumbnailWidth` are scaled down, all of a sheet by the same factor, so a capture that is
// smaller than the others (the collapsed editor) stays smaller. A file that does not decode
// appears as an empty labelled cell, so the sheet shows that it is broken.
juce::Image layOutReviewSheet (const std::vector<std::pair<ReviewCaptureName, juce::File>>& captures,
                               int thumbnailWidth = 512);

// One line of index.md for a picture of the screenshot folder: its name and what it shows.
juce::String describeScreenshot (const juce::String& fileName);

// index.md's text: every PNG in `folder`, one line each, sorted by name.
juce::String screenshotIndex (const juce::File& folder);
} // namespace uitest
