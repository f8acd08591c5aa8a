#include "ui/shell/BWMainView.h"

#include "model/BWConstants.h"
#include "plugin/BWManager.h"
#include "ui/chord_editor/BWChordEditorPanel.h"
#include "ui/kit/BWAssets.h"
#include "ui/kit/BWPalette.h"
#include "ui/kit/BWPanelShadow.h"
#include "ui/library/BWLibraryPanel.h"
#include "ui/panels/BWNotePresetsPanel.h"
#include "ui/panels/BWRecognizerPanel.h"
#include "ui/panels/BWRhythmicPresetsPanel.h"
#include "ui/panels/BWSettingsPanel.h"
#include "ui/performance/BWKeyboardPanel.h"
#include "ui/performance/BWPadsPanel.h"
#include "ui/performance/BWSequencerPanel.h"
#include "ui/shell/BWFluidChordEditor.h"
#include "ui/shell/BWHeaderPanel.h"
#include "ui/shell/BWInfoPanel.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <utility>
#include <cmath>
#include <vector>

namespace
{
// Overlay rectangles, as fractions of the view's width and height.
const juce::Rectangle<float> libraryRectangle { 0.005f, 0.0859f, 0.991f, 0.909f };
const juce::Rectangle<float> infoRectangle { 0.0f, 0.09f, 1.0f, 0.92f };
const juce::Rectangle<float> settingsRectangle { 0.6f, 0.0909f, 0.395f, 0.8993f };

// p percent of an integer size: the product divided in floating point.
double percentOf (int size, double p)
{
    return (double) size * p / 100.0;
}

int nearest (double v)
{
    return juce::roundToInt (v);
}

// A rectangle of fractions of the view, rounded to whole pixels the way the framework's
// relative bounds are.
juce::Rectangle<int> relative (juce::Rectangle<float> r, int w, int h)
{
    return (r * juce::Point<float> ((float) w, (float) h)).toNearestInt();
}

juce::Rectangle<int> truncated (juce::Rectangle<float> r, int w, int h)
{
    return { (int) (r.getX() * (float) w), (int) (r.getY() * (float) h),
             (int) (r.getWidth() * (float) w), (int) (r.getHeight() * (float) h) };
}

// The margin round the lower panel and the overlays below the sequencer.
double marginOf (int h)
{
    return std::max (0.0, percentOf (h, 0.7));
}

// The open main views, oldest first: whoever closes while its look is the desktop's default
// hands the default to the newest of the others. Message thread only.
std::vector<BWMainView*>& openMainViews()
{
    static std::vector<BWMainView*> views;
    return views;
}
} // namespace

//==============================================================================
BWMainViewLayout computeMainViewLayout (int W, int H, int overlayMode, bool bendSettingsVisible)
{
    W = std::max (0, W);
    H = std::max (0, H);

    BWMainViewLayout l;
    l.header = relative ({ 0.0f, 0.0085f, 1.0f, 0.0643f }, W, H);
    l.chordEditor = relative ({ 0.0f, 0.0924f, 1.0f, 0.3965f }, W, H);
    l.sequencer = relative ({ 0.0f, 0.4928f, 1.0f, 0.3197f }, W, H);
    l.pads = relative ({ 0.0f, 0.4828f, 1.0f, 0.3097f }, W, H);
    l.keyboard = relative ({ 0.0f, 0.796f, 1.0f, 0.215f }, W, H);

    l.library = relative (overlayMode == BWMainView::library ? libraryRectangle : libraryRectangle.withX (1.0f), W, H);
    l.info = relative (overlayMode == BWMainView::info ? infoRectangle : juce::Rectangle<float> (0.0f, -0.92f, 1.0f, 0.92f), W, H);
    l.settings = relative (overlayMode == BWMainView::settings ? settingsRectangle : settingsRectangle.withX (1.0f), W, H);
    l.recognizer = relative (overlayMode == BWMainView::recognizer ? libraryRectangle : libraryRectangle.withX (-1.0f), W, H);

    if (overlayMode == BWMainView::library)
    {
        l.popupLayer = truncated (libraryRectangle, W, H);
    }
    else
    {
        const double top = percentOf (H, 7.4);
        l.popupLayer = { 0, nearest (top), W, nearest (std::max (0.0, (double) H - top)) };
    }

    const double m = marginOf (H);
    const double d = (double) (12 * H) / 100.0 + (double) l.sequencer.getY();
    const int presetsX = nearest (m);
    const int presetsW = nearest (std::max (0.0, (double) W - 2.0 * m));
    const int presetsH = nearest (std::max (0.0, std::max (0.0, (double) H - d) - 2.0 * m));
    const int shownY = nearest (m + d);
    l.notePresets = { presetsX, overlayMode == BWMainView::notePresets ? shownY : H, presetsW, presetsH };
    l.rhythmicPresets = { presetsX, overlayMode == BWMainView::rhythmicPresets ? shownY : H, presetsW, presetsH };

    l.fluidEditor = relative ({ bendSettingsVisible ? 0.016f : -0.042f, 0.568f, 0.0318f, 0.217f }, W, H);

    // The pads button sits in the lower panel's top-right corner, which follows the
    // sequencer's rounded top.
    const double s = std::max (0.0, percentOf (H, 7.7));
    l.padsButton = { nearest ((double) (nearest (m) + presetsW) - s),
                     nearest ((double) l.sequencer.getY() - (double) H / 100.0 + m),
                     nearest (s), nearest (s) };

    l.maskButton = { 0, 0, W, H };
    l.topMask = { 0, 0, W, l.header.getY() };
    return l;
}

