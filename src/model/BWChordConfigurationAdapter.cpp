#include "model/BWChordConfigurationAdapter.h"

#include "model/BWDice.h"
#include "plugin/BWManager.h"

#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

namespace
{
constexpr int notify = BWWriteFlags::notify;

// Chord records hold one byte per field: ints read zero-extended, octaves sign-extended;
// written back, each int gives its low byte.
int fromByte (std::uint8_t b) noexcept { return b; }
bool fromFlag (std::uint8_t b) noexcept { return b != 0; }
std::uint8_t toByte (int v) noexcept { return static_cast<std::uint8_t> (v); }
std::uint8_t toFlag (bool b) noexcept { return b ? 1 : 0; }

template <std::size_t N>
BWVoiceInts fromBytes (const std::array<std::uint8_t, N>& bytes) noexcept
{
    BWVoiceInts values {};
    for (std::size_t k = 0; k < values.size(); ++k)
        values[k] = bytes[k];
    return values;
}

template <std::size_t N>
BWVoiceFlags fromFlags (const std::array<std::uint8_t, N>& bytes) noexcept
{
    BWVoiceFlags values {};
    for (std::size_t k = 0; k < values.size(); ++k)
        values[k] = bytes[k] != 0;
    return values;
}

void toBytes (const BWVoiceInts& values, std::array<std::uint8_t, numChordVoices>& bytes) noexcept
{
    for (std::size_t k = 0; k < bytes.size(); ++k)
        bytes[k] = toByte (values[k]);
}

void toFlags (const BWVoiceFlags& values, std::array<std::uint8_t, numChordVoices>& bytes) noexcept
{
    for (std::size_t k = 0; k < bytes.size(); ++k)
        bytes[k] = toFlag (values[k]);
}

// Chord records compare equal only as lists do (never); this compares the bytes.
bool sameRecord (const BWChord& a, const BWChord& b) noexcept
{
    static_assert (std::has_unique_object_representations_v<BWChord>, "a chord record has no padding");
    return std::memcmp (&a, &b, sizeof (BWChord)) == 0;
}

// The editor edits a chord's settings, never where it sits or which note it plays.
void keepPlacement (BWChord& updated, const BWChord& original) noexcept
{
    updated.firstStep = original.firstStep;
    updated.steps = original.steps;
    updated.note = original.note;
    updated.absolute = original.absolute;
}

template <typename List>
void rewriteChordAt (BWValue<List, BWUndoManager>& listValue, int index, const BWChord& chord)
{
    auto copy = listValue.get();

    if (index < 0 || index >= static_cast<int> (copy.size()))
        return;

    auto& target = copy[static_cast<std::size_t> (index)];
    BWChord updated = chord;
    keepPlacement (updated, target);
    target = updated;
    listValue.set (copy, notify);
}

template <typename List>
bool chordAt (const BWValue<List, BWUndoManager>& listValue, int index, BWChord& out)
{
    const auto copy = listValue.get();

    if (index < 0 || index >= static_cast<int> (copy.size()))
        return false;

    out = copy[static_cast<std::size_t> (index)];
    return true;
}

// A failed record (out of memory) must not stop the edit.
template <typename T>
void record (BWUndoManager& undoManager, BWValue<T, BWUndoManager>& value) noexcept
{
    try
    {
        undoManager.captureUndoableAction (&value, value.get());
    }
    catch (...)
    {
    }
}

// What the snapshot records, in recording order: on the dice path the 25 mirrored dice
// values and the robot and human lists, with a list chord shown the three lists.
auto dicePathValues (BWManager& m) noexcept
{
    auto& d = m.dice;
    auto& s = m.sequencer;
    return std::tie (d.root, d.scale, d.chord, d.invertChord, d.chordInversion, d.chordInversionTrigger, d.inversions,
                     d.locks, d.inversionsInfinity, d.inversionsLock, d.velocities, d.velocitiesInfinity,
                     d.velocitiesLock, d.chordMode, d.timings, d.timingsInfinity, d.timingsLock, d.arpeggiatorMode,
                     d.arpeggiatorModeTrigger, d.arpeggiatorNoteLength, d.arpeggiatorNoteLengthTrigger,
                     d.arpeggiatorSwing, d.syncTimings, d.syncTimingsInfinity, d.syncTimingsLock, s.robotChordsState,
                     s.humanChordsState);
}

auto listPathValues (BWManager& m) noexcept
{
    auto& s = m.sequencer;
    return std::tie (s.robotChordsState, s.humanChordsState, s.padsState);
}

auto chordInversionValues (BWManager& m) noexcept { return std::tie (m.dice.invertChord, m.dice.chordInversion); }

// The contents of a tuple of values: one ValueType per value.
template <typename Values>
struct ContentsOf;

template <typename... Value>
struct ContentsOf<std::tuple<Value&...>>
{
    using type = std::tuple<typename Value::ValueType...>;
};

template <typename Values>
using Contents = typename ContentsOf<Values>::type;

using DicePathContents = Contents<decltype (dicePathValues (std::declval<BWManager&>()))>;
using ListPathContents = Contents<decltype (listPathValues (std::declval<BWManager&>()))>;
using ChordInversionContents = Contents<decltype (chordInversionValues (std::declval<BWManager&>()))>;

// Copies every value's contents (under its spin lock where it has one); allocates nothing.
template <typename Values, typename Held, std::size_t... I>
void copyContentsAt (const Values& values, Held& held, std::index_sequence<I...>) noexcept
{
    ((std::get<I> (held) = std::get<I> (values).get()), ...);
}

template <typename Values, typename Held, std::size_t... I>
void addContentsAt (BWUndoManager::Entry& entry, const Values& values, const Held& held, std::index_sequence<I...>)
{
    (entry.add (&std::get<I> (values), std::get<I> (held)), ...);
}

template <typename Values, typename Held>
void takeContents (const Values& values, Held& held) noexcept
{
    copyContentsAt (values, held, std::make_index_sequence<std::tuple_size<Values>::value> {});
}

template <typename Values, typename Held>
void addContents (BWUndoManager::Entry& entry, const Values& values, const Held& held)
{
    addContentsAt (entry, values, held, std::make_index_sequence<std::tuple_size<Values>::value> {});
}

// The snapshot group the current deferring thread has open. Trivially destructible, so a
// thread's first use registers nothing and allocates nothing.
struct DeferredSnapshotGroup
{
    const BWChordConfigurationAdapter* owner = nullptr;
    int depth = 0;
    int slot = -1; // the group's snapshot, not yet handed over; -1 before the first
};

DeferredSnapshotGroup& deferredSnapshotGroupOfThisThread() noexcept
{
    static thread_local DeferredSnapshotGroup group;
    return group;
}
} // namespace

