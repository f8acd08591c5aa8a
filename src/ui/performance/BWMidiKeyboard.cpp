/*
 * Draws the on-screen keyboard and maps its geometry, with the geometry kept in free functions the
 * component calls. The framework asks getKeyPosition where each key lies, then calls drawWhiteNote
 * and drawBlackNote with those areas; both shrink the area to a body and hand it to drawBody.
 * drawBody picks the fill from two checks: isLit, from the bitset the renderer's active keys feed
 * in, and isLearned, from the MIDI manager's note targets. A mapping change reaches
 * mappingsChanged through the MIDI manager's listener list and repaints.
 */
#include "ui/performance/BWMidiKeyboard.h"

#include "plugin/BWManager.h"
#include "ui/kit/BWAssets.h"
#include "ui/kit/BWPalette.h"

#include <algorithm>

namespace
{
constexpr int shownNotes = 27; // two octaves and a second: sixteen white keys
constexpr int whiteKeysShown = 16;
} // namespace

bool isBlackKey (int note) noexcept
{
    // Adding 12 before the second modulo keeps the shift in 0..11 even for a negative note.
    return ((0x54A >> (((note % 12) + 12) % 12)) & 1) != 0;
}

juce::Range<float> computeKeyPosition (int note, float keyWidth, float r)
{
    const float offsets[] = { 0.0f, 1.0f - 0.45f * r, 1.0f, 2.0f - 0.41f * r, 2.0f, 3.0f,
                              4.0f - 0.46f * r, 4.0f, 5.0f - 0.42f * r, 5.0f, 6.0f - 0.42f * r, 6.0f };
    const int octave = note / 12, pitchClass = note % 12;
    // Each octave spans seven white keys. For example, note 61 with keyWidth 10 and scale 1 gives
    // 5 octaves, so 350, plus (1 - 0.45) * 10 = 5.5, giving a start of 355.5 and a range of
    // 355.5..365.5.
    const float start = (float) (octave * 7) * keyWidth + offsets[pitchClass] * keyWidth;
    const float width = isBlackKey (note) ? r * keyWidth : keyWidth;
    // The max keeps the end from falling before the start when the width comes out negative.
    return { start, std::max (start, start + width) };
}

juce::Rectangle<float> computeWhiteKeyBody (juce::Rectangle<float> a)
{
    const float w = a.getWidth(), h = a.getHeight();
    // The body starts below a band about one area-width tall, left for the black circles. For an
    // area 20 wide and 100 tall, the body is 18.6 wide, starts 24.4 down and is max(0, 80 - 20.8)
    // = 59.2 tall. A short, wide area clamps the height to 0.
    return { a.getX() + 0.035f * w, a.getY() + 1.02f * w + 0.04f * h, 0.93f * w, std::max (0.0f, 0.8f * h - 1.04f * w) };
}

juce::Rectangle<float> computeBlackKeyBody (juce::Rectangle<float> a)
{
    const float w = a.getWidth();
    // Width and height are both 0.88 w, so with drawBody's corner of half the width the body draws
    // as a circle.
    return { a.getX() + 0.01f * w, a.getY() + 0.06f * w, 0.88f * w, 0.88f * w };
}

juce::Rectangle<float> computeNoteNameArea (juce::Rectangle<float> body)
{
    return body.withTrimmedTop (0.6f * body.getHeight());
}

juce::Range<int> computeKeyboardRange (int start) noexcept
{
    // Start 60 gives 60..86. Start 120 gives 120..127, because the upper end is clamped.
    return { juce::jlimit (0, 127, start), juce::jlimit (0, 127, start + shownNotes - 1) };
}

//==============================================================================
BWMidiKeyboard::BWMidiKeyboard (BWManager& m)
    : juce::MidiKeyboardComponent (m.renderer.keyboardState, juce::KeyboardComponentBase::horizontalKeyboard),
      manager (m)
{
    setBlackNoteLengthProportion (0.3f);
    setBlackNoteWidthProportion (1.0f);
    // The framework's own key and separator colours are cleared, leaving only what the draw
    // overrides paint.
    setColour (whiteNoteColourId, juce::Colours::transparentBlack);
    setColour (keySeparatorLineColourId, juce::Colours::transparentBlack);
    setColour (upDownButtonBackgroundColourId, juce::Colours::transparentBlack);
    setScrollButtonsVisible (false);
    // The range opens on the 27 notes from 60 up to 86.
    setAvailableRange (60, 60 + shownNotes - 1);

    manager.midiManager.listeners.add (this);
    bind (manager.renderer.activeKeys, [this] (const BWKeyBitset& keys) { setHighlightedKeys (keys); },
          TriggerNotification::yes);
}

