#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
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
inline Rule rel (float x, float y, float w, float h)
{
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

// One view's rules: where each named child goes, which pairs of children may intersect, and
// which children may lie (partly) outside the view.
struct ViewRules
{
    const char* view;
    std::vector<ChildRule> children;
    std::vector<std::pair<const char*, const char*>> overlapsAllowed;
    std::vector<const char*> mayLieOutside;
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
inline ViewRules libraryPanel (bool savePanelShown)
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
              return F (column (w) + 2 * d, t + form, std::max (0.0f, w - column (w) - 2 * d), rest - form).toNearestInt();
          } },
    };
    if (savePanelShown)
        v.children.push_back ({ "save form", [=] (int W, int H) {
                                   const float w = (float) W, h = (float) H, t = band (h), d = 0.0015f * w;
                                   return F (column (w) + 2 * d, t, std::max (0.0f, w - column (w) - 2 * d), std::min (h - t, 0.21f * h))
                                       .toNearestInt();
                               } });
    // The list starts where the form ends; rounding may cross them by a pixel.
    v.overlapsAllowed = { { "save form", "presets" } };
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
} // namespace review
