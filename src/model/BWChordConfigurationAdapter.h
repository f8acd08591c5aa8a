#pragma once

#include "framework/BWListener.h"
#include "framework/BWUndoManager.h"
#include "framework/BWValue.h"
#include "model/BWChord.h"
#include "model/BWConstants.h"
#include "model/BWVoiceSettings.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>

class BWManager;

// The one doorway through which the chord editor and the dice's rolls and resets read and
// change the current chord settings. Each editable setting has an observable mirror; behind
// the mirrors stands one target, chosen from the active sources:
//   kind 0  the dice (no source active)
//   kind 1  the chord the running sequence plays now (values shown, flags edit the dice)
//   kind 2  a chord the user selected in the robot list, the human list or the pads
//   kind 3  the dice together with the chord last triggered by incoming notes
// Refresh keeps the mirrors in step with the target; the write-back carries a mirror change
// into it. Callers take an undo snapshot (captureUndoState) before they set a mirror.
//
// Threads: belongs to the message thread. From a thread that defers notifications (the audio
// thread) only captureUndoState, mirror sets and clearChordSelection are reached. There
// clearChordSelection only raises a request, and captureUndoState only copies the old contents
// into a slot reserved in advance; the adapter's timer serves both on the message thread, so
// neither activeSources nor the undo history is touched, and nothing is allocated, off the
// message thread.
class BWChordConfigurationAdapter : public BWListener
{
public:
    // What the chord editor shows and edits. Always read and replaced whole.
    struct Selector
    {
        std::int32_t kind = 0;   // 0 dice, 1 playing chord, 2 list chord, 3 dice and triggered chord
        std::int32_t list = 1;   // 0 robot, 1 human, 2 pads
        std::int32_t index = -1; // position in that list

        bool operator== (const Selector& other) const noexcept
        {
            return kind == other.kind && list == other.list && index == other.index;
        }
        bool operator!= (const Selector& other) const noexcept { return ! (*this == other); }
    };

    // Sources, in rising priority.
    static constexpr int playingSource = 1;
    static constexpr int selectedSource = 2;
    static constexpr int triggeredSource = 3;

    // Binds to the dice values, the chord lists and the renderer's chord values; nothing is
    // refreshed here, so the mirrors hold zero until the first refresh.
    explicit BWChordConfigurationAdapter (BWManager& owner);
    ~BWChordConfigurationAdapter() override;

    // Brings every mirror in line with the current target.
    void refresh();
    void refreshFromDice();
    void refreshFromChord (bool withFlags, BWChord chord);
    void refreshFromPlayingChord();
    void refreshFromSelectedChord();
    void refreshFromTriggeredChord();

    void selectRobotChord (int index);
    void selectHumanChord (int index);
    void selectPad (int index);
    // Selects the robot chord under the current step while the sequence runs.
    void selectPlayingChord();
    // Ends the list selection. On a deferring thread it is served by the next timer tick.
    void clearChordSelection();
    // Adds or removes source 1 (playing chord) or 3 (triggered chord).
    void setSourceActive (int source, bool active);
    void clearSources();

    // Undo snapshot before an edit: one undo step, or part of the caller's open transaction.
    // withChordInversion: with a list chord shown, also the dice's invertChord and
    // chordInversion, which the dice's global roll changes besides the chord (on the dice
    // path they are recorded anyway).
    // On a deferring thread the contents wait in one of numDeferredSnapshots slots until the
    // timer records them as one undo step of their own; while every slot waits, the snapshot
    // is lost and the edit goes ahead.
    void captureUndoState (bool withChordInversion = false);

    // Makes the snapshots taken on this deferring thread while the guard lives one undo step.
    // Only the first is kept: it holds the oldest contents, which an undo would restore last
    // anyway. On a thread that does not defer notifications it does nothing; there a
    // BWUndoManager::ScopedTransaction groups the captures.
    class ScopedDeferredSnapshot
    {
    public:
        explicit ScopedDeferredSnapshot (BWChordConfigurationAdapter& adapter) noexcept;
        ~ScopedDeferredSnapshot();

        ScopedDeferredSnapshot (const ScopedDeferredSnapshot&) = delete;
        ScopedDeferredSnapshot& operator= (const ScopedDeferredSnapshot&) = delete;

    private:
        BWChordConfigurationAdapter& owner;
        bool active;
    };

    static constexpr int numDeferredSnapshots = 8;

    // A chord record built from the mirrors (lock from the lock mirror; firstStep, steps and
    // note 0; absolute true).
    BWChord makeChord() const;

    // Carries a change of a mirror into the target (see the kind table above).
    template <typename T, typename U>
    void writeBack (BWValue<T, U>& diceValue, const T& newValue, bool isFlag);

    // Records the undo snapshots and serves the clear-selection request raised on a deferring
    // thread, and catches up with a restore made there. The timer calls it; tests call it
    // directly. Message thread only.
    void handlePendingRequests();