BWMainViewBackdrop computeMainViewBackdrop (int W, int H, juce::Rectangle<int> header, int sequencerY)
{
    W = std::max (0, W);
    H = std::max (0, H);

    BWMainViewBackdrop b;
    const double m = marginOf (H);
    const double c = percentOf (W, 1.2);
    const double x0 = (double) header.getX() + c;
    const double bw = std::max (0.0, (double) header.getWidth() - 2.0 * c);
    const double hb = (double) header.getBottom();

    const double y1 = hb + 0.25 * m - 0.04 * m;
    const double g = std::max (0.0, m + 2.0 * 0.04 * m);
    b.headerShadow = { (float) x0, (float) y1, (float) bw, (float) g };
    b.accentLine = { (float) x0, (float) hb, (float) bw, (float) std::min (m, 0.3 * m) };

    const double top0 = (double) sequencerY - (double) H / 100.0;
    const int panelW = nearest (std::max (0.0, (double) W - 2.0 * m));
    b.lowerPanel = { (float) nearest (m), (float) nearest (top0 + m), (float) panelW,
                     (float) nearest (std::max (0.0, std::max (0.0, (double) H - top0) - 2.0 * m)) };
    b.lowerPanelCorner = (float) percentOf (panelW, 0.758);
    return b;
}

juce::Rectangle<float> computeTabBackground (juce::Point<float> p, juce::Point<float> q, int width)
{
    const float e = (float) percentOf (width, 0.5);
    return { std::min (p.x, q.x) - e, std::min (p.y, q.y) - e,
             std::max (0.0f, std::abs (q.x - p.x) + 2.0f * e),
             std::max (0.0f, std::abs (q.y - p.y) + e) };
}

juce::Rectangle<float> computeSettingsShadowArea (juce::Rectangle<int> r, int W, int H)
{
    return { (float) ((double) r.getX() - percentOf (W, 0.5)),
             (float) ((double) r.getY() - percentOf (H, 0.1) - percentOf (H, 1.0)),
             (float) std::max (0.0, (double) r.getWidth() + percentOf (W, 1.0)),
             (float) std::max (0.0, (double) r.getHeight() + percentOf (H, 0.2)) };
}

//==============================================================================
BWMainView::PadsButton::PadsButton()
    : BWRoundDrawableButton (BWAssets::getPadsIcon (true), BWAssets::getPadsIcon (false), true)
{
}

BWMainView::PadsButton::~PadsButton() = default;

bool BWMainView::PadsButton::hitTest (int x, int y)
{
    const int w = getWidth(), h = getHeight();
    const int r = std::min (w, h);
    const int d = (int) std::hypot ((double) (w - x), (double) -y);
    return d < r;
}

