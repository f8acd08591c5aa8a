/*
 * Lays labelled pictures out in a grid image and turns screenshot file names into review groups
 * and index lines. The host review's captures flow from findReviewCaptures, which parses and
 * groups them by window size, to layOutReviewSheet, which loads and scales one group and feeds it
 * to a ContactSheet for rendering. parseReviewCaptureName, parseSize and splitSize share the name
 * rules. describeScreenshot classifies a name by its prefix, and screenshotIndex joins one such
 * line per PNG into the index text.
 */
#include "ContactSheet.h"

#include <algorithm>
#include <cmath>

namespace uitest
{
// Columns are kept at one or more, so render's cols is never zero.
ContactSheet::ContactSheet (juce::Colour backgroundColour, int numColumns)
    : background (backgroundColour), columns (std::max (1, numColumns))
{
}

void ContactSheet::add (const juce::String& label, const juce::Image& picture)
{
    items.emplace_back (label, picture);
}

juce::Image ContactSheet::render() const
{
    constexpr int margin = 12, labelHeight = 18;
    // A floor on the cell size leaves room for labels beside tiny pictures.
    int cellW = 120, cellH = 40;
    for (const auto& item : items)
    {
        cellW = std::max (cellW, item.second.getWidth());
        cellH = std::max (cellH, item.second.getHeight());
    }
    cellW += margin;
    cellH += labelHeight + margin;

    // An empty sheet still renders one cell: 120+12 by 40+18+12 gives a 144 by 82 image of
    // background only.
    const int count = std::max (1, (int) items.size());
    const int cols = std::min (columns, count);
    // Rounds up: 5 items in 4 columns give (5+3)/4 = 2 rows.
    const int rows = (count + cols - 1) / cols;

    juce::Image sheet (juce::Image::ARGB, margin + cols * cellW, margin + rows * cellH, true);
    juce::Graphics g (sheet);
    g.fillAll (background);
    g.setFont (juce::Font (13.0f));

    for (int i = 0; i < (int) items.size(); ++i)
    {
        // Row-major: with 4 columns the fifth item (i = 4) sits in column 0 of row 1.
        const int x = margin + (i % cols) * cellW;
        const int y = margin + (i / cols) * cellH;
        g.setColour (background.contrasting (1.0f));
        // The label is clipped to the cell less its margin, with an ellipsis when too long.
        g.drawText (items[(size_t) i].first, x, y, cellW - margin, labelHeight, juce::Justification::centredLeft, true);
        // The picture hangs from the cell's top-left below its label; a smaller picture leaves the
        // rest of the cell empty.
        g.drawImageAt (items[(size_t) i].second, x, y + labelHeight);
    }
    return sheet;
}

namespace
{
const juce::String reviewPrefix = "host_review_";

// "<W>x<H>" with both numbers positive; nullopt for anything else.
std::optional<std::pair<int, int>> parseSize (const juce::String& text)
{
    // "640x480" splits into "640" and "480"; without an "x" the height part comes back empty and
    // the text is rejected.
    const auto w = text.upToFirstOccurrenceOf ("x", false, false);
    const auto h = text.fromFirstOccurrenceOf ("x", false, false);
    // Digits only rules out signs and a second "x" ("2x3" as the height); five digits at most
    // keeps getIntValue far from overflow.
    if (w.isEmpty() || h.isEmpty() || ! w.containsOnly ("0123456789") || ! h.containsOnly ("0123456789")
        || w.length() > 5 || h.length() > 5)
        return std::nullopt;
    const int width = w.getIntValue(), height = h.getIntValue();
    // Catches all-zero sides such as "0x480".
    if (width <= 0 || height <= 0)
        return std::nullopt;
    return std::make_pair (width, height);
}

// The words of a name part: "menu_note_length" reads "menu note length".
juce::String words (const juce::String& part)
{
    return part.replaceCharacter ('_', ' ').trim();
}

// "<stem>_<W>x<H>" split into the stem and the size, when it ends so.
std::optional<std::pair<juce::String, juce::String>> splitSize (const juce::String& stem)
{
    // The last underscore splits, so "menu_open_1024x768" gives "menu_open" and "1024x768"; cut 0
    // would leave an empty stem.
    const int cut = stem.lastIndexOfChar ('_');
    if (cut <= 0)
        return std::nullopt;
    const auto size = stem.substring (cut + 1);
    if (! parseSize (size))
        return std::nullopt;
    return std::make_pair (stem.substring (0, cut), size);
}
} // namespace

std::optional<ReviewCaptureName> parseReviewCaptureName (const juce::String& fileName)
{
    // The prefix must match case exactly, the extension in any case.
    if (! fileName.startsWith (reviewPrefix) || ! fileName.endsWithIgnoreCase (".png"))
        return std::nullopt;
    // Drops the prefix and the four characters of the extension.
    const auto stem = fileName.substring (reviewPrefix.length(), fileName.length() - 4);
    const auto split = splitSize (stem);
    if (! split)
        return std::nullopt;
    // splitSize has already accepted this text, so parseSize returns a value here.
    const auto size = parseSize (split->second);
    ReviewCaptureName name;
    name.state = split->first;
    name.width = size->first;
    name.height = size->second;
    return name;
}

std::map<juce::String, std::vector<std::pair<ReviewCaptureName, juce::File>>> findReviewCaptures (const juce::File& folder)
{
    std::map<juce::String, std::vector<std::pair<ReviewCaptureName, juce::File>>> bySize;
    // The wildcard alone also lets through names without a valid size, so each one still goes
    // through the parser.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, reviewPrefix + "*.png"))
        if (const auto name = parseReviewCaptureName (file.getFileName()))
            bySize[name->size()].emplace_back (*name, file);

    for (auto& [size, captures] : bySize)
        std::sort (captures.begin(), captures.end(),
                   [] (const auto& a, const auto& b) { return a.first.state < b.first.state; });
    return bySize;
}

juce::Image layOutReviewSheet (const std::vector<std::pair<ReviewCaptureName, juce::File>>& captures, int thumbnailWidth)
{
    std::vector<std::pair<juce::String, juce::Image>> pictures;
    // Starting at 1 keeps the division below away from zero even when nothing decodes.
    int widest = 1;
    for (const auto& [name, file] : captures)
    {
        auto picture = juce::ImageFileFormat::loadFrom (file);
        pictures.emplace_back (words (name.state), picture);
        widest = std::max (widest, picture.isValid() ? picture.getWidth() : 0);
    }

    // Never enlarges: with the widest at 1024 and 512 asked, the factor is 0.5 and a 600 by 400
    // capture becomes 300 by 200.
    const double factor = std::min (1.0, (double) std::max (1, thumbnailWidth) / (double) widest);
    ContactSheet sheet (juce::Colour (0xff101018), 4);
    for (auto& [label, picture] : pictures)
    {
        if (! picture.isValid())
        {
            // A one-pixel transparent image keeps the cell, so the label shows where the broken
            // file is.
            sheet.add (label + " (does not decode)", juce::Image (juce::Image::ARGB, 1, 1, true));
            continue;
        }
        // Rounded, and at least one pixel so a thin capture does not vanish.
        const int w = std::max (1, (int) std::lround (picture.getWidth() * factor));
        const int h = std::max (1, (int) std::lround (picture.getHeight() * factor));
        sheet.add (label, factor < 1.0 ? picture.rescaled (w, h, juce::Graphics::highResamplingQuality) : picture);
    }
    return sheet.render();
}

juce::String describeScreenshot (const juce::String& fileName)
{
    const auto stem = fileName.upToLastOccurrenceOf (".", false, false);

    // Checked first, since host_review_ names would otherwise fall to the host_ branch below.
    if (const auto review = parseReviewCaptureName (fileName))
        return "[host] the editor opened at " + review->size() + ": " + words (review->state);

    // 14 is the length of "contact_sheet_", leaving the size, such as "1024x768".
    if (stem.startsWith ("contact_sheet_"))
        return "[host] every host review capture opened at " + stem.substring (14) + ", labelled with its state";

    // Comes before the review_ test, which would also match these names; 12 is the length of
    // "review_menu_".
    if (stem.startsWith ("review_menu_"))
        if (const auto split = splitSize (stem.substring (12)))
            return "[Xvfb] the " + words (split->first) + " drop-down open at " + split->second
                 + ": the editor's snapshot, the wireframe drawn from the review data, the two overlaid";

    // A review_ name without a size suffix falls through to the later tests.
    if (stem.startsWith ("review_"))
        if (const auto split = splitSize (stem.substring (7)))
            return "[off] " + words (split->first) + " at " + split->second
                 + ": the editor's snapshot, the wireframe drawn from the review data, the two overlaid";

    if (stem.startsWith ("walk_"))
    {
        // "walk_03_open_menu" reads step "03": "open menu".
        const auto rest = stem.substring (5);
        return "[host] walkthrough step " + rest.upToFirstOccurrenceOf ("_", false, false) + ": "
             + words (rest.fromFirstOccurrenceOf ("_", false, false));
    }

    // The host scenarios' own captures; two of them carry no prefix.
    if (stem.startsWith ("host_"))
        return "[host] scenario capture: " + words (stem.substring (5));
    if (stem == "resize_corner" || stem.startsWith ("restored_"))
        return "[host] scenario capture: " + words (stem);

    // Any name no test above claims counts as a view test picture.
    return "[off/Xvfb] view test picture: " + words (stem);
}

juce::String screenshotIndex (const juce::File& folder)
{
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*.png");
    // Sorted by name, so the index keeps one order whatever order the folder lists.
    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });

    juce::String text;
    text << "# Screenshots\n\n"
         << "Every picture the interface tests wrote here, one a line. [off] offscreen snapshot, "
         << "[Xvfb] the harness window under Xvfb, [host] the host tool's window.\n\n";
    for (const auto& file : files)
        text << "- `" << file.getFileName() << "`: " << describeScreenshot (file.getFileName()) << "\n";
    return text;
}
} // namespace uitest
