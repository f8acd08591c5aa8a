#include "BWEntryUnload.h"
#include "BWEntryGuard.h"

namespace bwentry
{
std::atomic<int> callsInside { 0 };
std::atomic<bool> unloading { false };
constexpr auto unloadWait = std::chrono::milliseconds (250);

GuardList::~GuardList()
{
    unloading.store (true);

    // The guard's thread ends at its next turn; it never waits for the host, only for a
    // block to leave, and then no longer than the calls inside are waited for.
    const auto until = Clock::now() + unloadWait;
    bool left = true;

    if (maker.started.load())
    {
        maker.stop.store (true);
        sem_post (&maker.wake);

        while (! maker.finished.load() && Clock::now() < until)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        if (maker.finished.load())
        {
            maker.thread.join();
            sem_destroy (&maker.wake);
        }
        else
        {
            maker.thread.detach();
            left = false;
        }
    }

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
