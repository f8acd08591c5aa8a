#include "ReviewLayoutData.h"
#include "UiHarness.h"

#include "Resources.h"
#include "model/BWConstants.h"
#include "model/BWChordTables.h"
#include "ui/kit/BWAssets.h"

#include <FactoryPresets.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace review_text_fit_test
{

// Every fixed text a view draws, measured in the face it is drawn in, in the box its rules
// give it, at the sizes a host may give the editor. A one-line fitted text narrower than its
// box is fine; wider, JUCE squeezes it down to 70 % of its width and cuts it beyond that, and
// a text drawn "without squeezing" is cut at once. Box sizes come from the rules written down
// on their own (ReviewLayoutData.h), never from the views.

namespace
{
using R = juce::Rectangle<int>;
using review::ViewRules;

R ruleOf (const ViewRules& rules, const char* child, R parent)
{
    for (const auto& c : rules.children)
        if (std::string (c.child) == child)
            return c.bounds (parent.getWidth(), parent.getHeight()) + parent.getPosition();
    ADD_FAILURE() << "no rule for " << child << " in " << rules.view;
    return {};
}

// Where the views that hold fixed texts lie, for an editor of W x H (coordinates of the
// main view, with no overlay open).
R chordEditor (int W, int H) { return ruleOf (review::mainView (false), "chord editor", { 0, 0, W, H }); }
R sequencer (int W, int H) { return ruleOf (review::mainView (false), "sequencer", { 0, 0, W, H }); }
R keyboard (int W, int H) { return ruleOf (review::mainView (false), "keyboard", { 0, 0, W, H }); }
R header (int W, int H) { return ruleOf (review::mainView (false), "header", { 0, 0, W, H }); }
R pads (int W, int H) { return ruleOf (review::mainView (false), "pads", { 0, 0, W, H }); }

R settings (int W, int H) { return ruleOf (review::mainView (false, review::Overlay::settings), "settings", { 0, 0, W, H }); }
R inSettings (const char* c, int W, int H) { return ruleOf (review::settingsPanel(), c, settings (W, H)); }
R inChordEditor (const char* c, int W, int H) { return ruleOf (review::chordEditorPanel(), c, chordEditor (W, H)); }
R inSequencer (const char* c, int W, int H) { return ruleOf (review::sequencerPanel(), c, sequencer (W, H)); }
R inKeyboard (const char* c, int W, int H) { return ruleOf (review::keyboardPanel (false), c, keyboard (W, H)); }
R inHeader (const char* c, int W, int H) { return ruleOf (review::header(), c, header (W, H)); }
R inPads (const char* c, int W, int H) { return ruleOf (review::padsPanel(), c, pads (W, H)); }

enum class Face
{
    bold,
    extraBold,
    semiBold
};

// One fixed text (or a table of them) as a view draws it: the box the text is fitted into and
// the font height, both from the box's own size.
struct FitRule
{
    const char* view;
    const char* what;
    std::function<juce::StringArray()> texts;
    Face face;
    std::function<R (int W, int H)> box;            // the control the text belongs to
    std::function<float (R control)> fontHeight;    // from the control's size
    std::function<float (R control)> textWidth;     // the width the text is fitted into
    bool squeezeAllowed;
    float minimumScale = 0.7f;                      // how far a squeeze may go before the text is cut
    // A text laid out on several lines: each line break starts a line and a line wider than
    // the box wraps at its blanks; the lines share this height. Unset: one line.
    std::function<float (R control)> blockHeight = {};
};

juce::StringArray list (std::initializer_list<const char*> texts)
{
    juce::StringArray a;
    for (auto* t : texts)
        a.add (t);
    return a;
}

juce::StringArray scaleNames()
{
    juce::StringArray a;
    for (const auto& s : ScaleTable)
        a.add (s.name);
    return a;
}

juce::StringArray chordTypeNames()
{
    juce::StringArray a;
    for (const auto& c : ChordTypeTable)
        a.add (c.name);
    return a;
}

// A label keeps a border of 5 px left and right inside its box.
constexpr float labelBorders = 10.0f;

std::vector<FitRule> fitRules()
{
    const auto h = [] (R c) { return (float) c.getHeight(); };
    const auto w = [] (R c) { return (float) c.getWidth(); };
    return {
        // A checkable box: bold at 40 % of its height, in its width less a quarter of the
        // height on the left and the arrow's square on the right.
        { "chord editor", "root names", [] { return list ({ "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" }); },
          Face::bold, [] (int W, int H) { return inChordEditor ("root", W, H); }, [=] (R c) { return 0.40f * h (c); },
          [=] (R c) { return std::max (std::max (w (c) - 0.25f * h (c), 0.0f) - h (c), 0.0f); }, true },
        { "chord editor", "octaves", [] { return list ({ "-24", "-12", "0", "12", "24" }); }, Face::bold,
          [] (int W, int H) { return inChordEditor ("octave", W, H); }, [=] (R c) { return 0.40f * h (c); },
          [=] (R c) { return std::max (std::max (w (c) - 0.25f * h (c), 0.0f) - h (c), 0.0f); }, true },
        // A box with arrows: bold at 32 % of its height, between the two arrow icons (each
        // 0.6 h from its end).
        { "chord editor", "scale names", scaleNames, Face::bold, [] (int W, int H) { return inChordEditor ("scale", W, H); },
          [=] (R c) { return (float) (c.getHeight() * 32) / 100.0f; },
          [=] (R c) { return (float) juce::roundToInt (std::max (0.0f, w (c) - 1.2f * h (c))); }, true },
        { "chord editor", "chord types", chordTypeNames, Face::bold, [] (int W, int H) { return inChordEditor ("chord", W, H); },
          [=] (R c) { return (float) (c.getHeight() * 32) / 100.0f; },
          [=] (R c) { return (float) juce::roundToInt (std::max (0.0f, w (c) - 1.2f * h (c))); }, true },
        // The combo look's label: bold at 35 % of the height, between the left inset (half the
        // height) and the arrow (0.7 of the height), less the label's own borders.
        { "sequencer", "note lengths",
          [] { return list ({ "1/1", "1/2", "1/2T", "1/4", "1/4T", "1/8", "1/8T", "1/16", "1/16T", "1/32", "1/32T", "1/64" }); },
          Face::bold, [] (int W, int H) { return inSequencer ("note length", W, H); },
          [=] (R c) { return (float) (c.getHeight() * 35) / 100.0f; },
          [=] (R c) {
              const float a = std::min (w (c), 0.5f * h (c));
              const float b = std::min (w (c) - a, 0.7f * h (c));
              return (float) juce::roundToInt (std::max (w (c) - a - b, 0.0f)) - labelBorders;
          },
          true },
        { "sequencer", "title", [] { return list ({ "SEQUENCER" }); }, Face::bold,
          [] (int W, int H) { return inSequencer ("title", W, H); },
          [] (R) { return 0.0f; }, // replaced below: the title's font follows the panel's height
          [=] (R c) { return w (c) - labelBorders; }, true },
        // Two-segment switches: each caption in its half.
        { "sequencer", "on/off captions", [] { return list ({ "OFF", "ON" }); }, Face::bold,
          [] (int W, int H) { return inSequencer ("on/off switch", W, H); }, [=] (R c) { return 0.26f * h (c); },
          [=] (R c) { return 0.5f * w (c); }, true },
        { "sequencer", "progression captions", [] { return list ({ "PROG", "RAND" }); }, Face::bold,
          [] (int W, int H) { return inSequencer ("progression switch", W, H); }, [=] (R c) { return 0.25f * h (c); },
          [=] (R c) { return 0.5f * w (c); }, true },
        // The steps box's title: extra bold at 35 % of its height, in 0.1 W .. 0.5 W.
        { "sequencer", "steps title", [] { return list ({ "STEPS" }); }, Face::extraBold,
          [] (int W, int H) { return inSequencer ("steps", W, H); }, [=] (R c) { return 0.35f * h (c); },
          [=] (R c) { return 0.4f * w (c); }, true },
        { "keyboard", "PRESETS", [] { return list ({ "PRESETS" }); }, Face::bold,
          [] (int W, int H) { return inKeyboard ("PRESETS", W, H); }, [=] (R c) { return 0.35f * h (c); }, w, true },
        { "keyboard", "drag captions", [] { return list ({ "DRAG CHORD", "DRAG SEQ" }); }, Face::bold,
          [] (int W, int H) { return inKeyboard ("DRAG CHORD", W, H); }, [=] (R c) { return 0.23f * h (c); },
          [=] (R c) { return w (c) - 1.1f * h (c); }, true },
        { "keyboard", "BEND", [] { return list ({ "BEND" }); }, Face::bold,
          [] (int W, int H) { return inKeyboard ("fluid switch", W, H); }, [=] (R c) { return 0.30f * h (c); },
          [=] (R c) { return 0.7f * w (c); }, true },
        // The header's buttons: bold at 25 % of their height, across their width.
        { "header", "RESET", [] { return list ({ "RESET" }); }, Face::bold, [] (int W, int H) { return inHeader ("RESET", W, H); },
          [=] (R c) { return 0.25f * h (c); }, w, true },
        { "header", "PANIC", [] { return list ({ "PANIC" }); }, Face::bold, [] (int W, int H) { return inHeader ("PANIC", W, H); },
          [=] (R c) { return 0.25f * h (c); }, w, true },
        // The settings' captions: bold at the full height of their own box, in the box less the
        // label's borders; the mappings caption shares its line with RESET and CLEAR, which
        // stand at its right end (0.35 of the panel's width).
        { "settings", "title", [] { return list ({ "SETTINGS" }); }, Face::bold, [] (int W, int H) { return inSettings ("title", W, H); },
          h, [=] (R c) { return w (c) - labelBorders; }, true },
        { "settings", "channel caption", [] { return list ({ "MIDI CC Channel" }); }, Face::bold,
          [] (int W, int H) { return inSettings ("channel caption", W, H); }, h, [=] (R c) { return w (c) - labelBorders; }, true },
        { "settings", "outputs caption", [] { return list ({ "External MIDI Outputs" }); }, Face::bold,
          [] (int W, int H) { return inSettings ("outputs caption", W, H); }, h, [=] (R c) { return w (c) - labelBorders; }, true },
        { "settings", "mappings caption", [] { return list ({ "MIDI Mappings" }); }, Face::bold,
          [] (int W, int H) { return inSettings ("mappings caption", W, H); }, h,
          // The caption's box is 94 % of the panel wide and the buttons 35 %; its text starts
          // after the label's left border.
          [=] (R c) { return w (c) - (0.35f / 0.94f) * w (c) - labelBorders / 2; },
          true },
        // The pads panel's buttons: bold at 44 % of their height.
        { "pads", "button captions", [] { return list ({ "Latch", "Edit", "Save", "Clear", "Clear All" }); }, Face::bold,
          [] (int W, int H) { return inPads ("Clear All", W, H); }, [=] (R c) { return 0.44f * h (c); }, w, true },
    };
}

//==============================================================================
// The other views' fixed texts: the header's transport and preset bar, the about box, the
// fluid editor, the popups, the library, the preset panels, the settings, the recogniser,
// the chord editor's captions and tabs, and the menus the boxes open. Each box is written
// from the views' rules here, in the coordinates of the main view; a font height that
// follows another rectangle than the text's box takes that rectangle as the "control".

using F = juce::Rectangle<float>;

// The bold face under audit, for the menus that measure their items in it.
std::function<juce::Font (float)> auditedBoldFace = [] (float height) { return BWAssets::getBoldFont (height); };
juce::Font auditedBold (float height) { return auditedBoldFace (height); }

R mainChild (const char* child, review::Overlay overlay, int W, int H)
{
    return ruleOf (review::mainView (true, overlay), child, { 0, 0, W, H });
}

juce::StringArray noteNames() { return list ({ "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" }); }

juce::StringArray noteLengthNames()
{
    return list ({ "1/1", "1/2", "1/2T", "1/4", "1/4T", "1/8", "1/8T", "1/16", "1/16T", "1/32", "1/32T", "1/64" });
}

juce::StringArray genreNames() { return presetGenres; }

juce::StringArray factoryPresetNames()
{
    juce::StringArray a ("INIT");
    for (int i = 0; i < FactoryPresets::namedResourceListSize; ++i)
    {
        const auto file = juce::String (juce::CharPointer_UTF8 (FactoryPresets::originalFilenames[i]));
        if (file.endsWithIgnoreCase (".bwp"))
            a.add (file.dropLastCharacters (4));
    }
    return a;
}

juce::StringArray rhythmicPresetNames()
{
    juce::StringArray a;
    for (const auto& p : builtInRhythmicPresets)
        a.add (p.name);
    return a;
}

// A note preset's caption: its degrees as roman numerals, two blanks apart.
juce::StringArray notePresetCaptions()
{
    static const char* const degrees[] = { "I", "II", "III", "IV", "V", "VI", "VII" };
    juce::StringArray a;
    for (const auto& preset : notePresets)
    {
        juce::StringArray parts;
        for (auto d : preset)
            parts.add (degrees[d % 7]);
        a.add (parts.joinIntoString ("  "));
    }
    return a;
}

juce::StringArray mappingTargetNames()
{
    auto a = list ({ "Global Dice", "Infinity On/Off", "Infinity Steps", "Sequencer Steps", "Quantization", "Octave Transpose",
                     "Inversions Dice", "Velocity Dice", "Timing Dice", "Sequencer Dice" });
    for (int i = 1; i <= 16; ++i)
        a.add ("Load Preset " + juce::String (i));
    for (int i = 1; i <= 16; ++i)
        a.add ("Trigger Pad #" + juce::String (i));
    return a;
}

juce::StringArray mappingNumbers()
{
    juce::StringArray a ("-");
    for (int n = 0; n < 128; ++n)
        a.add ("CC" + juce::String (n));
    for (int n = 0; n < 128; ++n)
        a.add (noteNames()[n % 12] + juce::String (n / 12 - 1));
    return a;
}

juce::StringArray channelItems()
{
    juce::StringArray a ("OMNI");
    for (int n = 1; n <= 16; ++n)
        a.add (juce::String (n));
    return a;
}

juce::StringArray fastSlotItems()
{
    juce::StringArray a ("-");
    for (int n = 1; n <= 16; ++n)
        a.add (juce::String (n));
    return a;
}

// The longest recogniser proposal for each scale: the widest root with the scale's name.
juce::StringArray recogniserResults()
{
    juce::StringArray a;
    for (const auto& scale : scaleNames())
        for (const auto& root : list ({ "A", "C#" }))
            a.add ("Scale: " + root + "   Scale Type: " + scale);
    return a;
}

// The popups' messages as they read with a short name for the argument; "\r\n" breaks lines.
juce::StringArray popupMessages()
{
    const juce::String n ("\r\n"), arg ("Tour 1");
    juce::StringArray a;
    for (const juce::String& m : std::initializer_list<juce::String> {
             "Failed to create preset system on your drive." + n + n + "Please contact support if the problem persists.",
               "Failed to load image file.",
               "Failed to import pack." + n + n + "The file may be damaged.",
               "Failed to export pack.",
               "Pack with the following name already exists:" + n + n + arg,
               "Failed to assign pack image:" + n + n + arg,
               "Failed to load preset with name:" + n + n + arg,
               "Failed to save preset with name:" + n + n + arg,
               "Preset with the following name already exists:" + n + n + arg,
               "The preset or plugin state was saved with newer version of Tunehive",
               "Failed to import new user sample",
               "Are you sure you want to delete " + arg + " pack." + n + n + "Remove presets along with the pack?",
               "Are you sure you want to delete this preset:" + n + n + arg,
               "Are you sure you want to remove this folder from the list:" + n + n + arg,
         })
        a.add (m);
    return a;
}

// A popup's rectangle and its inner geometry (W, H the popup's size): the top band, the side
// margins, the content width, the button row and the message's height.
struct PopupGeometry
{
    float T, M, C, B, Y, R;
};

PopupGeometry popupGeometry (int W, int H, bool withList)
{
    PopupGeometry g;
    g.T = withList ? review::percent (H, 12) : review::percent (H, 15);
    g.M = review::percent (W, 12);
    g.C = std::max (0.0f, (float) W - 2 * g.M);
    const float A = std::max (0.0f, (float) H - g.T);
    const float A2 = std::max (0.0f, A - review::percent (H, 7));
    g.B = std::min (A2, review::percent (H, 16));
    g.Y = g.T + A2 - g.B;
    g.R = A2 - g.B;
    if (withList)
        g.R -= std::min (g.R, review::percent (H, 40));
    return g;
}

R popup (int W, int H)
{
    const auto layer = mainChild ("popup layer", review::Overlay::none, W, H);
    return ruleOf (review::popupLayer (1), "popup 1", layer);
}

R infoBox (int W, int H) { return mainChild ("info", review::Overlay::info, W, H); }
R library (int W, int H) { return mainChild ("library", review::Overlay::library, W, H); }
R recogniser (int W, int H) { return mainChild ("recogniser", review::Overlay::recogniser, W, H); }
R notePresetsPanel (int W, int H) { return mainChild ("note presets", review::Overlay::notePresets, W, H); }
R rhythmicPresetsPanel (int W, int H) { return mainChild ("rhythmic presets", review::Overlay::rhythmicPresets, W, H); }
R fluidEditor (int W, int H) { return mainChild ("fluid editor", review::Overlay::none, W, H); }
R inLibrary (const char* c, int W, int H) { return ruleOf (review::libraryPanel (true), c, library (W, H)); }
R inArpTimeTab (const char* c, int W, int H) { return ruleOf (review::arpTimeTab(), c, inChordEditor ("arpeggiator/time tab", W, H)); }
R inInversionsTab (const char* c, int W, int H) { return ruleOf (review::inversionsTab(), c, inChordEditor ("inversions tab", W, H)); }

// A combo box of the settings' look (arrow on the right): its label's room less the label's
// borders, at 35 % of the box's height.
float comboLabelRoom (R c)
{
    const float w = (float) c.getWidth(), h = (float) c.getHeight();
    const float a = std::min (w, 0.5f * h);
    const float b = std::min (w - a, 0.7f * h);
    return (float) juce::roundToInt (std::max (w - a - b, 0.0f)) - labelBorders;
}

// The width of the widest item of a menu, as the menu measures it: the column is as wide as
// its widest item's text in the measuring font plus one item height.
float menuColumn (const juce::StringArray& texts, const juce::Font& measuring, float itemHeight)
{
    float widest = 0;
    for (const auto& t : texts)
        widest = std::max (widest, measuring.getStringWidthFloat (t));
    return std::floor (widest + itemHeight);
}

// The row of a list of presets (the library's right column below the save form).
struct PresetRow
{
    float listWidth, rowH, extra;
};

PresetRow presetRow (int W, int H)
{
    const auto lib = library (W, H);
    const float h = (float) lib.getHeight();
    const float top = std::min (h, 0.1f * h);
    const int unit = (int) (h - top);
    const auto list = inLibrary ("presets", W, H);
    return { (float) list.getWidth(), (float) unit * 7.0f * 0.01f, (float) (int) ((22 - 7) * 0.01f * (float) unit) };
}

// The three tag boxes share a band: each 32 % of the usable width, the first at its left.
R tagBoxOfRow (int W, int H)
{
    const auto r = presetRow (W, H);
    const float m = 0.15f * r.rowH;
    const float b = std::min (std::max (r.extra, 0.0f), 0.8f * r.rowH);
    const float u = std::max (0.0f, r.listWidth - 0.6f * r.rowH);
    return F (0.3f * r.rowH, r.rowH + m, std::min (u, 0.32f * u), std::max (0.0f, b - 2 * m)).toNearestInt();
}

// A row of the library's category tree: (int) 5 % of the panel's height; its text from 4 % of
// the panel's width to as much before the tree's right edge (`toTheEdge`: up to the edge).
R categoryRowText (int W, int H, bool toTheEdge)
{
    const auto l = library (W, H);
    const float lw = (float) l.getWidth(), lh = (float) l.getHeight();
    const float m = 0.04f * lw;
    return F (m, 0, std::max (0.0f, std::min (lw, 0.37f * lw) - (toTheEdge ? 1 : 2) * m), (float) (int) (lh * 5 / 100)).toNearestInt();
}

// The save form's margins (15 % of its size), its first tag box and its SAVE button.
struct SaveForm
{
    R form;
    float mx, my, iw, ih;
};

SaveForm saveForm (int W, int H)
{
    const auto f = inLibrary ("save form", W, H);
    const float fw = (float) f.getWidth(), fh = (float) f.getHeight();
    const float mx = 0.15f * fw, my = 0.15f * fh;
    return { f, mx, my, std::max (0.0f, fw - 2 * mx), std::max (0.0f, fh - 2 * my) };
}

R saveFormTagBox (int W, int H)
{
    const auto s = saveForm (W, H);
    const float fh = (float) s.form.getHeight();
    const float th = std::max (0.0f, std::min (std::max (0.0f, s.my + s.ih - 0.5f * fh), 0.16f * fh) - 0.05f * fh);
    return F (s.mx, 0.525f * fh, std::min (s.iw, 0.32f * s.iw), th).toNearestInt() + s.form.getPosition();
}

R saveFormButton (int W, int H)
{
    const auto s = saveForm (W, H);
    const float bh = std::min (s.ih, 0.16f * (float) s.form.getHeight());
    return F (s.mx, s.my + s.ih - bh, s.iw, bh).toNearestInt() + s.form.getPosition();
}

// A row of the settings' mapping list is 5 % of the panel's height (whole pixels); its
// content is half of that.
float mappingContentHeight (int W, int H)
{
    return 0.5f * (float) std::max (1, (int) (0.05f * (float) settings (W, H).getHeight()));
}

std::vector<FitRule> otherViewsFitRules()
{
    const auto h = [] (R c) { return (float) c.getHeight(); };
    const auto w = [] (R c) { return (float) c.getWidth(); };
    std::vector<FitRule> rules = {
        // Header: the transport's SYNC pill (bold 35 % of its height, squeezed to 80 % at most)
        // and its tempo field (bold 37 % of the field's height, over the whole field).
        { "header", "transport SYNC", [] { return list ({ "SYNC" }); }, Face::bold,
          [] (int W, int H) {
              const auto t = inHeader ("transport", W, H);
              const float tw = (float) t.getWidth(), th = (float) t.getHeight();
              const float n = (float) juce::roundToInt (th * 5 / 100);
              return F (tw * 0.65f + n, n, std::max (0.0f, (tw - tw * 0.65f) - 2 * n), std::max (0.0f, th - 2 * n)).toNearestInt();
          },
          [=] (R c) { return 0.35f * h (c); }, w, true, 0.8f },
        { "header", "transport tempo", [] { return list ({ "120.00", "999.00" }); }, Face::bold,
          [] (int W, int H) {
              const auto t = inHeader ("transport", W, H);
              const float tw = (float) t.getWidth(), th = (float) t.getHeight();
              return F (th, 0, std::max (0.0f, tw * 0.65f - th), th).toNearestInt();
          },
          [=] (R c) { return 0.37f * h (c); }, w, true },
        // The preset bar: the name field takes what the save and load icons leave (70 %), less
        // a margin; its text runs between two squares of the field's height, not squeezed.
        { "header", "preset bar names", factoryPresetNames, Face::extraBold,
          [] (int W, int H) {
              const auto bar = inHeader ("preset bar", W, H);
              const float bw = (float) bar.getWidth(), bh = (float) bar.getHeight();
              const float m = std::max (1.0f, std::floor (0.08f * bh));
              return F (m, m, std::max (0.0f, bw * 0.7f - 2 * m), std::max (0.0f, bh - 2 * m)).toNearestInt();
          },
          [=] (R c) { return 0.42f * h (c); }, [=] (R c) { return std::max (0.0f, w (c) - 2 * h (c)); }, true },
        // The about box: three centred lines across its width, not squeezed.
        { "about box", "version line", [] { return list ({ "Tunehive Version 1.5.0" }); }, Face::bold, infoBox,
          [] (R c) { return (float) (3 * c.getHeight()) / 100.0f; }, w, false },
        { "about box", "legal line", [] { return list ({ "Copyright    2026 Brindlewick" }); }, Face::bold, infoBox,
          [] (R c) { return (float) (2 * c.getHeight()) / 100.0f; }, w, false },
        { "about box", "web address", [] { return list ({ "brindlewick.example" }); }, Face::semiBold, infoBox,
          [] (R c) { return (float) (2 * c.getHeight()) / 100.0f; }, w, false },
        // The fluid editor's captions under each slider, bold at 20 % of its width, across its
        // width, one line each, not squeezed.
        { "fluid editor", "captions", [] { return list ({ "MPE\nRANGE", " AMT." }); }, Face::bold, fluidEditor,
          [=] (R c) { return 0.2f * w (c); }, w, false },

        // Popups (W, H the popup's size): the title in the top band, semi-bold 8 % of H,
        // shortened with an ellipsis; the message in its label, semi-bold 7 % of H, wrapped
        // in the label's room; the buttons extra bold at 36 % of their height.
        { "popup", "titles", [] { return list ({ "Error", "Warning" }); }, Face::semiBold, popup,
          [] (R c) { return review::percent (c.getHeight(), 8); }, w, false },
        { "popup", "messages", popupMessages, Face::semiBold, popup, [] (R c) { return review::percent (c.getHeight(), 7); },
          [] (R c) { return popupGeometry (c.getWidth(), c.getHeight(), false).C - labelBorders; }, true, 0.7f,
          [] (R c) { return popupGeometry (c.getWidth(), c.getHeight(), false).R - 2; } },
        { "popup", "missing samples message", [] { return list ({ "The following audio samples are missing or invalid:" }); },
          Face::semiBold, popup, [] (R c) { return review::percent (c.getHeight(), 7); },
          [] (R c) { return popupGeometry (c.getWidth(), c.getHeight(), true).C - labelBorders; }, true, 0.7f,
          [] (R c) { return popupGeometry (c.getWidth(), c.getHeight(), true).R - 2; } },
        { "popup", "Ok", [] { return list ({ "Ok" }); }, Face::extraBold,
          [] (int W, int H) {
              const auto p = popup (W, H);
              const auto g = popupGeometry (p.getWidth(), p.getHeight(), false);
              return F (g.M, g.Y, g.C, g.B).toNearestInt() + p.getPosition();
          },
          [=] (R c) { return 0.36f * h (c); }, w, true },
        { "popup", "Yes/No", [] { return list ({ "Yes", "No" }); }, Face::extraBold,
          [] (int W, int H) {
              const auto p = popup (W, H);
              const auto g = popupGeometry (p.getWidth(), p.getHeight(), false);
              const float half = std::min (g.C, g.C * 50 / 100);
              const float gap = review::percent (p.getWidth(), 2);
              return F (g.M + half + gap, g.Y, std::max (0.0f, g.C - half - gap), g.B).toNearestInt() + p.getPosition();
          },
          [=] (R c) { return 0.36f * h (c); }, w, true },
        { "popup", "Yes/No/Cancel", [] { return list ({ "Yes", "No", "Cancel" }); }, Face::extraBold,
          [] (int W, int H) { return ruleOf (review::yesNoCancelPopup(), "Cancel", popup (W, H)); },
          [=] (R c) { return 0.36f * h (c); }, w, true },

        // The library (W, H the panel's size).
        { "library", "browser header", [] { return list ({ "Presets & Packs" }); }, Face::semiBold,
          [] (int W, int H) {
              const auto l = library (W, H);
              const float lw = (float) l.getWidth(), lh = (float) l.getHeight();
              return R (0, 0, juce::roundToInt (std::min (lw, 0.37f * lw)), (int) (0.06f * lh)) + l.getPosition();
          },
          [=] (R c) { return 0.38f * h (c); }, w, false },
        // Category rows: (int) 5 % of the panel's height; text from 4 % of the panel's width
        // to as much before the tree's right edge; "Packs" (it has sub-items) extra bold.
        { "library", "category rows", [] { return list ({ "All", "Factory Presets", "User Presets", "Favorites", "Create New Pack +" }); },
          Face::semiBold,
          [] (int W, int H) { return categoryRowText (W, H, false); },
          [=] (R c) { return 0.35f * h (c); }, w, false },
        { "library", "Packs row", [] { return list ({ "Packs" }); }, Face::extraBold,
          [] (int W, int H) { return categoryRowText (W, H, false); },
          [=] (R c) { return 0.35f * h (c); }, w, false },
        { "library", "import and browse rows", [] { return list ({ "Import Pack +", "Browse More Packs" }); }, Face::semiBold,
          [] (int W, int H) { return categoryRowText (W, H, true); },
          [=] (R c) { return 0.35f * h (c); }, w, false },
        // The search box's placeholder: semi-bold 45 % of its height, from half its height to
        // its right edge.
        { "library", "search placeholder", [] { return list ({ "Search.." }); }, Face::semiBold,
          [] (int W, int H) { return inLibrary ("search", W, H); }, [=] (R c) { return 0.45f * h (c); },
          [=] (R c) { return std::max (0.0f, w (c) - 0.5f * h (c)); }, false },
        // The genre box and every tag box: the label, semi-bold at 60 % of the box's height, in
        // the box less half its height for the arrow, less the label's borders.
        { "library", "genre box", [] { auto a = genreNames(); a.add ("Genre/Style"); return a; }, Face::semiBold,
          [] (int W, int H) { return inLibrary ("genre", W, H); }, [=] (R c) { return 0.6f * h (c); },
          [=] (R c) { return std::max (0.0f, w (c) - 0.5f * h (c)) - labelBorders; }, true },
        { "library", "save form title", [] { return list ({ "Save New Preset" }); }, Face::bold,
          [] (int W, int H) { return inLibrary ("save form", W, H); }, [=] (R c) { return 0.085f * h (c); }, w, false },
        { "library", "save form tags", genreNames, Face::semiBold, saveFormTagBox, [=] (R c) { return 0.6f * h (c); },
          [=] (R c) { return std::max (0.0f, w (c) - 0.5f * h (c)) - labelBorders; }, true },
        { "library", "save form SAVE", [] { return list ({ "SAVE" }); }, Face::extraBold, saveFormButton,
          [=] (R c) { return 0.36f * h (c); }, w, true },
        // A preset row: the name semi-bold at 30 % of the closed row's height, from 1.2 row
        // heights to 4 row heights before the list's right edge, one line, not squeezed.
        { "library", "preset row names", factoryPresetNames, Face::semiBold,
          [] (int W, int H) {
              const auto r = presetRow (W, H);
              return F (1.2f * r.rowH, 0, std::max (0.0f, std::max (0.0f, r.listWidth - 1.2f * r.rowH) - 4 * r.rowH), r.rowH).toNearestInt();
          },
          [=] (R c) { return 0.30f * h (c); }, w, true },
        { "library", "preset row fast slot", fastSlotItems, Face::bold,
          [] (int W, int H) {
              const auto r = presetRow (W, H);
              const float h1 = std::floor (r.rowH);
              return F (0, 0.3f * r.rowH, 0.1f * r.listWidth, std::max (0.0f, h1 - 0.6f * r.rowH)).toNearestInt();
          },
          [=] (R c) { return 0.65f * h (c); }, [=] (R c) { return w (c) - labelBorders; }, true },
        { "library", "preset row tags", genreNames, Face::semiBold, tagBoxOfRow, [=] (R c) { return 0.6f * h (c); },
          [=] (R c) { return std::max (0.0f, w (c) - 0.5f * h (c)) - labelBorders; }, true },
        // The load buttons: on a user row each as wide as a tag box, on a factory row from
        // the first tag box's left to a gap before the middle one's centre.
        { "library", "user row load buttons", [] { return list ({ "LOAD SEQUENCER", "LOAD PADS" }); }, Face::extraBold, tagBoxOfRow,
          [=] (R c) { return 0.42f * h (c); }, w, true },
        { "library", "factory row load buttons", [] { return list ({ "LOAD SEQUENCER", "LOAD PADS" }); }, Face::extraBold,
          [] (int W, int H) {
              const auto r = presetRow (W, H);
              const auto t0 = tagBoxOfRow (W, H);
              const float u = std::max (0.0f, r.listWidth - 0.6f * r.rowH);
              const float rest = u - 2 * (float) t0.getWidth();
              const float centre = (float) t0.getRight() + rest / 2; // the middle box is centred in what the outer two leave
              return F ((float) t0.getX(), (float) t0.getY(), std::max (0.0f, centre - (float) t0.getX() - 0.01f * r.listWidth),
                        (float) t0.getHeight())
                  .toNearestInt();
          },
          [=] (R c) { return 0.42f * h (c); }, w, true },

        // The note presets panel (W, H its size): the two column titles and the hint in the
        // margins of its content, and the 18 preset buttons of its grid.
        { "note presets", "column titles", [] { return list ({ "SELECTED KEYS", "FACTORY PRESETS" }); }, Face::bold, notePresetsPanel,
          [] (R c) { return 0.045f * ((float) c.getHeight() - 2 * 0.02f * (float) c.getHeight()); },
          [] (R c) {
              const float g = 0.02f * (float) c.getHeight();
              return 0.5f * ((float) c.getWidth() - 2 * g) - 0.01f * (float) c.getHeight();
          },
          true },
        { "note presets", "hint", [] { return list ({ "DRAG TO RE-ARRANGE, DOUBLE-CLICK TO REMOVE" }); }, Face::bold, notePresetsPanel,
          [] (R c) { return 0.042f * ((float) c.getHeight() - 2 * 0.02f * (float) c.getHeight()); },
          [] (R c) {
              const float g = 0.02f * (float) c.getHeight();
              return 0.98f * (0.5f * ((float) c.getWidth() - 2 * g) - 0.01f * (float) c.getHeight());
          },
          true },
        { "note presets", "preset buttons", notePresetCaptions, Face::bold,
          [] (int W, int H) {
              const auto p = notePresetsPanel (W, H);
              const float pw = (float) p.getWidth(), ph = (float) p.getHeight();
              const float m = 0.05f * ph, cw = pw - 2 * m, chh = ph - 2 * m;
              const float hr = 0.9f * chh, y0 = m + 0.1f * chh;
              const float x2 = m + 0.5f * cw + 0.01f * ph, w2 = 0.5f * cw - 0.01f * ph, e2 = w2 / 100;
              const F area (x2 + e2, y0 + e2, w2 - 2 * e2, hr - 2 * e2);
              const float gap = 0.01f * area.getWidth();
              const auto grid = area.reduced (gap, gap).reduced (0, 0.005f * area.getHeight());
              return F (0, 0, (grid.getWidth() - 2 * gap) / 3, (grid.getHeight() - 5 * gap) / 6).toNearestInt();
          },
          [=] (R c) { return 0.40f * h (c); }, w, true },
        // The rhythmic presets panel: its 18 factory buttons (27 % of their height), the save
        // area's caption and its SAVE button (40 % of its height, not squeezed).
        { "rhythmic presets", "preset buttons", rhythmicPresetNames, Face::bold,
          [] (int W, int H) {
              const auto p = rhythmicPresetsPanel (W, H);
              const float pw = (float) p.getWidth(), ph = (float) p.getHeight();
              const float d = 0.025f * ph, cw = std::max (0.0f, pw - 2 * d), chh = std::max (0.0f, ph - 2 * d);
              const float gw = std::max (0.0f, 0.5f * cw - 0.002f * cw), gap = 0.005f * cw;
              return F (0, 0, (gw - 2 * gap) / 3, (chh - 5 * gap) / 6).toNearestInt();
          },
          [=] (R c) { return 0.27f * h (c); }, w, true },
        { "rhythmic presets", "save caption", [] { return list ({ "SAVE NEW PRESET.." }); }, Face::bold,
          [] (int W, int H) {
              const auto p = rhythmicPresetsPanel (W, H);
              const float pw = (float) p.getWidth(), ph = (float) p.getHeight();
              const float d = 0.025f * ph, cw = std::max (0.0f, pw - 2 * d), chh = std::max (0.0f, ph - 2 * d);
              const float bw = std::max (0.0f, d + 0.485f * cw);
              return F (0, 0, 0.5f * bw, chh).toNearestInt(); // the height stands for the content's
          },
          [=] (R c) { return 0.045f * h (c); }, w, true },
        { "rhythmic presets", "SAVE", [] { return list ({ "SAVE" }); }, Face::bold,
          [] (int W, int H) {
              const auto p = rhythmicPresetsPanel (W, H);
              const float pw = (float) p.getWidth(), ph = (float) p.getHeight();
              const float d = 0.025f * ph, cw = std::max (0.0f, pw - 2 * d), chh = std::max (0.0f, ph - 2 * d);
              const float x = 0.5f * cw + 0.002f * cw, rw = std::max (0.0f, d + cw - x), hw = 0.5f * rw;
              return F (0, 0, 0.64f * hw, 0.11f * chh).toNearestInt();
          },
          [=] (R c) { return 0.40f * h (c); }, w, false },

        // Settings (w, h the panel's size).
        { "settings", "Reset/Clear", [] { return list ({ "Reset", "Clear" }); }, Face::bold,
          [] (int W, int H) {
              const auto s = settings (W, H);
              const auto caption = inSettings ("mappings caption", W, H);
              return F (0, 0, 0.16f * (float) s.getWidth(), 2.0f * (float) caption.getHeight()).toNearestInt();
          },
          [=] (R c) { return 0.42f * h (c); }, w, true },
        { "settings", "channel box", channelItems, Face::bold, [] (int W, int H) { return inSettings ("channel", W, H); },
          [=] (R c) { return (float) (c.getHeight() * 35) / 100.0f; }, comboLabelRoom, true },
        { "settings", "voice distribution caption", [] { return list ({ "Voice distribution" }); }, Face::extraBold,
          [] (int W, int H) { return inSettings ("voice distribution", W, H); }, [=] (R c) { return 0.35f * h (c); },
          [=] (R c) { return std::max (0.0f, 0.5f * w (c) - 0.35f * h (c)); }, true },
        // A voice selector: 12 % of the component's width, 80 % of its height; its number in
        // the left 40 %, the channel in 42 % of it.
        { "settings", "voice numbers", [] { return list ({ "1", "2", "3", "4", "5" }); }, Face::bold,
          [] (int W, int H) {
              const auto v = inSettings ("voice distribution", W, H);
              return F (0, 0, 0.12f * (float) v.getWidth(), 0.8f * (float) v.getHeight()).toNearestInt();
          },
          [=] (R c) { return 0.5f * h (c); }, [=] (R c) { return 0.4f * w (c); }, true },
        { "settings", "voice channels", [] { return list ({ "1", "9", "10", "16" }); }, Face::bold,
          [] (int W, int H) {
              const auto v = inSettings ("voice distribution", W, H);
              return F (0, 0, 0.12f * (float) v.getWidth(), 0.8f * (float) v.getHeight()).toNearestInt();
          },
          [=] (R c) { return 0.4f * h (c); }, [=] (R c) { return (float) juce::roundToInt (0.42f * w (c)); }, true },
        // The two switches: the title from 0.35 h to half the width; the two states each in
        // 17 % of the width; none squeezed.
        { "settings", "switch titles", [] { return list ({ "Keyboard Mode", "Velocity Mode" }); }, Face::extraBold,
          [] (int W, int H) { return inSettings ("keyboard mode", W, H); }, [=] (R c) { return 0.35f * h (c); },
          [=] (R c) { return (float) juce::roundToInt (std::max (0.0f, 0.5f * w (c) - 0.35f * h (c))); }, false },
        { "settings", "switch states", [] { return list ({ "Absolute", "Relative", "OFF", "ON" }); }, Face::extraBold,
          [] (int W, int H) { return inSettings ("keyboard mode", W, H); }, [=] (R c) { return 0.35f * h (c); },
          [=] (R c) { return (float) juce::roundToInt (0.17f * w (c)); }, false },
        // A mapping row: 5 % of the panel's height (whole pixels), its content inset by 3 % of
        // the row's width and 25 % of its height; the name takes what the switch (6 ch) and the
        // number (3.5 ch), each after a margin of 0.8 ch, leave, less the label's borders.
        { "settings", "mapping names", mappingTargetNames, Face::bold,
          [] (int W, int H) {
              const auto s = settings (W, H);
              const auto list = inSettings ("mappings", W, H);
              const float rowH = (float) std::max (1, (int) (0.05f * (float) s.getHeight()));
              const float rowW = (float) list.getWidth() - 8; // the list scrolls: its bar takes 8 pixels
              const float ch = 0.5f * rowH, cw = rowW - 0.06f * rowW;
              return F (0, 0, std::max (0.0f, cw - 6.8f * ch - 4.3f * ch), ch).toNearestInt();
          },
          [=] (R c) { return 0.85f * h (c); }, [=] (R c) { return w (c) - labelBorders; }, true },
        { "settings", "mapping KEY/CC", [] { return list ({ "KEY", "CC" }); }, Face::bold,
          [] (int W, int H) {
              const float ch = mappingContentHeight (W, H);
              return F (0, 0, 6 * ch, ch).toNearestInt();
          },
          [=] (R c) { return 0.6f * h (c); }, [=] (R c) { return (float) juce::roundToInt ((w (c) - 2.2f * h (c)) / 2 - 0.25f * h (c)); },
          false },
        { "settings", "mapping numbers", mappingNumbers, Face::extraBold,
          [] (int W, int H) {
              const float ch = mappingContentHeight (W, H);
              return F (0, 0, 3.5f * ch, ch).toNearestInt();
          },
          [=] (R c) { return 0.85f * h (c); }, [=] (R c) { return w (c) - labelBorders; }, true },

        // The recogniser (w, h the panel's size).
        { "recogniser", "drop hint", [] { return list ({ "Click or Drop your Audio or MIDI file here" }); }, Face::bold, recogniser,
          [] (R c) { return 0.03f * (float) c.getHeight(); }, w, true },
        { "recogniser", "analysis hint", [] { return list ({ "Tunehive will analyze the imported file\nand will suggest the appropriate Scale & Key" }); },
          Face::bold, recogniser, [] (R c) { return 0.025f * (float) c.getHeight(); }, w, false, 1.0f,
          [] (R c) { return 0.33f * (float) c.getHeight(); } },
        { "recogniser", "no scale", [] { return list ({ "No Scale Detected. Please try with another file" }); }, Face::bold, recogniser,
          [] (R c) { return 0.025f * (float) c.getHeight(); }, w, true },
        { "recogniser", "results title", [] { return list ({ "Identification Completed\nChoose one of the combinations below" }); },
          Face::bold, recogniser, [] (R c) { return 0.035f * (float) c.getHeight(); }, w, false, 1.0f,
          [] (R c) { return 0.1f * (float) c.getHeight(); } },
        // A proposal: bold at 55 % of the button's height (12 % of 65 % of the panel), wrapped
        // by word over the whole button; a second line would not fit its height.
        { "recogniser", "results", recogniserResults, Face::bold,
          [] (int W, int H) {
              const auto r = recogniser (W, H);
              return F (0, 0, 0.7f * (float) r.getWidth(), 0.12f * 0.65f * (float) r.getHeight()).toNearestInt();
          },
          [=] (R c) { return 0.55f * h (c); }, w, false, 1.0f, h },

        // The chord editor's captions over its boxes: bold 2.8 % of its height in 7 % of its width.
        { "chord editor", "box captions", [] { return list ({ "SCALE", "SCALE TYPE", "OCTAVE", "CHORD TYPE" }); }, Face::bold, chordEditor,
          [] (R c) { return 0.028f * (float) c.getHeight(); }, [] (R c) { return (float) juce::roundToInt (0.07f * (float) c.getWidth()); },
          true },
        // The tab titles: bold at their box's height, right-aligned in the label (less its borders).
        { "chord editor", "VOICES title", [] { return list ({ "VOICES" }); }, Face::bold,
          [] (int W, int H) { return ruleOf (review::tabFrame ("VOICES"), "title", inChordEditor ("inversions tab", W, H)); }, h,
          [=] (R c) { return w (c) - labelBorders; }, true },
        { "chord editor", "VELOCITY title", [] { return list ({ "VELOCITY" }); }, Face::bold,
          [] (int W, int H) { return ruleOf (review::tabFrame ("VELOCITY"), "title", inChordEditor ("velocity tab", W, H)); }, h,
          [=] (R c) { return w (c) - labelBorders; }, true },
        { "chord editor", "INVERT", [] { return list ({ "INVERT" }); }, Face::bold,
          [] (int W, int H) { return inInversionsTab ("INVERT", W, H); }, [=] (R c) { return 0.52f * h (c); }, w, false },
        { "chord editor", "inversion box", [] { return list ({ "-4", "-3", "-2", "-1", "0", "1", "2", "3", "4" }); }, Face::bold,
          [] (int W, int H) { return inInversionsTab ("inversion", W, H); }, [=] (R c) { return 0.5f * h (c); },
          [=] (R c) { return (float) juce::roundToInt (w (c) - 0.7f * h (c)); }, false },
        // An octave switch: three segments of a quarter of its width, bold at 42 % of its height.
        { "chord editor", "voice octaves", [] { return list ({ "-12", "0", "+12" }); }, Face::bold,
          [] (int W, int H) { return inInversionsTab ("voice 1 octave", W, H); }, [=] (R c) { return 0.42f * h (c); },
          [=] (R c) {
              const float m = (float) (int) (h (c) * 10 / 100);
              return std::min (0.25f * w (c), (w (c) - 2 * m) / 3);
          },
          true },
        // ARP/TIME: two segments of half the width shrunk into the switch less its margins,
        // bold at 40 % of its height.
        { "chord editor", "ARP/TIME", [] { return list ({ "ARP", "TIME" }); }, Face::bold,
          [] (int W, int H) { return inArpTimeTab ("ARP/TIME", W, H); }, [=] (R c) { return 0.40f * h (c); },
          [=] (R c) {
              const float m = (float) (int) (h (c) * 10 / 100);
              return std::min (0.5f * w (c), (w (c) - 2 * m) / 2);
          },
          true },
        { "chord editor", "SYNC", [] { return list ({ "SYNC" }); }, Face::bold, [] (int W, int H) { return inArpTimeTab ("SYNC", W, H); },
          [=] (R c) { return 0.65f * h (c); }, w, false },
        // The arpeggiator tab (W, H the tab's size): its mode buttons in a 3 x 2 grid, the text
        // in the left 70 % of each, bold at 27 % of its height; RATE and SWING at 5 % of H in
        // 15.3 % of W; the rate box's text between its inset and its arrow.
        { "chord editor", "arpeggiator modes", [] { return list ({ "RANDOM", "UP", "DOWN", "UP & DOWN", "DOWN & UP", "ALL" }); },
          Face::bold,
          [] (int W, int H) {
              const auto t = inArpTimeTab ("arpeggiator", W, H);
              const float tw = (float) t.getWidth(), th = (float) t.getHeight();
              const float gap = std::max (0.025f * th, 1.0f);
              return F (0, 0, (0.7612f * tw - 2 * gap) / 3, (0.3144f * th - gap) / 2).toNearestInt();
          },
          [=] (R c) { return 0.27f * h (c); }, [=] (R c) { return (float) juce::roundToInt (0.7f * w (c)); }, false },
        { "chord editor", "RATE/SWING", [] { return list ({ "RATE", "SWING" }); }, Face::bold,
          [] (int W, int H) { return inArpTimeTab ("arpeggiator", W, H); }, [] (R c) { return 0.05f * (float) c.getHeight(); },
          [] (R c) { return 0.153f * (float) c.getWidth(); }, false },
        { "chord editor", "arpeggiator rates", noteLengthNames, Face::bold,
          [] (int W, int H) {
              const auto t = inArpTimeTab ("arpeggiator", W, H);
              return F (0, 0, 0.2303f * (float) t.getWidth(), 0.1443f * (float) t.getHeight()).toNearestInt();
          },
          [=] (R c) { return 0.37f * h (c); }, [=] (R c) { return std::max (std::max (w (c) - 0.45f * h (c), 0.0f) - 1.2f * h (c), 0.0f); },
          true },
        // The synchronised-timing labels: from half a row's height before the slider's end
        // (at 90 % of the tab's width) to the tab's edge, extra bold at 70 % of the shrunk
        // row height, not squeezed.
        { "chord editor", "synchronised timings", noteLengthNames, Face::extraBold,
          [] (int W, int H) { return inArpTimeTab ("synchronised timing", W, H); },
          [] (R c) { return 0.7f * 0.8f * 0.08f * (float) c.getHeight(); },
          [] (R c) {
              const float tw = (float) c.getWidth(), sh = 0.08f * (float) c.getHeight();
              return (float) juce::roundToInt (std::max (0.0f, tw - (0.17f * tw + 0.73f * tw - 0.5f * sh)));
          },
          false },
    };

    // Menus. A menu's column is as wide as its widest item measured in the menu's own font;
    // the item then draws its text in a font that follows the item's height.
    // The settings' look (sequencer note length, settings channel): items 95 % of the box's
    // height, measured at 12 px at most, drawn at 45 % of the item less its border, between
    // 35 % of that height on either side; squeezed like any fitted text.
    const auto comboLookMenu = [] (const char* view, const char* what, std::function<juce::StringArray()> texts,
                                   std::function<R (int, int)> box) {
        const auto itemHeight = [] (R c) { return (float) (int) ((float) c.getHeight() * 0.95f); };
        return FitRule { view, what, texts, Face::bold, box,
                         [=] (R c) { return 0.45f * (itemHeight (c) - 2); },
                         [=] (R c) {
                             // At least the box's width, shared by the columns (one per 25 items).
                             const float item = itemHeight (c);
                             const int columns = texts().size() / 25 + 1;
                             const float column = std::max (menuColumn (texts(), auditedBold (std::min (12.0f, item / 1.3f)), item),
                                                            (float) (c.getWidth() / columns));
                             return std::max (0.0f, column - 2 - 0.7f * (item - 2));
                         },
                         true };
    };
    rules.push_back (comboLookMenu ("sequencer", "note length menu", noteLengthNames,
                                    [] (int W, int H) { return inSequencer ("note length", W, H); }));
    rules.push_back (comboLookMenu ("settings", "channel menu", channelItems, [] (int W, int H) { return inSettings ("channel", W, H); }));
    // The genre menus: items the label's height, measured and drawn semi-bold at 70 % of it.
    const auto genreMenu = [] (const char* what, std::function<R (int, int)> box) {
        return FitRule { "library", what, genreNames, Face::semiBold,
                         [box] (int W, int H) { return box (W, H); },
                         [] (R c) { return 0.7f * ((float) c.getHeight() - 2); },
                         [] (R c) {
                             const float item = (float) c.getHeight();
                             const float r = menuColumn (genreNames(), BWAssets::getSemiBoldFont (0.7f * item), item) - 2;
                             return r - 2 * std::min (5.0f, (float) (int) (0.05f * r));
                         },
                         true };
    };
    rules.push_back (genreMenu ("genre menu", [] (int W, int H) { return inLibrary ("genre", W, H); }));
    rules.push_back (genreMenu ("row tag menu", tagBoxOfRow));
    // The fast-slot menu: measured bold at most 23 px (and at most the item height / 1.3),
    // drawn at 65 % of the item less its border.
    rules.push_back ({ "library", "fast slot menu", fastSlotItems, Face::bold,
                       [] (int W, int H) {
                           const auto r = presetRow (W, H);
                           const float h1 = std::floor (r.rowH);
                           return F (0, 0, 0.1f * r.listWidth, std::max (0.0f, h1 - 0.6f * r.rowH)).toNearestInt();
                       },
                       [] (R c) { return 0.65f * ((float) c.getHeight() - 2); },
                       [] (R c) {
                           const float item = (float) c.getHeight();
                           const float r = menuColumn (fastSlotItems(), auditedBold (std::min (23.0f, item / 1.3f)), item) - 2;
                           return r - 2 * std::min (5.0f, 0.05f * r);
                       },
                       true });
    // The mapping menus: measured extra bold at most 23 px, drawn at 90 % of the item.
    rules.push_back ({ "settings", "mapping number menu", mappingNumbers, Face::extraBold,
                       [] (int W, int H) {
                           const float ch = mappingContentHeight (W, H);
                           return F (0, 0, 3.5f * ch, ch).toNearestInt();
                       },
                       [] (R c) { return 0.9f * ((float) c.getHeight() - 2); },
                       [] (R c) {
                           const float item = (float) c.getHeight();
                           const auto measuring = BWAssets::getExtraBoldFont (std::min (23.0f, item / 1.3f));
                           const float r = menuColumn (mappingNumbers(), measuring, item) - 2;
                           return r - 2 * std::min (0.05f * r, 5.0f);
                       },
                       true });

    // The pack header (the band over the list while a pack shows; W, H its size): labels
    // semi-bold at 0.9 L over each field, in front of the field's edit icon (18 % of W in,
    // 11 % for the author); the new-pack form's placeholders across the text column.
    const auto packHeader = [] (int W, int H) {
        const auto l = library (W, H);
        const float lw = (float) l.getWidth(), lh = (float) l.getHeight();
        const float top = std::min (lh, 0.1f * lh), column = std::min (lw, 0.37f * lw), d = 0.0015f * lw;
        return F (column + 2 * d, top, std::max (0.0f, lw - column - 2 * d), std::min (lh - top, 0.25f * lh)).toNearestInt()
               + l.getPosition();
    };
    struct PackColumn
    {
        float x0, cw, L;
    };
    const auto packColumn = [] (R c) {
        const float columnW = (float) c.getWidth(), hh = (float) c.getHeight();
        const float p = 0.15f * hh, iw = std::max (0.0f, columnW - 2 * p), ih = std::max (0.0f, hh - 2 * p), s = std::min (iw, ih);
        const float gap = std::min (iw - s, 0.05f * columnW);
        return PackColumn { p + s + gap, iw - s - gap, (float) juce::roundToInt (0.32f * ih / 3) };
    };
    rules.push_back ({ "library", "pack header labels", [] { return list ({ "Pack Name", "Description" }); }, Face::semiBold, packHeader,
                       [=] (R c) { return 0.9f * packColumn (c).L; }, [] (R c) { return 0.18f * (float) c.getWidth(); }, false });
    rules.push_back ({ "library", "pack header author label", [] { return list ({ "Author" }); }, Face::semiBold, packHeader,
                       [=] (R c) { return 0.9f * packColumn (c).L; }, [] (R c) { return 0.11f * (float) c.getWidth(); }, false });
    rules.push_back ({ "library", "pack header placeholders",
                       [] { return list ({ "Enter new pack name to save it", "Your name", "Short description goes here" }); },
                       Face::semiBold, packHeader, [=] (R c) { return 0.9f * packColumn (c).L; },
                       [=] (R c) { return (float) juce::roundToInt (packColumn (c).cw); }, false });
    // The save form's tag menus, like the rows' (items the box's height).
    rules.push_back (genreMenu ("save form tag menu", saveFormTagBox));

    // A progression entry of the note presets panel at its smallest (8 % of the container's
    // width): the note name bold at 40 % of it, the key name at 20 % in its left half.
    const auto noteEntry = [] (int W, int H) {
        const auto p = notePresetsPanel (W, H);
        const float pw = (float) p.getWidth(), ph = (float) p.getHeight();
        const float m = 0.05f * ph, w1 = 0.5f * (pw - 2 * m) - 0.01f * ph, e = w1 / 100;
        const float s = 0.08f * (w1 - 2 * e);
        return F (0, 0, s, s).toNearestInt();
    };
    rules.push_back ({ "note presets", "entry note names", noteNames, Face::bold, noteEntry, [=] (R c) { return 0.40f * h (c); }, w, true });
    rules.push_back ({ "note presets", "entry key names", noteNames, Face::bold, noteEntry, [=] (R c) { return 0.20f * h (c); },
                      [=] (R c) { return (float) juce::roundToInt (0.5f * w (c)); }, true });

    // Chord names (a root and a chord type's symbol): on a pad, bold at 10 % of its square's
    // side in 45 % of it; in the keyboard panel's label, bold at 35 % of its height; in the
    // sequencer's chord-name mask, bold at 28 % of its label's height.
    const auto chordNames = [] {
        juce::StringArray a;
        for (const auto& type : ChordTypeTable)
            for (const auto& root : noteNames())
                a.add (root + type.symbol);
        return a;
    };
    rules.push_back ({ "pads", "chord names", chordNames, Face::bold,
                       [] (int W, int H) {
                           const auto pad = inPads ("pad 1", W, H);
                           const int m = std::min (pad.getWidth(), pad.getHeight());
                           return R (0, 0, m, m);
                       },
                       [=] (R c) { return 0.1f * h (c); }, [=] (R c) { return 0.45f * w (c); }, true });
    rules.push_back ({ "keyboard", "chord name", chordNames, Face::bold, [] (int W, int H) { return inKeyboard ("chord name", W, H); },
                       [=] (R c) { return 0.35f * h (c); }, [=] (R c) { return w (c) - labelBorders; }, true });
    rules.push_back ({ "sequencer", "chord-name mask", chordNames, Face::bold,
                       [] (int W, int H) { return ruleOf (review::chordNameMask(), "chord name", sequencer (W, H)); },
                       [=] (R c) { return 0.28f * h (c); }, [=] (R c) { return w (c) - labelBorders; }, true });

    // The chord editor's checkable menus: rows the box's height, as wide as their text at 45 %
    // of it plus twice the height; the text left of the trigger's square, inset by 3 pixels
    // and a quarter of the height, fitted.
    const auto checkableMenu = [] (const char* what, std::function<juce::StringArray()> texts, std::function<R (int, int)> box) {
        return FitRule { "chord editor", what, texts, Face::bold, box, [] (R c) { return 0.45f * (float) c.getHeight(); },
                         [texts] (R c) {
                             const float rowH = (float) c.getHeight();
                             const float column = menuColumn (texts(), auditedBold (0.45f * rowH), 2 * rowH);
                             return (float) juce::roundToInt (std::max (0.0f, column - rowH - 6 - 0.25f * rowH));
                         },
                         true };
    };
    rules.push_back (checkableMenu ("root menu", noteNames, [] (int W, int H) { return inChordEditor ("root", W, H); }));
    rules.push_back (checkableMenu ("scale menu", scaleNames, [] (int W, int H) { return inChordEditor ("scale", W, H); }));
    rules.push_back (checkableMenu ("chord type menu", chordTypeNames, [] (int W, int H) { return inChordEditor ("chord", W, H); }));
    rules.push_back (checkableMenu ("octave menu", [] { return list ({ "-24", "-12", "0", "12", "24" }); },
                                    [] (int W, int H) { return inChordEditor ("octave", W, H); }));
    rules.push_back (checkableMenu ("inversion menu", [] { return list ({ "-4", "-3", "-2", "-1", "0", "1", "2", "3", "4" }); },
                                    [] (int W, int H) { return inInversionsTab ("inversion", W, H); }));
    rules.push_back (checkableMenu ("arpeggiator rate menu", noteLengthNames, [] (int W, int H) {
        const auto t = inArpTimeTab ("arpeggiator", W, H);
        return F (0, 0, 0.2303f * (float) t.getWidth(), 0.1443f * (float) t.getHeight()).toNearestInt();
    }));

    // The sequencer's rhythmic-preset button: the preset's name bold at 30 % of its height
    // between two icons (1.5 h from each end), squeezed to 75 % at most; the chord-lock
    // reset's "RST." bold at 28 % in 85 % of its width.
    rules.push_back ({ "sequencer", "rhythmic preset button", rhythmicPresetNames, Face::bold,
                       [] (int W, int H) { return inSequencer ("rhythmic presets", W, H); }, [=] (R c) { return 0.30f * h (c); },
                       [=] (R c) { return std::max (0.0f, w (c) - 3 * h (c)); }, true, 0.75f });
    rules.push_back ({ "sequencer", "RST.", [] { return list ({ "RST." }); }, Face::bold,
                       [] (int W, int H) { return inSequencer ("lock reset", W, H); }, [=] (R c) { return 0.28f * h (c); },
                       [=] (R c) { return 0.85f * w (c); }, true });
    // The keyboard's preset slots (5.45 % of the row's width each): captions bold at 40 % of
    // their height; the white keys' note names (a sixteenth of the keyboard, less the body's
    // margins) bold at 30 % of the lower 40 % of the key's body.
    rules.push_back ({ "keyboard", "slot captions", [] {
                           auto a = fastSlotItems();
                           a.set (0, "+");
                           return a;
                       },
                       Face::bold,
                       [] (int W, int H) {
                           const auto slots = ruleOf (review::keyboardPanel (true), "slots", keyboard (W, H));
                           return F (0, 0, 0.0545f * (float) slots.getWidth(), (float) slots.getHeight()).toNearestInt();
                       },
                       [=] (R c) { return 0.40f * h (c); }, w, true });
    rules.push_back ({ "keyboard", "key names", [] {
                           juce::StringArray a;
                           for (int note = 0; note < 128; ++note)
                               if (juce::String ("C D EF G A B").substring (note % 12, note % 12 + 1) != " ")
                                   a.add (noteNames()[note % 12] + juce::String (note / 12 - 1));
                           return a;
                       },
                       Face::bold, [] (int W, int H) { return inKeyboard ("keyboard", W, H); },
                       [] (R c) {
                           const float key = (float) c.getWidth() / 16, body = std::max (0.0f, 0.8f * (float) c.getHeight() - 1.04f * key);
                           return 0.3f * 0.4f * body;
                       },
                       [] (R c) { return 0.93f * (float) c.getWidth() / 16; }, true });
    return rules;
}

// A bold face as the font getters hand it out: the embedded typeface at the height asked for,
// with the interface's extra kerning, so both faces are measured as they would be drawn.
std::function<juce::Font (float)> embeddedFace (const char* resource)
{
    int size = 0;
    const auto* data = Resources::getNamedResource (resource, size);
    const juce::Typeface::Ptr typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    return [typeface] (float height) { return juce::Font (typeface).withHeight (height).withExtraKerningFactor (0.1f); };
}

struct Size
{
    int w, h;
    bool judged; // texts are judged at the sizes a musician works at, not at the smallest
};

const Size sizes[] = { { 1024, 768, true }, { 820, 615, true }, { 2048, 1536, true }, { 900, 675, false }, { 256, 192, false } };

// The words of a line laid out in `room`, wrapped at its blanks (a run of blanks inside a
// line keeps its width): how many lines it takes and the widest word, which no wrapping can
// narrow.
int wrappedLines (const juce::Font& font, const juce::String& line, float room, float& widestWord)
{
    int lines = 1, lineStart = 0, lastEnd = -1;
    for (int i = 0; i <= line.length(); ++i)
    {
        if (i < line.length() && line[i] != ' ')
            continue;
        if (i == 0 || line[i - 1] == ' ')
            continue; // not the end of a word
        int wordStart = i;
        while (wordStart > 0 && line[wordStart - 1] != ' ')
            --wordStart;
        widestWord = std::max (widestWord, font.getStringWidthFloat (line.substring (wordStart, i)));
        if (lastEnd >= 0 && font.getStringWidthFloat (line.substring (lineStart, i)) > room)
        {
            ++lines;
            lineStart = wordStart;
        }
        lastEnd = i;
    }
    return lines;
}

// Room over need for one text: the widest line against the width, or, for a text laid out
// on several lines, the widest word against the width and the lines against the height. A
// fitted text without a line break is squeezed onto one line when it can be; otherwise it
// wraps, and then nothing is squeezed: `wrapped` says so.
struct Fit
{
    float ratio;
    bool wrapped;
};

Fit fitRatio (const FitRule& rule, const juce::Font& font, const juce::String& text, float room, R control)
{
    const auto lines = juce::StringArray::fromLines (text.removeCharacters ("\r"));
    float widest = 0;
    for (const auto& line : lines)
        widest = std::max (widest, font.getStringWidthFloat (line));
    const float oneLine = widest > 0 ? room / widest : 1.0e9f;
    if (! rule.blockHeight || (lines.size() == 1 && rule.squeezeAllowed && oneLine >= rule.minimumScale))
        return { oneLine, false };

    float widestWord = 0;
    int count = 0;
    for (const auto& line : lines)
        count += wrappedLines (font, line, room, widestWord);
    const float byHeight = rule.blockHeight (control) / ((float) count * font.getHeight());
    if (count == lines.size())
        return { std::min (oneLine, byHeight), true }; // no line had to wrap
    const float byWidth = widestWord > 0 ? room / widestWord : 1.0e9f;
    return { std::min (byWidth, byHeight), true };
}

juce::Font fontFor (Face face, const std::function<juce::Font (float)>& bold, float height)
{
    switch (face)
    {
        case Face::extraBold: return BWAssets::getExtraBoldFont (height);
        case Face::semiBold: return BWAssets::getSemiBoldFont (height);
        case Face::bold: break;
    }
    return bold (height);
}

std::vector<FitRule> allFitRules()
{
    auto rules = fitRules();
    for (auto& r : otherViewsFitRules())
        rules.push_back (std::move (r));
    return rules;
}

struct Audit
{
    juce::String table, cuts, squeezes;
    std::map<std::string, int> rowsBySize, cutBySize, squeezedBySize; // texts per judged size
    std::set<std::string> rowsCut;        // "view | what" of every row with a cut text at a judged size
    std::set<std::string> textsCut;       // every cut text with its size
};

// Box width over text width for every text at every size, in the bold face `bold`.
Audit audit (const std::function<juce::Font (float)>& bold, const char* faceName)
{
    Audit a;
    a.table << "# Text fit: " << faceName << "\n\n"
            << "Box width / text width for the widest text of each row (below 1: squeezed; below 0.7: cut).\n\n"
            << "| view | text | widest | squeeze | ";
    for (const auto& s : sizes)
        a.table << s.w << "x" << s.h << " | ";
    a.table << "\n|---|---|---|---|";
    for (size_t i = 0; i < std::size (sizes); ++i)
        a.table << "---|";
    a.table << "\n";

    auditedBoldFace = bold;
    for (const auto& rule : allFitRules())
    {
        juce::String widestText;
        juce::String cells;
        for (const auto& size : sizes)
        {
            const R control = rule.box (size.w, size.h);
            float height = rule.fontHeight (control);
            if (std::string (rule.what) == "title")
                height = 0.045f * (float) sequencer (size.w, size.h).getHeight();
            const auto font = fontFor (rule.face, bold, height);
            const float room = rule.textWidth (control);

            const float limit = rule.squeezeAllowed ? rule.minimumScale : 1.0f;
            const std::string sizeName = std::to_string (size.w) + "x" + std::to_string (size.h);
            float worst = 1.0e9f;
            juce::String worstText;
            int cut = 0, squeezed = 0;
            for (const auto& text : rule.texts())
            {
                const auto fit = fitRatio (rule, font, text, room, control);
                const float ratio = fit.ratio;
                if (size.judged)
                    ++a.rowsBySize[sizeName];
                if (ratio < worst)
                {
                    worst = ratio;
                    worstText = text;
                }
                if (ratio < (fit.wrapped ? 1.0f : limit))
                {
                    ++cut;
                    if (size.judged)
                    {
                        a.rowsCut.insert (std::string (rule.view) + " | " + rule.what);
                        a.textsCut.insert (std::string (rule.view) + " | " + text.toStdString() + " | " + std::to_string (size.w) + "x"
                                           + std::to_string (size.h));
                        a.cuts << "- " << size.w << "x" << size.h << " " << rule.view << ", " << rule.what << ": \"" << text
                               << "\" at " << juce::String (ratio, 2) << "\n";
                    }
                }
                else if (ratio < 1.0f)
                {
                    ++squeezed;
                    if (size.judged)
                        a.squeezes << "- " << size.w << "x" << size.h << " " << rule.view << ", " << rule.what << ": \"" << text
                                   << "\" at " << juce::String (ratio, 2) << "\n";
                }
            }
            if (size.judged)
            {
                a.cutBySize[sizeName] += cut;
                a.squeezedBySize[sizeName] += squeezed;
            }
            widestText = worstText.removeCharacters ("\r").replace ("\n", " / ");
            cells << juce::String (worst, 2);
            if (cut > 0 || squeezed > 0)
                cells << " (" << cut << " cut, " << squeezed << " squeezed)";
            cells << " | ";
        }
        a.table << "| " << rule.view << " | " << rule.what << " | " << widestText << " | "
                << (rule.squeezeAllowed ? "to " + juce::String (juce::roundToInt (rule.minimumScale * 100)) + " %" : juce::String ("no"))
                << (rule.blockHeight ? ", wraps" : "")
                << " | " << cells << "\n";
    }
    a.table << "\n## Cut texts at the judged sizes\n\n" << a.cuts;
    a.table << "\n## Squeezed texts at the judged sizes (box / text)\n\n" << a.squeezes;
    a.table << "\n## Texts per judged size\n\n| size | texts | cut | squeezed |\n|---|---|---|---|\n";
    for (const auto& [sizeName, count] : a.rowsBySize)
        a.table << "| " << sizeName << " | " << count << " | " << a.cutBySize[sizeName] << " | " << a.squeezedBySize[sizeName] << " |\n";
    return a;
}

TEST (LayoutReview, FixedTextsFitTheirBoxes)
{
    // The interface's bold face is Inter Bold; League Spartan Bold is measured beside it so the
    // choice between the two can be seen again whenever the boxes change.
    const auto spartan = audit (embeddedFace ("LeagueSpartanBold_otf"), "League Spartan Bold");
    const auto inter = audit (embeddedFace ("InterBold_otf"), "Inter Bold");
    uitest::screenshotFolder().getChildFile ("text_fit_league_spartan.md").replaceWithText (spartan.table);
    uitest::screenshotFolder().getChildFile ("text_fit_inter.md").replaceWithText (inter.table);

    // No fixed text may be cut at a judged size in the face the interface draws with.
    EXPECT_EQ (inter.rowsCut, std::set<std::string>());

    // What the bold face decides: texts the current face cuts where the other would not.
    juce::String onlySpartan ("# Texts League Spartan Bold cuts and Inter Bold does not\n\n");
    int count = 0;
    for (const auto& t : spartan.textsCut)
        if (inter.textsCut.count (t) == 0)
        {
            onlySpartan << "- " << t << "\n";
            ++count;
        }
    uitest::screenshotFolder().getChildFile ("text_fit_faces.md").replaceWithText (onlySpartan);
    RecordProperty ("cutByLeagueSpartanOnly", count);
}

} // namespace

namespace
{
// The settings' channel box draws a "Q" at 15 % of its width, left of its centred text. At the
// sizes a musician works at it must stand clear of the widest channel text ("OMNI").
TEST (LayoutReview, ChannelBoxQStandsClearOfItsText)
{
    for (const auto& face : { std::pair<const char*, std::function<juce::Font (float)>> { "League Spartan Bold", embeddedFace ("LeagueSpartanBold_otf") },
                              std::pair<const char*, std::function<juce::Font (float)>> { "Inter Bold", embeddedFace ("InterBold_otf") } })
        for (const auto& size : sizes)
        {
            if (! size.judged)
                continue;
            const auto box = inSettings ("channel", size.w, size.h);
            const float W = (float) box.getWidth(), H = (float) box.getHeight();
            const auto font = face.second (0.35f * H);
            const float qRight = 0.15f * W + font.getStringWidthFloat ("Q");
            const float a = std::min (W, 0.5f * H);
            const float room = comboLabelRoom (box);
            const float textLeft = (float) juce::roundToInt (a) + labelBorders / 2 + (room - font.getStringWidthFloat ("OMNI")) / 2;
            EXPECT_GT (textLeft - qRight, 0.0f) << face.first << " at " << size.w << "x" << size.h;
            RecordProperty (std::string ("gap ") + face.first + " " + std::to_string (size.w), juce::String (textLeft - qRight, 1).toStdString());
        }
}
} // namespace
} // namespace review_text_fit_test
