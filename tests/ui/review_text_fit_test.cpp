#include "ReviewLayoutData.h"
#include "UiHarness.h"

#include "Resources.h"
#include "model/BWChordTables.h"
#include "ui/kit/BWAssets.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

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
    extraBold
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

struct Audit
{
    juce::String table, cuts;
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

    for (const auto& rule : fitRules())
    {
        juce::String widestText;
        juce::String cells;
        for (const auto& size : sizes)
        {
            const R control = rule.box (size.w, size.h);
            float height = rule.fontHeight (control);
            if (std::string (rule.what) == "title")
                height = 0.045f * (float) sequencer (size.w, size.h).getHeight();
            const auto font = rule.face == Face::extraBold ? BWAssets::getExtraBoldFont (height) : bold (height);
            const float room = rule.textWidth (control);

            const float limit = rule.squeezeAllowed ? 0.7f : 1.0f;
            float worst = 1.0e9f;
            juce::String worstText;
            int cut = 0, squeezed = 0;
            for (const auto& text : rule.texts())
            {
                const float width = font.getStringWidthFloat (text);
                const float ratio = width > 0 ? room / width : 1.0e9f;
                if (ratio < worst)
                {
                    worst = ratio;
                    worstText = text;
                }
                if (ratio < limit)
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
                    ++squeezed;
            }
            widestText = worstText;
            cells << juce::String (worst, 2);
            if (cut > 0 || squeezed > 0)
                cells << " (" << cut << " cut, " << squeezed << " squeezed)";
            cells << " | ";
        }
        a.table << "| " << rule.view << " | " << rule.what << " | " << widestText << " | "
                << (rule.squeezeAllowed ? "to 70 %" : "no") << " | " << cells << "\n";
    }
    a.table << "\n## Cut texts at the judged sizes\n\n" << a.cuts;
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