void BWMainView::PadsButton::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float rx = std::min (w / 2.0f, cornerSize);
    const float ry = std::min (h / 2.0f, cornerSize);

    // The button's square with only the top-right corner rounded, so it follows the corner of
    // the lower panel it sits in.
    juce::Path clip;
    clip.startNewSubPath (0.0f, 0.0f);
    clip.lineTo (w - rx, 0.0f);
    clip.cubicTo (w - 0.45f * rx, 0.0f, w, 0.45f * ry, w, ry);
    clip.lineTo (w, h);
    clip.lineTo (0.0f, h);
    clip.closeSubPath();
    g.reduceClipRegion (clip);

    const bool lit = getToggleState() || isMouseButtonDown (true);
    g.setColour (lit ? palette[47] : palette[14]);
    g.fillEllipse (0.0f, -h, 2.0f * w, 2.0f * h);

    // The icon moves towards the corner.
    g.addTransform (juce::AffineTransform::translation (0.08f * w, -0.06f * h));
    juce::Button::paint (g);
}

//==============================================================================
BWMainView::BWMainView (BWManager& m)
    : manager (m),
      libraryPanel (std::make_unique<BWLibraryPanel> (m)),
      headerPanel (std::make_unique<BWHeaderPanel> (m, libraryPanel->getPresetList())),
      chordEditorPanel (std::make_unique<BWChordEditorPanel> (m)),
      sequencerPanel (std::make_unique<BWSequencerPanel> (m)),
      padsPanel (std::make_unique<BWPadsPanel> (m)),
      keyboardPanel (std::make_unique<BWKeyboardPanel> (m)),
      infoPanel (std::make_unique<BWInfoPanel>()),
      settingsPanel (std::make_unique<BWSettingsPanel> (m)),
      recognizerPanel (std::make_unique<BWRecognizerPanel> (m)),
      notePresetsPanel (std::make_unique<BWNotePresetsPanel> (m)),
      rhythmicPresetsPanel (std::make_unique<BWRhythmicPresetsPanel> (m)),
      fluidChordEditor (std::make_unique<BWFluidChordEditor>()),
      padsButton (std::make_unique<PadsButton>()),
      defaultLookAndFeel (std::make_unique<BWDefaultLAF>()),
      topMask (palette[0], 0.0f)
{
    // The framework copies a scheme into the widgets' colour ids only when it is set, so the
    // scheme goes in whole, before the colours set on top of it.
    auto scheme = defaultLookAndFeel->getCurrentColourScheme();
    scheme.setUIColour (juce::LookAndFeel_V4::ColourScheme::widgetBackground, palette[0]);
    defaultLookAndFeel->setColourScheme (scheme);
    defaultLookAndFeel->setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
    defaultLookAndFeel->setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);

    // Nothing is bound yet: this only resets what must not reopen with the editor.
    for (auto* value : { &manager.libraryRequest, &manager.infoVisible, &manager.settingsVisible })
        if (value->get())
            value->set (false, BWWriteFlags::notify);

    infoPanel->closeButton.addListener (this);
    settingsPanel->closeButton.addListener (this);

    juce::LookAndFeel::setDefaultLookAndFeel (defaultLookAndFeel.get());
    openMainViews().push_back (this);

    fluidChordEditor->bendRangeSlider.addListener (this);
    fluidChordEditor->durationSlider.addListener (this);

    padsButton->setColours (juce::Colours::transparentBlack, juce::Colours::transparentBlack);
    padsButton->setIconSizePercent (30);
    padsButton->addListener (this);
    maskButton.addListener (this);

    addAndMakeVisible (*chordEditorPanel);
    addAndMakeVisible (*sequencerPanel);
    addChildComponent (*padsPanel);
    addAndMakeVisible (*padsButton);
    addAndMakeVisible (*fluidChordEditor);
    addAndMakeVisible (*keyboardPanel);
    addAndMakeVisible (*notePresetsPanel);
    addAndMakeVisible (*rhythmicPresetsPanel);
    addChildComponent (maskButton);
    addAndMakeVisible (*libraryPanel);
    addAndMakeVisible (*infoPanel);
    addAndMakeVisible (*settingsPanel);
    addAndMakeVisible (*headerPanel);
    addAndMakeVisible (topMask);
    addAndMakeVisible (*recognizerPanel);
    addChildComponent (popupController);
    popupController.refreshVisibility();

    libraryPanel->closeButton.addListener (this);
    headerPanel->presetBar.presetButton.addListener (this);
    headerPanel->presetBar.saveButton.addListener (this);

    const bool pads = manager.padsVisible.get();
    sequencerPanel->setVisible (! pads);
    padsPanel->setVisible (pads);

    resized();
    bind();
}

