// Suspends, resumes and block sizes the host asked for, made on the thread that asked where it
// may wait for the block inside the client, else by the guard's own thread.

#include "BWEntryGuard.h"
#include "BWEntryUnload.h"

#include <dlfcn.h>

#include <cerrno>

namespace bwentry
{
AEffect beingMade {};

bool makeChanges (Guard& g, bool mains, Clock::time_point until)
{
    auto* effect = g.effect.load (std::memory_order_acquire);

    if (effect == nullptr || effect == &beingMade)
        return true;

    g.changeThread.store (std::this_thread::get_id());
    bool made = true;

    for (;;)
    {
        // A new block size changes nothing a block uses: the client only keeps it for its
        // next resume.
        if (const auto sizes = g.sizesAnnounced.load(); sizes != g.sizesTold.load())
        {
            g.sizesTold.store (sizes);
            g.dispatcher (effect, effSetBlockSize, 0, g.announced.load(), nullptr, 0.0f);
            continue;
        }

        const auto asked = g.mainsAsked.load();

        if (asked == g.mainsMade.load())
            break;

        if (! mains || g.blocks.load() != 0 || Clock::now() >= until)
        {
            made = false;
            break;
        }

        // A call from inside the client's suspend or resume (through the host's callbacks)
        // asks again: the loop makes that next. A suspend asked for is made first, and then a
        // resume wherever the host's last word is one: a resume asked after a suspend may have
        // been taken by an earlier round, while the client was busy with an earlier suspend.
        const bool suspend = g.suspendAsked.exchange (false);
        const bool resume = g.resumeAsked.exchange (false);

        if (suspend)
        {
            g.suspended.store (true, std::memory_order_release);
            g.dispatcher (effect, effMainsChanged, 0, 0, nullptr, 0.0f);
        }

        if ((resume || suspend) && g.resumeWanted.load())
        {
            g.dispatcher (effect, effMainsChanged, 0, 1, nullptr, 0.0f);
            g.suspended.store (false, std::memory_order_release);
        }

        g.mainsMade.store (asked);
    }

    g.changeThread.store (std::thread::id());
    return made;
}

thread_local bool onGuardsThread = false;

void GuardList::run (ChangeMaker& m)
{
    onGuardsThread = true;

    for (;;)
    {
        while (sem_wait (&m.wake) != 0 && errno == EINTR)
        {
        }

        for (bool left = true; left && ! m.stop.load();)
        {
            left = false;

            for (auto* g = head.load (std::memory_order_acquire); g != nullptr; g = g->next)
            {
                if (g->effect.load (std::memory_order_acquire) == nullptr || ! g->workLeft())
                    continue;

                const std::lock_guard<std::mutex> lock (g->changing);
                left = ! makeChanges (*g, true, Clock::time_point::max()) || left;
            }

            // A block is still inside the client: it leaves within its own length.
            if (left)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        if (m.stop.load())
        {
            // From here on the thread only returns.
            m.finished.store (true);
            return;
        }
    }
}

void GuardList::startMaker() noexcept
{
    const std::lock_guard<std::mutex> lock (starting);
    reapMakers();

    if (maker.load() != nullptr)
        return;

    ChangeMaker* m = nullptr;
    for (auto& slot : makers)
        if (m == nullptr && ! slot.thread.joinable())
            m = &slot;

    // The thread's reference to the file: the host's, taken again by the name it was loaded by.
    Dl_info self {};
    if (m == nullptr || dladdr (reinterpret_cast<void*> (this), &self) == 0 || self.dli_fname == nullptr)
        return;

    if (! m->wakeMade)
        m->wakeMade = sem_init (&m->wake, 0, 0) == 0;

    m->file = m->wakeMade ? dlopen (self.dli_fname, RTLD_NOW | RTLD_NOLOAD) : nullptr;
    if (m->file == nullptr)
        return;

    m->stop.store (false);
    m->finished.store (false);

    try
    {
        m->thread = std::thread ([this, m] { run (*m); });
        maker.store (m, std::memory_order_release);
    }
    catch (...)
    {
        // Without it, a change a host's thread could not make waits for the next call
        // that asks for one.
        dlclose (m->file);
        m->file = nullptr;
    }
}

void GuardList::stopMakerIfUnused() noexcept
{
    const std::lock_guard<std::mutex> lock (starting);

    for (auto* g = head.load (std::memory_order_acquire); g != nullptr; g = g->next)
    {
        if (g->effect.load (std::memory_order_acquire) != nullptr)
        {
            reapMakers();
            return;
        }
    }

    // The thread never waits for the host: it ends at its next turn unless it is not run at
    // all, and then it is let go with its hold on the file, which stays loaded until it is
    // seen to have ended.
    if (auto* m = maker.exchange (nullptr))
    {
        m->stop.store (true);
        sem_post (&m->wake);

        const auto until = Clock::now() + unloadWait;
        while (! m->finished.load() && Clock::now() < until)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    reapMakers();
}

void GuardList::reapMakers() noexcept
{
    for (auto& m : makers)
    {
        if (! m.thread.joinable() || &m == maker.load() || ! m.finished.load())
            continue;

        // The host still holds the file while it calls in here: this drops only the thread's
        // own reference.
        m.thread.join();
        dlclose (m.file);
        m.file = nullptr;
    }
}

// How long a host's thread waits for a block inside the client before it leaves the change
// to the guard's own thread: a block inside may be waiting for a lock the host holds around
// its call.
constexpr auto blockWait = std::chrono::milliseconds (20);

void settle (Guard& g, bool mains)
{
    const auto self = std::this_thread::get_id();

    // Inside the client's suspend or resume: the loop making it makes this next.
    if (g.changeThread.load() == self)
        return;

    // Inside a block: it cannot leave while this thread waits.
    if (g.blockThread.load() == self || ! g.changing.try_lock())
    {
        guards.post();
    }
    else
    {
        // The wait is bounded whatever the load: what cannot be made before its end, the
        // guard's thread makes.
        const auto until = Clock::now() + blockWait;
        while (mains && g.mainsAsked.load() != g.mainsMade.load() && g.blocks.load() != 0 && Clock::now() < until)
            std::this_thread::yield();

        makeChanges (g, mains, until);
        g.changing.unlock();

        if (g.workLeft())
            guards.post();
    }

    // A resume left to the guard's thread: the client says there that it wants MIDI, and the
    // guard answers that itself, for that thread never calls the host. The host hears it here
    // instead, on its own thread, inside the call that asked for the resume.
    if (mains && g.resumeWanted.load() && g.mainsAsked.load() != g.mainsMade.load() && ! g.closing.load())
        if (auto* effect = g.effect.load (std::memory_order_acquire); effect != nullptr && effect != &beingMade)
            g.hostCallback (effect, audioMasterWantMidi, 0, 1, nullptr, 0.0f);
}

Guard* find (AEffect* effect) noexcept
{
    if (effect == nullptr)
        return nullptr;

    for (auto* g = guards.head.load (std::memory_order_acquire); g != nullptr; g = g->next)
        if (g->effect.load (std::memory_order_acquire) == effect)
            return g;

    return nullptr;
}

// Off the audio thread; a free guard is taken again.
Guard* take (AEffect* effect)
{
    for (auto* g = guards.head.load (std::memory_order_acquire); g != nullptr; g = g->next)
    {
        AEffect* unused = nullptr;
        if (g->effect.compare_exchange_strong (unused, effect))
            return g;
    }

    auto* g = new Guard();
    g->effect.store (effect);
    g->next = guards.head.load();
    while (! guards.head.compare_exchange_weak (g->next, g))
    {
    }
    return g;
}
} // namespace bwentry