//==============================================================================
struct BWChordConfigurationAdapter::DeferredSnapshot
{
    static constexpr int free = 0;
    static constexpr int filling = 1;
    static constexpr int ready = 2;

    std::atomic<int> state { free };
    std::uint64_t ticket = 0;
    bool listPath = false;
    bool withChordInversion = false;
    DicePathContents dicePath;
    ListPathContents lists;
    ChordInversionContents chordInversion;
};

//==============================================================================
BWChordConfigurationAdapter::BWChordConfigurationAdapter (BWManager& owner)
    : manager (owner),
      deferredSnapshots (new DeferredSnapshot[(std::size_t) numDeferredSnapshots])
{
    auto& dice = manager.dice;
    const auto bindRefresh = [this] (auto&... values)
    { (bind (values, &BWChordConfigurationAdapter::refreshFromDice, TriggerNotification::no), ...); };

    bindRefresh (dice.root, dice.scale, dice.chord, dice.invertChord, dice.chordInversion, dice.chordInversionTrigger,
                 dice.inversions, dice.locks, dice.inversionsInfinity, dice.inversionsLock, dice.velocities,
                 dice.velocitiesInfinity, dice.velocitiesLock, dice.chordMode, dice.timings, dice.timingsInfinity,
                 dice.timingsLock, dice.arpeggiatorMode, dice.arpeggiatorModeTrigger, dice.arpeggiatorNoteLength,
                 dice.arpeggiatorNoteLengthTrigger, dice.arpeggiatorSwing, dice.syncTimings, dice.syncTimingsInfinity,
                 dice.syncTimingsLock);

    auto& renderer = manager.renderer;
    auto& sequencer = manager.sequencer;
    bind (renderer.playingChord, &BWChordConfigurationAdapter::refreshFromPlayingChord, TriggerNotification::no);
    bind (sequencer.robotChordsState, &BWChordConfigurationAdapter::refreshFromSelectedChord, TriggerNotification::no);
    bind (sequencer.humanChordsState, &BWChordConfigurationAdapter::refreshFromSelectedChord, TriggerNotification::no);
    bind (sequencer.padsState, &BWChordConfigurationAdapter::refreshFromSelectedChord, TriggerNotification::no);
    bind (renderer.triggeredChord, &BWChordConfigurationAdapter::refreshFromTriggeredChord, TriggerNotification::no);

    prepareBindings();

    requestTimer.startTimer (25);
}

