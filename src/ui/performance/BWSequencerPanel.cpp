/*
 * Builds the sequencer panel's controls and keeps them in step with the manager's sequencer
 * values. bind ties each value to its widget: model changes update widgets without notifications,
 * so no write-back loop starts. The widget listeners write edits back with fixed undo rules. A
 * click records only when it changes the value. A drag writes notify-only while it moves and
 * records once, at its commit or its first change. Layout and shadow geometry come from free
 * functions taking fractions of the panel's width and height. The arrow buttons repeat a shift on
 * a timer while held.
 */
#include "ui/performance/BWSequencerPanel.h"

#include "plugin/BWManager.h"
#include "ui/kit/BWAssets.h"
#include "ui/kit/BWLayoutRounding.h"
#include "ui/kit/BWPalette.h"
#include "ui/kit/BWPanelShadow.h"
#include "ui/performance/BWSequencerMask.h"
#include "ui/performance/BWSequencerSteps.h"

#include <algorithm>

namespace
{
// Each field is rounded on its own. W = 1000, H = 500 and (0.068, 0.012, 0.0816, 0.19) give (68,
// 6, 82, 95).
juce::Rectangle<int> relative (int W, int H, double x, double y, double w, double h)
{
    return { juce::roundToInt (x * W), juce::roundToInt (y * H), juce::roundToInt (w * W), juce::roundToInt (h * H) };
}

std::unique_ptr<juce::DrawableButton> makeArrowButton (const char* name, juce::DrawableButton::ButtonStyle style,
                                                       const juce::Drawable* normal, const juce::Drawable* other,
                                                       bool toggles)
{
    auto button = std::make_unique<juce::DrawableButton> (name, style);

    // A toggling button shows `other` as its on image and flips its state on each click. Otherwise
    // `other` is its pressed image.
    if (toggles)
    {
        button->setImages (normal, nullptr, nullptr, nullptr, other);
        button->setClickingTogglesState (true);
    }
    else
    {
        button->setImages (normal, nullptr, other);
    }

    return button;
}

// A value written with undo only when it changes: an edit that changes nothing records nothing.
template <typename Value, typename T>
void setWithUndo (Value& value, const T& newValue)
{
    // A write that changes nothing records no undo step and notifies no one.
    if (value.get() == newValue)
        return;

    value.set (newValue, BWWriteFlags::recordAndNotify);
}

void setListWithUndo (BWValue<BWChordList, BWUndoManager>& value, const BWChordList& list)
{
    if (sameChords (value.get(), list))
        return;

    value.set (list, BWWriteFlags::recordAndNotify);
}

bool sameProgression (const BWNoteProgression& a, const BWNoteProgression& b) noexcept
{
    // Two progressions match only if the note set, the randomize flag and every element of the
    // progression, in order, are equal.
    return a.notes == b.notes && a.randomize == b.randomize
           && std::equal (a.progression.begin(), a.progression.end(), b.progression.begin(), b.progression.end());
}

void setProgressionWithUndo (BWValue<BWNoteProgression, BWUndoManager>& value, const BWNoteProgression& progression)
{
    if (sameProgression (value.get(), progression))
        return;

    value.set (progression, BWWriteFlags::recordAndNotify);
}

// Always returns 0–11, also for negative input: -1 gives 11, 25 gives 1.
int mod12 (int value) noexcept { return ((value % 12) + 12) % 12; }
} // namespace

