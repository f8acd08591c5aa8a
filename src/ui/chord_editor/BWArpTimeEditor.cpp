#include "ui/chord_editor/BWArpTimeEditor.h"

#include "model/BWDice.h"
#include "plugin/BWManager.h"
#include "ui/kit/BWAssets.h"
#include "ui/kit/BWLayoutRounding.h"
#include "ui/kit/BWPalette.h"
#include "ui/kit/BWPanelShadow.h"

namespace
{
// The SYNC toggle: a pill, teal with bright text while on, dark with dim text while off. It
// always reads "SYNC".
class SyncSwitchLAF : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool) override
    {
        const auto h = (float) button.getHeight();
        g.setColour (palette[button.getToggleState() ? 9 : 41]);
        g.fillRoundedRectangle (0.0f, 0.0f, (float) button.getWidth(), h, h / 2.0f);
    }

    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool) override
    {
        const int w = button.getWidth(), h = button.getHeight();
        g.setColour (palette[button.getToggleState() ? 10 : 47]);
        g.setFont (BWAssets::getBoldFont (0.65f * (float) h));
        g.drawFittedText ("SYNC", { 0, juce::roundToInt (0.03f * (float) h), w, h }, juce::Justification::centred, 1, 1.0f);
    }
};

bool isChordMode (BWChordMode mode)
{
    return (int) mode <= (int) BWChordMode::syncTiming;
}
} // namespace

//==============================================================================
BWArpTimeLayout computeArpTimeLayout (int width, int height)
{
    const int W = juce::jmax (0, width), H = juce::jmax (0, height);
    const auto w = (float) W, h = (float) H;
    // The toggle's row, less a tenth of its height at top and bottom.
    const auto rowHeight = 0.08f * h;
    return { relativeRect (0.53f, 0.01f, 0.35f, 0.135f, W, H),
             roundedRect (0.88f * w, 0.185f * h + 0.1f * rowHeight, 0.11f * w, 0.8f * rowHeight) };
}

juce::Rectangle<float> arpTimeShadowArea (int width, int height, bool arpeggiatorShown)
{
    const auto W = (float) juce::jmax (0, width), H = (float) juce::jmax (0, height);
    return { (arpeggiatorShown ? 0.692f : 0.819f) * W, 0.074f * H, 0.11f * W, 0.018f * H };
}

//==============================================================================
BWArpTimeEditor::BWArpTimeEditor (BWDice& d) : dice (d)
{
    syncSwitchLAF = std::make_unique<SyncSwitchLAF>();
    arpTimeSwitch = std::make_unique<BWMultiButton<2>> ("ARP", "TIME", false);
    syncSwitch = std::make_unique<juce::TextButton>();
    arpEditor = std::make_unique<BWArpEditor> (dice);
    timingEditor = std::make_unique<BWTimingEditor> (dice);
    syncTimingEditor = std::make_unique<BWSyncTimingEditor> (dice);

    // Two segments that advance on click: every click alternates, also one on the lit segment.
    arpTimeSwitch->setSegmentWidthPercent (50);
    arpTimeSwitch->setTextHeightPercent (40.0f);
    arpTimeSwitch->setAdvancesOnClick (true);
    arpTimeSwitch->addListener (this);

    syncSwitch->setLookAndFeel (syncSwitchLAF.get());
    syncSwitch->setClickingTogglesState (true);
    syncSwitch->addListener (this);

    // The switch and the toggle lie over the tabs.
    addAndMakeVisible (*arpEditor);
    addAndMakeVisible (*timingEditor);
    addAndMakeVisible (*syncTimingEditor);
    addAndMakeVisible (*arpTimeSwitch);
    addAndMakeVisible (*syncSwitch);

    bind();
}

// The members go in reverse order: the tabs first, the toggle before its look.
BWArpTimeEditor::~BWArpTimeEditor() = default;

void BWArpTimeEditor::bind()
{
    BWListener::bind (dice.adapter.chordMode, [this] (BWChordMode mode) { updateModeView (mode); }, TriggerNotification::yes);
}

void BWArpTimeEditor::updateModeView (BWChordMode mode)
{
    // A mode outside the three shows no tab and lights nothing; the next switch click then
    // selects "ARP".
    const int m = isChordMode (mode) ? (int) mode : -1;
    arpTimeSwitch->setSelectedIndex (m < 0 ? -1 : (m == 0 ? 0 : 1));
    syncSwitch->setToggleState (m == 2, juce::dontSendNotification);
    syncSwitch->setVisible (m == 1 || m == 2);
    arpEditor->setVisible (m == 0);
    timingEditor->setVisible (m == 1);
    syncTimingEditor->setVisible (m == 2);
    repaint(); // the shadow follows the switch
}

//==============================================================================
void BWArpTimeEditor::resized()
{
    const auto l = computeArpTimeLayout (getWidth(), getHeight());
    arpTimeSwitch->setBounds (l.arpTimeSwitch);
    syncSwitch->setBounds (l.syncSwitch);
    for (auto* tab : std::initializer_list<juce::Component*> { arpEditor.get(), timingEditor.get(), syncTimingEditor.get() })
        tab->setBounds (getLocalBounds());
}

void BWArpTimeEditor::paint (juce::Graphics& g)
{
    drawPanelShadow (g, arpTimeShadowArea (getWidth(), getHeight(), arpEditor->isVisible()), getLocalBounds().toFloat(), true,
                     0.3f, 16.0f);
}

//==============================================================================
void BWArpTimeEditor::applyChordMode (BWChordMode mode)
{
    auto& a = dice.adapter;
    auto& manager = dice.manager;
    const int kind = a.selector.get().kind;
    // With a chord of a list selected only that chord changes; otherwise the unlocked robot
    // chords follow. While the playing chord is shown the mirror writes nowhere.
    const bool robotsFollow = kind != BWChordConfigurationAdapter::selectedSource;
    const bool mirrorReachesTheModel = kind != BWChordConfigurationAdapter::playingSource;

    bool robotsChange = false;
    if (robotsFollow)
        for (const auto& chord : manager.sequencer.robotChordsState.get())
            robotsChange = robotsChange || (chord.lock == 0 && chord.mode != mode);

    if (! robotsChange && ! (mirrorReachesTheModel && a.chordMode.get() != mode))
    {
        a.chordMode.set (mode, BWWriteFlags::notify);
        return;
    }

    BWUndoManager::ScopedTransaction step (manager.undoManager);
    a.captureUndoState();
    a.chordMode.set (mode, BWWriteFlags::notify);
    if (robotsFollow)
        manager.setRobotChordMode (mode);
}

void BWArpTimeEditor::multiButtonChanged (juce::Component* sender, int selectedIndex)
{
    if (sender != arpTimeSwitch.get())
        return;
    try
    {
        applyChordMode (selectedIndex != 0 ? BWChordMode::timing : BWChordMode::arpeggiator);
    }
    catch (...)
    {
        // Nothing may unwind into the framework's click handling.
        jassertfalse;
    }
}

void BWArpTimeEditor::buttonClicked (juce::Button* button)
{
    if (button != syncSwitch.get())
        return;
    try
    {
        applyChordMode (syncSwitch->getToggleState() ? BWChordMode::syncTiming : BWChordMode::timing);
    }
    catch (...)
    {
        jassertfalse;
    }
}
