#pragma once

// One effect's guard and the list of them, shared by the entry's calls, the change maker and
// the library's unload.

#include "BWEntryEventStore.h"

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <semaphore.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace bwentry
{
// One effect's guard: the client's own callbacks, the host's, and the state by which changes
// (suspend, resume, block size) and the audio thread keep out of each other's way.
struct Guard
{
    std::atomic<AEffect*> effect { nullptr };
    AEffectDispatcherProc dispatcher = nullptr;
    AEffectProcessProc processReplacing = nullptr;
    audioMasterCallback hostCallback = nullptr;
    int numOutputs = 0;

    // Blocks inside the client right now, and the thread of the one inside (whose calls from
    // the host's callbacks must not wait for it).
    std::atomic<int> blocks { 0 };
    std::atomic<std::thread::id> blockThread { std::thread::id() };

    // Suspends and resumes asked for and made: blocks stay out of the client while the two
    // differ. What was asked since the last one made, and the host's last word.
    std::atomic<unsigned> mainsAsked { 0 };
    std::atomic<unsigned> mainsMade { 0 };
    std::atomic<bool> suspendAsked { false };
    std::atomic<bool> resumeAsked { false };
    std::atomic<bool> resumeWanted { false };
    // Made: blocks render nothing meanwhile.
    std::atomic<bool> suspended { false };
    // The host's last word is a suspend: what it sends meanwhile is kept only where it ends or
    // holds a sound.
    std::atomic<bool> hostSuspended { false };
    // From effClose on, blocks render nothing.
    std::atomic<bool> closing { false };

    // Block sizes announced and the last one, and how many of them the client was told.
    std::atomic<unsigned> sizesAnnounced { 0 };
    std::atomic<VstIntPtr> announced { 0 };
    std::atomic<unsigned> sizesTold { 0 };

    // Held by the one thread making changes, and its id.
    std::mutex changing;
    std::atomic<std::thread::id> changeThread { std::thread::id() };

    // Distinct channels of the guard's own for the client where the host's output pointers
    // are NULL or repeated, or of double precision. Made with the guard.
    std::unique_ptr<float[]> ownSamples;
    std::unique_ptr<float*[]> ownChannels;

    EventStore store;

    // Where the piece being rendered starts in the host's block, and the time handed to the
    // client for it. Audio thread only.
    int pieceOffset = 0;
    VstTimeInfo pieceTime {};
    // The host's position at the start of its last block, and its pace in quarter notes per
    // sample since the one before (0 where unknown): a host that gives the position in quarter
    // notes but not its tempo moves the pieces of a block on at that pace. Audio thread only.
    bool startSeen = false;
    bool lastStartValid = false;
    double lastStartSamples = 0.0;
    double lastStartPpq = 0.0;
    double ppqPerSample = 0.0;

    // The time the host answered at the start of a block, once per block.
    void noteBlockStart (const VstTimeInfo& t) noexcept
    {
        if (startSeen)
            return;

        startSeen = true;
        const bool ppq = (t.flags & kVstPpqPosValid) != 0;
        const double samples = t.samplePos - lastStartSamples;
        const double beats = t.ppqPos - lastStartPpq;
        ppqPerSample = ppq && lastStartValid && samples > 0.0 && beats >= 0.0 ? beats / samples : 0.0;
        lastStartValid = ppq;
        lastStartSamples = t.samplePos;
        lastStartPpq = t.ppqPos;
    }

    Guard* next = nullptr;

    bool open() const noexcept
    {
        return mainsAsked.load() == mainsMade.load() && ! suspended.load (std::memory_order_acquire)
               && ! closing.load (std::memory_order_acquire);
    }

    bool workLeft() const noexcept { return mainsAsked.load() != mainsMade.load() || sizesAnnounced.load() != sizesTold.load(); }
};

// What a guard taken for an effect still being made holds in its place.
extern AEffect beingMade;

using Clock = std::chrono::steady_clock;

// Set on the guard's own thread, whose calls to the host the guard answers itself.
extern thread_local bool onGuardsThread;

// The guard's own thread: makes the changes the host's threads could not, as soon as no block
// is inside the client. It holds a reference to the plug-in file while it may run, so that
// whatever the host does the file is never unloaded under it, and it ends with the last
// effect's close, which drops that reference: a host's unload then finds no thread to wait
// for. Static, so that a post from any thread reaches memory that lives as long as the file.
struct ChangeMaker
{
    sem_t wake {};
    bool wakeMade = false;
    std::atomic<bool> stop { false };
    std::atomic<bool> finished { false };
    std::thread thread;
    // The thread's reference to the plug-in file.
    void* file = nullptr;
};

// Every guard ever made, newest first. A closed effect's guard is taken again by the next
// effect, so the list is as long as the most effects open at once; the audio thread reads it
// without a lock and it is only freed when the library is unloaded.
struct GuardList
{
    std::atomic<Guard*> head { nullptr };

    // The thread making changes now, if any, among room for threads that a close let go but
    // that had not ended within its wait (a thread left unscheduled on a loaded machine): each
    // keeps its own semaphore, so that it never takes a wake meant for the next, and its hold
    // on the file until it is seen to have ended. With every slot taken, no thread starts,
    // and a change a host's thread cannot make waits for its next call that asks for one.
    static constexpr int makerSlots = 4;
    ChangeMaker makers[makerSlots];
    std::atomic<ChangeMaker*> maker { nullptr };
    std::mutex starting;

    ~GuardList();

    // Wakes the thread making changes, if one runs. Any thread, the audio thread among them.
    void post() noexcept
    {
        if (auto* m = maker.load (std::memory_order_acquire))
            sem_post (&m->wake);
    }

    void run (ChangeMaker& m);

    // Off the audio thread, with each new effect: starts the thread unless one runs.
    void startMaker() noexcept;

    // At a close, off the audio thread: with no effect left, the thread ends.
    void stopMakerIfUnused() noexcept;

    // With `starting` held: joins the threads let go that have ended, and drops their holds.
    void reapMakers() noexcept;
};

extern GuardList guards;

// Makes what was asked, with `changing` held: a new block size always; a suspend or resume only
// where `mains` lets it, while no block is inside the client (new ones stay out meanwhile) and
// before `until`. False where a suspend or resume is left.
bool makeChanges (Guard& g, bool mains, Clock::time_point until);

// After something was asked: made here and now where this thread may wait for the blocks
// inside, else left to the guard's own thread. A new block size waits for nothing and makes
// nothing else: the thread announcing it may be the audio thread, which must never run the
// client's suspend or resume.
void settle (Guard& g, bool mains);

// The guard of an effect made here and not closed, or nullptr.
Guard* find (AEffect* effect) noexcept;

// Off the audio thread; a free guard is taken again.
Guard* take (AEffect* effect);
} // namespace bwentry