//==============================================================================
BWSequencerPanelLayout computeSequencerPanelLayout (int W, int H)
{
    BWSequencerPanelLayout l;
    // Negative sizes are clamped to 0, so every rectangle below is empty rather than inverted.
    W = juce::jmax (0, W);
    H = juce::jmax (0, H);

    l.titleFontHeight = 0.045f * (float) H;
    l.title = relative (W, H, 0.068, 0.012, 0.0816, 0.19);
    // The dice is a square whose side is 17 % of the height, e.g. 85 px for H = 500; only its
    // position uses W.
    const int side = juce::jmax (0, juce::roundToInt (0.17 * H));
    l.dice = { juce::roundToInt (0.018 * W), juce::roundToInt (0.044 * H), side, side };
    l.enabledSwitch = relative (W, H, 0.171, 0.0417, 0.093, 0.126);
    l.stepsBox = relative (W, H, 0.063, 0.23, 0.093, 0.126);
    l.noteLengthBox = relative (W, H, 0.172, 0.23, 0.093, 0.126);
    l.chordsCountBox = relative (W, H, 0.735, 0.23, 0.095, 0.126);
    l.infinityBox = relative (W, H, 0.843, 0.23, 0.095, 0.126);
    l.rhythmicPresetsButton = relative (W, H, 0.735, 0.042, 0.178, 0.126);
    l.noteSelector = relative (W, H, 0.3881, 0.104, 0.226, 0.265);
    l.notePresetsButton = relative (W, H, 0.616, 0.247, 0.0235, 0.0966);
    l.chordLockButton = relative (W, H, 0.656, 0.23, 0.03, 0.126);
    // The lock icon's edge indent is 29 % of its button's height, e.g. 18 px for a 63 px button.
    l.chordLockIndent = juce::roundToInt (0.29 * l.chordLockButton.getHeight());
    l.lockResetButton = relative (W, H, 0.686, 0.23, 0.035, 0.126);
    l.robot = relative (W, H, 0.021278, 0.5575, 0.026, 0.12);
    l.human = relative (W, H, 0.02, 0.729, 0.0245, 0.12);
    l.dragRobot = relative (W, H, 0.949, 0.5984, 0.0085, 0.0531);
    l.dragHuman = relative (W, H, 0.949, 0.7678, 0.0085, 0.0531);
    l.deleteRobot = relative (W, H, 0.969, 0.5984, 0.018, 0.0531);
    l.deleteHuman = relative (W, H, 0.969, 0.7678, 0.018, 0.0531);
    // The slider's band grown by a quarter of its height above and below, the grid's by a tenth.
    l.rangeSlider = roundedRect (0.0635f * (float) W, 0.442f * (float) H - 0.01275f * (float) H, 0.8735f * (float) W,
                                 0.0765f * (float) H);
    l.stepGrid = roundedRect (0.0629f * (float) W, 0.595f * (float) H - 0.03184f * (float) H, 0.879f * (float) W,
                              0.38208f * (float) H);
    l.left = relative (W, H, 0.03, 0.447, 0.0115, 0.0408);
    l.right = relative (W, H, 0.958, 0.447, 0.0115, 0.0408);
    l.progressionSwitch = relative (W, H, 0.278, 0.23, 0.095, 0.126);
    // The chord-name mask covers the whole panel.
    l.chordNameMask = { 0, 0, W, H };
    // The count mask is one pixel larger than the chords-count box on every side, so the box's
    // edge is covered too.
    l.chordsCountMask = l.chordsCountBox.expanded (1);
    // One float pill spanning 0.653–0.723 of the width, behind both the lock button and the reset
    // button.
    l.lockBackdrop = { 0.653f * (float) W, 0.23f * (float) H, 0.07f * (float) W, 0.126f * (float) H };
    return l;
}

BWSequencerPanelShadows computeSequencerPanelShadows (int height, juce::Rectangle<int> title, juce::Rectangle<int> dice,
                                                      juce::Rectangle<int> progressionSwitch, int progressionIndex,
                                                      juce::Rectangle<int> enabledSwitch, int enabledIndex)
{
    // Index 1 selects the right half of the switch; any other index selects the left half. The
    // shadow thus follows the lit segment.
    const auto half = [] (juce::Rectangle<int> area, int index)
    {
        const auto f = area.toFloat();
        return index == 1 ? f.withTrimmedLeft (f.getWidth() / 2.0f) : f.withWidth (f.getWidth() / 2.0f);
    };

    const float H = (float) height;
    const auto d = dice.toFloat();
    const auto t = title.toFloat();
    BWSequencerPanelShadows s;
    // The dice backdrop is the dice grown by 4.5 % of its height on each side.
    s.diceBackdrop = d.expanded (0.045f * d.getHeight());
    // The title shadow is trimmed by 5.4 % of the panel height at top and bottom, and never goes
    // below zero height. With H = 500 and a 95 px title it starts 27 px lower and is 41 px tall.
    s.title = { t.getX(), t.getY() + 0.054f * H, t.getWidth(), juce::jmax (0.0f, t.getHeight() - 0.108f * H) };
    // The dice shadow is shifted left by 9 % of the dice width and down by 5.5 % of its height.
    s.dice = { d.getX() - 0.09f * d.getWidth(), d.getY() + 0.055f * d.getHeight(), d.getWidth(), d.getHeight() };
    s.progressionHalf = half (progressionSwitch, progressionIndex);
    s.enabledHalf = half (enabledSwitch, enabledIndex);
    return s;
}

int pitchClassForProgression (const BWChord& chord, bool absoluteChordRoot) noexcept
{
    // With an absolute root the pitch class is taken relative to the chord's root. Note 2 with
    // root 5 gives mod12(-3) = 9.
    return absoluteChordRoot ? mod12 ((int) chord.note - (int) chord.root) : mod12 ((int) chord.note);
}

int degreeOfChord (const std::pair<bool, BWChord>& triggered, const std::pair<bool, BWChord>& playing,
                   int diceRoot) noexcept
{
    // The triggered chord takes precedence over the playing one. With neither, -1 is returned,
    // which means no current note.
    const BWChord* chord = triggered.first ? &triggered.second : playing.first ? &playing.second : nullptr;

    if (chord == nullptr)
        return -1;

    // When `absolute` is 0 the root is added to the note before the dice root is subtracted. Note
    // 4, root 7, dice root 2 gives 4 − 2 + 7 = 9.
    const int k = (int) chord->note - diceRoot + (chord->absolute == 0 ? (int) chord->root : 0);
    return mod12 (k);
}