    // Called after the whole model was read from a saved state. Deliveries still pending from
    // before (a dice roll's mirror, a chord triggered by a key) must not then carry older
    // contents into the restored model: on the message thread the mirrors are brought in
    // line at once; from another thread the write-backs wait until the timer has done so.
    // A chord triggered before the restore is not copied into the restored dice.
    void stateRestored();

    //==============================================================================
    // The mirrors. They never record undo themselves.
    BWValue<int, DummyUndoManager> root;
    BWValue<int, DummyUndoManager> scale;
    BWValue<int, DummyUndoManager> chord;
    BWValue<bool, DummyUndoManager> lock;
    BWValue<bool, DummyUndoManager> invertChord;
    BWValue<int, DummyUndoManager> chordInversion;
    BWValue<bool, DummyUndoManager> chordInversionTrigger;
    BWValue<BWVoiceInversions, DummyUndoManager> inversions;
    BWValue<BWVoiceFlags, DummyUndoManager> locks;
    BWValue<bool, DummyUndoManager> inversionsInfinity;
    BWValue<bool, DummyUndoManager> inversionsLock;
    BWValue<BWVoiceInts, DummyUndoManager> velocities;
    BWValue<bool, DummyUndoManager> velocitiesInfinity;
    BWValue<bool, DummyUndoManager> velocitiesLock;
    BWValue<BWChordMode, DummyUndoManager> chordMode;
    BWValue<BWVoiceInts, DummyUndoManager> timings;
    BWValue<bool, DummyUndoManager> timingsInfinity;
    BWValue<bool, DummyUndoManager> timingsLock;
    BWValue<BWArpeggiatorMode, DummyUndoManager> arpeggiatorMode;
    BWValue<bool, DummyUndoManager> arpeggiatorModeTrigger;
    BWValue<BWNoteLength, DummyUndoManager> arpeggiatorNoteLength;
    BWValue<bool, DummyUndoManager> arpeggiatorNoteLengthTrigger;
    BWValue<int, DummyUndoManager> arpeggiatorSwing;
    BWValue<BWVoiceInts, DummyUndoManager> syncTimings;
    BWValue<bool, DummyUndoManager> syncTimingsInfinity;
    BWValue<bool, DummyUndoManager> syncTimingsLock;

    BWValue<Selector, DummyUndoManager> selector { Selector {} };

    BWManager& manager;

    // Active sources (1, 2, 3). Message thread only.
    std::set<int> activeSources;

private:
    template <typename HeldChordValue>
    void refreshFromHeldChord (int source, const HeldChordValue& value);

    struct RequestTimer : juce::Timer
    {
        explicit RequestTimer (BWChordConfigurationAdapter& a) : adapter (a) {}
        void timerCallback() override { adapter.handlePendingRequests(); }
        BWChordConfigurationAdapter& adapter;
    };

    void prepareBindings();
    template <typename T, typename U>
    void bindWriteBack (BWValue<T, DummyUndoManager>& mirror, BWValue<T, U>& diceValue, bool isFlag);

    // Kind from the source set, then store the selector if it changed, then refresh.
    void publishKind();
    void selectListChord (int list, int index);
    int largestSource() const noexcept;

    void refreshValuesFromDice();
    void rebaseOnRestoredState();

    void writeBackToSelectedChord();
    void writeBackToTriggeredChord();

    // Raised by clearChordSelection on a deferring thread, consumed on the message thread.
    std::atomic<bool> clearSelectionRequested { false };
    // Raised by stateRestored on a deferring thread, consumed on the message thread.
    std::atomic<bool> restorePending { false };
    // The triggered chord held when the state was last restored (message thread only).
    bool supersededChordHeld = false;
    BWChord supersededChord;

    // Undo snapshots taken on deferring threads, waiting for the message thread (defined in
    // the .cpp). A slot is free, being filled by one thread, or ready; the ticket orders the
    // ready ones.
    struct DeferredSnapshot;
    void captureDeferred (bool withChordInversion) noexcept;
    int claimDeferredSlot() noexcept;
    void publishDeferredSlot (int index) noexcept;
    void recordDeferredSnapshots();

    std::unique_ptr<DeferredSnapshot[]> deferredSnapshots;
    std::atomic<std::uint64_t> nextDeferredTicket { 0 };
    RequestTimer requestTimer { *this };
};

template <typename T, typename U>
void BWChordConfigurationAdapter::writeBack (BWValue<T, U>& diceValue, const T& newValue, bool isFlag)
{
    switch (selector.get().kind)
    {
        case 0:
            diceValue.set (newValue, BWWriteFlags::notify);
            break;
        case 1:
            // The playing chord is only shown; its flags stand for the dice's.
            if (isFlag)
                diceValue.set (newValue, BWWriteFlags::notify);
            break;
        case 2:
            writeBackToSelectedChord();
            break;
        case 3:
            diceValue.set (newValue, BWWriteFlags::notify);
            writeBackToTriggeredChord();
            break;
        default:
            break;
    }
}
