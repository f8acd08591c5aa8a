#pragma once

#include "engine/BWMidiManager.h"
#include "engine/BWRenderer.h"
#include "engine/BWScaleRecognizer.h"
#include "framework/BWListener.h"
#include "framework/BWQueuedSignal.h"
#include "framework/BWUndoManager.h"
#include "model/BWDice.h"
#include "model/BWSequencerState.h"
#include "plugin/BWDataFolder.h"
#include "plugin/BWPresetManager.h"
#include "plugin/BWPresetsManager.h"
#include "ui/shell/BWPopupType.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <utility>

class BWProcessor;

// Messages for the user: kind, text argument, and the callback that receives the answer.
// Queued, so that every message raised from worker threads within one tick is shown.
using BWPopupSignal = BWQueuedSignal<BWPopupType, juce::String, std::function<void (int)>>;

// The central model: owns every value and sub-model that the engine, the editor and the
// storage share. Members are built in declaration order and torn down in reverse; several
// depend on members declared before them.
class BWManager : public BWListener
{
public:
    explicit BWManager (BWProcessor& owner);
    ~BWManager() override;

    // Sets the mode of every unlocked robot chord (notified, not recorded for undo).
    void setRobotChordMode (BWChordMode mode);

    // Keep the configuration adapter in step with the chord last triggered by incoming notes
    // and with the chord the sequence plays. Bound to the renderer's values; message thread.
    void onTriggeredChordChanged (const std::pair<bool, BWChord>& v);
    void onPlayingChordChanged (const std::pair<bool, BWChord>& v);

    // The state document: the whole model into `root` (which the caller created and named),
    // and back. A null root reads nothing.
    void writeState (juce::XmlElement& root, bool presetMode);
    void readState (const juce::XmlElement* root, int mode, bool fromPreset);

    // One chord's 30 attributes, onto the "chord" element the caller created.
    static void writeChord (const BWChord& chord, juce::XmlElement& element);

    // Overwrites every field of `chord` from the element; `index` is the chord's place in its
    // list (the first step when the element names none). Values outside their domain take
    // the field's reading default.
    static void readChord (BWChord& chord, const juce::XmlElement& element, int index);

    // Resizes the copy of a list to the element's "chordsCount" (clamped to 0..capacity, new
    // places take the new-chord record) and reads each chord from the matching child; places
    // without a child keep the new-chord record.
    static void readChordList (BWChordList& list, const juce::XmlElement& element);
    static void readChordList (BWPadList& list, const juce::XmlElement& element);

    // True while this thread runs a block; the state reader must never run there.
    static inline thread_local bool onAudioThread = false;

    // True once after a preset-system failure was raised while no main view listened; the
    // first main view to open shows it.
    bool takeLatchedPopup() noexcept;

    BWProcessor& processor;

    // Interface state.
    BWValue<bool, DummyUndoManager> collapsed { false };
    BWValue<juce::Rectangle<int>, DummyUndoManager> editorBounds { juce::Rectangle<int> (0, 0, 1024, 768) };
    BWValue<bool, DummyUndoManager> notePresetsVisible { false };
    BWValue<bool, DummyUndoManager> padsVisible { false };
    BWValue<bool, DummyUndoManager> libraryRequest { false };
    BWValue<bool, DummyUndoManager> infoVisible { false };
    BWValue<bool, DummyUndoManager> recognizerVisible { false };
    BWValue<bool, DummyUndoManager> settingsVisible { false };
    BWValue<bool, DummyUndoManager> rhythmicPresetsVisible { false };
    BWValue<bool, DummyUndoManager> bendSettingsVisible { false };
    BWValue<bool, DummyUndoManager> midiDragActive { false };
    BWValue<int, DummyUndoManager> keyboardRangeStart { 60 };
    BWValue<bool, DummyUndoManager> padDeleteMode { false };
    BWValue<bool, DummyUndoManager> padEditMode { false };
    BWValue<bool, DummyUndoManager> chordLockMode { false };

    BWUndoManager undoManager;
    BWRenderer renderer;
    BWSequencerState sequencer;
    BWDice dice;
    BWMidiManager midiManager;

    // Built before the preset library, whose set-up may raise a popup.
    BWPopupSignal popupSignal;

private:
    void readRenderer (const juce::XmlElement& element, bool fromPreset);
    void readDice (const juce::XmlElement& element);
    void readMidiManager (const juce::XmlElement& element);
    void readSequencer (const juce::XmlElement& element);
    // Makes `id` the current preset again when it still opens as a preset; else nothing.
    void restoreCurrentPreset (const juce::String& id);

    // Listens to popupSignal from its construction on and keeps a preset-system failure that
    // no main view received, so the user still learns that presets cannot be stored.
    struct PopupLatch : BWListener
    {
        explicit PopupLatch (BWPopupSignal& signal);

        BWPopupSignal& signal;
        bool latched = false;
    };

    PopupLatch popupLatch { popupSignal };

public:
    BWPresetManager presetManager { *this };
    // The user's rhythmic presets; reads presets.xml after the preset library has set up.
    BWPresetsManager rhythmicPresetsManager { *this };

    BWScaleRecognizer scaleRecognizer;

private:
    JUCE_DECLARE_NON_COPYABLE (BWManager)
};