BWMainView::~BWMainView()
{
    showingWatcher.reset();

    // Slides still running for this view's panels end here, before the panels go.
    auto& animator = juce::Desktop::getInstance().getAnimator();
    for (auto* c : std::initializer_list<juce::Component*> { libraryPanel.get(), infoPanel.get(), settingsPanel.get(),
                                                             recognizerPanel.get(), notePresetsPanel.get(),
                                                             rhythmicPresetsPanel.get(), fluidChordEditor.get() })
        animator.cancelAnimation (c, false);

    // Unbound first, so no model change made while the children go reaches a half-destroyed view.
    for (auto* object : boundObjects)
        object->unbind (this);
    boundObjects.clear();

    libraryPanel->closeButton.removeListener (this);
    headerPanel->presetBar.presetButton.removeListener (this);
    headerPanel->presetBar.saveButton.removeListener (this);

    // Another open editor keeps its look: the default passes to the newest other main view,
    // or back to the framework's own when this is the last, before this view's look goes.
    auto& views = openMainViews();
    views.erase (std::remove (views.begin(), views.end(), this), views.end());
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == defaultLookAndFeel.get())
        juce::LookAndFeel::setDefaultLookAndFeel (views.empty() ? nullptr : views.back()->defaultLookAndFeel.get());
}

BWMainView::SlideTargets BWMainView::computeSlideTargets (int W, int H)
{
    W = std::max (0, W);
    H = std::max (0, H);

    // Slides end on truncated bounds; the next layout rounds, so a panel may move by a pixel.
    SlideTargets t;
    t.libraryOpen = truncated (libraryRectangle, W, H);
    t.libraryClosed = truncated (libraryRectangle.withX (1.0f), W, H);
    t.infoOpen = truncated (infoRectangle, W, H);
    t.infoClosed = truncated ({ 0.0f, -0.92f, 1.0f, 0.92f }, W, H);
    t.settingsOpen = truncated (settingsRectangle, W, H);
    t.settingsClosed = truncated (settingsRectangle.withX (1.0f), W, H);
    t.recognizerOpen = t.libraryOpen;
    t.recognizerClosed = truncated (libraryRectangle.withX (-1.0f), W, H);

    // The preset panels slide exactly to where the layout puts them.
    const auto shown = computeMainViewLayout (W, H, notePresets, false);
    t.presetsOpen = shown.notePresets;
    t.presetsClosed = shown.notePresets.withY (H);

    t.fluidEditorShown = truncated ({ 0.016f, 0.568f, 0.0318f, 0.214f }, W, H);
    t.fluidEditorHidden = truncated ({ -0.042f, 0.568f, 0.0318f, 0.214f }, W, H);

    const double top = percentOf (H, 7.4);
    t.popupLayerDefault = { 0, nearest (top), W, nearest (std::max (0.0, (double) H - top)) };
    return t;
}

void BWMainView::slide (juce::Component& component, juce::Rectangle<int> target, bool useProxy)
{
    auto& animator = juce::Desktop::getInstance().getAnimator();

    // A panel already resting where it should be stays put: a proxy slide would hide it for
    // nothing.
    if (component.getBounds() == target && ! animator.isAnimating (&component))
        return;

    // JUCE's proxy reads the primary display's scale and fails without one (an X server that
    // went away, a headless run); the slide itself needs no display.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        useProxy = false;

    animator.animateComponent (&component, target, 1.0f, 150, useProxy, 0.0, 0.0);
}

