#include "BWEntryUnload.h"
#include "BWEntryGuard.h"

namespace bwentry
{
std::atomic<int> callsInside { 0 };
std::atomic<bool> unloading { false };

GuardList::~GuardList()
{
    unloading.store (true);

    // An unload never finds a thread of the guard's: while one may run, it holds the file
    // loaded. At the process's exit one may still run (an effect left open): it ends at its
    // next turn, and is joined only once it has nothing left but to return. What it cannot
    // finish within the wait it is let go, the guards left allocated for it; the process's
    // exit unmaps nothing under it.
    const auto until = Clock::now() + unloadWait;
    bool left = true;
    maker.store (nullptr);

    for (auto& m : makers)
    {
        if (! m.thread.joinable())
            continue;

        m.stop.store (true);
        sem_post (&m.wake);

        while (! m.finished.load() && Clock::now() < until)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        if (m.finished.load())
        {
            m.thread.join();
        }
        else
        {
            m.thread.detach();
            left = false;
        }
    }

    for (auto& m : makers)
        if (m.wakeMade && left)
            sem_destroy (&m.wake);

    while (callsInside.load() != 0 && Clock::now() < until)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    if (! left || callsInside.load() != 0)
        return;

    for (auto* g = head.load(); g != nullptr;)
    {
        auto* next = g->next;
        delete g;
        g = next;
    }
}

GuardList guards;
} // namespace bwentry