//==============================================================================
BWSequencerPanel::BWSequencerPanel (BWManager& m)
    : manager (m)
{
    // The looks are created before any child that uses them.
    comboLook = std::make_unique<BWComboBoxLAF>();
    comboLook->setColour (juce::PopupMenu::backgroundColourId, juce::Colours::transparentBlack);
    lockResetLook = std::make_unique<ChordLockResetButtonLAF>();
    diceLook = std::make_unique<BWDiceButtonLAF> (true);
    linearLook = std::make_unique<BWLinearSwitchLAF>();

    diceButton = std::make_unique<juce::TextButton>();
    diceButton->setLookAndFeel (diceLook.get());
    diceButton->addListener (this);

    enabledSwitch = std::make_unique<BWMultiButton<2>> ("OFF", "ON", true);
    enabledSwitch->setSegmentWidthPercent (50);
    enabledSwitch->setBackgroundColour (palette[11]);
    enabledSwitch->setTextHeightPercent (26.0f);
    enabledSwitch->setAdvancesOnClick (true);
    enabledSwitch->addListener (this);

    // The steps box accepts 2–64 steps.
    stepsBox = std::make_unique<BWSliderBox> (juce::Range<int> (2, 64));
    stepsBox->setTitle ("STEPS");
    stepsBox->setTitleFontPercent (35);
    stepsBox->setBackground (palette[11]);
    stepsBox->setShowArrows();
    stepsBox->addListener (this);

    noteLengthBox = std::make_unique<juce::ComboBox>();
    noteLengthBox->setLookAndFeel (comboLook.get());
    for (int i = 0; i < numNoteLengths; ++i)
        noteLengthBox->addItem (noteLengthLabels[(std::size_t) i], i + 1);
    noteLengthBox->addListener (this);

    progressionSwitch = std::make_unique<BWMultiButton<2>> ("PROG", "RAND", true);
    progressionSwitch->setSegmentWidthPercent (50);
    progressionSwitch->setBackgroundColour (palette[11]);
    progressionSwitch->setTextHeightPercent (25.0f);
    progressionSwitch->addListener (this);

    noteSelector = std::make_unique<BWChordNoteSelector>();
    noteSelector->addListener (this);

    notePresetsButton = std::make_unique<BWRoundedDrawableButton> (BWAssets::getCloseRedIcon(), BWAssets::getMenuIcon(), true, true);
    notePresetsButton->setIconSizePercent (35);
    notePresetsButton->setColours (juce::Colours::transparentBlack, juce::Colours::transparentBlack);
    notePresetsButton->flatStyle = true;
    notePresetsButton->addListener (this);

    chordLockButton = makeArrowButton ("", juce::DrawableButton::ImageFitted, BWAssets::getLockChordIcon (false),
                                       BWAssets::getLockChordIcon (true), true);
    chordLockButton->addListener (this);

    lockResetButton = std::make_unique<juce::TextButton>();
    lockResetButton->setLookAndFeel (lockResetLook.get());
    lockResetButton->setColour (juce::TextButton::textColourOnId, juce::Colours::red);
    lockResetButton->setColour (juce::TextButton::textColourOffId, juce::Colours::yellow);
    lockResetButton->addListener (this);

    rhythmicPresetsButton = std::make_unique<BWRhythmicPresetButton>();
    rhythmicPresetsButton->setClickingTogglesState (true);
    rhythmicPresetsButton->addListener (this);

    // The count box's upper limit of 16 is narrowed to the step count by stepsChanged.
    chordsCountBox = std::make_unique<BWSliderBox> (juce::Range<int> (1, 16));
    chordsCountBox->setBackground (palette[11]);
    chordsCountBox->setIcon (BWAssets::getChordsCountIcon(), nullptr, 0.75f);
    chordsCountBox->setShowArrows();
    chordsCountBox->addListener (this);

    infinityBox = std::make_unique<BWSliderBox> (juce::Range<int> (1, 16));
    infinityBox->setBackground (palette[11]);
    infinityBox->setIcon (BWAssets::getInfinityIcon (false), BWAssets::getInfinityIcon (true), 1.2f);
    infinityBox->setShowArrows();
    infinityBox->addListener (this);

    using Style = juce::DrawableButton::ButtonStyle;
    leftButton = makeArrowButton ("left", Style::ImageStretched, BWAssets::getSequencerArrowLeftIcon (false),
                                  BWAssets::getSequencerArrowLeftIcon (true), false);
    rightButton = makeArrowButton ("right", Style::ImageStretched, BWAssets::getSequencerArrowRightIcon (false),
                                   BWAssets::getSequencerArrowRightIcon (true), false);
    // The arrows take mouse listeners rather than button listeners, so a shift starts on press and
    // can repeat while the button is held.
    leftButton->addMouseListener (this, false);
    rightButton->addMouseListener (this, false);
    robotButton = makeArrowButton ("robot", Style::ImageFitted, BWAssets::getRobotIcon (false), BWAssets::getRobotIcon (true), true);
    humanButton = makeArrowButton ("human", Style::ImageFitted, BWAssets::getHumanIcon (false), BWAssets::getHumanIcon (true), true);
    dragRobotButton = makeArrowButton ("dragRobot", Style::ImageStretched, BWAssets::getCopySequenceIcon (false),
                                       BWAssets::getCopySequenceIcon (true), false);
    dragHumanButton = makeArrowButton ("dragHuman", Style::ImageStretched, BWAssets::getCopySequenceIcon (false),
                                       BWAssets::getCopySequenceIcon (true), false);
    deleteRobotButton = makeArrowButton ("deleteRobot", Style::ImageStretched, BWAssets::getClearSequenceIcon (false),
                                         BWAssets::getClearSequenceIcon (true), false);
    deleteHumanButton = makeArrowButton ("deleteHuman", Style::ImageStretched, BWAssets::getClearSequenceIcon (false),
                                         BWAssets::getClearSequenceIcon (true), false);
    for (auto* b : { robotButton.get(), humanButton.get(), dragRobotButton.get(), dragHumanButton.get(),
                     deleteRobotButton.get(), deleteHumanButton.get() })
        b->addListener (this);

    rangeSlider = std::make_unique<BWRangeSlider>();
    rangeSlider->addListener (this);

    stepGrid = std::make_unique<BWSequencerSteps> (m);
    chordNameMask = std::make_unique<BWSequencerMask> (m);
    chordsCountMask = std::make_unique<BWMaskComponent> (palette[11].withAlpha ((juce::uint8) 0xcc), 50.0f);

    linearToggle = std::make_unique<juce::ToggleButton>();
    linearToggle->setLookAndFeel (linearLook.get());
    linearToggle->addListener (this);

    titleGlow.setGlowProperties (3.0f, juce::Colours::white.withAlpha ((juce::uint8) 0x33));
    titleLabel = std::make_unique<juce::Label> ("sequencerLabel", "SEQUENCER");
    titleLabel->setColour (juce::Label::textColourId, palette[32]);
    titleLabel->setComponentEffect (&titleGlow);

    // The order sets the z-order: later children lie above earlier ones. The chord-name mask comes
    // after most controls, so it covers them. The dice, title and on/off switch come after it and
    // stay usable while it is shown. The count mask lies above the chords-count box.
    for (juce::Component* child : std::initializer_list<juce::Component*> {
             stepsBox.get(), noteLengthBox.get(), rhythmicPresetsButton.get(), noteSelector.get(), notePresetsButton.get(),
             chordLockButton.get(), lockResetButton.get(), chordsCountBox.get(), infinityBox.get(), leftButton.get(),
             rightButton.get(), robotButton.get(), humanButton.get(), dragRobotButton.get(), dragHumanButton.get(),
             deleteRobotButton.get(), deleteHumanButton.get(), rangeSlider.get(), stepGrid.get(), chordsCountMask.get(),
             progressionSwitch.get(), chordNameMask.get(), diceButton.get(), titleLabel.get(), enabledSwitch.get() })
        addAndMakeVisible (child);

    // bind comes last: handlers bound with TriggerNotification::yes touch the children created
    // above.
    bind();
}

