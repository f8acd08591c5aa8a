#pragma once

#include <cstddef>

namespace testsupport
{
// Counts heap allocations (operator new in all its forms, and malloc-family calls that go
// through operator new) made by the current thread while at least one counter is alive on it.
// Used to prove that audio-thread code paths never reach the allocator.
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter() noexcept;

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

    // Allocations on this thread since this counter was created.
    std::size_t count() const noexcept;

private:
    std::size_t start;
    bool wasCounting;
};
} // namespace testsupport
