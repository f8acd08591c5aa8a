/*
 * Replaces the global operator new and delete forms so that every heap allocation passes through
 * one of two helpers, which bump a per-thread count while counting is on and then get memory from
 * malloc or posix_memalign. ScopedAllocationCounter turns counting on for its thread, records the
 * running total when it is created, and on destruction restores the counting flag it found. Nested
 * counters therefore each see only the allocations made since they began.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
// Both variables are thread_local, so allocations made on other threads never reach a counter that
// is alive on the audio thread.
thread_local bool counting = false;
thread_local std::size_t allocations = 0;

// A zero-size request becomes one byte so that each call returns a distinct pointer. On failure,
// any installed new handler runs and malloc is retried; with no handler, bad_alloc is thrown. The
// count goes up once per call, however many retries follow.
void* allocate (std::size_t size)
{
    if (counting)
        ++allocations;

    if (size == 0)
        size = 1;

    for (;;)
    {
        if (void* p = std::malloc (size))
            return p;

        if (auto handler = std::get_new_handler())
            handler();
        else
            throw std::bad_alloc();
    }
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (counting)
        ++allocations;

    auto align = static_cast<std::size_t> (alignment);
    // posix_memalign refuses alignments below sizeof(void*), so a request for 4 is raised to 8 on
    // a 64-bit target.
    if (align < sizeof (void*))
        align = sizeof (void*);

    void* p = nullptr;
    if (posix_memalign (&p, align, size == 0 ? 1 : size) != 0)
        throw std::bad_alloc();

    return p;
}
} // namespace

namespace testsupport
{
// start records the running total, so count() reports only later allocations: a total of 40 now
// and 43 later gives 3.
ScopedAllocationCounter::ScopedAllocationCounter() noexcept
    : start (allocations), wasCounting (counting)
{
    counting = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter() noexcept
{
    // Restoring instead of clearing keeps an outer counter counting after an inner one ends.
    counting = wasCounting;
}

std::size_t ScopedAllocationCounter::count() const noexcept
{
    return allocations - start;
}
} // namespace testsupport

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms catch bad_alloc from allocate and return null instead.
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }

// <new> declares the sized forms only where the compiler deallocates with a size (clang leaves
// that off by default); they are replaced all the same, for code that calls them by name.
#ifndef __cpp_sized_deallocation
void operator delete (void*, std::size_t) noexcept;
void operator delete[] (void*, std::size_t) noexcept;
void operator delete (void*, std::size_t, std::align_val_t) noexcept;
void operator delete[] (void*, std::size_t, std::align_val_t) noexcept;
#endif

// Memory from both malloc and posix_memalign is released with free, so one body serves the plain,
// sized and aligned forms.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