BWSequencerPanel::~BWSequencerPanel()
{
    // Stops any arrow repeat before the children go.
    stopTimer();

    // Children that use the panel's looks let go of them before the looks go (the looks are
    // declared first, so they are destroyed last).
    diceButton->setLookAndFeel (nullptr);
    noteLengthBox->setLookAndFeel (nullptr);
    lockResetButton->setLookAndFeel (nullptr);
    linearToggle->setLookAndFeel (nullptr);
    titleLabel->setComponentEffect (nullptr);
    leftButton->removeMouseListener (this);
    rightButton->removeMouseListener (this);
}

//==============================================================================
void BWSequencerPanel::bind()
{
    auto& s = manager.sequencer;

    // Visibility flags set the buttons without notification, so buttonClicked is not called to
    // write the same value back.
    BWListener::bind (manager.notePresetsVisible,
                      [this] (bool on) { notePresetsButton->setToggleState (on, juce::dontSendNotification); },
                      TriggerNotification::yes);
    BWListener::bind (manager.rhythmicPresetsVisible,
                      [this] (bool on) { rhythmicPresetsButton->setToggleState (on, juce::dontSendNotification); },
                      TriggerNotification::yes);
    // The chord values bind without an initial call. The dice-root binding below makes the first
    // updateCurrentNote call.
    BWListener::bind (manager.renderer.playingChord, &BWSequencerPanel::updateCurrentNote, TriggerNotification::no);
    BWListener::bind (manager.renderer.triggeredChord, &BWSequencerPanel::updateCurrentNote, TriggerNotification::no);
    BWListener::bind (manager.dice.root, &BWSequencerPanel::updateCurrentNote, TriggerNotification::yes);
    BWListener::bind (manager.chordLockMode,
                      [this] (bool on) { chordLockButton->setToggleState (on, juce::dontSendNotification); },
                      TriggerNotification::yes);
    BWListener::bind (s.enabled, [this] (bool on) { applyEnabled (on); }, TriggerNotification::yes);
    BWListener::bind (
        s.steps,
        [this] (int n)
        {
            stepsBox->setValue (n);
            // A new step count also clamps the chord count and active range that depend on it.
            stepsChanged();
        },
        TriggerNotification::yes);
    BWListener::bind (
        s.noteLength,
        [this] (BWNoteLength length)
        {
            const int index = (int) length;
            // An index outside the list clears the selection by choosing id 0.
            noteLengthBox->setSelectedId (index >= 0 && index < noteLengthBox->getNumItems() ? index + 1 : 0,
                                          juce::dontSendNotification);
        },
        TriggerNotification::yes);
    BWListener::bind (s.linear, [this] (bool on) { linearToggle->setToggleState (on, juce::dontSendNotification); },
                      TriggerNotification::yes);
    BWListener::bind (
        s.noteProgression,
        [this] (const BWNoteProgression& p)
        {
            // The twelve-bit note set becomes the selector's integer mask. The randomize flag
            // picks the switch segment.
            noteSelector->setNoteMask ((int) p.notes.to_ulong());
            progressionSwitch->setSelectedIndex (p.randomize ? 1 : 0);
            repaint();
        },
        TriggerNotification::yes);
    BWListener::bind (
        s.rhythmicPreset,
        [this] (int number)
        {
            auto& presets = manager.rhythmicPresetsManager;
            const auto name = presets.getPreset (number).name;
            // A number that names no preset (a user preset removed meanwhile) shows the random
            // one, and so leaves the chords count open as the random rhythm does.
            const bool known = number >= 0 && number < numBuiltInRhythmicPresets + (int) presets.userPresets.get().size();

            // The name is set and repainted only when it differs.
            if (rhythmicPresetsButton->getButtonText() != name)
            {
                rhythmicPresetsButton->setButtonText (name);
                rhythmicPresetsButton->repaint();
            }

            // Preset 0 leaves the chords-count box open. Any other known preset covers it with the
            // mask.
            chordsCountMask->setVisible (known && number != 0);
        },
        TriggerNotification::yes);
    BWListener::bind (s.chordsCount, [this] (int n) { chordsCountBox->setValue (n); }, TriggerNotification::yes);
    BWListener::bind (s.infinityEnabled, [this] (bool on) { infinityBox->setToggleState (on); }, TriggerNotification::yes);
    BWListener::bind (s.infinityCycles, [this] (int n) { infinityBox->setValue (n); }, TriggerNotification::yes);
    BWListener::bind (
        s.activeRange,
        [this] (juce::Range<int> range)
        { rangeSlider->setMinAndMaxValues (range.getStart(), range.getEnd(), juce::dontSendNotification); },
        TriggerNotification::yes);
    BWListener::bind (s.robotEnabled, [this] (bool on) { robotButton->setToggleState (on, juce::dontSendNotification); },
                      TriggerNotification::yes);
    BWListener::bind (s.humanEnabled, [this] (bool on) { humanButton->setToggleState (on, juce::dontSendNotification); },
                      TriggerNotification::yes);
}

