/*
 * Lays out and draws the frame shared by the chord editor's per-aspect tabs, and holds two helpers
 * those tabs use when their controls edit the model. computeTabFrameLayout is a pure function of
 * an area and the title. layoutCommonControls applies it to the owned buttons and label. paint
 * draws the dice ring and the button shadows from the bounds that layout set, so it shows nothing
 * useful before layout has run. BWSliderEditUndo groups a slider gesture's changes into one undo
 * step, using the manager's undo manager and the adapter's snapshot.
 */
#include "ui/chord_editor/BWChordConfigurationTabCommon.h"

#include "model/BWChordConfigurationAdapter.h"
#include "model/BWDice.h"
#include "plugin/BWManager.h"

#include "ui/kit/BWAssets.h"
#include "ui/kit/BWLayoutRounding.h"
#include "ui/kit/BWPalette.h"
#include "ui/kit/BWPanelShadow.h"

BWTabFrameLayout computeTabFrameLayout (juce::Rectangle<float> area, const juce::String& title)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    BWTabFrameLayout l;

    // The three buttons form a column 4.1% of the width in, each 8.8% wide and 15% high. For a 400
    // × 200 area at the origin, they start at about y 76, 115 and 154, and each is 30 high.
    const auto left = x + 0.041f * w, bw = 0.088f * w, bh = 0.15f * h;
    l.infinity = roundedRect (left, y + 0.38f * h, bw, bh);
    l.lock = roundedRect (left, y + 0.574f * h, bw, bh);
    l.reset = roundedRect (left, y + 0.77f * h, bw, bh);

    // The dice sits a quarter of the height above the infinity button, centred on it.
    const auto s = juce::jmax (0.0f, juce::jmin (0.135f * w, 0.205f * h));
    const auto centre = l.infinity.toFloat().getCentre();
    l.dice = roundedRect (centre.x - s / 2.0f, centre.y - s / 2.0f - 0.253f * h, s, s);

    // Only the two titled tabs show a title, right-aligned up to an edge of their own; the
    // edge is absolute, so an area starting right of it gets an empty label there.
    float right = 0.0f;
    // Any other title returns with the default empty title rectangle and a font height of 0, so
    // its label gets empty bounds.
    if (title == "VOICES")
        right = 0.35f * w;
    else if (title == "VELOCITY")
        right = 0.955f * w;
    else
        return l;

    const auto top = y + 0.04f * h, height = 0.062f * h;
    // Taking the smaller of x and right keeps the width, right − titleLeft, at zero or more.
    const auto titleLeft = juce::jmin (x, right);
    l.title = roundedRect (titleLeft, top, right - titleLeft, height);
    l.titleFontHeight = height;
    return l;
}

BWChordConfigurationTabCommon::BWChordConfigurationTabCommon (const juce::String& t)
    : diceButton (std::make_unique<juce::TextButton>()),
      infinityButton (std::make_unique<BWRoundedDrawableButton> (BWAssets::getInfinitySmallIcon (true),
                                                                 BWAssets::getInfinitySmallIcon (false), true, false)),
      lockButton (std::make_unique<BWRoundedDrawableButton> (BWAssets::getLockIcon (true), BWAssets::getLockIcon (false),
                                                             true, false)),
      resetButton (std::make_unique<BWRoundedDrawableButton> (BWAssets::getResetIcon (true),
                                                              BWAssets::getResetIcon (false), false, false)),
      title (t),
      titleLabel (std::make_unique<juce::Label> ("title", t))
{
    // diceButtonLAF is declared after the button, so it is destroyed first; the destructor clears
    // this pointer for that reason.
    diceButton->setLookAndFeel (&diceButtonLAF);
    addAndMakeVisible (*diceButton);

    resetButton->useToggleStyle = true;
    addAndMakeVisible (*infinityButton);
    addAndMakeVisible (*lockButton);
    addAndMakeVisible (*resetButton);

    infinityButton->setIconSizePercent (22);
    lockButton->setIconSizePercent (19);
    resetButton->setIconSizePercent (50);

    titleLabel->setColour (juce::Label::textColourId, palette[32]);
    titleLabel->setJustificationType (juce::Justification::centredRight);
    titleGlow.setGlowProperties (3.0f, juce::Colour (0x33ffffffu), {});
    // titleGlow is declared after the label pointer, so it too is destroyed before the label; the
    // destructor detaches it.
    titleLabel->setComponentEffect (&titleGlow);
    addAndMakeVisible (*titleLabel);
}

BWChordConfigurationTabCommon::~BWChordConfigurationTabCommon()
{
    // Clearing both here leaves no control pointing at a member that is destroyed before it.
    diceButton->setLookAndFeel (nullptr);
    titleLabel->setComponentEffect (nullptr);
}

void BWChordConfigurationTabCommon::layoutCommonControls (juce::Rectangle<float> area)
{
    const auto l = computeTabFrameLayout (area, title);
    infinityButton->setBounds (l.infinity);
    lockButton->setBounds (l.lock);
    resetButton->setBounds (l.reset);
    diceButton->setBounds (l.dice);
    titleLabel->setBounds (l.title);
    // The font height is reapplied on every layout, so the title scales with the area.
    titleLabel->setFont (BWAssets::getBoldFont (l.titleFontHeight));
}

void BWChordConfigurationTabCommon::paint (juce::Graphics& g)
{
    const auto dice = diceButton->getBounds().toFloat();
    // The ring extends 4.5% of the dice height past each side: a 41-high dice gets a ring about
    // 44.7 across. The button paints over it as a child, leaving only a rim.
    const auto ring = dice.expanded (dice.getHeight() * 0.045f);
    if (! ring.isEmpty())
    {
        g.setColour (palette[34]);
        g.fillEllipse (ring);
    }

    const auto reference = getLocalBounds().toFloat();
    for (auto* button : { static_cast<juce::Component*> (diceButton.get()), static_cast<juce::Component*> (infinityButton.get()),
                          static_cast<juce::Component*> (lockButton.get()), static_cast<juce::Component*> (resetButton.get()) })
        drawPanelShadow (g, button->getBounds().toFloat(), reference, true, 0.32f, 16.0f);
}

void followPlayingChord (BWChordConfigurationAdapter& adapter)
{
    // Any other selector kind leaves the selection as it is.
    if (adapter.selector.get().kind == BWChordConfigurationAdapter::playingSource)
        adapter.selectPlayingChord();
}

void BWSliderEditUndo::change (BWDice& dice, const std::function<void()>& write)
{
    // Records outside a gesture, or at a gesture's first change, and only when rolls reach the
    // model. Inside a gesture, recorded becomes true at that first change, so later changes take
    // the plain write below. Outside one, recorded stays false, so each change is its own step.
    // The write runs inside the transaction, after the snapshot.
    if ((! inGesture || ! recorded) && dice.rollsReachTheModel())
    {
        BWUndoManager::ScopedTransaction step (dice.manager.undoManager);
        dice.adapter.captureUndoState();
        recorded = inGesture;
        write();
        return;
    }
    write();
}