BWMidiKeyboard::~BWMidiKeyboard()
{
    // This runs before the listener is removed, while the manager is still reachable.
    focusLost (juce::Component::focusChangedDirectly);
    manager.midiManager.listeners.remove (this);
}

void BWMidiKeyboard::setHighlightedKeys (const BWKeyBitset& keys)
{
    highlightedKeys = keys;
    repaint();
}

void BWMidiKeyboard::resized()
{
    // Sixteen white keys fill the width exactly; an 800 px wide keyboard gives keys 50 px wide. A
    // zero width, before layout, and an unchanged width skip setKeyWidth.
    const float width = (float) getWidth() / (float) whiteKeysShown;
    if (width > 0.0f && ! juce::approximatelyEqual (width, getKeyWidth()))
        setKeyWidth (width);

    juce::MidiKeyboardComponent::resized();
}

juce::Range<float> BWMidiKeyboard::getKeyPosition (int midiNoteNumber, float targetKeyWidth) const
{
    // The framework places keys through this override for hit-testing and drawing alike, so clicks
    // land on the keys as drawn.
    return computeKeyPosition (midiNoteNumber, targetKeyWidth, blackKeyOffsetScale);
}

bool BWMidiKeyboard::isLit (int note) const noexcept
{
    // Notes outside 0..127 are never lit, which keeps the bitset indexes in range.
    if (note < 0 || note > 127)
        return false;
    return highlightedKeys.keys[(size_t) note] || highlightedKeys.notes[(size_t) note];
}

bool BWMidiKeyboard::isLearned (int note) const noexcept
{
    // A note counts as learned when its target is one of the manager's numTargets targets.
    return note >= 0 && note <= 127 && manager.midiManager.getNoteTarget (note) < BWMidiManager::numTargets;
}

void BWMidiKeyboard::drawBody (juce::Graphics& g, juce::Rectangle<float> body, int note) const
{
    // An empty body draws nothing; a white body's height can clamp to zero.
    if (body.isEmpty())
        return;

    const bool lit = isLit (note), learned = isLearned (note);
    // A corner of half the width rounds the ends fully, making white bodies pills and black bodies
    // circles.
    const float corner = 0.5f * body.getWidth();
    const auto centre = body.getCentre();
    const auto edge = body.getTopLeft() + juce::Point<float> (0.01f * body.getHeight(), 0.01f * body.getHeight());

    if (learned)
    {
        // Lit learned keys darken rather than turn violet, so the learned mark stays readable.
        const float scale = lit ? 0.2f : 0.0f;
        g.setGradientFill (juce::ColourGradient (palette[23].darker (scale), centre,
                                                 palette[24].withAlpha ((juce::uint8) 0x99).darker (scale), edge, true));
    }
    else if (lit)
        g.setGradientFill (juce::ColourGradient (palette[35], centre, palette[36].withAlpha ((juce::uint8) 0x99), edge, true));
    else
        g.setColour (isBlackKey (note) ? palette[29] : palette[28]);

    g.fillRoundedRectangle (body, corner);

    const float thickness = 0.03f * body.getWidth();
    // The outline fades from faint at the top edge to transparent at the vertical centre.
    g.setGradientFill (juce::ColourGradient (palette[32].withAlpha ((juce::uint8) 0x0f), body.getX(), body.getY(),
                                             juce::Colours::transparentBlack, body.getX(), body.getCentreY(), false));
    g.drawRoundedRectangle (body, corner, thickness);
}

void BWMidiKeyboard::drawWhiteNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool, bool, juce::Colour,
                                    juce::Colour)
{
    const auto body = computeWhiteKeyBody (area);
    drawBody (g, body, note);

    if (! showNoteNames || body.isEmpty())
        return;

    const auto nameArea = computeNoteNameArea (body);
    // Only lit keys that are not learned glow; a learned key keeps its learned fill.
    const bool glowing = isLit (note) && ! isLearned (note);

    if (glowing)
    {
        const float d = 0.7f * nameArea.getHeight();
        juce::Path circle;
        circle.addEllipse (juce::Rectangle<float> (d, d).withCentre (nameArea.getCentre()));
        juce::DropShadow (palette[32].withAlpha ((juce::uint8) 0x1a), 10, {}).drawForPath (g, circle);
    }

    g.setColour (glowing ? palette[32] : palette[33]);
    g.setFont (BWAssets::getBoldFont (0.3f * nameArea.getHeight()));
    // Sharps are used and middle C is octave 4, so note 60 reads "C4".
    g.drawFittedText (juce::MidiMessage::getMidiNoteName (note, true, true, 4), nameArea.toNearestInt(),
                      juce::Justification::centred, 1, 1.0f);
}

void BWMidiKeyboard::drawBlackNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool, bool, juce::Colour)
{
    // Black keys carry no note name.
    drawBody (g, computeBlackKeyBody (area), note);
}