void BWSequencerPanel::applyEnabled (bool on)
{
    enabledSwitch->setSelectedIndex (on ? 1 : 0);
    // The mask and its animated children are active only while the sequencer is off. Their timers
    // follow their enablement.
    chordNameMask->setVisible (! on);
    chordNameMask->ring->setEnabled (! on);
    chordNameMask->nameVisualizer->setEnabled (! on);
    // The title glows only while the sequencer is on.
    titleGlowColour = juce::Colours::white.withAlpha ((juce::uint8) (on ? 0x33 : 0));
    titleGlow.setGlowProperties (3.0f, titleGlowColour);
    titleLabel->repaint();
    // The dice can be clicked only while the sequencer is on.
    diceButton->setEnabled (on);

    // Through its click handler, so an open note presets overlay closes with the sequencer.
    if (! on)
        notePresetsButton->setToggleState (false, juce::sendNotification);

    repaint();
}

void BWSequencerPanel::stepsChanged()
{
    auto& s = manager.sequencer;
    const int n = s.steps.get();

    // The slider cannot hold an empty range: a single step shows (0, 0) on a disabled slider.
    rangeSlider->setRange (0.0, (double) juce::jmax (1, n - 1), 1.0);
    rangeSlider->setEnabled (n >= 2);
    rangeSlider->repaint();

    // The count box cannot go above the step count.
    chordsCountBox->setRange ({ 1, juce::jmax (1, n) });

    // Clamps written here notify only. Undo for them is captured when the steps box commits.
    if (s.chordsCount.get() > n)
        s.chordsCount.set (n, BWWriteFlags::notify);

    const auto range = s.activeRange.get();
    // With n = 8 and a range of (3, 12), hi becomes 7 and lo stays 3, giving (3, 7). A negative
    // end becomes 0.
    int hi = range.getEnd() < 0 ? 0 : juce::jmin (range.getEnd(), n - 1);
    const int lo = juce::jmax (0, juce::jmin (range.getStart(), hi));
    // The range is kept non-inverted, with lo ≤ hi.
    hi = juce::jmax (hi, lo);

    if (lo != range.getStart() || hi != range.getEnd())
        s.activeRange.set ({ lo, hi }, BWWriteFlags::notify);

    // With a single step the disabled slider shows (0, 0).
    if (n < 2)
        rangeSlider->setMinAndMaxValues (0.0, 0.0, juce::dontSendNotification);
}