void BWMainView::finishOwnSlides()
{
    // Only this view's slides: the desktop's animator also runs the editor window's size
    // changes and the slides of other open editors, which must go on undisturbed.
    auto& animator = juce::Desktop::getInstance().getAnimator();
    for (auto* c : std::initializer_list<juce::Component*> { libraryPanel.get(), infoPanel.get(), settingsPanel.get(),
                                                             recognizerPanel.get(), notePresetsPanel.get(),
                                                             rhythmicPresetsPanel.get(), fluidChordEditor.get() })
        animator.cancelAnimation (c, true);
}

void BWMainView::bind()
{
    auto presetsSlide = [this] (juce::Component& panel, bool open)
    {
        const auto t = computeSlideTargets (getWidth(), getHeight());
        slide (panel, open ? t.presetsOpen : t.presetsClosed, true);
    };

    // 1
    BWListener::bind (
        manager.padsVisible,
        [this] (bool)
        {
            const bool pads = manager.padsVisible.get();
            sequencerPanel->setVisible (! pads);
            padsPanel->setVisible (pads);
            resized();
        },
        TriggerNotification::yes);

    // 2: a one-shot request; only its rising edge opens the library.
    BWListener::bind (
        manager.libraryRequest,
        [this] (bool v)
        {
            if (! v)
                return;
            closeOverlay();
            overlayMode = library;
            libraryPanel->refresh (false);
            slide (*libraryPanel, computeSlideTargets (getWidth(), getHeight()).libraryOpen, false);
            libraryPanel->showSavePresetPanel (true);
            if (manager.libraryRequest.get())
                manager.libraryRequest.set (false, BWWriteFlags::silent);
        },
        TriggerNotification::no);

    // 3
    BWListener::bind (
        manager.infoVisible,
        [this] (bool v)
        {
            closeOverlay();
            const auto t = computeSlideTargets (getWidth(), getHeight());
            if (v)
                maskButton.setVisible (true);
            slide (*infoPanel, v ? t.infoOpen : t.infoClosed, true);
            overlayMode = v ? info : none;
        },
        TriggerNotification::no);

    // 4
    BWListener::bind (
        manager.settingsVisible,
        [this] (bool v)
        {
            closeOverlay();
            const auto t = computeSlideTargets (getWidth(), getHeight());
            if (v)
            {
                maskButton.setVisible (true);
                // The panel's shadow is painted by this view once the slide has ended; the
                // editor may be gone by then.
                juce::Timer::callAfterDelay (200, [safe = juce::Component::SafePointer<BWMainView> (this)]
                                             {
                                                 if (safe != nullptr)
                                                     safe->repaint();
                                             });
            }
            slide (*settingsPanel, v ? t.settingsOpen : t.settingsClosed, true);
            overlayMode = v ? settings : none;
        },
        TriggerNotification::no);

    // 5
    BWListener::bind (
        manager.recognizerVisible,
        [this] (bool v)
        {
            const auto t = computeSlideTargets (getWidth(), getHeight());
            // A false value of an overlay that is not the open one only keeps its panel out;
            // it must not close the overlay another value opened (at bind time rows 5 to 7
            // all run, and a later false would otherwise close an earlier true one).
            if (! v && overlayMode != recognizer)
            {
                slide (*recognizerPanel, t.recognizerClosed, true);
                return;
            }
            closeOverlay();
            slide (*recognizerPanel, v ? t.recognizerOpen : t.recognizerClosed, true);
            overlayMode = v ? recognizer : none;
        },
        TriggerNotification::yes);

    // 6, 7
    BWListener::bind (
        manager.notePresetsVisible,
        [this, presetsSlide] (bool v)
        {
            if (! v && overlayMode != notePresets)
            {
                presetsSlide (*notePresetsPanel, false);
                return;
            }
            closeOverlay();
            presetsSlide (*notePresetsPanel, v);
            overlayMode = v ? notePresets : none;
        },
        TriggerNotification::yes);
    BWListener::bind (
        manager.rhythmicPresetsVisible,
        [this, presetsSlide] (bool v)
        {
            if (! v && overlayMode != rhythmicPresets)
            {
                presetsSlide (*rhythmicPresetsPanel, false);
                return;
            }
            closeOverlay();
            presetsSlide (*rhythmicPresetsPanel, v);
            overlayMode = v ? rhythmicPresets : none;
        },
        TriggerNotification::yes);

    // 8: independent of the overlays.
    BWListener::bind (
        manager.bendSettingsVisible,
        [this] (bool v)
        {
            const auto t = computeSlideTargets (getWidth(), getHeight());
            slide (*fluidChordEditor, v ? t.fluidEditorShown : t.fluidEditorHidden, true);
        },
        TriggerNotification::no);

    // 9 to 11: pushed silently, so they never come back as a user's edit.
    BWListener::bind (
        manager.renderer.fluidTransitions, [this] (bool v) { fluidChordEditor->setEnabled (v); },
        TriggerNotification::yes);
    BWListener::bind (
        manager.renderer.fluidTransitionBendRange,
        [this] (int v) { fluidChordEditor->bendRangeSlider.setValue ((double) v, juce::dontSendNotification); },
        TriggerNotification::yes);
    BWListener::bind (
        manager.renderer.fluidTransitionDuration,
        [this] (float v) { fluidChordEditor->durationSlider.setValue ((double) v, juce::dontSendNotification); },
        TriggerNotification::yes);

    // 12
    BWListener::bind (
        manager.padsVisible,
        [this] (bool v)
        {
            if (v && (overlayMode == notePresets || overlayMode == rhythmicPresets))
                closeOverlay();
        },
        TriggerNotification::yes);

    // 13
    BWListener::bind (
        manager.sequencer.enabled,
        [this] (bool v)
        {
            if (! v && overlayMode == rhythmicPresets)
                closeOverlay();
        },
        TriggerNotification::yes);

    // 14
    BWListener::bind (
        manager.padsVisible,
        [this] (bool v)
        {
            padsButton->setToggleState (v, juce::dontSendNotification);
            const auto area = padsButton->getBounds().getIntersection (getLocalBounds());
            if (! area.isEmpty())
                repaint (area);
        },
        TriggerNotification::yes);

    // 15
    BWListener::bind (manager.popupSignal, [this] (BWPopupType kind, juce::String text, std::function<void (int)> callback)
                      { popupController.addPopupMessage (kind, std::move (text), std::move (callback)); });

    // A failure raised while no view listened (the preset folders, at load time) is shown by
    // the first view the user sees. Hosts may build an editor only to ask its size and delete
    // it unseen; that one must leave the popup waiting.
    showingWatcher = std::make_unique<ShowingWatcher> (*this);
    takeLatchedPopupIfShowing();
}

