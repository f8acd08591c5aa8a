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
    defaultLookAndFeel->setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
    defaultLookAndFeel->setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);

    // Nothing is bound yet: this only resets what must not reopen with the editor.
    for (auto* value : { &manager.libraryRequest, &manager.infoVisible, &manager.settingsVisible })
        if (value->get())
            value->set (false, BWWriteFlags::notify);

    infoPanel->closeButton.addListener (this);
    settingsPanel->closeButton.addListener (this);

    defaultLookAndFeel->getCurrentColourScheme().setUIColour (juce::LookAndFeel_V4::ColourScheme::widgetBackground,
                                                              palette[0]);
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

void BWMainView::bind()
{
    BWListener::bind (manager.popupSignal, [this] (BWPopupType kind, juce::String text, std::function<void (int)> callback)
                      { popupController.addPopupMessage (kind, std::move (text), std::move (callback)); });

    // A failure raised while no view listened (the preset folders, at load time) is shown by
    // the first view that opens.
    if (manager.takeLatchedPopup())
        popupController.addPopupMessage (BWPopupType::presetSystemFailed, {}, {});
}

void BWMainView::buttonClicked (juce::Button*)
{
}

void BWMainView::sliderValueChanged (juce::Slider*)
{
}

void BWMainView::resized()
{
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