void BWSequencerPanel::updateCurrentNote()
{
    // Passes the chord's degree relative to the dice root, or -1 when no chord sounds.
    noteSelector->setCurrentNote (degreeOfChord (manager.renderer.triggeredChord.get(), manager.renderer.playingChord.get(),
                                                 manager.dice.root.get()));
}

//==============================================================================
void BWSequencerPanel::multiButtonChanged (juce::Component* sender, int index)
{
    auto& s = manager.sequencer;

    if (sender == enabledSwitch.get())
    {
        // Segment 1 is ON.
        setWithUndo (s.enabled, index == 1);
    }
    else if (sender == progressionSwitch.get())
    {
        // The transaction spans the progression write and the note choice that follows it.
        BWUndoManager::ScopedTransaction transaction (manager.undoManager);
        auto progression = s.noteProgression.get();
        progression.randomize = index != 0;
        // The lit half clicked again stores nothing; the notes are still chosen anew, and
        // record their own step only when they change.
        setProgressionWithUndo (s.noteProgression, progression);
        manager.dice.applyNoteProgression();
    }
}

void BWSequencerPanel::valueChanging (BWSliderBox* box)
{
    auto& s = manager.sequencer;

    if (box == stepsBox.get())
    {
        s.steps.set (box->getValue(), BWWriteFlags::notify);
        stepsChanged();
    }
    else if (box == chordsCountBox.get())
    {
        s.chordsCount.set (box->getValue(), BWWriteFlags::notify);
    }
    else if (box == infinityBox.get())
    {
        s.infinityCycles.set (box->getValue(), BWWriteFlags::notify);
    }
}

void BWSequencerPanel::valueCommitted (BWSliderBox* box)
{
    auto& s = manager.sequencer;
    auto& undo = manager.undoManager;

    // A drag commits the value from before it at its first step: that entry is the gesture's
    // undo point, so these writes record even when the value is unchanged.
    if (box == stepsBox.get())
    {
        // The current chord count and active range go into the same transaction as the steps
        // write, so one undo step holds all three.
        BWUndoManager::ScopedTransaction transaction (undo);
        undo.captureUndoableAction (&s.chordsCount, s.chordsCount.get());
        undo.captureUndoableAction (&s.activeRange, s.activeRange.get());
        s.steps.set (box->getValue(), BWWriteFlags::recordAndNotify);
    }
    else if (box == chordsCountBox.get())
    {
        BWUndoManager::ScopedTransaction transaction (undo);
        s.chordsCount.set (box->getValue(), BWWriteFlags::recordAndNotify);
    }
    else if (box == infinityBox.get())
    {
        // The cycles commit is recorded on its own, outside any transaction.
        s.infinityCycles.set (box->getValue(), BWWriteFlags::recordAndNotify);
    }
}

void BWSequencerPanel::toggleChanged (BWSliderBox* box)
{
    if (box == infinityBox.get())
        setWithUndo (manager.sequencer.infinityEnabled, box->getToggleState());
}

void BWSequencerPanel::comboBoxChanged (juce::ComboBox* box)
{
    if (box != noteLengthBox.get())
        return;

    // The 0-based item index maps directly to a BWNoteLength. No selection gives -1 and is
    // ignored.
    const int index = box->getSelectedItemIndex();

    if (index >= 0 && index < numNoteLengths)
        setWithUndo (manager.sequencer.noteLength, (BWNoteLength) index);
}