void BWMainView::takeLatchedPopupIfShowing()
{
    if (latchedPopupChecked || ! isShowing())
        return;

    latchedPopupChecked = true;
    if (manager.takeLatchedPopup())
        popupController.addPopupMessage (BWPopupType::presetSystemFailed, {}, {});
}

void BWMainView::closeOverlay()
{
    const auto t = computeSlideTargets (getWidth(), getHeight());

    finishOwnSlides();
    maskButton.setVisible (false);
    popupController.setBounds (t.popupLayerDefault);

    switch (overlayMode)
    {
        case settings:
            if (manager.settingsVisible.get())
                manager.settingsVisible.set (false, BWWriteFlags::notify);
            break;
        case library:
            headerPanel->presetBar.presetButton.setToggleState (false, juce::dontSendNotification);
            slide (*libraryPanel, t.libraryClosed, false);
            break;
        case info:
            if (manager.infoVisible.get())
                manager.infoVisible.set (false, BWWriteFlags::notify);
            break;
        case recognizer:
            if (manager.recognizerVisible.get())
                manager.recognizerVisible.set (false, BWWriteFlags::notify);
            break;
        case notePresets:
            if (manager.notePresetsVisible.get())
                manager.notePresetsVisible.set (false, BWWriteFlags::notify);
            break;
        case rhythmicPresets:
            if (manager.rhythmicPresetsVisible.get())
                manager.rhythmicPresetsVisible.set (false, BWWriteFlags::notify);
            break;
        default:
            break;
    }

    overlayMode = none;
}

