#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace allocation_counter_test
{

using testsupport::ScopedAllocationCounter;

// Memory that never leaves a function need not be allocated at all: clang leaves such a new out
// when it optimises. These allocations are handed out, so every compiler makes them.
namespace
{
const void* volatile kept = nullptr;

void keep (const void* p)
{
    kept = p;
}
} // namespace

TEST (AllocationCounter, SeesAllocationsOnItsThread)
{
    ScopedAllocationCounter counter;
    auto p = std::make_unique<int> (3);
    std::vector<int> v (16);
    keep (p.get());
    keep (v.data());
    EXPECT_EQ (counter.count(), 2u);
}

TEST (AllocationCounter, ReadsZeroWithoutAllocation)
{
    int local[16] {};
    ScopedAllocationCounter counter;
    for (auto& x : local)
        x += 1;
    EXPECT_EQ (counter.count(), 0u);
}

TEST (AllocationCounter, IgnoresOtherThreads)
{
    ScopedAllocationCounter counter;
    std::size_t before = counter.count();
    std::thread ([] { auto p = std::make_unique<std::vector<int>> (100); (void) p; }).join();
    // Creating the thread itself may allocate on this thread; only the worker's own
    // allocations must be invisible here, so compare against a run that allocates nothing.
    std::size_t withWork = counter.count() - before;
    std::size_t before2 = counter.count();
    std::thread ([] {}).join();
    std::size_t withoutWork = counter.count() - before2;
    EXPECT_EQ (withWork, withoutWork);
}
} // namespace allocation_counter_test