void BWSequencerPanel::buttonClicked (juce::Button* button)
{
    auto& s = manager.sequencer;
    auto& adapter = manager.dice.adapter;

    if (button == diceButton.get())
    {
        // The dice re-applies the rhythmic preset; `true` is passed as shown.
        manager.dice.applyRhythmicPreset (true);
    }
    else if (button == notePresetsButton.get())
    {
        // Overlay visibility is written with notify only and never enters the undo history.
        manager.notePresetsVisible.set (button->getToggleState(), BWWriteFlags::notify);
    }
    else if (button == chordLockButton.get())
    {
        // The chord selection is cleared before the lock mode changes.
        adapter.clearChordSelection();
        manager.chordLockMode.set (button->getToggleState(), BWWriteFlags::notify);
    }
    else if (button == lockResetButton.get())
    {
        auto list = s.robotChordsState.get();
        // Every robot chord is unlocked. The edit is recorded only if at least one lock was set.
        for (auto& chord : list)
            chord.lock = 0;
        setListWithUndo (s.robotChordsState, list);
    }
    else if (button == rhythmicPresetsButton.get())
    {
        manager.rhythmicPresetsVisible.set (button->getToggleState(), BWWriteFlags::notify);
    }
    else if (button == robotButton.get())
    {
        setWithUndo (s.robotEnabled, button->getToggleState());
    }
    else if (button == humanButton.get())
    {
        setWithUndo (s.humanEnabled, button->getToggleState());
    }
    else if (button == dragRobotButton.get())
    {
        // Copies the robot chords into the human list with every lock cleared. Nothing is recorded
        // if the lists already match.
        auto list = s.robotChordsState.get();
        for (auto& chord : list)
            chord.lock = 0;
        setListWithUndo (s.humanChordsState, list);
    }
    else if (button == dragHumanButton.get())
    {
        dragHumanToRobot();
    }
    else if (button == deleteRobotButton.get() || button == deleteHumanButton.get())
    {
        // The selection is cleared before its list is emptied.
        adapter.clearChordSelection();
        setListWithUndo (button == deleteRobotButton.get() ? s.robotChordsState : s.humanChordsState, {});
    }
}

void BWSequencerPanel::dragHumanToRobot()
{
    auto& s = manager.sequencer;
    auto chords = s.humanChordsState.get();
    // A stable sort keeps chords on the same first step in their original order.
    std::stable_sort (chords.begin(), chords.end(),
                      [] (const BWChord& a, const BWChord& b) { return a.firstStep < b.firstStep; });

    const bool absoluteRoot = manager.dice.absoluteChordRoot.get();
    std::bitset<12> mask;
    boost::container::static_vector<int, 32> derived;

    for (const auto& chord : chords)
    {
        const int pitchClass = pitchClassForProgression (chord, absoluteRoot);
        mask.set ((std::size_t) pitchClass);

        // The progression holds at most 32 entries. Later chords still set their bit in the note
        // set but add no entry.
        if (derived.size() < derived.capacity())
            derived.push_back (pitchClass);
    }

    auto progression = s.noteProgression.get();
    BWNoteProgression::setNotes (progression, mask);
    // Human chords on steps 4 (note 4) and 0 (note 0), without an absolute root, sort to note 0
    // then note 4. That gives bits 0 and 4 and the progression [0, 4].
    progression.progression = derived;

    // Both writes share one transaction. Each is recorded only if it changes its value.
    BWUndoManager::ScopedTransaction transaction (manager.undoManager);
    setListWithUndo (s.robotChordsState, chords);
    setProgressionWithUndo (s.noteProgression, progression);
}

void BWSequencerPanel::rangeDragStarted (BWRangeSlider*)
{
    rangeGesture = true;
    // A new drag may record once; rangeChanged uses this flag.
    rangeGestureRecorded = false;
}

void BWSequencerPanel::rangeChanged (BWRangeSlider* slider)
{
    const int lo = (int) slider->getMinValue();
    // The upper bound is never allowed below the lower one.
    const int hi = juce::jmax ((int) slider->getMaxValue(), lo);
    const juce::Range<int> range (lo, hi);
    auto& value = manager.sequencer.activeRange;

    if (value.get() == range)
        return;

    // The gesture's one entry holds the range from before the drag.
    const bool record = rangeGesture && ! rangeGestureRecorded;
    rangeGestureRecorded = rangeGestureRecorded || record;
    // Changes outside a drag, after a reset, are written with notify only.
    value.set (range, record ? BWWriteFlags::recordAndNotify : BWWriteFlags::notify);
}

void BWSequencerPanel::rangeReset (BWRangeSlider*)
{
    rangeGesture = false;
    const int steps = manager.sequencer.steps.get();
    // A reset restores the full range 0 … steps−1: 16 steps give (0, 15), and fewer than 2 give
    // (0, 0).
    setWithUndo (manager.sequencer.activeRange, juce::Range<int> (0, (steps >= 2 ? steps : 1) - 1));
}