BWChordConfigurationAdapter::~BWChordConfigurationAdapter()
{
    requestTimer.stopTimer();

    // Unbind now, while the mirrors still exist: the listener base would only do it after
    // they are gone.
    for (auto* object : boundObjects)
        object->unbind (this);

    boundObjects.clear();
}

template <typename T, typename U>
void BWChordConfigurationAdapter::bindWriteBack (BWValue<T, DummyUndoManager>& mirror, BWValue<T, U>& diceValue,
                                                 bool isFlag)
{
    bind (mirror,
          [this, &diceValue, isFlag] (const T& v)
          {
              // A delivery from before a restore that the message thread has not caught up
              // with yet: the restored model stands (rebaseOnRestoredState follows).
              if (restorePending.load (std::memory_order_acquire))
                  return;

              writeBack (diceValue, v, isFlag);
          },
          TriggerNotification::no);
}

void BWChordConfigurationAdapter::prepareBindings()
{
    auto& d = manager.dice;
    constexpr bool value = false;
    constexpr bool flag = true;

    bindWriteBack (root, d.root, value);
    bindWriteBack (scale, d.scale, value);
    bindWriteBack (chord, d.chord, value);
    bindWriteBack (invertChord, d.invertChord, value);
    bindWriteBack (chordInversion, d.chordInversion, value);
    bindWriteBack (chordInversionTrigger, d.chordInversionTrigger, flag);
    bindWriteBack (inversions, d.inversions, value);
    bindWriteBack (locks, d.locks, value);
    bindWriteBack (inversionsInfinity, d.inversionsInfinity, flag);
    bindWriteBack (inversionsLock, d.inversionsLock, flag);
    bindWriteBack (velocities, d.velocities, value);
    bindWriteBack (velocitiesInfinity, d.velocitiesInfinity, flag);
    bindWriteBack (velocitiesLock, d.velocitiesLock, flag);
    bindWriteBack (chordMode, d.chordMode, value);
    bindWriteBack (timings, d.timings, value);
    bindWriteBack (timingsInfinity, d.timingsInfinity, flag);
    bindWriteBack (timingsLock, d.timingsLock, flag);
    bindWriteBack (arpeggiatorMode, d.arpeggiatorMode, value);
    bindWriteBack (arpeggiatorModeTrigger, d.arpeggiatorModeTrigger, flag);
    bindWriteBack (arpeggiatorNoteLength, d.arpeggiatorNoteLength, value);
    bindWriteBack (arpeggiatorNoteLengthTrigger, d.arpeggiatorNoteLengthTrigger, flag);
    bindWriteBack (arpeggiatorSwing, d.arpeggiatorSwing, value);
    bindWriteBack (syncTimings, d.syncTimings, value);
    bindWriteBack (syncTimingsInfinity, d.syncTimingsInfinity, flag);
    bindWriteBack (syncTimingsLock, d.syncTimingsLock, flag);
}

//==============================================================================
void BWChordConfigurationAdapter::refresh()
{
    // Each step reads the selector afresh: a nested write-back may have moved it.
    refreshFromDice();
    refreshFromPlayingChord();
    refreshFromSelectedChord();
    refreshFromTriggeredChord();
}

void BWChordConfigurationAdapter::refreshFromDice()
{
    const int kind = selector.get().kind;

    if (kind == selectedSource)
        return;

    auto& d = manager.dice;

    if (kind == 0)
        refreshValuesFromDice();

    // The flags stand for the dice in kinds 0, 1 and 3.
    chordInversionTrigger.set (d.chordInversionTrigger.get(), notify);
    inversionsInfinity.set (d.inversionsInfinity.get(), notify);
    inversionsLock.set (d.inversionsLock.get(), notify);
    velocitiesInfinity.set (d.velocitiesInfinity.get(), notify);
    velocitiesLock.set (d.velocitiesLock.get(), notify);
    timingsInfinity.set (d.timingsInfinity.get(), notify);
    timingsLock.set (d.timingsLock.get(), notify);
    arpeggiatorModeTrigger.set (d.arpeggiatorModeTrigger.get(), notify);
    arpeggiatorNoteLengthTrigger.set (d.arpeggiatorNoteLengthTrigger.get(), notify);
    syncTimingsInfinity.set (d.syncTimingsInfinity.get(), notify);
    syncTimingsLock.set (d.syncTimingsLock.get(), notify);
}

