#pragma once

// The library's unload and the process's exit: calls into the guard are counted while inside,
// so that what they use is not freed under them.

#include <atomic>
#include <chrono>

namespace bwentry
{
// Calls into the guard (the host's, and the client's to the host) inside it right now, and
// whether the library is going. A host may still call the effect while the library goes (its
// audio thread, at the process's exit): from then on calls touch nothing, and what the calls
// already inside may use stays allocated where they do not leave within unloadWait. Plain
// atomics, so that they outlive the guard list.
extern std::atomic<int> callsInside;
extern std::atomic<bool> unloading;
constexpr auto unloadWait = std::chrono::milliseconds (250);

// Counts a call while it is inside; `refused` where the library is going.
struct CallInside
{
    const bool refused;

    CallInside() noexcept : refused ((callsInside.fetch_add (1), unloading.load())) {}
    ~CallInside() { callsInside.fetch_sub (1); }

    CallInside (const CallInside&) = delete;
    CallInside& operator= (const CallInside&) = delete;
};
} // namespace bwentry