void BWMainView::openLibrary (bool showSavePanel)
{
    const auto t = computeSlideTargets (getWidth(), getHeight());
    overlayMode = library;

    if (showSavePanel)
    {
        headerPanel->presetBar.presetButton.setToggleState (true, juce::dontSendNotification);
        slide (*libraryPanel, t.libraryOpen, false);
        libraryPanel->showSavePresetPanel (true);
    }
    else
    {
        libraryPanel->refresh (false);
        slide (*libraryPanel, t.libraryOpen, false);
        libraryPanel->savePresetPanel.setVisible (false);
        libraryPanel->resized();
    }

    popupController.setBounds (t.libraryOpen);
}

void BWMainView::buttonClicked (juce::Button* button)
{
    try
    {
        // A slide cut short would leave a proxied panel hidden at its start, so running
        // slides end at their targets first.
        finishOwnSlides();

        if (button == &maskButton || button == &infoPanel->closeButton || button == &settingsPanel->closeButton)
        {
            closeOverlay();
        }
        else if (button == &headerPanel->presetBar.presetButton)
        {
            const int previous = overlayMode;
            closeOverlay();
            if (previous != library)
                openLibrary (false);
        }
        else if (button == &headerPanel->presetBar.saveButton)
        {
            if (overlayMode == library)
            {
                libraryPanel->showSavePresetPanel (! libraryPanel->savePresetPanel.isVisible());
            }
            else
            {
                closeOverlay();
                openLibrary (true);
            }
        }
        else if (button == &libraryPanel->closeButton)
        {
            closeOverlay();
            overlayMode = none;
        }
        else if (button == padsButton.get())
        {
            for (auto* mode : { &manager.padDeleteMode, &manager.padEditMode, &manager.chordLockMode })
                if (mode->get())
                    mode->set (false, BWWriteFlags::notify);

            manager.dice.adapter.clearChordSelection();
            manager.padsVisible.set (padsButton->getToggleState(), BWWriteFlags::notify);
        }
    }
    catch (...)
    {
        // A failed write (out of memory while recording) leaves the model as it was; the
        // click is lost rather than the editor.
    }
}

void BWMainView::sliderDragStarted (juce::Slider* slider)
{
    // The drag's one undo step is recorded at its first change, so a press that moves nothing
    // leaves no step that restores nothing.
    unrecordedDrag = slider;
}

void BWMainView::sliderDragEnded (juce::Slider*)
{
    unrecordedDrag = nullptr;
}

void BWMainView::sliderValueChanged (juce::Slider* slider)
{
    auto recordOnce = [this, slider] (auto& value)
    {
        if (unrecordedDrag != slider)
            return;

        unrecordedDrag = nullptr;
        if (value.undoManager == nullptr)
            return;

        try
        {
            value.undoManager->captureUndoableAction (&value, value.get());
        }
        catch (...)
        {
            // Without the undo step the drag still edits the value.
        }
    };

    try
    {
        if (slider == &fluidChordEditor->bendRangeSlider)
        {
            auto& value = manager.renderer.fluidTransitionBendRange;
            const int v = (int) slider->getValue();
            if (v != value.get())
            {
                recordOnce (value);
                value.set (v, BWWriteFlags::notify);
            }
        }
        else if (slider == &fluidChordEditor->durationSlider)
        {
            auto& value = manager.renderer.fluidTransitionDuration;
            const float v = (float) slider->getValue();
            if (std::not_equal_to<float>() (v, value.get()))
            {
                recordOnce (value);
                value.set (v, BWWriteFlags::notify);
            }
        }
    }
    catch (...)
    {
        // A listener that failed leaves the stored value in place; the drag goes on.
    }
}

//==============================================================================
bool BWMainView::acceptsDrag (const juce::StringArray& files) const
{
    if (manager.midiDragActive.get() || files.size() != 1)
        return false;

    // Only absolute paths name a file; anything else is not a file from the desktop.
    const auto& path = files[0];
    if (! juce::File::isAbsolutePath (path))
        return false;

    const juce::File file (path);
    if (! file.existsAsFile() || ! file.hasReadAccess())
        return false;

    auto& scaleRecognizer = manager.scaleRecognizer;
    if (! scaleRecognizer.isSupported (juce::URL (file)) || scaleRecognizer.busy.get())
        return false;

    return ! (overlayMode == recognizer && recognizerPanel->isShowingResults());
}

