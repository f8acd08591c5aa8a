#pragma once

#include "framework/BWListener.h"
#include "ui/kit/BWDefaultLAF.h"
#include "ui/kit/BWMaskComponent.h"
#include "ui/kit/BWMenuHost.h"
#include "ui/kit/BWRoundDrawableButton.h"
#include "ui/shell/BWPopupController.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class BWManager;
class BWLibraryPanel;
class BWHeaderPanel;
class BWChordEditorPanel;
class BWSequencerPanel;
class BWPadsPanel;
class BWKeyboardPanel;
class BWInfoPanel;
class BWSettingsPanel;
class BWRecognizerPanel;
class BWNotePresetsPanel;
class BWRhythmicPresetsPanel;
class BWFluidChordEditor;

//==============================================================================
// Where every child of the main view goes for a view of W x H, given the open overlay and
// whether the fluid-transition editor is shown. Kept apart from the component so the
// proportions can be checked without building any panel.
struct BWMainViewLayout
{
    juce::Rectangle<int> header, chordEditor, sequencer, pads, keyboard;
    juce::Rectangle<int> library, info, settings, recognizer, popupLayer;
    juce::Rectangle<int> notePresets, rhythmicPresets, fluidEditor, padsButton, maskButton, topMask;
};
BWMainViewLayout computeMainViewLayout (int width, int height, int overlayMode, bool bendSettingsVisible);

// The shapes the main view paints behind its children, for a view of W x H whose header has
// the given bounds and whose sequencer panel starts at sequencerY.
struct BWMainViewBackdrop
{
    juce::Rectangle<float> headerShadow;   // the shadow's band; the gradient runs top to bottom
    juce::Rectangle<float> accentLine;     // under the header; the gradient runs left to right
    juce::Rectangle<float> lowerPanel;     // behind the sequencer or the pads
    float lowerPanelCorner = 0.0f;
};
BWMainViewBackdrop computeMainViewBackdrop (int width, int height, juce::Rectangle<int> header, int sequencerY);

// The rounded background behind the chord editor's tabs: from the first tab's top-left corner
// p to the sequencer's bottom-right corner q (both in the view's coordinates), grown by 0.5 %
// of the view's width on the left, the top and the right.
juce::Rectangle<float> computeTabBackground (juce::Point<float> firstTabTopLeft, juce::Point<float> sequencerBottomRight,
                                             int width);

// The area of the shadow cast by the open settings panel.
juce::Rectangle<float> computeSettingsShadowArea (juce::Rectangle<int> settingsBounds, int width, int height);

//==============================================================================
// The editor's content: builds and owns every panel, stacks them in a fixed order, lays them
// out in proportions of its own size and paints the shapes behind them (the header's shadow
// and accent line, the background of the chord editor's tabs and the lower panel). Popup
// menus of the boxes inside it open as its children. Its look becomes the desktop's default
// while it is open.
class BWMainView : public juce::Component,
                   public juce::Button::Listener,
                   public juce::Slider::Listener,
                   public juce::FileDragAndDropTarget,
                   public BWListener,
                   public BWMenuHost
{
public:
    // The overlay named notePresets and the global table of note presets keep their names:
    // both are read by other code, and inside the view the overlay is the one meant.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow")
    enum Overlay
    {
        none = 0,
        settings = 1,
        library = 2,
        info = 3,
        recognizer = 4,
        notePresets = 5,
        rhythmicPresets = 6
    };
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

    // The quarter-disc switch between the sequencer and the pads, in the top-right corner of
    // the lower panel. Only the quarter circle takes clicks; the rest of its square lets them
    // through to the panel behind.
    class PadsButton : public BWRoundDrawableButton
    {
    public:
        PadsButton();
        ~PadsButton() override;

        bool hitTest (int x, int y) override;
        void paint (juce::Graphics& g) override;

        // The radius of the rounded top-right corner of the clip; the main view keeps it equal
        // to its lower panel's corner.
        float cornerSize = 1.0f;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadsButton)
    };

    explicit BWMainView (BWManager& manager);
    ~BWMainView() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void buttonClicked (juce::Button* button) override;
    void sliderDragStarted (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;
    void sliderValueChanged (juce::Slider* slider) override;

    // One audio or MIDI file dragged from the desktop opens the recogniser and, dropped,
    // is analysed. Every callback checks the drag again, so a refused drag changes nothing.
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // Connects the view to the model's values and signals.
    void bind();

    // Closes whichever overlay is open; the mode ends at none.
    void closeOverlay();

    // Where an overlay panel or the fluid editor slides to, for this view's size.
    struct SlideTargets
    {
        juce::Rectangle<int> libraryOpen, libraryClosed, infoOpen, infoClosed, settingsOpen, settingsClosed;
        juce::Rectangle<int> recognizerOpen, recognizerClosed, presetsOpen, presetsClosed;
        juce::Rectangle<int> fluidEditorShown, fluidEditorHidden, popupLayerDefault;
    };
    static SlideTargets computeSlideTargets (int width, int height);

    BWManager& manager;
    std::unique_ptr<BWLibraryPanel> libraryPanel;
    std::unique_ptr<BWHeaderPanel> headerPanel;
    std::unique_ptr<BWChordEditorPanel> chordEditorPanel;
    std::unique_ptr<BWSequencerPanel> sequencerPanel;
    std::unique_ptr<BWPadsPanel> padsPanel;
    std::unique_ptr<BWKeyboardPanel> keyboardPanel;
    std::unique_ptr<BWInfoPanel> infoPanel;
    std::unique_ptr<BWSettingsPanel> settingsPanel;
    std::unique_ptr<BWRecognizerPanel> recognizerPanel;
    std::unique_ptr<BWNotePresetsPanel> notePresetsPanel;
    std::unique_ptr<BWRhythmicPresetsPanel> rhythmicPresetsPanel;
    std::unique_ptr<BWFluidChordEditor> fluidChordEditor;
    std::unique_ptr<PadsButton> padsButton;
    std::unique_ptr<BWDefaultLAF> defaultLookAndFeel;
    BWPopupController popupController;
    int overlayMode = none;
    BWMaskButton maskButton;
    BWMaskComponent topMask;

private:
    // Tells the view when it, or a window it sits in, becomes visible, so a waiting popup is
    // shown only where the user sees it.
    struct ShowingWatcher : juce::ComponentMovementWatcher
    {
        explicit ShowingWatcher (BWMainView& v) : juce::ComponentMovementWatcher (&v), view (v) {}
        using juce::ComponentMovementWatcher::componentMovedOrResized;
        using juce::ComponentMovementWatcher::componentVisibilityChanged;
        void componentMovedOrResized (bool, bool) override {}
        void componentPeerChanged() override { view.takeLatchedPopupIfShowing(); }
        void componentVisibilityChanged() override { view.takeLatchedPopupIfShowing(); }
        BWMainView& view;
    };

    void takeLatchedPopupIfShowing();
    void slide (juce::Component& component, juce::Rectangle<int> target, bool useProxy);
    // Puts each of this view's own running slides at its target and shows its panel.
    void finishOwnSlides();
    void openLibrary (bool showSavePanel);
    bool acceptsDrag (const juce::StringArray& files) const;

    // The size the children were last laid out for: running slides aim at places for it.
    juce::Rectangle<int> laidOutArea;
    // The fluid editor's slider being dragged, until the drag's first change records its step.
    juce::Slider* unrecordedDrag = nullptr;
    bool latchedPopupChecked = false;
    bool dragAccepted = false;
    std::unique_ptr<ShowingWatcher> showingWatcher;

    JUCE_DECLARE_NON_COPYABLE (BWMainView)
};
