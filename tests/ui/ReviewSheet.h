#pragma once

#include "UiHarness.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

// The side-by-side picture of one state at one size: the editor's snapshot, a wireframe drawn
// from the layout rules alone, and the two laid over each other with what the review found
// wrong marked in red. A reviewer reads the three together: a rule that says something other
// than what shows stands out in the third.
namespace review
{
// One named child as the picture shows it, in the editor's coordinates: its rule's rectangle
// (placed in its parent's rule where that has one) and its live rectangle. A place found wrong
// is one too, with only its live rectangle.
struct Drawn
{
    std::string name;
    juce::Rectangle<int> rule, live;
    bool off = false; // the live rectangle departs from the rule
    const juce::Component* component = nullptr;
};

// What an open overlay or popup hides is left out of the wireframe: only the views in front
// (and what lies beside them) are drawn.
inline std::vector<Drawn> inFront (const std::vector<Drawn>& drawn, const std::vector<juce::Component*>& front,
                                   const juce::Component& editor)
{
    juce::RectangleList<int> covered;
    for (auto* f : front)
        covered.add (editor.getLocalArea (f, f->getLocalBounds()));
    std::vector<Drawn> kept;
    for (const auto& d : drawn)
    {
        bool inside = false;
        for (auto* f : front)
            inside = inside || d.component == f || f->isParentOf (d.component);
        if (inside || ! covered.intersects (d.live))
            kept.push_back (d);
    }
    return kept;
}

// The largest size is not pictured: three panels of it side by side make a picture of 9 000
// pixels across, and the 2048 × 1536 one already shows the large-size layout.
inline bool sheetWanted (int w) { return w <= 2048; }

// A state's name as a file-name word: lower case, runs of other characters as one '_'.
inline juce::String fileWord (const juce::String& name)
{
    juce::String out;
    bool gap = false;
    for (auto c : name.toLowerCase())
    {
        if (juce::CharacterFunctions::isLetterOrDigit (c))
        {
            if (gap && out.isNotEmpty())
                out << '_';
            out << juce::String::charToString (c);
            gap = false;
        }
        else
            gap = true;
    }
    return out;
}

inline void drawWireframe (juce::Graphics& g, const std::vector<Drawn>& drawn, bool labels)
{
    const juce::Colour ruleColour (0xff56d6ff), offColour (0xffff3030);
    g.setFont (juce::Font (11.0f));
    for (const auto& d : drawn)
    {
        if (d.rule.isEmpty())
            continue;
        g.setColour (ruleColour.withAlpha (0.9f));
        g.drawRect (d.rule, 1);
        if (labels && d.rule.getWidth() >= 24 && d.rule.getHeight() >= 12)
        {
            const auto name = juce::String (d.name);
            if (g.getCurrentFont().getStringWidthFloat (name) + 4 <= (float) d.rule.getWidth())
                g.drawText (name, d.rule.reduced (2, 1).withHeight (12), juce::Justification::topLeft, false);
        }
    }
    // A live rectangle that left its rule: outlined in red over the rule.
    for (const auto& d : drawn)
        if (d.off && ! d.live.isEmpty())
        {
            g.setColour (offColour);
            g.drawRect (d.live, 2);
        }
}

inline void drawMarks (juce::Graphics& g, const std::vector<Drawn>& marks)
{
    for (const auto& m : marks)
    {
        const auto r = m.live.isEmpty() ? m.live.expanded (2) : m.live;
        g.setColour (juce::Colour (0x80ff2020));
        g.fillRect (r);
        g.setColour (juce::Colour (0xffff2020));
        g.drawRect (r.expanded (2), 2);
    }
}

inline juce::Image reviewSheet (const juce::Image& shot, const std::vector<Drawn>& drawn, const std::vector<Drawn>& marks)
{
    const int w = shot.getWidth(), h = shot.getHeight(), gap = 8, band = 18;
    juce::Image sheet (juce::Image::RGB, 3 * w + 4 * gap, h + band + 2 * gap, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff101018));
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    const char* titles[] = { "editor", "rules", "rules over the editor; red: found wrong" };
    for (int i = 0; i < 3; ++i)
        g.drawText (titles[i], gap + i * (w + gap), 2, w, band - 2, juce::Justification::centredLeft, true);

    const int top = band + gap;
    g.drawImageAt (shot, gap, top);

    {
        juce::Graphics::ScopedSaveState s (g);
        g.reduceClipRegion (2 * gap + w, top, w, h);
        g.setOrigin (2 * gap + w, top);
        g.setColour (juce::Colour (0xff1c1c28));
        g.fillRect (0, 0, w, h);
        drawWireframe (g, drawn, true);
        drawMarks (g, marks);
    }
    {
        juce::Graphics::ScopedSaveState s (g);
        g.reduceClipRegion (3 * gap + 2 * w, top, w, h);
        g.setOrigin (3 * gap + 2 * w, top);
        g.drawImageAt (shot, 0, 0);
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.fillRect (0, 0, w, h);
        drawWireframe (g, drawn, false);
        drawMarks (g, marks);
    }
    return sheet;
}

inline void writeSheet (const juce::Image& shot, const std::vector<Drawn>& drawn, const std::vector<Drawn>& marks,
                        const juce::String& fileName)
{
    // The smallest size at twice its scale, so that the names in the wireframe can be read.
    if (shot.getWidth() < 600)
    {
        const auto twice = [] (std::vector<Drawn> list) {
            for (auto& d : list)
            {
                d.rule = d.rule.transformedBy (juce::AffineTransform::scale (2.0f));
                d.live = d.live.transformedBy (juce::AffineTransform::scale (2.0f));
            }
            return list;
        };
        uitest::writeScreenshot (reviewSheet (shot.rescaled (2 * shot.getWidth(), 2 * shot.getHeight(), juce::Graphics::lowResamplingQuality),
                                              twice (drawn), twice (marks)),
                                 fileName);
        return;
    }
    auto sheet = reviewSheet (shot, drawn, marks);
    // The large size at half scale: the picture stays one a viewer opens at once.
    if (shot.getWidth() > 1024)
        sheet = sheet.rescaled (sheet.getWidth() / 2, sheet.getHeight() / 2, juce::Graphics::mediumResamplingQuality);
    uitest::writeScreenshot (sheet, fileName);
}
} // namespace review