void BWChordConfigurationAdapter::refreshValuesFromDice()
{
    auto& d = manager.dice;
    root.set (d.root.get(), notify);
    scale.set (d.scale.get(), notify);
    chord.set (d.chord.get(), notify);
    chordMode.set (d.chordMode.get(), notify);
    invertChord.set (d.invertChord.get(), notify);
    chordInversion.set (d.chordInversion.get(), notify);
    inversions.set (d.inversions.get(), notify);
    locks.set (d.locks.get(), notify);
    velocities.set (d.velocities.get(), notify);
    timings.set (d.timings.get(), notify);
    syncTimings.set (d.syncTimings.get(), notify);
    arpeggiatorMode.set (d.arpeggiatorMode.get(), notify);
    arpeggiatorNoteLength.set (d.arpeggiatorNoteLength.get(), notify);
    arpeggiatorSwing.set (d.arpeggiatorSwing.get(), notify);
}

void BWChordConfigurationAdapter::refreshFromChord (bool withFlags, BWChord c)
{
    root.set (fromByte (c.root), notify);
    scale.set (fromByte (c.scale), notify);
    chord.set (fromByte (c.chord), notify);
    lock.set (fromFlag (c.lock), notify);
    invertChord.set (fromFlag (c.invertChord), notify);
    chordInversion.set (fromByte (c.chordInversion), notify);

    BWVoiceInversions voiceInversions {};
    for (std::size_t k = 0; k < voiceInversions.size(); ++k)
        voiceInversions[k] = { fromFlag (c.inversions[k].enabled), static_cast<int> (c.inversions[k].octave) };

    inversions.set (voiceInversions, notify);
    locks.set (fromFlags (c.locks), notify);
    velocities.set (fromBytes (c.velocities), notify);
    timings.set (fromBytes (c.timings), notify);
    syncTimings.set (fromBytes (c.syncTimings), notify);
    chordMode.set (c.mode, notify);
    arpeggiatorMode.set (c.arpeggiatorMode, notify);
    arpeggiatorNoteLength.set (c.arpeggiatorNoteLength, notify);
    arpeggiatorSwing.set (fromByte (c.arpeggiatorSwing), notify);

    if (! withFlags)
        return;

    chordInversionTrigger.set (fromFlag (c.chordInversionTrigger), notify);
    inversionsInfinity.set (fromFlag (c.inversionsInfinity), notify);
    inversionsLock.set (fromFlag (c.inversionsLock), notify);
    velocitiesInfinity.set (fromFlag (c.velocitiesInfinity), notify);
    velocitiesLock.set (fromFlag (c.velocitiesLock), notify);
    timingsInfinity.set (fromFlag (c.timingsInfinity), notify);
    timingsLock.set (fromFlag (c.timingsLock), notify);
    arpeggiatorModeTrigger.set (fromFlag (c.arpeggiatorModeTrigger), notify);
    arpeggiatorNoteLengthTrigger.set (fromFlag (c.arpeggiatorNoteLengthTrigger), notify);
    syncTimingsInfinity.set (fromFlag (c.syncTimingsInfinity), notify);
    syncTimingsLock.set (fromFlag (c.syncTimingsLock), notify);
}

// The playing and the triggered chord are shown the same way: only while they are what the
// editor shows, only when a chord is held, and without their flags.
template <typename HeldChordValue>
void BWChordConfigurationAdapter::refreshFromHeldChord (int source, const HeldChordValue& value)
{
    if (selector.get().kind != source)
        return;

    const auto held = value.get();

    if (held.first)
        refreshFromChord (false, held.second);
}

void BWChordConfigurationAdapter::refreshFromPlayingChord()
{
    refreshFromHeldChord (playingSource, manager.renderer.playingChord);
}