bool BWMainView::isInterestedInFileDrag (const juce::StringArray& files)
{
    try
    {
        return acceptsDrag (files);
    }
    catch (...)
    {
        return false;
    }
}

void BWMainView::fileDragEnter (const juce::StringArray& files, int, int)
{
    try
    {
        dragAccepted = acceptsDrag (files);
        if (! dragAccepted)
            return;

        recognizerPanel->clearResults();
        if (! manager.recognizerVisible.get())
            manager.recognizerVisible.set (true, BWWriteFlags::notify);
    }
    catch (...)
    {
        // The drag is simply not taken.
    }
}

void BWMainView::fileDragExit (const juce::StringArray&)
{
    try
    {
        if (! std::exchange (dragAccepted, false))
            return;

        if (manager.recognizerVisible.get())
            manager.recognizerVisible.set (false, BWWriteFlags::notify);
    }
    catch (...)
    {
    }
}

void BWMainView::filesDropped (const juce::StringArray& files, int, int)
{
    try
    {
        dragAccepted = false;
        if (acceptsDrag (files))
            manager.scaleRecognizer.recognize (juce::URL (juce::File (files[0])));
    }
    catch (...)
    {
        // Nothing analysed; the recogniser stays as it was.
    }
}

void BWMainView::resized()
{
    // A slide aims at where its panel goes at the size it started at; after a size change it
    // would end off the new layout. It ends now, and the layout below puts its panel.
    if (std::exchange (laidOutArea, getLocalBounds()) != getLocalBounds())
        finishOwnSlides();

    const auto l = computeMainViewLayout (getWidth(), getHeight(), overlayMode, manager.bendSettingsVisible.get());

    headerPanel->setBounds (l.header);
    chordEditorPanel->setBounds (l.chordEditor);
    sequencerPanel->setBounds (l.sequencer);
    padsPanel->setBounds (l.pads);
    keyboardPanel->setBounds (l.keyboard);
    libraryPanel->setBounds (l.library);
    infoPanel->setBounds (l.info);
    settingsPanel->setBounds (l.settings);
    recognizerPanel->setBounds (l.recognizer);
    popupController.setBounds (l.popupLayer);
    notePresetsPanel->setBounds (l.notePresets);
    rhythmicPresetsPanel->setBounds (l.rhythmicPresets);
    fluidChordEditor->setBounds (l.fluidEditor);
    padsButton->setBounds (l.padsButton);
    maskButton.setBounds (l.maskButton);
    topMask.setBounds (l.topMask);
}

void BWMainView::paint (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    const auto b = computeMainViewBackdrop (W, H, headerPanel->getBounds(), sequencerPanel->getY());

    {
        const auto& s = b.headerShadow;
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x40000000u), 0.0f, s.getY(),
                                                 juce::Colours::transparentBlack, 0.0f, s.getBottom(), false));
        g.fillRect (s);
    }
    {
        const auto& a = b.accentLine;
        g.setGradientFill (juce::ColourGradient (palette[46], a.getX(), 0.0f, palette[45], a.getRight(), 0.0f, false));
        g.fillRect (a);
    }
    {
        const auto firstTab = chordEditorPanel->getTabAreas()[0].getTopLeft() + chordEditorPanel->getPosition().toFloat();
        const auto area = computeTabBackground (firstTab, sequencerPanel->getBounds().getBottomRight().toFloat(), W);
        g.setColour (palette[1]);
        g.fillRoundedRectangle (area, area.getWidth() * 0.008f);
    }
    {
        juce::Graphics::ScopedSaveState state (g);
        juce::Path panel;
        panel.addRoundedRectangle (b.lowerPanel, b.lowerPanelCorner);
        g.reduceClipRegion (panel);

        if (! juce::approximatelyEqual (padsButton->cornerSize, b.lowerPanelCorner))
        {
            padsButton->cornerSize = b.lowerPanelCorner;
            padsButton->repaint();
        }

        g.fillAll (palette[11]);
    }

    if (manager.settingsVisible.get())
        drawPanelShadow (g, computeSettingsShadowArea (settingsPanel->getBounds(), W, H),
                         juce::Rectangle<float> (0.0f, 0.0f, (float) W, (float) H), true, 0.2f, 2.0f);
}
