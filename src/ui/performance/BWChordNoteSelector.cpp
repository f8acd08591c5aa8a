/*
 * Lays out twelve round toggle buttons in two piano-like rows, draws them, and turns their toggle
 * states into a 12-bit note mask. noteSelectorButtonBounds places each button from fixed fractions
 * of the component's size. BWRoundButtonLAF paints each button's disc, and paintOverChildren adds
 * glows on top of the buttons. The owner pushes state in with setNoteMask and setCurrentNote,
 * which change buttons without notifying anyone. Clicks arrive in buttonClicked, which keeps at
 * least one button lit and then calls every listener.
 */
#include "ui/performance/BWChordNoteSelector.h"

#include "ui/kit/BWPalette.h"

namespace
{
// Lower row: the white keys of an octave; upper row: the black keys, each between its two
// neighbours.
constexpr float buttonX[12] = { 0.039f, 0.108f, 0.178f, 0.2475f, 0.317f, 0.455f,
                                0.525f, 0.596f, 0.6659f, 0.733f, 0.8025f, 0.872f };
constexpr float lowerRowY = 0.57f, upperRowY = 0.13f;
// True at indices 1, 3, 6, 8 and 10: their buttonX values lie between those of their neighbours,
// as black keys do.
constexpr bool inUpperRow[12] = { false, true, false, true, false, false, true, false, true, false, true, false };
} // namespace

juce::Rectangle<int> noteSelectorButtonBounds (int index, int width, int height)
{
    // An out-of-range index gets an empty rectangle rather than reading past the tables.
    if (index < 0 || index > 11)
        return {};

    // Negative sizes are clamped to zero, so no position or side comes out negative.
    const auto W = (float) juce::jmax (0, width), H = (float) juce::jmax (0, height);
    const auto x = juce::roundToInt (buttonX[index] * W);
    const auto y = juce::roundToInt ((inUpperRow[index] ? upperRowY : lowerRowY) * H);
    const auto w = juce::roundToInt (0.09f * W), h = juce::roundToInt (0.29f * H);
    // Example for W = 400, H = 100: w = 36 and h = 29, so side = min(37, 30) = 30. Index 0 then
    // sits at x = round(15.6) = 16, y = 57.
    const auto side = juce::jmax (0, juce::jmin (w + 1, h + 1));
    return { x, y, side, side };
}

//==============================================================================
void BWRoundButtonLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool)
{
    const auto w = (float) button.getWidth(), h = (float) button.getHeight();
    // A zero-sized button draws nothing.
    if (w <= 0.0f || h <= 0.0f)
        return;

    // Disabled is tested before toggled, so a disabled button that is also lit draws as a plain
    // palette[25] disc.
    if (! button.isEnabled())
    {
        g.setColour (palette[25]);
        g.fillEllipse (0.0f, 0.0f, w, h);
        return;
    }

    if (button.getToggleState())
    {
        g.setColour (palette[17]);
        g.fillEllipse (0.0f, 0.0f, w, h);
        return;
    }

    // Unlit and enabled: a palette[11] disc inset by 5.2 % of the height over a palette[25] disc,
    // which leaves a ring. For h = 30, the ring is 1.56 px wide.
    g.setColour (palette[25]);
    g.fillEllipse (0.0f, 0.0f, w, h);
    const auto d = 0.052f * h;
    g.setColour (palette[11]);
    g.fillEllipse (d, d, juce::jmax (0.0f, w - 2.0f * d), juce::jmax (0.0f, h - 2.0f * d));
}

//==============================================================================
BWChordNoteSelector::BWChordNoteSelector()
{
    // Each button reports to this selector and flips its own toggle state when clicked.
    for (auto& button : noteButtons)
    {
        button.addListener (this);
        button.setLookAndFeel (&roundLook);
        button.setClickingTogglesState (true);
        addAndMakeVisible (button);
    }
}

BWChordNoteSelector::~BWChordNoteSelector()
{
    listeners.clear();
    // The buttons must stop referring to roundLook before it is destroyed; JUCE asserts when a
    // LookAndFeel still in use is deleted.
    for (auto& button : noteButtons)
        button.setLookAndFeel (nullptr);
}

int BWChordNoteSelector::getNoteMask() const
{
    int mask = 0;
    // Example: with buttons 0, 4 and 7 lit, the mask is 1 + 16 + 128 = 145.
    for (size_t i = 0; i < noteButtons.size(); ++i)
        if (noteButtons[i].getToggleState())
            mask |= 1 << i;
    return mask;
}

void BWChordNoteSelector::setNoteMask (int mask)
{
    // With dontSendNotification, buttonClicked does not run and no listener hears of the change.
    for (size_t i = 0; i < noteButtons.size(); ++i)
        noteButtons[i].setToggleState ((mask & (1 << i)) != 0, juce::dontSendNotification);
    repaint();
}

void BWChordNoteSelector::setCurrentNote (int note)
{
    // A note outside 0..11 matches no index, so all twelve buttons end up enabled.
    for (size_t i = 0; i < noteButtons.size(); ++i)
        noteButtons[i].setEnabled ((int) i != note);
    repaint();
}

void BWChordNoteSelector::buttonClicked (juce::Button* button)
{
    // The last lit note stays lit: a progression always has a note to take.
    if (getNoteMask() == 0 && button != nullptr)
        button->setToggleState (true, juce::dontSendNotification);

    if (! listeners.call (*this, [this] (Listener& l) { l.noteSelectionChanged (this); }))
        return;
    repaint();
}

void BWChordNoteSelector::resized()
{
    for (size_t i = 0; i < noteButtons.size(); ++i)
        noteButtons[i].setBounds (noteSelectorButtonBounds ((int) i, getWidth(), getHeight()));
}

void BWChordNoteSelector::paintOverChildren (juce::Graphics& g)
{
    for (auto& button : noteButtons)
    {
        const auto bounds = button.getBounds().toFloat();
        if (bounds.isEmpty())
            continue;

        juce::Path disc;
        // A corner as large as the height is clamped to half the side, which turns the square into
        // a circle.
        disc.addRoundedRectangle (bounds, bounds.getHeight());

        if (button.getToggleState())
        {
            // A lit, enabled button gets a half-opaque radius-2 glow; a lit, disabled one gets a
            // fully transparent glow.
            const auto alpha = button.isEnabled() ? (juce::uint8) 0x80 : (juce::uint8) 0;
            juce::DropShadow (palette[17].withAlpha (alpha), 2, {}).drawForPath (g, disc);
        }

        // Drawn after the toggle glow, so a disabled button's wider radius-5 glow lies on top.
        if (! button.isEnabled())
            juce::DropShadow (palette[25], 5, {}).drawForPath (g, disc);
    }
}