void BWChordConfigurationAdapter::refreshFromTriggeredChord()
{
    if (selector.get().kind != triggeredSource)
        return;

    const auto held = manager.renderer.triggeredChord.get();

    // Until the message thread has caught up with a restore, a chord triggered before it must
    // not be copied into the restored dice (the write-backs of kind 3 would do that).
    if (! held.first || restorePending.load (std::memory_order_acquire))
        return;

    if (supersededChordHeld && sameRecord (held.second, supersededChord))
    {
        // Triggered before the restore: the restored dice stand, and the chord follows them
        // through the write-backs.
        refreshValuesFromDice();
        return;
    }

    supersededChordHeld = false;
    refreshFromChord (false, held.second);
}

void BWChordConfigurationAdapter::stateRestored()
{
    if (notificationsDeferred)
    {
        // The message thread may still deliver changes made before the restore; until its
        // timer re-bases the mirrors, those deliveries carry nothing into the model.
        restorePending.store (true, std::memory_order_release);
        return;
    }

    rebaseOnRestoredState();
}

void BWChordConfigurationAdapter::rebaseOnRestoredState()
{
    // A chord triggered before the restore stays on show for the keys, but its settings are
    // older than the restored dice.
    const auto held = manager.renderer.triggeredChord.get();
    supersededChordHeld = held.first;
    supersededChord = held.second;

    // Every mirror from the restored target; a mirror's delivery still pending from before
    // then carries the restored contents.
    refresh();
}

void BWChordConfigurationAdapter::refreshFromSelectedChord()
{
    const auto current = selector.get();

    if (current.kind != selectedSource)
        return;

    auto& sequencer = manager.sequencer;
    BWChord selected;
    bool found = false;

    switch (current.list)
    {
        case 0: found = chordAt (sequencer.robotChordsState, current.index, selected); break;
        case 1: found = chordAt (sequencer.humanChordsState, current.index, selected); break;
        case 2: found = chordAt (sequencer.padsState, current.index, selected); break;
        default: break;
    }

    if (found)
        refreshFromChord (true, selected);
}

//==============================================================================
int BWChordConfigurationAdapter::largestSource() const noexcept
{
    return activeSources.empty() ? 0 : *activeSources.rbegin();
}

void BWChordConfigurationAdapter::publishKind()
{
    auto current = selector.get();
    current.kind = largestSource();
    selector.set (current, notify); // stores and notifies only when it changed
    refresh();
}

void BWChordConfigurationAdapter::setSourceActive (int source, bool active)
{
    if (active)
        activeSources.insert (source);
    else
        activeSources.erase (source);

    publishKind();
}

void BWChordConfigurationAdapter::clearChordSelection()
{
    // The source set belongs to the message thread; elsewhere leave a request for the timer.
    if (notificationsDeferred)
    {
        clearSelectionRequested.store (true, std::memory_order_release);
        return;
    }

    activeSources.erase (selectedSource);
    publishKind();
}

void BWChordConfigurationAdapter::handlePendingRequests()
{
    // The snapshots were taken before whatever the request follows.
    recordDeferredSnapshots();

    if (restorePending.exchange (false, std::memory_order_acq_rel))
        rebaseOnRestoredState();

    if (! clearSelectionRequested.exchange (false, std::memory_order_acq_rel))
        return;

    activeSources.erase (selectedSource);
    publishKind();
}

void BWChordConfigurationAdapter::clearSources()
{
    activeSources.clear();
    publishKind();
}

void BWChordConfigurationAdapter::selectListChord (int list, int index)
{
    activeSources.insert (selectedSource);
    selector.set (Selector { largestSource(), list, index }, notify);
    refresh();
}

void BWChordConfigurationAdapter::selectRobotChord (int index) { selectListChord (0, index); }
void BWChordConfigurationAdapter::selectHumanChord (int index) { selectListChord (1, index); }
void BWChordConfigurationAdapter::selectPad (int index) { selectListChord (2, index); }

void BWChordConfigurationAdapter::selectPlayingChord()
{
    auto& renderer = manager.renderer;

    if (! renderer.sequencerRunning.get())
        return;

    if (! renderer.playingChord.get().first)
        return;

    const int step = renderer.currentStep.get();
    const auto robot = manager.sequencer.robotChordsState.get();

    for (std::size_t i = 0; i < robot.size(); ++i)
    {
        const int first = robot[i].firstStep;

        if (first <= step && step < first + static_cast<int> (robot[i].steps))
        {
            selectRobotChord (static_cast<int> (i));
            return;
        }
    }
}

