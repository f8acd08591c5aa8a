#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// The layout rules of the editor's views, written down a second time and independently of
// the views' own layout functions, so that a review can hold the live component tree against
// them. Every rectangle is a rule over its parent's size (W, H); nothing here calls into the
// views.
namespace review
{
using R = juce::Rectangle<int>;
using Rule = std::function<R (int W, int H)>;

inline int nearest (double v) { return juce::roundToInt (v); }

// x·W, y·H, w·W, h·H, each rounded on its own (how a child placed relative to its parent
// lands on whole pixels). The products are taken in single precision, as a relative
// placement takes them: a product that lands on a half pixel in double precision may fall
// just below it in single.
// The fractions are written as double literals; the rule computes in float, as it always did.
inline Rule rel (double xFraction, double yFraction, double wFraction, double hFraction)
{
    const auto x = (float) xFraction, y = (float) yFraction, w = (float) wFraction, h = (float) hFraction;
    return [=] (int W, int H) {
        const auto fw = (float) W, fh = (float) H;
        return R (juce::roundToInt (x * fw), juce::roundToInt (y * fh), juce::roundToInt (w * fw), juce::roundToInt (h * fh));
    };
}

struct ChildRule
{
    const char* child;
    Rule bounds;
};

// A point of a view where nothing but the view's own background shows, and that colour: a
// probe there finds a view painted in the wrong place or a child drawn over it.
struct Anchor
{
    const char* region;
    std::function<juce::Point<int> (int W, int H)> at;
    juce::uint32 colour;
};

// One view's rules: where each named child goes, which pairs of children may intersect, and
// which children may lie (partly) outside the view.
struct ViewRules
{
    const char* view;
    std::vector<ChildRule> children;
    std::vector<std::pair<const char*, const char*>> overlapsAllowed;
    std::vector<const char*> mayLieOutside;
    std::vector<Anchor> anchors;
};

//==============================================================================
// The main view with no overlay open. The lower panel's pads button follows the sequencer's
// rounded top.
// The overlay open over the main view; none, or one of them at a time.
enum class Overlay
{
    none,
    settings,
    library,
    info,
    recogniser,
    notePresets,
    rhythmicPresets
};

inline ViewRules mainView (bool bendSettingsVisible, Overlay overlay = Overlay::none)
{
    const auto sequencerY = [] (int, int H) { return nearest (0.4928 * H); };
    const auto margin = [] (int H) { return std::max (0.0, 0.007 * H); };

    const auto presetsPanel = [=] (bool open) {
        return [=] (int W, int H) {
            const double m = margin (H);
            const double d = (12 * H) / 100.0 + sequencerY (W, H);
            return R (nearest (m), open ? nearest (m + d) : H, nearest (std::max (0.0, W - 2 * m)),
                      nearest (std::max (0.0, std::max (0.0, H - d) - 2 * m)));
        };
    };

    ViewRules v;
    v.view = "main view";
    v.children = {
        { "header", rel (0, 0.0085, 1, 0.0643) },
        { "chord editor", rel (0, 0.0924, 1, 0.3965) },
        { "sequencer", rel (0, 0.4928, 1, 0.3197) },
        { "pads", rel (0, 0.4828, 1, 0.3097) },
        { "keyboard", rel (0, 0.796, 1, 0.215) },
        // Closed overlays wait just beyond an edge: the library and the settings to the
        // right, the recogniser one full width to the left, the about box above.
        { "library", overlay == Overlay::library ? rel (0.005f, 0.0859f, 0.991f, 0.909f) : rel (1.0f, 0.0859f, 0.991f, 0.909f) },
        { "info", overlay == Overlay::info ? rel (0, 0.09f, 1, 0.92f) : rel (0, -0.92f, 1, 0.92f) },
        { "settings", overlay == Overlay::settings ? rel (0.6f, 0.0909f, 0.395f, 0.8993f) : rel (1.0f, 0.0909f, 0.395f, 0.8993f) },
        { "recogniser", overlay == Overlay::recogniser ? rel (0.005f, 0.0859f, 0.991f, 0.909f) : rel (-1.0f, 0.0859f, 0.991f, 0.909f) },
        // While the library is open, popups show inside its rectangle (cut towards zero).
        { "popup layer", [=] (int W, int H) {
              if (overlay == Overlay::library)
                  return R ((int) (0.005 * W), (int) (0.0859 * H), (int) (0.991 * W), (int) (0.909 * H));
              const double top = 0.074 * H;
              return R (0, nearest (top), W, nearest (std::max (0.0, H - top)));
          } },
        // The preset panels rise from below the bottom edge to 12 % of the height below the
        // sequencer's top.
        { "note presets", presetsPanel (overlay == Overlay::notePresets) },
        { "rhythmic presets", presetsPanel (overlay == Overlay::rhythmicPresets) },
        { "fluid editor", bendSettingsVisible ? rel (0.016, 0.568, 0.0318, 0.217) : rel (-0.042, 0.568, 0.0318, 0.217) },
        { "pads button", [=] (int W, int H) {
              const double m = margin (H);
              const double s = std::max (0.0, 0.077 * H);
              const int x = nearest (nearest (m) + nearest (std::max (0.0, W - 2 * m)) - s);
              const int y = nearest (sequencerY (W, H) - H / 100.0 + m);
              return R (x, y, nearest (s), nearest (s));
          } },
        { "mask button", [] (int W, int H) { return R (0, 0, W, H); } },
        { "top mask", [] (int W, int H) { return R (0, 0, W, nearest (0.0085 * H)); } },
    };
    v.overlapsAllowed = {
        // The sequencer's last strip is empty (its step grid ends at 94.5 % of its height,
        // above the keyboard's top); both lie on the one lower panel.
        { "sequencer", "keyboard" },
        // The pads button sits in the lower panel's top-right corner, over whichever of the
        // sequencer and the pads shows; the fluid editor slides in over the lower panel.
        { "pads button", "sequencer" },
        { "pads button", "pads" },
        { "fluid editor", "sequencer" },
        { "fluid editor", "pads" },
        // The pads panel's top strip (above its Latch button) reaches 0.6 % of the height into
        // the chord editor's bottom strip (below its tabs); neither draws or takes clicks for
        // anything there.
        { "chord editor", "pads" },
        // The mask, the top band and the popup layer cover the view on purpose.
        { "mask button", "*" },
        { "top mask", "*" },
        { "popup layer", "*" },
        // An open overlay covers what lies under it.
        { "library", "*" },
        { "info", "*" },
        { "settings", "*" },
        { "recogniser", "*" },
        { "note presets", "*" },
        { "rhythmic presets", "*" },
    };
    // Between the header's band and the chord editor, left of the header's shadow: the
    // editor's own fill. At the lower panel's left end, beside the sequencer's controls: the
    // lower panel's fill.
    v.anchors = {
        { "editor fill", [] (int W, int H) { return juce::Point<int> (std::max (1, (int) (0.005 * W)), (int) (0.085 * H)); }, 0xff373664 },
        { "lower panel", [] (int W, int H) { return juce::Point<int> ((int) (0.008 * W) + 1, (int) (0.6 * H)); }, 0xff1d1d36 },
    };
    // Closed overlays wait beyond an edge; the keyboard and the open about box run a few
    // pixels past the bottom.
    v.mayLieOutside = { "library", "info", "settings", "recogniser", "note presets", "rhythmic presets",
                        "fluid editor", "keyboard" };
    return v;
}

// Where an opening slide leaves a panel: the overlay rectangles' fractions cut towards zero
// (the layout rounds them, so the next layout may move the panel by a pixel); the preset
// panels end exactly where the layout puts them. The fluid editor's slide ends 0.214 H high
// against its layout's 0.217 H.
inline R truncated (double x, double y, double w, double h, int W, int H)
{
    return R ((int) (x * W), (int) (y * H), (int) (w * W), (int) (h * H));
}

inline R slideTarget (Overlay overlay, int W, int H)
{
    switch (overlay)
    {
        case Overlay::library:
        case Overlay::recogniser: return truncated (0.005, 0.0859, 0.991, 0.909, W, H);
        case Overlay::info: return truncated (0, 0.09, 1, 0.92, W, H);
        case Overlay::settings: return truncated (0.6, 0.0909, 0.395, 0.8993, W, H);
        case Overlay::notePresets:
        case Overlay::rhythmicPresets:
        case Overlay::none: break;
    }
    for (const auto& rule : mainView (false, overlay).children)
        if (std::string (rule.child) == (overlay == Overlay::notePresets ? "note presets" : "rhythmic presets"))
            return rule.bounds (W, H);
    return {};
}

inline R fluidEditorSlideTarget (int W, int H) { return truncated (0.016, 0.568, 0.0318, 0.214, W, H); }

//==============================================================================
inline ViewRules header()
{
    ViewRules v;
    v.view = "header";
    v.children = {
        { "logo", rel (0.024, 0, 0.1572, 1) },
        { "transport", rel (0.26, 0.2, 0.12, 0.53) },
        { "preset bar", rel (0.41, 0.2, 0.26, 0.53) },
        { "Undo", rel (0.69, 0.22, 0.04, 0.49) },
        { "Redo", rel (0.725, 0.22, 0.04, 0.49) },
        { "RESET", rel (0.775, 0.08, 0.05, 0.8) },
        { "PANIC", rel (0.825, 0.08, 0.05, 0.8) },
        { "settings", rel (0.9, 0.08, 0.03, 0.8) },
        { "collapse", rel (0.94, 0.08, 0.03, 0.8) },
    };
    v.overlapsAllowed = {
        // Undo and Redo are one pill split by a divider; their icons sit inset from the
        // shared edge.
        { "Undo", "Redo" },
        // Touching rectangles: rounding may cross them by a pixel.
        { "RESET", "PANIC" },
    };
    return v;
}

//==============================================================================
// The chord editor: the selector row on top, the three tabs side by side below it, the big
// dice between the scale and the octave.
inline ViewRules chordEditorPanel()
{
    ViewRules v;
    v.view = "chord editor";
    v.children = {
        { "dice", [] (int W, int H) {
              const int side = std::max (0, std::min ((int) (0.2018 * H), (int) (0.07 * W)));
              return R ((int) (0.47 * W), (int) (0.09 * H), side, side);
          } },
        { "root Trigger", rel (0.132, 0.015, 0.031, 0.098) },
        { "recogniser", rel (0.165, 0.015, 0.031, 0.098) },
        { "scale dice", rel (0.392, 0.015, 0.031, 0.098) },
        { "chord dice", rel (0.927, 0.015, 0.031, 0.098) },
        { "chord Trigger", rel (0.96, 0.015, 0.031, 0.098) },
        { "scale Trigger", rel (0.425, 0.015, 0.031, 0.098) },
        { "root", rel (0.055, 0.017, 0.073, 0.1) },
        { "scale", rel (0.28, 0.017, 0.103, 0.1) },
        { "chord", rel (0.798, 0.017, 0.12, 0.1) },
        { "octave", rel (0.6, 0.017, 0.062, 0.1) },
        { "inversions tab", rel (0.0127, 0.3253, 0.3218, 0.63) },
        { "velocity tab", rel (0.336, 0.3253, 0.3216, 0.63) },
        { "arpeggiator/time tab", rel (0.66, 0.3253, 0.34, 0.63) },
    };
    return v;
}

//==============================================================================
// The settings panel: one column from the top, each item a share of the height, the
// mappings list taking what is left (45 %). Items with a width are centred. A column laid
// out by a flex box lands on whole pixels by cutting each edge towards zero.
inline ViewRules settingsPanel()
{
    struct Item
    {
        const char* child; // null for a gap
        float width;       // share of the width; 0 spans it
        float height;      // share of the height; 0 takes the rest
    };
    static const Item column[] = {
        { nullptr, 0, 0.02f },         { "title", 0, 0.025f },       { nullptr, 0, 0.01f },
        { "channel caption", 0, 0.02f }, { nullptr, 0, 0.005f },     { "channel", 0.8f, 0.05f },
        { nullptr, 0, 0.01f },         { "outputs caption", 0.94f, 0.02f }, { nullptr, 0, 0.005f },
        { "outputs", 0.94f, 0.14f },   { nullptr, 0, 0.02f },        { "mappings caption", 0.94f, 0.02f },
        { nullptr, 0, 0.005f },        { "mappings", 0.94f, 0 },     { nullptr, 0, 0.01f },
        { "voice distribution", 0.94f, 0.05f }, { nullptr, 0, 0.01f }, { "keyboard mode", 0.94f, 0.05f },
        { nullptr, 0, 0.01f },         { "velocity mode", 0.94f, 0.05f }, { nullptr, 0, 0.02f },
    };
    const auto place = [] (const char* child) {
        return [child] (int W, int H) {
            const float fw = (float) W, fh = (float) H;
            float fixed = 0;
            for (const auto& item : column)
                fixed += item.height * fh;
            float y = 0;
            for (const auto& item : column)
            {
                const float height = item.height > 0 ? item.height * fh : std::max (0.0f, fh - fixed);
                if (item.child != nullptr && std::string (item.child) == child)
                {
                    const float width = item.width > 0 ? item.width * fw : fw;
                    const float x = (fw - width) / 2;
                    return R::leftTopRightBottom ((int) x, (int) y, (int) (x + width), (int) (y + height));
                }
                y += height;
            }
            return R();
        };
    };

    ViewRules v;
    v.view = "settings panel";
    for (const auto& item : column)
        if (item.child != nullptr)
            v.children.push_back ({ item.child, place (item.child) });
    // The close square stands one title height left of the title's right end, grown by a
    // quarter of that height on every side.
    v.children.push_back ({ "close", [=] (int W, int H) {
                               const auto t = place ("title") (W, H);
                               const int side = t.getHeight();
                               return R (t.getRight() - 2 * side, t.getY(), side, side).expanded (side / 4);
                           } });
    // Reset and Clear at the right end of the mappings caption's line, twice its height,
    // packed to the right by a flex-box row (edges cut towards zero).
    const auto mappingsButton = [=] (bool clear) {
        return [=] (int W, int H) {
            const auto label = place ("mappings caption") (W, H).toFloat();
            const float w = (float) W, button = 0.16f * w, gap = 0.03f * w;
            const float y = label.getY() - label.getHeight() / 2, bottom = y + 2 * label.getHeight();
            const float right = label.getRight() - (clear ? 0.0f : button + gap);
            return R::leftTopRightBottom ((int) (right - button), (int) y, (int) right, (int) bottom);
        };
    };
    v.children.push_back ({ "Reset", mappingsButton (false) });
    v.children.push_back ({ "Clear", mappingsButton (true) });
    // Left of the lists, halfway down: the panel's inner fill.
    v.anchors = { { "settings fill", [] (int W, int H) { return juce::Point<int> (std::max (1, nearest (0.01 * W)), H / 2); }, 0xff272549 } };
    v.overlapsAllowed = {
        // The close square lies over the title's line (the title is left-aligned text).
        { "close", "title" },
        // The two buttons stand on the caption's line (its text is at the left) and reach
        // half a caption height above and below it: above into the gap, below over the
        // mappings list's top edge (the gap there is half as high).
        { "Reset", "mappings caption" },
        { "Clear", "mappings caption" },
        { "Reset", "mappings" },
        { "Clear", "mappings" },
    };
    return v;
}

//==============================================================================
// The recogniser while it waits for a file: the close square in the top-right corner, the
// open button in the middle, the progress bar low down.
inline ViewRules recogniserPanel()
{
    ViewRules v;
    v.view = "recogniser panel";
    v.children = {
        { "close", [] (int W, int H) {
              const int side = nearest (0.0275 * W);
              const int cx = nearest (0.97 * W), cy = nearest (0.025 * H);
              return R (cx - side / 2, cy - side / 2, side, side);
          } },
        { "open", rel (0.37f, 0.25f, 0.25f, 0.38f) },
        { "progress", rel (0.31f, 0.83f, 0.38f, 0.015f) },
    };
    v.anchors = { { "recogniser background", [] (int W, int H) { return juce::Point<int> (W / 20, H / 2); }, 0xff373664 } };
    return v;
}

// The recogniser's results cover the whole panel; the close square sits where the panel's
// does, the result buttons are packed from the top of their column (12 % of its height tall,
// 3 % apart), each on its rounded position and size.
inline ViewRules recogniserWithResults()
{
    ViewRules v;
    v.view = "recogniser panel";
    v.children = { { "results", [] (int W, int H) { return R (0, 0, W, H); } } };
    return v;
}

inline ViewRules detectionResults (int count)
{
    static const char* names[] = { "result 1", "result 2", "result 3", "result 4", "result 5", "result 6", "result 7", "result 8" };
    ViewRules v;
    v.view = "recogniser results";
    v.children = { { "close", recogniserPanel().children[0].bounds } };
    for (int i = 0; i < std::min (count, 8); ++i)
        v.children.push_back ({ names[i], [i] (int W, int H) {
                                   const float x = 0.15f * (float) W, y = 0.35f * (float) H, w = 0.7f * (float) W, h = 0.65f * (float) H;
                                   const float top = y + (float) i * (0.12f * h + 0.03f * h);
                                   return juce::Rectangle<float> (x, top, w, 0.12f * h).toNearestInt();
                               } });
    v.anchors = { { "results background", [] (int W, int H) { return juce::Point<int> (W / 20, H / 2); }, 0xff373664 } };
    return v;
}

//==============================================================================
// The fluid editor: the bend range over the upper 45 %, the amount below.
inline ViewRules fluidEditor()
{
    ViewRules v;
    v.view = "fluid editor";
    v.children = { { "bend range", rel (0, 0, 1, 0.45f) }, { "amount", rel (0, 0.45f, 1, 0.55f) } };
    return v;
}

// The about box: a click anywhere closes it, except on the link band across it.
inline ViewRules aboutBox()
{
    ViewRules v;
    v.view = "about box";
    v.children = {
        { "close", [] (int W, int H) { return R (0, 0, W, H); } },
        { "link", [] (int W, int H) { return R (0, nearest (0.65 * H), W, nearest (0.1 * H)); } },
    };
    v.overlapsAllowed = { { "close", "link" } };
    // Left of the centred texts, between the version band and the link band.
    v.anchors = { { "about background", [] (int W, int H) { return juce::Point<int> (W / 40, nearest (0.5 * H)); }, 0xff373664 } };
    return v;
}

// The note presets panel: the progression's entries in the left column, under a header band,
// with the mask over them; the bottom 8 % of the body is left for the hint.
inline ViewRules notePresetsPanel()
{
    const auto entries = [] (int W, int H) {
        const double m = 0.05 * H, w = W - 2 * m, h = H - 2 * m;
        const double hr = 0.9 * h, y0 = m + 0.1 * h;
        const double w1 = 0.5 * w - 0.01 * H, e = w1 / 100;
        return juce::Rectangle<double> (m + e, y0 + e, w1 - 2 * e, 0.92 * hr - 2 * e).toNearestInt();
    };
    ViewRules v;
    v.view = "note presets panel";
    v.children = { { "entries", entries }, { "mask", entries } };
    v.overlapsAllowed = { { "entries", "mask" } };
    return v;
}

//==============================================================================
// The frame every chord-editor tab shares: the infinity, lock and reset buttons down its
// left edge, the dice above them, the title across the top (only "VOICES" and "VELOCITY"
// have one; a timing tab's title is empty and gets an empty box at the corner).
inline ViewRules tabFrame (const char* title)
{
    const auto infinity = [] (int W, int H) {
        const float w = (float) W, h = (float) H;
        return R (juce::roundToInt (0.041f * w), juce::roundToInt (0.38f * h), juce::roundToInt (0.088f * w), juce::roundToInt (0.15f * h));
    };
    const auto below = [=] (float top) {
        return [=] (int W, int H) { return infinity (W, H).withY (juce::roundToInt (top * (float) H)); };
    };
    const std::string t (title);
    ViewRules v;
    v.view = title;
    v.children = {
        { "infinity", infinity },
        { "lock", below (0.574f) },
        { "reset", below (0.77f) },
        { "dice", [=] (int W, int H) {
              const float w = (float) W, h = (float) H;
              const float side = std::max (0.0f, std::min (0.135f * w, 0.205f * h));
              const auto inf = infinity (W, H).toFloat();
              const float top = inf.getCentreY() - side / 2 - 0.253f * h;
              return R (juce::roundToInt (inf.getCentreX() - side / 2), juce::roundToInt (top), juce::roundToInt (side), juce::roundToInt (side));
          } },
        { "title", [=] (int W, int H) {
              const float right = t == "VOICES" ? 0.35f * (float) W : t == "VELOCITY" ? 0.955f * (float) W : -1.0f;
              if (right < 0)
                  return R();
              return R (0, juce::roundToInt (0.04f * (float) H), juce::roundToInt (right), juce::roundToInt (0.062f * (float) H));
          } },
    };
    // The title's box runs from the left edge over the dice's top pixel; its text stands at
    // the box's right end, clear of the dice.
    v.overlapsAllowed = { { "title", "dice" } };
    return v;
}

//==============================================================================
// The VOICES tab, besides its frame: a grid of three columns (10, 8 and 31 fractions: the voice
// toggle, its lock, its octave switch) and seven rows (the header row of 100 fractions, a spacer
// of 10, five voice rows of 100) with gaps of 3 % of the height; the header row's third cell
// holds INVERT, the inversion box and its Trigger.
inline ViewRules inversionsTab()
{
    struct Cell
    {
        float x, y, w, h;
    };
    const auto cell = [] (int W, int H, int row, int column) {
        const R area = rel (0.2f, 0.01f, 0.72f, 0.92f) (W, H);
        const float gap = 0.03f * (float) H;
        const float unit = ((float) area.getHeight() - 6 * gap) / 610.0f;
        const float fraction = (float) area.getWidth() / 49.0f;
        static const float rowSize[] = { 100, 10, 100, 100, 100, 100, 100 };
        static const float columnSize[] = { 10, 8, 31 };
        // Track by track, as a grid adds them up.
        float y = (float) area.getY(), x = (float) area.getX();
        for (int r = 0; r < row; ++r)
            y += rowSize[r] * unit + gap;
        for (int c = 0; c < column; ++c)
            x += columnSize[c] * fraction;
        return Cell { x, y, columnSize[column] * fraction, rowSize[row] * unit };
    };
    // A grid puts each item on the smallest whole-pixel rectangle that holds its cell, so
    // cells that share a fractional edge overlap by a pixel.
    const auto rounded = [] (Cell c) { return juce::Rectangle<float> (c.x, c.y, c.w, c.h).getSmallestIntegerContainer(); };
    // The header cell holds no component; its bounds are rounded as they are.
    const auto header = [=] (int W, int H) {
        const auto c = cell (W, H, 0, 2);
        return juce::Rectangle<float> (c.x, c.y, c.w, c.h).toNearestInt();
    };
    const auto invert = [=] (int W, int H) {
        const auto a = header (W, H).toFloat();
        const float titleHeight = (float) juce::roundToInt (0.062f * (float) H);
        const float height = titleHeight / 0.65f;
        return juce::Rectangle<float> (a.getX() + 0.05f * a.getWidth(), a.getY() + (a.getHeight() - height) / 2 + 0.02f * a.getHeight(),
                                       0.35f * a.getWidth(), height)
            .toNearestInt();
    };

    ViewRules v;
    v.view = "VOICES tab";
    v.children = {
        { "INVERT", invert },
        { "inversion", [=] (int W, int H) {
              const auto a = header (W, H).toFloat();
              return juce::Rectangle<float> ((float) invert (W, H).getRight(), a.getY(), 0.25f * a.getWidth(), a.getHeight()).toNearestInt();
          } },
        { "inversion Trigger", [=] (int W, int H) {
              const auto a = header (W, H).toFloat();
              return juce::Rectangle<float> (a.getX() + 0.4f * a.getWidth(), a.getY(), a.getHeight(), a.getHeight()).toNearestInt();
          } },
    };
    static const char* toggles[] = { "voice 1 toggle", "voice 2 toggle", "voice 3 toggle", "voice 4 toggle", "voice 5 toggle" };
    static const char* locks[] = { "voice 1 lock", "voice 2 lock", "voice 3 lock", "voice 4 lock", "voice 5 lock" };
    static const char* octaves[] = { "voice 1 octave", "voice 2 octave", "voice 3 octave", "voice 4 octave", "voice 5 octave" };
    for (int k = 0; k < 5; ++k)
    {
        v.children.push_back ({ toggles[k], [=] (int W, int H) { return rounded (cell (W, H, 2 + k, 0)); } });
        v.children.push_back ({ locks[k], [=] (int W, int H) { return rounded (cell (W, H, 2 + k, 1)); } });
        v.children.push_back ({ octaves[k], [=] (int W, int H) { return rounded (cell (W, H, 2 + k, 2)); } });
    }
    // The Trigger sits over the box's left end; INVERT ends where both start, so rounding
    // may cross them by a pixel.
    v.overlapsAllowed = { { "inversion Trigger", "inversion" }, { "inversion Trigger", "INVERT" } };
    for (int k = 0; k < 5; ++k)
    {
        v.overlapsAllowed.push_back ({ toggles[k], locks[k] });
        v.overlapsAllowed.push_back ({ locks[k], octaves[k] });
    }
    return v;
}

//==============================================================================
// The third chord-editor tab: its arpeggiator, timing and synchronised-timing editors each
// fill it (one shows at a time); the ARP/TIME switch and the SYNC switch sit over them.
inline ViewRules arpTimeTab()
{
    const auto whole = [] (int W, int H) { return R (0, 0, W, H); };
    ViewRules v;
    v.view = "arpeggiator/time tab";
    v.children = {
        { "ARP/TIME", rel (0.53f, 0.01f, 0.35f, 0.135f) },
        { "SYNC", [] (int W, int H) {
              const float w = (float) W, h = (float) H, box = 0.08f * h;
              return R (juce::roundToInt (0.88f * w), juce::roundToInt (0.185f * h + 0.1f * box), juce::roundToInt (0.11f * w),
                        std::max (0, juce::roundToInt (box - 0.2f * box)));
          } },
        { "arpeggiator", whole },
        { "timing", whole },
        { "synchronised timing", whole },
    };
    v.overlapsAllowed = { { "arpeggiator", "*" }, { "timing", "*" }, { "synchronised timing", "*" } };
    return v;
}

//==============================================================================
// The library: a top band (10 % of the height) with the search box centred, the genre box
// beside it, the import's progress bar at its bottom left and the close button at its
// right; below it the category concertina on the left (37 % of the width) and the right
// column: the save form when it shows (21 % of the height), then the preset list.
inline ViewRules libraryPanel (bool savePanelShown, bool packShown = false)
{
    using F = juce::Rectangle<float>;
    ViewRules v;
    v.view = "library panel";
    const auto band = [] (float h) { return std::min (h, 0.1f * h); };
    const auto search = [=] (int W, int H) {
        const float w = (float) W, h = (float) H;
        return F ((w - 0.2f * w) / 2, (band (h) - 0.04f * h) / 2, 0.2f * w, 0.04f * h);
    };
    const auto column = [] (float w) { return std::min (w, 0.37f * w); };
    v.children = {
        { "search", [=] (int W, int H) { return search (W, H).toNearestInt(); } },
        { "genre", [=] (int W, int H) {
              const float w = (float) W, h = (float) H;
              const auto s = search (W, H);
              return F (s.getX() + 0.21f * w, s.getY() + 0.005f * h, 0.1f * w, s.getHeight() - 0.01f * h).toNearestInt();
          } },
        { "progress", [=] (int W, int H) {
              const float w = (float) W, h = (float) H, t = band (h);
              return F (0, t - std::min (t, 0.01f * h) + 0.003f * h, std::min (w, 0.3f * w), std::min (t, 0.01f * h) - 0.006f * h).toNearestInt();
          } },
        { "close", [=] (int W, int H) {
              const float w = (float) W, h = (float) H, t = band (h);
              const float side = std::min (w - std::min (w, 0.3f * w), t);
              return F (w - side + 0.01f * h, 0.01f * h, side - 0.02f * h, t - 0.02f * h).toNearestInt();
          } },
        { "categories", [=] (int W, int H) {
              const float w = (float) W, h = (float) H, t = band (h);
              return F (0, t, column (w), (h - t) - (h - t) / 100).toNearestInt();
          } },
        { "presets", [=] (int W, int H) {
              const float w = (float) W, h = (float) H, t = band (h), d = 0.0015f * w;
              const float rest = h - t;
              const float form = savePanelShown ? std::min (rest, 0.21f * h) : 0.0f;
              const float header = packShown ? std::min (rest - form, 0.25f * h) : 0.0f;
              return F (column (w) + 2 * d, t + form + header, std::max (0.0f, w - column (w) - 2 * d), rest - form - header).toNearestIntEdges();
          } },
    };
    // A shown pack's header stands between the save form (if any) and the list.
    if (packShown)
        v.children.push_back ({ "pack header", [=] (int W, int H) {
                                   const float w = (float) W, h = (float) H, t = band (h), d = 0.0015f * w;
                                   const float rest = h - t;
                                   const float form = savePanelShown ? std::min (rest, 0.21f * h) : 0.0f;
                                   return F (column (w) + 2 * d, t + form, std::max (0.0f, w - column (w) - 2 * d), std::min (rest - form, 0.25f * h))
                                       .toNearestIntEdges();
                               } });
    if (savePanelShown)
        v.children.push_back ({ "save form", [=] (int W, int H) {
                                   const float w = (float) W, h = (float) H, t = band (h), d = 0.0015f * w;
                                   return F (column (w) + 2 * d, t, std::max (0.0f, w - column (w) - 2 * d), std::min (h - t, 0.21f * h))
                                       .toNearestIntEdges();
                               } });
    // Left of the search box in the top band: only the panel's own fill.
    v.anchors = { { "library band", [] (int W, int H) { return juce::Point<int> (W / 10, H / 20); }, 0xff1d1d36 } };
    return v;
}

//==============================================================================
// A percentage p of a whole size S, as the popups take it: the integer product S·p over 100.
inline float percent (int size, int p) { return (float) (size * p) / 100.0f; }

// The popup layer: every popup on one centred rectangle, half the width and a quarter of the
// height; stacked popups cover each other on purpose.
inline ViewRules popupLayer (int count)
{
    static const char* names[] = { "popup 1", "popup 2", "popup 3", "popup 4" };
    ViewRules v;
    v.view = "popup layer";
    for (int i = 0; i < count; ++i)
        v.children.push_back ({ names[i], [] (int W, int H) {
                                   return R (juce::roundToInt (((float) W - percent (W, 50)) / 2), juce::roundToInt (((float) H - percent (H, 25)) / 2),
                                             juce::roundToInt (percent (W, 50)), juce::roundToInt (percent (H, 25)));
                               } });
    v.overlapsAllowed = { { "popup 1", "*" }, { "popup 2", "*" }, { "popup 3", "*" }, { "popup 4", "*" } };
    return v;
}

// A popup asking Yes, No or Cancel: the message under a top band of 15 %, the three buttons
// in a row a bottom margin above the lower edge.
inline ViewRules yesNoCancelPopup()
{
    struct Geometry
    {
        float T, M, C, Y, B, R;
    };
    const auto geometry = [] (int W, int H) {
        const float w = (float) W, h = (float) H;
        Geometry g;
        g.T = percent (H, 15);
        g.M = percent (W, 12);
        g.C = std::max (0.0f, w - 2 * g.M);
        const float A = std::max (0.0f, h - g.T);
        const float A2 = std::max (0.0f, A - percent (H, 7));
        g.B = std::min (A2, percent (H, 16));
        g.Y = g.T + A2 - g.B;
        g.R = A2 - g.B;
        return g;
    };
    using F = juce::Rectangle<float>;
    const auto third = [] (float C) { return C * 33.3f / 100.0f; };
    ViewRules v;
    v.view = "Yes/No/Cancel popup";
    v.children = {
        { "message", [=] (int W, int H) { const auto g = geometry (W, H); return F (g.M, g.T, g.C, g.R).toNearestInt(); } },
        { "Yes", [=] (int W, int H) {
              const auto g = geometry (W, H);
              const float t1 = std::min (g.C, third (g.C));
              return F (g.M, g.Y, std::max (0.0f, t1 - percent (W, 2)), g.B).toNearestInt();
          } },
        { "No", [=] (int W, int H) {
              const auto g = geometry (W, H);
              const float t1 = std::min (g.C, third (g.C)), rest = g.C - t1, t3 = std::min (rest, third (g.C));
              return F (g.M + t1, g.Y, rest - t3, g.B).toNearestInt();
          } },
        { "Cancel", [=] (int W, int H) {
              const auto g = geometry (W, H);
              const float t1 = std::min (g.C, third (g.C)), rest = g.C - t1, t3 = std::min (rest, third (g.C));
              return F (g.M + t1 + rest - t3 + percent (W, 2), g.Y, std::max (0.0f, t3 - percent (W, 2)), g.B).toNearestInt();
          } },
    };
    return v;
}

// A popup with one Ok button: the message under the 15 % top band, Ok across the content
// width a bottom margin above the lower edge.
inline ViewRules okPopup()
{
    using F = juce::Rectangle<float>;
    const auto rows = [] (int H) {
        const float T = percent (H, 15);
        const float A2 = std::max (0.0f, std::max (0.0f, (float) H - T) - percent (H, 7));
        const float B = std::min (A2, percent (H, 16));
        return std::array<float, 3> { T, A2 - B, B }; // top, message height, button height
    };
    ViewRules v;
    v.view = "Ok popup";
    v.children = {
        { "message", [=] (int W, int H) {
              const auto r = rows (H);
              return F (percent (W, 12), r[0], std::max (0.0f, (float) W - 2 * percent (W, 12)), r[1]).toNearestInt();
          } },
        { "Ok", [=] (int W, int H) {
              const auto r = rows (H);
              return F (percent (W, 12), r[0] + r[1], std::max (0.0f, (float) W - 2 * percent (W, 12)), r[2]).toNearestInt();
          } },
    };
    return v;
}

// The popup listing missing samples: a shorter top band (12 %), the list above the Ok button
// taking up to 40 % of the height (less 6 % for its gap), the message above the list.
inline ViewRules missingSamplesPopup()
{
    struct Geometry
    {
        float T, M, C, Y, B, R, L;
    };
    const auto geometry = [] (int W, int H) {
        const float h = (float) H;
        Geometry g;
        g.T = percent (H, 12);
        g.M = percent (W, 12);
        g.C = std::max (0.0f, (float) W - 2 * g.M);
        const float A2 = std::max (0.0f, std::max (0.0f, h - g.T) - percent (H, 7));
        g.B = std::min (A2, percent (H, 16));
        g.Y = g.T + A2 - g.B;
        g.R = A2 - g.B;
        g.L = std::min (g.R, percent (H, 40));
        return g;
    };
    using F = juce::Rectangle<float>;
    ViewRules v;
    v.view = "missing samples popup";
    v.children = {
        { "message", [=] (int W, int H) { const auto g = geometry (W, H); return F (g.M, g.T, g.C, g.R - g.L).toNearestInt(); } },
        { "list", [=] (int W, int H) {
              const auto g = geometry (W, H);
              return F (g.M, g.T + g.R - g.L, g.C, std::max (0.0f, g.L - percent (H, 6))).toNearestInt();
          } },
        { "Ok", [=] (int W, int H) { const auto g = geometry (W, H); return F (g.M, g.Y, g.C, g.B).toNearestInt(); } },
    };
    return v;
}

//==============================================================================
// The sequencer panel. The range slider and the step grid are their rectangles grown above
// and below so their thumbs and rows have room to draw.
inline ViewRules sequencerPanel()
{
    ViewRules v;
    v.view = "sequencer panel";
    v.children = {
        { "title", rel (0.068, 0.012, 0.0816, 0.19) },
        { "dice", [] (int W, int H) {
              const int side = nearest (std::max (0.0, 0.17 * H));
              return R (nearest (0.018 * W), nearest (0.044 * H), side, side);
          } },
        { "on/off switch", rel (0.171, 0.0417, 0.093, 0.126) },
        { "steps", rel (0.063, 0.23, 0.093, 0.126) },
        { "note length", rel (0.172, 0.23, 0.093, 0.126) },
        { "chords count", rel (0.735, 0.23, 0.095, 0.126) },
        { "infinity", rel (0.843, 0.23, 0.095, 0.126) },
        { "rhythmic presets", rel (0.735, 0.042, 0.178, 0.126) },
        { "note selector", rel (0.3881, 0.104, 0.226, 0.265) },
        { "note presets", rel (0.616, 0.247, 0.0235, 0.0966) },
        { "chord lock", rel (0.656, 0.23, 0.03, 0.126) },
        { "lock reset", rel (0.686, 0.23, 0.035, 0.126) },
        { "robot", rel (0.021278, 0.5575, 0.026, 0.12) },
        { "human", rel (0.02, 0.729, 0.0245, 0.12) },
        { "drag robot", rel (0.949, 0.5984, 0.0085, 0.0531) },
        { "drag human", rel (0.949, 0.7678, 0.0085, 0.0531) },
        { "delete robot", rel (0.969, 0.5984, 0.018, 0.0531) },
        { "delete human", rel (0.969, 0.7678, 0.018, 0.0531) },
        { "range", [] (int W, int H) {
              const double h = 0.0765 * H;
              return R (nearest (0.0635 * W), nearest (0.442 * H - 0.01275 * H), nearest (std::max (0.0, 0.8735 * W)),
                        h > 0 ? nearest (h) : 0);
          } },
        { "steps grid", [] (int W, int H) {
              const double h = 0.38208 * H;
              return R (nearest (0.0629 * W), nearest (0.595 * H - 0.03184 * H), nearest (std::max (0.0, 0.879 * W)),
                        h > 0 ? nearest (h) : 0);
          } },
        { "left", rel (0.03, 0.447, 0.0115, 0.0408) },
        { "right", rel (0.958, 0.447, 0.0115, 0.0408) },
        { "progression switch", rel (0.278, 0.23, 0.095, 0.126) },
        { "chord-name mask", [] (int W, int H) { return R (0, 0, W, H); } },
        { "chords-count mask", [] (int W, int H) { return rel (0.735, 0.23, 0.095, 0.126) (W, H).expanded (1); } },
    };
    v.overlapsAllowed = {
        { "chord-name mask", "*" },
        { "chords-count mask", "chords count" },
        // The lock and its reset share one backdrop; their rectangles touch, so rounding may
        // cross them by a pixel.
        { "chord lock", "lock reset" },
        // The left and right arrows sit at the range's ends, inside its grown rectangle.
        { "left", "range" },
        { "right", "range" },
    };
    return v;
}

//==============================================================================
// The mask over the sequencer while it is off: the ring is a square of the mask's height,
// centred and raised by 2 % of the height (so its top is cut on purpose); the chord name sits
// inside the ring.
inline ViewRules chordNameMask()
{
    ViewRules v;
    v.view = "chord-name mask";
    const auto ring = [] (int W, int H) { return R ((W - H) / 2, (int) (-0.02 * H), H, H); };
    v.children = {
        { "ring", ring },
        { "chord name", [=] (int W, int H) {
              const auto r = ring (W, H);
              const int dx = (int) (0.2 * H), dy = (int) (0.3 * H);
              return R (r.getX() + dx, r.getY() + dy, r.getWidth() - 2 * dx, r.getHeight() - 2 * dy);
          } },
    };
    v.overlapsAllowed = { { "ring", "chord name" } };
    v.mayLieOutside = { "ring" };
    return v;
}

//==============================================================================
inline ViewRules keyboardPanel (bool slotsShown)
{
    ViewRules v;
    v.view = "keyboard panel";
    v.children = {
        { "fluid settings", rel (0.026, 0.035, 0.0322, 0.19) },
        { "fluid switch", rel (0.052, 0.04, 0.0753, 0.1875) },
        { "chord name", rel (0.026, 0.38, 0.0931, 0.18) },
        { "PRESETS", rel (0.026, 0.598, 0.0931, 0.18) },
        { "octave down", rel (0.13, 0.035, 0.0178, 0.19) },
        { "octave up", rel (0.8622, 0.035, 0.0178, 0.19) },
        { "DRAG CHORD", rel (0.8806, 0.38, 0.0931, 0.18) },
        { "DRAG SEQ", rel (0.8806, 0.598, 0.0931, 0.18) },
        { "keyboard", slotsShown ? rel (0.15, 0, 0.71, 0.68) : rel (0.15, 0, 0.71, 1.0) },
        { "slots", slotsShown ? rel (0.15, 0.68, 0.71, 0.25) : rel (0.15, 1.0, 0.71, 0.4) },
    };
    // The fluid settings button and the fluid switch share one pill.
    v.overlapsAllowed = { { "fluid settings", "fluid switch" } };
    // Hidden slots wait below the panel's lower edge, clipped away.
    v.mayLieOutside = { "slots" };
    return v;
}

//==============================================================================
inline ViewRules padsPanel()
{
    ViewRules v;
    v.view = "pads panel";
    v.children = {
        { "Latch", rel (0.0158, 0.1492, 0.0717, 0.1051) },
        { "Edit", rel (0.91, 0.41, 0.072, 0.1) },
        { "Save", rel (0.91, 0.55, 0.072, 0.1) },
        { "Clear", rel (0.91, 0.69, 0.072, 0.1) },
        { "Clear All", rel (0.91, 0.83, 0.072, 0.1) },
    };
    // Sixteen pads on a grid of two rows and nine columns (the middle one empty and 0 px
    // wide), with gaps of 2 % of the grid's height: pads 1-4 over 5-8 on the left, 9-12 over
    // 13-16 on the right.
    for (int i = 0; i < 16; ++i)
    {
        static const char* names[] = { "pad 1", "pad 2", "pad 3", "pad 4", "pad 5", "pad 6", "pad 7", "pad 8",
                                       "pad 9", "pad 10", "pad 11", "pad 12", "pad 13", "pad 14", "pad 15", "pad 16" };
        v.children.push_back ({ names[i], [i] (int W, int H) {
                                   const R area = rel (0.139f, 0.15f, 0.73f, 0.77f) (W, H);
                                   // Single precision, as the panel's grid computes; each
                                   // pad's position and size rounded on their own.
                                   const float gap = 0.77f * (float) H * 2.0f / 100.0f;
                                   const float column = ((float) area.getWidth() - 8 * gap) / 8;
                                   const float row = ((float) area.getHeight() - gap) / 2;
                                   const int c = 5 * (i / 8) + (i % 4); // 0-based; column 4 is the empty one
                                   const int r = (i / 4) % 2;
                                   const float x = (float) area.getX() + (float) (c > 4 ? c - 1 : c) * column + (float) c * gap;
                                   const float y = (float) area.getY() + (float) r * (row + gap);
                                   return juce::Rectangle<float> (x, y, column, row).toNearestInt();
                               } });
    }
    return v;
}

//==============================================================================
// The header's transport: the play button a square at the left end, the tempo field up to
// 65 % of the width, the SYNC pill after it; all over one dark pill.
inline ViewRules transport()
{
    ViewRules v;
    v.view = "transport";
    v.children = {
        { "play", [] (int, int H) {
              const int m = nearest (H * 6 / 100.0);
              const int side = std::max (0, H - 2 * m);
              return R (m, m, side, side);
          } },
        { "tempo", [] (int W, int H) { return R (H, 0, nearest (std::max (0.0, W * 65 / 100.0 - H)), H); } },
        { "SYNC", [] (int W, int H) {
              const int n = nearest (H * 5 / 100.0);
              const double left = W * 65 / 100.0;
              return R (nearest (left + n), n, nearest (std::max (0.0, (W - left) - 2 * n)), std::max (0, H - 2 * n));
          } },
    };
    // The play square starts inside the tempo field's left end only when rounding makes the
    // square wider than the height allows; the field starts at x = H.
    v.anchors = { { "transport pill", [] (int, int H) { return juce::Point<int> (H + 1, std::max (0, H / 8)); }, 0xff2b2850 } };
    return v;
}

// The preset bar: the save icon at the right end, the load icon to its left (shifted 2 % of
// the width over the save icon), the name field with the two arrows over the rest.
inline ViewRules presetBar()
{
    using F = juce::Rectangle<float>;
    const auto rest = [] (int W) { return std::max (0.0f, (float) W - 2 * std::min ((float) W, 0.15f * (float) W)); };
    ViewRules v;
    v.view = "preset bar";
    v.children = {
        { "save", [] (int W, int H) {
              const float w = std::min ((float) W, 0.15f * (float) W);
              return F ((float) W - w, 0, w, (float) H).toNearestInt();
          } },
        { "load", [] (int W, int H) {
              const float s = std::min ((float) W, 0.15f * (float) W);
              const float w = std::min ((float) W - s, 0.15f * (float) W);
              return F ((float) W - s - w + 0.02f * (float) W, 0, w, (float) H).toNearestInt();
          } },
        { "name", [=] (int W, int H) {
              const float m = std::max (1.0f, std::floor (0.08f * (float) H));
              return F (m, m, std::max (0.0f, rest (W) - 2 * m), std::max (0.0f, (float) H - 2 * m)).toNearestInt();
          } },
        { "previous", [=] (int W, int H) { return F (0, 0, std::min (rest (W), 0.9f * (float) H), (float) H).toNearestInt(); } },
        { "next", [=] (int W, int H) {
              const float left = rest (W) - std::min (rest (W), 0.9f * (float) H);
              const float w = std::min (left, 0.9f * (float) H);
              return F (rest (W) - w, 0, w, (float) H).toNearestInt();
          } },
    };
    // The load icon overlaps the save icon by 2 % of the width on purpose; the name button
    // spans the field, the arrows lie over its ends (its text stands between them).
    v.overlapsAllowed = { { "load", "save" }, { "name", "previous" }, { "name", "next" } };
    // Above the name's text, right of the left arrow: only the field's pill shows.
    v.anchors = { { "preset field", [=] (int W, int H) { return juce::Point<int> ((int) (rest (W) / 2), std::max (0, H / 8)); }, 0xff2b2850 } };
    return v;
}

//==============================================================================
// The three tabs that edit one value per voice (velocity, timing, synchronised timing): the
// range slider across the top, five voice rows (top row: voice 5) of 8 % of the height spread
// evenly over the voice area by a flex-box column (each edge cut towards zero), and a mask
// over each row. The synchronised-timing masks run on to the tab's right edge, over the row's
// note-length label.
enum class VoiceTab
{
    velocity,
    timing,
    syncTiming
};

inline ViewRules voiceValueTab (VoiceTab tab)
{
    const float sliderWidth = tab == VoiceTab::velocity ? 0.785f : 0.73f;
    const auto row = [=] (int k) {
        return [=] (int W, int H) {
            const float w = (float) W, h = (float) H;
            const float x = 0.17f * w, y = 0.33f * h, width = sliderWidth * w, height = 0.6f * h;
            const float itemHeight = 0.08f * h;
            const float gap = (height - 5 * itemHeight) / 4;
            const float top = y + (float) k * (itemHeight + gap);
            return R::leftTopRightBottom ((int) x, (int) top, (int) (x + width), (int) (top + itemHeight));
        };
    };
    static const char* rows[] = { "row 1", "row 2", "row 3", "row 4", "row 5" };
    static const char* masks[] = { "mask 1", "mask 2", "mask 3", "mask 4", "mask 5" };
    ViewRules v;
    v.view = tab == VoiceTab::velocity ? "VELOCITY tab" : tab == VoiceTab::timing ? "timing tab" : "synchronised timing tab";
    v.children = { { "range", tab == VoiceTab::velocity ? rel (0.2025f, 0.185f, 0.7244f, 0.08f) : rel (0.1965f, 0.185f, 0.68f, 0.08f) } };
    for (int k = 0; k < 5; ++k)
    {
        v.children.push_back ({ rows[k], row (k) });
        if (tab == VoiceTab::syncTiming)
            v.children.push_back ({ masks[k], [=] (int W, int H) {
                                       const auto r = row (k) (W, H);
                                       return R (r.getX(), r.getY(), std::max (0, W - r.getX()), r.getHeight());
                                   } });
        else
            v.children.push_back ({ masks[k], [=] (int W, int H) { return row (k) (W, H).expanded (1); } });
        v.overlapsAllowed.push_back ({ masks[k], rows[k] });
    }
    // At the smallest sizes neighbouring rows are a pixel or two apart, so a mask grown by a
    // pixel may touch the next row.
    for (int k = 0; k + 1 < 5; ++k)
    {
        v.overlapsAllowed.push_back ({ masks[k], rows[k + 1] });
        v.overlapsAllowed.push_back ({ masks[k + 1], rows[k] });
        v.overlapsAllowed.push_back ({ masks[k], masks[k + 1] });
    }
    return v;
}

// The chord editor's range slider: the track a pill over the middle 80 % of the height; the
// middle of the width (value 64) lies between the thumbs for every default range.
inline ViewRules chordEditorRangeSlider()
{
    ViewRules v;
    v.view = "range slider";
    v.anchors = { { "range track", [] (int W, int H) { return juce::Point<int> (W / 2, H / 2); }, 0xff272549 } };
    return v;
}

//==============================================================================
// The arpeggiator tab: six mode buttons on a 3 × 2 grid (gaps of 2.5 % of the height), the mode Trigger left of the first
// row, the rate box and its Trigger, the swing slider along the bottom.
inline ViewRules arpeggiatorTab()
{
    using F = juce::Rectangle<float>;
    const auto mode = [] (int i) {
        return [=] (int W, int H) {
            const R area = rel (0.203f, 0.183f, 0.7612f, 0.3144f) (W, H);
            const float gap = std::max (0.025f * (float) H, 1.0f);
            const float column = ((float) area.getWidth() - 2 * gap) / 3, row = ((float) area.getHeight() - gap) / 2;
            const int c = i % 3, r = i / 3;
            return F ((float) area.getX() + (float) c * (column + gap), (float) area.getY() + (float) r * (row + gap), column, row)
                .toNearestInt();
        };
    };
    static const char* modes[] = { "RANDOM", "UP", "DOWN", "UP & DOWN", "DOWN & UP", "ALL" };
    ViewRules v;
    v.view = "arpeggiator tab";
    for (int i = 0; i < 6; ++i)
        v.children.push_back ({ modes[i], mode (i) });
    v.children.push_back ({ "mode Trigger", [=] (int W, int H) {
                               const float w = 0.0864f * (float) W, h = 0.1495f * (float) H;
                               const float cy = mode (0) (W, H).toFloat().getCentreY();
                               return F (0.1053f * (float) W - w / 2, cy - h / 2, w, h).toNearestInt();
                           } });
    v.children.push_back ({ "rate", rel (0.203f, 0.5851f, 0.2303f, 0.1443f) });
    v.children.push_back ({ "rate Trigger", rel (0.447f, 0.5825f, 0.0864f, 0.1469f) });
    v.children.push_back ({ "swing", rel (0.168f, 0.8196f, 0.825f, 0.0773f) });
    // Each mode lands on its cell's rounded position and size, so grid neighbours may share
    // the pixel their fractional edges fall in.
    v.overlapsAllowed = { { "RANDOM", "UP" }, { "UP", "DOWN" }, { "UP & DOWN", "DOWN & UP" }, { "DOWN & UP", "ALL" },
                          { "RANDOM", "UP & DOWN" }, { "UP", "DOWN & UP" }, { "DOWN", "ALL" } };
    // An unselected mode's pill at its left end, beside its centred text.
    v.anchors = { { "UP pill", [=] (int W, int H) {
                       const auto r = mode (1) (W, H);
                       return juce::Point<int> (r.getX() + std::max (1, r.getWidth() / 20), r.getCentreY());
                   }, 0xff2b2850 } };
    return v;
}

// One arpeggiator mode button: the mode's part over the left 70 %, the Trigger's part after a
// 2-pixel gap.
inline ViewRules arpModeButton()
{
    ViewRules v;
    v.view = "arpeggiator mode button";
    v.children = {
        { "mode", [] (int W, int H) { return R (0, 0, std::max (0, juce::roundToInt (0.7f * (float) W)), H); } },
        { "triggered", [] (int W, int H) {
              const int x = std::max (0, juce::roundToInt (0.7f * (float) W)) + 2;
              return R (x, 0, std::max (0, W - x), H);
          } },
    };
    return v;
}
//==============================================================================
// The library's search box: the clear icon a square at the right end, the text field from
// 45 % of the height up to it.
inline ViewRules searchBox()
{
    using F = juce::Rectangle<float>;
    ViewRules v;
    v.view = "search box";
    v.children = {
        { "clear", [] (int W, int H) {
              const float s = (float) std::min (W, H);
              return F ((float) W - s, 0, s, (float) H).toNearestInt();
          } },
        { "text", [] (int W, int H) {
              const float s = (float) std::min (W, H), left = 0.45f * (float) H;
              return F (left, 0, std::max (0.0f, (float) W - s - left), (float) H).toNearestInt();
          } },
    };
    return v;
}

// The save form over the preset list: the name field, three genre tags in a row (the middle
// one centred between the outer two), SAVE along the inner bottom, the close icon top right.
inline ViewRules saveForm()
{
    using F = juce::Rectangle<float>;
    struct Inner
    {
        float mx, my, iw, ih, B;
    };
    const auto inner = [] (int W, int H) {
        const float w = (float) W, h = (float) H;
        Inner i;
        i.mx = 0.15f * w;
        i.my = 0.15f * h;
        i.iw = std::max (0.0f, w - 2 * i.mx);
        i.ih = std::max (0.0f, h - 2 * i.my);
        i.B = i.my + i.ih;
        return i;
    };
    const auto tagHeight = [=] (int W, int H) {
        const float h = (float) H;
        return std::max (0.0f, std::min (std::max (0.0f, inner (W, H).B - 0.5f * h), 0.16f * h) - 0.05f * h);
    };
    const auto tag = [=] (int k) {
        return [=] (int W, int H) {
            const auto i = inner (W, H);
            const float bw = 0.32f * i.iw, y = 0.525f * (float) H, th = tagHeight (W, H);
            const float w0 = std::min (i.iw, bw), w2 = std::min (i.iw - w0, bw);
            const float x2 = i.mx + i.iw - w2;
            if (k == 0)
                return F (i.mx, y, w0, th).toNearestInt();
            if (k == 2)
                return F (x2, y, w2, th).toNearestInt();
            const float gapLeft = i.mx + w0;
            return F (gapLeft + (x2 - gapLeft - bw) / 2, y, bw, th).toNearestInt();
        };
    };
    ViewRules v;
    v.view = "save form";
    v.children = {
        { "name", [=] (int W, int H) {
              const auto i = inner (W, H);
              const float h = (float) H;
              return F (i.mx, 0.31f * h, i.iw, std::min (std::max (0.0f, i.B - 0.31f * h), 0.16f * h)).toNearestInt();
          } },
        { "tag 1", tag (0) },
        { "tag 2", tag (1) },
        { "tag 3", tag (2) },
        { "SAVE", [=] (int W, int H) {
              const auto i = inner (W, H);
              const float b = std::min (i.ih, 0.16f * (float) H);
              return F (i.mx, i.B - b, i.iw, b).toNearestInt();
          } },
        { "close", [] (int W, int H) {
              const float side = std::max (0.0f, 0.16f * (float) H);
              return F (0.924f * (float) W, 0.037f * (float) H, side, side).toNearestInt();
          } },
    };
    return v;
}
//==============================================================================
// The settings' voice distribution: five channel selectors, 12 % of the width each, spread
// by a flex-box row (free space between them, edges cut towards zero) over the band right of
// the caption.
inline ViewRules voiceDistribution()
{
    static const char* names[] = { "voice 1", "voice 2", "voice 3", "voice 4", "voice 5" };
    ViewRules v;
    v.view = "voice distribution";
    for (int k = 0; k < 5; ++k)
        v.children.push_back ({ names[k], [k] (int W, int H) {
                                   const float w = (float) W, h = (float) H;
                                   const float x = 0.35f * w, y = 0.1f * h, width = std::max (0.0f, w - 0.35f * w - 0.1f * h);
                                   const float item = 0.12f * w, gap = (width - 5 * item) / 4;
                                   const float left = x + (float) k * (item + gap);
                                   return R::leftTopRightBottom ((int) left, (int) y, (int) (left + item), (int) (y + 0.8f * h));
                               } });
    // Above the caption's text, left of the selectors.
    v.anchors = { { "voice distribution band", [] (int W, int H) { return juce::Point<int> ((int) (0.3f * (float) W), (int) (0.12f * (float) H)); },
                    0xff22203f } };
    return v;
}

// A settings switch ("Keyboard Mode", "Velocity Mode"): a band with the title, the two
// choices and the switch; above the left choice only the band shows.
inline ViewRules settingsSwitch()
{
    ViewRules v;
    v.view = "settings switch";
    v.anchors = { { "switch band", [] (int W, int H) { return juce::Point<int> ((int) (0.6f * (float) W), (int) (0.12f * (float) H)); },
                    0xff22203f } };
    return v;
}
//==============================================================================
// A grid of 18 preset buttons of one fraction each, with equal row and column gaps, in an
// area given in fractional pixels (rounded to whole pixels first). The framework's grid
// places them, as the Part names it: the rule fixes the area, the gaps and the cell order.
inline R presetGridCell (juce::Rectangle<float> area, float gap, int rows, int columns, int row, int column)
{
    juce::Grid grid;
    for (int r = 0; r < rows; ++r)
        grid.templateRows.add (juce::Grid::TrackInfo (juce::Grid::Fr (1)));
    for (int c = 0; c < columns; ++c)
        grid.templateColumns.add (juce::Grid::TrackInfo (juce::Grid::Fr (1)));
    grid.rowGap = grid.columnGap = juce::Grid::Px (gap);
    juce::Component cell;
    grid.items.add (juce::GridItem (cell).withArea (row + 1, column + 1));
    grid.performLayout (area.toNearestInt());
    return cell.getBounds();
}

inline const char* presetButtonName (int i)
{
    static const char* names[] = { "preset 1",  "preset 2",  "preset 3",  "preset 4",  "preset 5",  "preset 6",
                                   "preset 7",  "preset 8",  "preset 9",  "preset 10", "preset 11", "preset 12",
                                   "preset 13", "preset 14", "preset 15", "preset 16", "preset 17", "preset 18" };
    return names[i];
}

// The note presets' factory grid in the right column: 6 rows × 3 columns filled column by
// column (presets 1-6 down the first column), in the column's area less the gap on every side
// and 0.5 % of its height above and below.
inline ViewRules notePresetsGrid()
{
    const auto area = [] (int W, int H) {
        const float w = (float) W, h = (float) H, m = 0.05f * h;
        const float cw = w - 2 * m, ch = h - 2 * m;
        const float hr = 0.9f * ch, y0 = m + 0.1f * ch;
        const float x2 = m + 0.5f * cw + 0.01f * h, w2 = 0.5f * cw - 0.01f * h;
        const auto a = juce::Rectangle<float> (x2, y0, w2, hr).reduced (w2 / 100);
        return a;
    };
    ViewRules v;
    v.view = "note presets grid";
    for (int i = 0; i < 18; ++i)
        v.children.push_back ({ presetButtonName (i), [=] (int W, int H) {
                                   const auto a = area (W, H);
                                   const float gap = 0.01f * a.getWidth();
                                   return presetGridCell (a.reduced (gap).reduced (0, 0.005f * a.getHeight()), gap, 6, 3, i % 6, i / 6);
                               } });
    // Left of the column title, inside the panel's inner box.
    v.anchors = { { "note presets box", [] (int W, int H) { return juce::Point<int> ((int) (0.04f * (float) W), (int) (0.06f * (float) H)); },
                    0xff242442 } };
    return v;
}

// The rhythmic presets panel: the factory grid on the left (6 rows × 3 columns filled row by
// row), the save controls in the left half of the right area, the user list in its right half.
inline ViewRules rhythmicPresetsPanel()
{
    struct Frame
    {
        float d, cw, ch, x, rw, hw;
    };
    const auto frame = [] (int W, int H) {
        Frame f;
        f.d = 0.025f * (float) H;
        f.cw = std::max (0.0f, (float) W - 2 * f.d);
        f.ch = std::max (0.0f, (float) H - 2 * f.d);
        f.x = 0.5f * f.cw + 0.002f * f.cw;
        f.rw = std::max (0.0f, f.d + f.cw - f.x);
        f.hw = 0.5f * f.rw;
        return f;
    };
    using F = juce::Rectangle<float>;
    const auto editor = [=] (int W, int H) {
        const auto f = frame (W, H);
        return F (f.x + 0.195f * f.hw, f.d + 0.405f * f.ch, 0.64f * f.hw, 0.11f * f.ch).toNearestInt();
    };
    ViewRules v;
    v.view = "rhythmic presets panel";
    for (int i = 0; i < 18; ++i)
        v.children.push_back ({ presetButtonName (i), [=] (int W, int H) {
                                   const auto f = frame (W, H);
                                   const auto a = F (f.d, f.d, std::max (0.0f, 0.5f * f.cw - 0.002f * f.cw), f.ch);
                                   return presetGridCell (a, 0.005f * f.cw, 6, 3, i / 3, i % 3);
                               } });
    v.children.push_back ({ "name", editor });
    v.children.push_back ({ "SAVE", [=] (int W, int H) {
                               const auto f = frame (W, H);
                               return editor (W, H).withY (juce::roundToInt (f.d + 0.56f * f.ch));
                           } });
    v.children.push_back ({ "user presets", [=] (int W, int H) {
                               const auto f = frame (W, H);
                               return F (f.x + 0.5f * f.rw, f.d, 0.5f * f.rw, f.ch).toNearestInt();
                           } });
    // Below SAVE in the save controls' half of the inner box.
    v.anchors = { { "rhythmic presets box", [=] (int W, int H) {
                       const auto f = frame (W, H);
                       return juce::Point<int> ((int) (f.x + 0.1f * f.hw), (int) (f.d + 0.8f * f.ch));
                   }, 0xff242442 } };
    return v;
}
//==============================================================================
// The header of a shown pack: the cover a square at the left of the inner area (15 % of the
// height in), its add and remove buttons, then a text column of three rows (name, author,
// description), each with its edit button grown around a label-high square.
inline ViewRules packHeader()
{
    using F = juce::Rectangle<float>;
    struct Geometry
    {
        float p, iw, ih, s, x0, cw, R, r, L, y[3], rh[3];
    };
    const auto geometry = [] (int W, int H) {
        const float w = (float) W, h = (float) H;
        Geometry g;
        g.p = 0.15f * h;
        g.iw = std::max (0.0f, w - 2 * g.p);
        g.ih = std::max (0.0f, h - 2 * g.p);
        g.s = std::min (g.iw, g.ih);
        const float gap = std::min (g.iw - g.s, 0.05f * w);
        g.x0 = g.p + g.s + gap;
        g.cw = g.iw - g.s - gap;
        g.R = g.x0 + g.cw;
        g.r = g.ih / 3;
        g.L = (float) juce::roundToInt (0.32f * g.r);
        float left = g.ih, y = g.p;
        for (int k = 0; k < 3; ++k)
        {
            g.y[k] = y;
            g.rh[k] = std::min (left, g.r);
            y += g.rh[k];
            left -= g.rh[k];
        }
        return g;
    };
    const auto image = [=] (int W, int H) {
        const auto g = geometry (W, H);
        return F (g.p, g.p, g.s, g.ih);
    };
    const auto editButton = [=] (int k) {
        return [=] (int W, int H) {
            const auto g = geometry (W, H);
            const float bx = g.x0 + (k == 1 ? 0.11f : 0.18f) * (float) W;
            return F (bx, g.y[k], std::min (std::max (0.0f, g.R - bx), g.L), std::min (g.rh[k], g.L)).expanded (g.L).toNearestInt();
        };
    };
    const auto editor = [=] (int k) {
        return [=] (int W, int H) {
            const auto g = geometry (W, H);
            const float top = g.y[k] + std::min (g.rh[k], g.L);
            if (k == 2)
            {
                const float bottom = 0.97f * (float) H;
                return F (g.x0, std::min (bottom, top), g.cw, std::max (0.0f, bottom - top)).toNearestInt();
            }
            return F (g.x0, top, g.cw, std::min (g.rh[k] - std::min (g.rh[k], g.L), 1.2f * g.L)).toNearestInt();
        };
    };
    ViewRules v;
    v.view = "pack header";
    v.children = {
        { "background", [] (int W, int H) { return R (0, 0, W, H); } },
        { "cover", [=] (int W, int H) { return image (W, H).toNearestInt(); } },
        { "add cover", [=] (int W, int H) {
              const float side = 0.5f * (float) H;
              return F (side, side).withCentre (image (W, H).getCentre()).toNearestInt();
          } },
        { "remove cover", [=] (int W, int H) {
              const auto i = image (W, H);
              const float q = 0.1f * (float) H, qw = std::min (i.getWidth(), q), qh = std::min (i.getHeight(), q);
              return F (i.getRight() - qw, i.getY(), qw, qh).expanded (q).toNearestInt();
          } },
        { "edit name", editButton (0) },
        { "edit author", editButton (1) },
        { "edit description", editButton (2) },
        { "name", editor (0) },
        { "author", editor (1) },
        { "description", editor (2) },
    };
    v.overlapsAllowed = {
        // The blurred cover fills the header behind everything.
        { "background", "*" },
        // The add button lies on the empty cover; the remove button at the cover's corner,
        // grown past it.
        { "add cover", "cover" },
        { "remove cover", "cover" },
        // An edit button is grown by a label height around its square: it reaches over the
        // field below its label.
        { "edit name", "name" },
        { "edit author", "author" },
        { "edit description", "description" },
        { "edit author", "name" },
        { "edit description", "author" },
    };
    return v;
}
//==============================================================================
// A row of the settings' mappings list: inside the row less 3 % of its width at each side and
// a quarter of its height above and below, a flex-box row (edges cut towards zero) of the
// name (taking what is left), the CC/KEY switch (6 content heights) and the number box (3.5),
// each of the last two 0.8 content heights after the one before.
inline ViewRules mappingRow()
{
    struct Row
    {
        float x, y, w, ch;
    };
    const auto row = [] (int W, int H) {
        return Row { 0.03f * (float) W, 0.25f * (float) H, (float) W - 0.06f * (float) W, (float) H - 0.5f * (float) H };
    };
    const auto cut = [] (float x, float y, float w, float h) {
        return R::leftTopRightBottom ((int) x, (int) y, (int) (x + w), (int) (y + h));
    };
    ViewRules v;
    v.view = "mapping row";
    v.children = {
        { "name", [=] (int W, int H) {
              const auto r = row (W, H);
              return cut (r.x, r.y, std::max (0.0f, r.w - 11.1f * r.ch), r.ch);
          } },
        { "CC/KEY", [=] (int W, int H) {
              const auto r = row (W, H);
              const float name = std::max (0.0f, r.w - 11.1f * r.ch);
              return cut (r.x + name + 0.8f * r.ch, r.y, 6 * r.ch, r.ch);
          } },
        { "number", [=] (int W, int H) {
              const auto r = row (W, H);
              const float name = std::max (0.0f, r.w - 11.1f * r.ch);
              return cut (r.x + name + 7.6f * r.ch, r.y, 3.5f * r.ch, r.ch);
          } },
    };
    return v;
}

// A row of the settings' outputs list: the device box right of the icon's four row heights,
// shrunk by 15 % of the height on every side.
inline ViewRules outputRow()
{
    ViewRules v;
    v.view = "output row";
    v.children = { { "device", [] (int W, int H) {
                        const float h = (float) H, m = 0.15f * h;
                        const float x = 4 * h, w = std::max (0.0f, (float) W - 4 * h);
                        return juce::Rectangle<float> (x + m, m, std::max (0.0f, w - 2 * m), std::max (0.0f, h - 2 * m)).toNearestInt();
                    } } };
    return v;
}
//==============================================================================
// A preset row's name band (the row closed): from the right end of the width the scroll bar
// leaves, the open arrow, the favourite star and the rename icon (0.7 of the row height each),
// then the fast-slot box (10 % of the width); the rename field from the left gap (one row
// height) up to 2 % of the width short of the box (a factory row has neither). The row
// height is 7 % of the list's row unit closed, 22 % open.
inline ViewRules presetRow (int rowUnit, int scrollBar, bool userRow)
{
    using F = juce::Rectangle<float>;
    struct Band
    {
        float rowH, h1, F, gap;
    };
    const auto band = [=] (int W, int H) {
        Band b;
        b.rowH = (float) rowUnit * (7 * 0.01f);
        b.h1 = (float) std::min (H, (int) b.rowH);
        b.F = (float) std::max (0, W - scrollBar);
        b.gap = std::min (b.rowH, b.F);
        return b;
    };
    // The right edge of piece k (0: the arrow) and its width; what is left after it.
    struct Cut
    {
        float x, w, rest;
    };
    const auto piece = [=] (int W, int H, int k) {
        const auto b = band (W, H);
        float right = b.F, rest = b.F - b.gap;
        Cut c {};
        for (int i = 0; i <= k; ++i)
        {
            const float w = std::min (rest, i < 3 ? 0.7f * b.rowH : 0.1f * (float) W);
            c = { right - w, w, rest - w };
            right -= w;
            rest -= w;
        }
        return c;
    };
    const auto icon = [=] (int k) {
        return [=] (int W, int H) {
            const auto c = piece (W, H, k);
            return F (c.x, 0, c.w, band (W, H).h1).toNearestInt();
        };
    };
    ViewRules v;
    v.view = "preset row";
    v.children = {
        { "open", icon (0) },
        { "favourite", icon (1) },
        { "fast slot", [=] (int W, int H) {
              const auto b = band (W, H);
              const auto c = piece (W, H, 3);
              return F (c.x, 0.3f * b.rowH, c.w, std::max (0.0f, b.h1 - 0.6f * b.rowH)).toNearestInt();
          } },
    };
    // The icons touch; each rounded on its own, neighbours may share a pixel.
    v.overlapsAllowed = { { "open", "favourite" }, { "favourite", "rename" }, { "rename", "fast slot" } };

    // The open part below the name band: three genre tags across the row less 0.3 row heights
    // at each side (the middle one centred between the outer two), then the row's buttons at
    // the tags' places (LOAD SEQUENCER, LOAD PADS, delete on a user row).
    const auto tagBand = [=] (int W, int) {
        const float rowH = (float) rowUnit * (7 * 0.01f);
        const float extra = (float) (int) ((22 - 7) * 0.01f * (float) rowUnit);
        const float b = std::min (std::max (extra, 0.0f), 0.8f * rowH), m = 0.15f * rowH;
        const float U = std::max (0.0f, (float) W - 0.6f * rowH), x = 0.3f * rowH;
        const float w0 = std::min (U, 0.32f * U), w2 = std::min (U - w0, 0.32f * U), w1 = std::min (U - w0 - w2, 0.32f * U);
        const float x2 = x + U - w2;
        struct TagBand
        {
            float top, height, buttonsTop, x[3], w[3];
        };
        return TagBand { rowH + m, std::max (0.0f, b - 2 * m), rowH + b + m, { x, x + w0 + (x2 - (x + w0) - w1) / 2, x2 }, { w0, w1, w2 } };
    };
    static const char* tags[] = { "tag 1", "tag 2", "tag 3" };
    static const char* buttons[] = { "LOAD SEQUENCER", "LOAD PADS", "delete" };
    for (int k = 0; k < 3; ++k)
    {
        v.children.push_back ({ tags[k], [=] (int W, int H) {
                                   const auto t = tagBand (W, H);
                                   return F (t.x[k], t.top, t.w[k], t.height).toNearestInt();
                               } });
        if (userRow)
            v.children.push_back ({ buttons[k], [=] (int W, int H) {
                                       const auto t = tagBand (W, H);
                                       return F (t.x[k], t.buttonsTop, t.w[k], t.height).toNearestInt();
                                   } });
    }
    // A closed row keeps its open part laid out below its height, clipped until it opens.
    v.mayLieOutside = { "tag 1", "tag 2", "tag 3", "LOAD SEQUENCER", "LOAD PADS", "delete" };
    if (userRow)
    {
        v.children.push_back ({ "rename", icon (2) });
        v.children.push_back ({ "rename field", [=] (int W, int H) {
                                   const auto b = band (W, H);
                                   const auto c = piece (W, H, 3);
                                   return F (b.gap, 0.3f * b.rowH, std::max (0.0f, c.rest - 0.02f * (float) W),
                                             std::max (0.0f, b.h1 - 0.6f * b.rowH))
                                       .toNearestInt();
                               } });
    }
    return v;
}
//==============================================================================
// A pack's row in the category tree: the delete and export icons, squares of the row height,
// at the row's right end half a row height in from the tree's edge, delete rightmost.
inline ViewRules packRow (int treeWidth)
{
    using F = juce::Rectangle<float>;
    const auto right = [=] (int H) { return std::max (0.0f, (float) treeWidth - 0.5f * (float) H); };
    ViewRules v;
    v.view = "pack row";
    v.children = {
        { "delete", [=] (int, int H) {
              const float b = right (H), side = std::min (b, (float) H);
              return F (b - side, 0, side, (float) H).toNearestInt();
          } },
        { "export", [=] (int, int H) {
              const float b = right (H), side = std::min (b, (float) H), side2 = std::min (b - side, (float) H);
              return F (b - side - side2, 0, side2, (float) H).toNearestInt();
          } },
    };
    // The two icons touch; rounded each on its own they may share a pixel.
    v.overlapsAllowed = { { "delete", "export" } };
    return v;
}
} // namespace review