void BWSequencerPanel::noteSelectionChanged (BWChordNoteSelector* selector)
{
    auto& s = manager.sequencer;
    BWUndoManager::ScopedTransaction transaction (manager.undoManager);
    // Only the low twelve bits, one per pitch class, are kept.
    const auto mask = std::bitset<12> ((unsigned long) (selector->getNoteMask() & 0xfff));
    auto progression = s.noteProgression.get();
    BWNoteProgression::setNotes (progression, mask);
    // Preset -1 marks the note set as hand-picked. The preset and the notes are recorded in the
    // same transaction.
    s.notePreset.set (-1, BWWriteFlags::recordAndNotify);
    s.noteProgression.set (progression, BWWriteFlags::recordAndNotify);
    // The dice then applies the new note set.
    manager.dice.applyNoteProgression();
}

//==============================================================================
void BWSequencerPanel::shift (int direction)
{
    // Direction 0 shifts nothing.
    if (direction < 0)
        manager.sequencer.shiftLeft();
    else if (direction > 0)
        manager.sequencer.shiftRight();
}

void BWSequencerPanel::mouseDown (const juce::MouseEvent& e)
{
    const int direction = e.eventComponent == leftButton.get() ? -1 : e.eventComponent == rightButton.get() ? 1 : 0;

    if (direction == 0)
        return;

    // The first shift happens on press; the timer repeats it every arrowRepeatMs until release.
    shift (direction);
    arrowDirection = direction;
    startTimer (arrowRepeatMs);
}

void BWSequencerPanel::mouseUp (const juce::MouseEvent&)
{
    // Any mouse-up reported to the panel ends the repeat.
    stopArrowRepeat();
}

void BWSequencerPanel::timerCallback()
{
    // The panel's timer is used only for the arrow repeat.
    shift (arrowDirection);
}

void BWSequencerPanel::stopArrowRepeat()
{
    arrowDirection = 0;
    stopTimer();
}

void BWSequencerPanel::visibilityChanged()
{
    // Hidden (the pads shown) before the mouse-up came: the repeat must not go on unseen.
    if (! isVisible())
        stopArrowRepeat();
}

//==============================================================================
void BWSequencerPanel::resized()
{
    const auto l = computeSequencerPanelLayout (getWidth(), getHeight());

    titleLabel->setFont (BWAssets::getBoldFont (l.titleFontHeight));
    titleLabel->setBounds (l.title);
    diceButton->setBounds (l.dice);
    enabledSwitch->setBounds (l.enabledSwitch);
    stepsBox->setBounds (l.stepsBox);
    noteLengthBox->setBounds (l.noteLengthBox);
    chordsCountBox->setBounds (l.chordsCountBox);
    infinityBox->setBounds (l.infinityBox);
    rhythmicPresetsButton->setBounds (l.rhythmicPresetsButton);
    noteSelector->setBounds (l.noteSelector);
    notePresetsButton->setBounds (l.notePresetsButton);
    chordLockButton->setBounds (l.chordLockButton);
    // The lock icon's indent is set with its bounds on each resize.
    chordLockButton->setEdgeIndent (l.chordLockIndent);
    lockResetButton->setBounds (l.lockResetButton);
    robotButton->setBounds (l.robot);
    humanButton->setBounds (l.human);
    dragRobotButton->setBounds (l.dragRobot);
    dragHumanButton->setBounds (l.dragHuman);
    deleteRobotButton->setBounds (l.deleteRobot);
    deleteHumanButton->setBounds (l.deleteHuman);
    rangeSlider->setBounds (l.rangeSlider);
    stepGrid->setBounds (l.stepGrid);
    leftButton->setBounds (l.left);
    rightButton->setBounds (l.right);
    progressionSwitch->setBounds (l.progressionSwitch);
    chordNameMask->setBounds (l.chordNameMask);
    chordsCountMask->setBounds (l.chordsCountMask);
}

void BWSequencerPanel::paint (juce::Graphics& g)
{
    const float H = (float) getHeight();
    const auto reference = getLocalBounds().toFloat();
    const auto shadows = computeSequencerPanelShadows (getHeight(), titleLabel->getBounds(), diceButton->getBounds(),
                                                       progressionSwitch->getBounds(), progressionSwitch->getSelectedIndex(),
                                                       enabledSwitch->getBounds(), enabledSwitch->getSelectedIndex());

    g.setColour (palette[34]);
    // The round dice backdrop is drawn first, under the shadows.
    g.fillEllipse (shadows.diceBackdrop);

    drawPanelShadow (g, shadows.title, reference, false, 0.1f, 16.0f);
    drawPanelShadow (g, shadows.dice, reference, true, 0.2f, 16.0f);
    drawPanelShadow (g, shadows.progressionHalf, reference, true, 0.2f, 16.0f);
    drawPanelShadow (g, shadows.enabledHalf, reference, true, 0.2f, 16.0f);

    // The layout is computed again to get the pill behind the lock and reset buttons. A corner
    // radius of half its height gives the round ends.
    const auto backdrop = computeSequencerPanelLayout (getWidth(), (int) H).lockBackdrop;
    g.setColour (palette[14]);
    g.fillRoundedRectangle (backdrop, 0.5f * backdrop.getHeight());
}