//==============================================================================
void BWChordConfigurationAdapter::captureUndoState (bool withChordInversion)
{
    // A record grows the history: never on the audio thread.
    if (notificationsDeferred)
    {
        captureDeferred (withChordInversion);
        return;
    }

    BWUndoManager::ScopedTransaction transaction (manager.undoManager);
    auto& undo = manager.undoManager;
    const auto recordAll = [&undo] (auto&... values) { (record (undo, values), ...); };

    // The selector's kind always equals the largest active source, and unlike the source set
    // it may be read on any thread.
    if (selector.get().kind == selectedSource)
    {
        std::apply (recordAll, listPathValues (manager));

        if (withChordInversion)
            std::apply (recordAll, chordInversionValues (manager));

        return;
    }

    std::apply (recordAll, dicePathValues (manager));
}

//==============================================================================
BWChordConfigurationAdapter::ScopedDeferredSnapshot::ScopedDeferredSnapshot (BWChordConfigurationAdapter& adapter) noexcept
    : owner (adapter), active (false)
{
    if (! notificationsDeferred)
        return;

    auto& group = deferredSnapshotGroupOfThisThread();

    // A group of another adapter is open on this thread: its snapshots stay its own.
    if (group.depth > 0 && group.owner != &owner)
        return;

    if (group.depth++ == 0)
    {
        group.owner = &owner;
        group.slot = -1;
    }

    active = true;
}

BWChordConfigurationAdapter::ScopedDeferredSnapshot::~ScopedDeferredSnapshot()
{
    if (! active)
        return;

    auto& group = deferredSnapshotGroupOfThisThread();

    if (--group.depth != 0)
        return;

    const int slot = group.slot;
    group = DeferredSnapshotGroup {};

    if (slot >= 0)
        owner.publishDeferredSlot (slot);
}

void BWChordConfigurationAdapter::captureDeferred (bool withChordInversion) noexcept
{
    auto& group = deferredSnapshotGroupOfThisThread();
    const bool grouped = group.owner == this && group.depth > 0;

    if (grouped && group.slot >= 0)
    {
        // The group holds its first snapshot already; only the chord inversion may be new.
        auto& held = deferredSnapshots[(std::size_t) group.slot];

        if (withChordInversion && held.listPath && ! held.withChordInversion)
        {
            takeContents (chordInversionValues (manager), held.chordInversion);
            held.withChordInversion = true;
        }

        return;
    }

    const int index = claimDeferredSlot();

    if (index < 0)
        return; // every slot waits for the message thread: the edit goes ahead unrecorded

    auto& slot = deferredSnapshots[(std::size_t) index];
    slot.listPath = selector.get().kind == selectedSource;
    slot.withChordInversion = slot.listPath && withChordInversion;

    if (slot.listPath)
        takeContents (listPathValues (manager), slot.lists);
    else
        takeContents (dicePathValues (manager), slot.dicePath);

    if (slot.withChordInversion)
        takeContents (chordInversionValues (manager), slot.chordInversion);

    if (grouped)
        group.slot = index;
    else
        publishDeferredSlot (index);
}

int BWChordConfigurationAdapter::claimDeferredSlot() noexcept
{
    for (int i = 0; i < numDeferredSnapshots; ++i)
    {
        int expected = DeferredSnapshot::free;

        if (deferredSnapshots[(std::size_t) i].state.compare_exchange_strong (expected, DeferredSnapshot::filling,
                                                                                std::memory_order_acquire))
            return i;
    }

    return -1;
}

void BWChordConfigurationAdapter::publishDeferredSlot (int index) noexcept
{
    auto& slot = deferredSnapshots[(std::size_t) index];
    slot.ticket = nextDeferredTicket.fetch_add (1, std::memory_order_relaxed);
    slot.state.store (DeferredSnapshot::ready, std::memory_order_release);
}

void BWChordConfigurationAdapter::recordDeferredSnapshots()
{
    for (;;)
    {
        // The oldest ready snapshot first, so the history keeps the order of the edits.
        int oldest = -1;

        for (int i = 0; i < numDeferredSnapshots; ++i)
        {
            const auto& slot = deferredSnapshots[(std::size_t) i];

            if (slot.state.load (std::memory_order_acquire) == DeferredSnapshot::ready
                && (oldest < 0 || slot.ticket < deferredSnapshots[(std::size_t) oldest].ticket))
                oldest = i;
        }

        if (oldest < 0)
            return;

        auto& slot = deferredSnapshots[(std::size_t) oldest];
        BWUndoManager::Entry entry;

        try
        {
            if (slot.listPath)
                addContents (entry, listPathValues (manager), slot.lists);
            else
                addContents (entry, dicePathValues (manager), slot.dicePath);

            if (slot.withChordInversion)
                addContents (entry, chordInversionValues (manager), slot.chordInversion);
        }
        catch (...)
        {
            // Out of memory: the snapshot is lost, the edit stays.
            entry = BWUndoManager::Entry {};
        }

        // The entry holds copies: the slot can take the next snapshot.
        slot.state.store (DeferredSnapshot::free, std::memory_order_release);

        try
        {
            manager.undoManager.commitEntry (std::move (entry));
        }
        catch (...)
        {
        }
    }
}

//==============================================================================
BWChord BWChordConfigurationAdapter::makeChord() const
{
    BWChord c;
    c.lock = toFlag (lock.get());
    c.invertChord = toFlag (invertChord.get());
    c.chordInversion = toByte (chordInversion.get());
    c.chordInversionTrigger = toFlag (chordInversionTrigger.get());

    const auto voiceInversions = inversions.get();
    for (std::size_t k = 0; k < voiceInversions.size(); ++k)
    {
        c.inversions[k].enabled = toFlag (voiceInversions[k].enabled);
        c.inversions[k].octave = static_cast<std::int8_t> (toByte (voiceInversions[k].octave));
    }

    toFlags (locks.get(), c.locks);
    c.inversionsInfinity = toFlag (inversionsInfinity.get());
    c.inversionsLock = toFlag (inversionsLock.get());
    toBytes (velocities.get(), c.velocities);
    c.velocitiesInfinity = toFlag (velocitiesInfinity.get());
    c.velocitiesLock = toFlag (velocitiesLock.get());
    c.mode = chordMode.get();
    toBytes (timings.get(), c.timings);
    c.timingsInfinity = toFlag (timingsInfinity.get());
    c.timingsLock = toFlag (timingsLock.get());
    c.arpeggiatorMode = arpeggiatorMode.get();
    c.arpeggiatorModeTrigger = toFlag (arpeggiatorModeTrigger.get());
    c.arpeggiatorNoteLength = arpeggiatorNoteLength.get();
    c.arpeggiatorNoteLengthTrigger = toFlag (arpeggiatorNoteLengthTrigger.get());
    c.arpeggiatorSwing = toByte (arpeggiatorSwing.get());
    toBytes (syncTimings.get(), c.syncTimings);
    c.syncTimingsInfinity = toFlag (syncTimingsInfinity.get());
    c.syncTimingsLock = toFlag (syncTimingsLock.get());
    c.firstStep = 0;
    c.steps = 0;
    c.note = 0;
    c.root = toByte (root.get());
    c.scale = toByte (scale.get());
    c.chord = toByte (chord.get());
    c.absolute = 1;
    return c;
}

void BWChordConfigurationAdapter::writeBackToSelectedChord()
{
    const auto current = selector.get();
    auto& sequencer = manager.sequencer;

    switch (current.list)
    {
        case 0: rewriteChordAt (sequencer.robotChordsState, current.index, makeChord()); break;
        case 1: rewriteChordAt (sequencer.humanChordsState, current.index, makeChord()); break;
        case 2: rewriteChordAt (sequencer.padsState, current.index, makeChord()); break;
        default: break;
    }
}

void BWChordConfigurationAdapter::writeBackToTriggeredChord()
{
    auto& held = manager.renderer.triggeredChord;
    static_assert (! std::decay_t<decltype (held)>::isAtomic, "the held chord is guarded by its spin lock");

    // Built before the lock is taken: the mirrors have spin locks of their own.
    const BWChord edited = makeChord();

    {
        // Read, change and store in one step, so a chord the audio thread triggers meanwhile
        // is not overwritten with an older placement or presence flag.
        const juce::SpinLock::ScopedLockType sl (held.lock);
        auto& target = held.contents.second;
        BWChord updated = edited;
        keepPlacement (updated, target);
        target = updated;
    }

    // Always notify, like a write of a chord record (two records never compare equal).
    held.notified.exchange (false, std::memory_order_acq_rel);

    if (! notificationsDeferred)
        held.timerCallback();
}
