// Reactive core speed: flags-1 writes and reads on a deferring thread, one delivery to ten
// listeners, and an undoable write. Goals: int write under 50 ns, 64-record list write or read
// under 1 us.

#include "framework/BWSignal.h"
#include "framework/BWUndoManager.h"
#include "framework/BWValue.h"

#include <benchmark/benchmark.h>
#include <boost/container/static_vector.hpp>

#include <array>
#include <memory>
#include <vector>

namespace
{
struct BenchRecord
{
    std::array<unsigned char, 55> bytes {};
    bool operator== (const BenchRecord&) const { return false; }
};
using BenchList = boost::container::static_vector<BenchRecord, 64>;

struct BenchListener : BWListener
{
    long long sum = 0;
};
} // namespace

static void BM_IntSetFlags1Deferred (benchmark::State& state)
{
    ScopedNotificationsDeferred deferred;
    BWValue<int, BWUndoManager> value { 0 };
    int i = 0;

    for (auto _ : state)
        value.set (++i, 1);

    benchmark::DoNotOptimize (value.get());
}
BENCHMARK (BM_IntSetFlags1Deferred);

static void BM_IntGet (benchmark::State& state)
{
    BWValue<int, BWUndoManager> value { 42 };

    for (auto _ : state)
        benchmark::DoNotOptimize (value.get());
}
BENCHMARK (BM_IntGet);

static void BM_ListSetFlags1Deferred (benchmark::State& state)
{
    ScopedNotificationsDeferred deferred;
    BWValue<BenchList, BWUndoManager> value { BenchList (64) };
    BenchList replacement (64);

    for (auto _ : state)
    {
        ++replacement[0].bytes[0];
        value.set (replacement, 1);
    }
}
BENCHMARK (BM_ListSetFlags1Deferred);

static void BM_ListGet (benchmark::State& state)
{
    BWValue<BenchList, BWUndoManager> value { BenchList (64) };

    for (auto _ : state)
    {
        auto copy = value.get();
        benchmark::DoNotOptimize (copy.data());
    }
}
BENCHMARK (BM_ListGet);

static void BM_DeliveryToTenListeners (benchmark::State& state)
{
    BWValue<int, DummyUndoManager> value { 0 };
    std::vector<std::unique_ptr<BenchListener>> listeners;

    for (int i = 0; i < 10; ++i)
    {
        listeners.push_back (std::make_unique<BenchListener>());
        auto* l = listeners.back().get();
        l->bind (value, [l] (int v) { l->sum += v; }, TriggerNotification::no);
    }

    int i = 0;
    for (auto _ : state)
        value.set (++i, 1); // non-deferring thread: one synchronous delivery

    benchmark::DoNotOptimize (listeners.front()->sum);
}
BENCHMARK (BM_DeliveryToTenListeners);

static void BM_ArgumentlessEmitDeferred (benchmark::State& state)
{
    ScopedNotificationsDeferred deferred;
    BWGenericSignal<> signal;

    for (auto _ : state)
        signal.emit();
}
BENCHMARK (BM_ArgumentlessEmitDeferred);

// An undoable int write outside any transaction on the message thread: the restore action,
// its history entry (trimmed at ten) and the publication of canUndo / canRedo.
static void BM_UndoableIntWrite (benchmark::State& state)
{
    BWUndoManager undoManager;
    BWValue<int, BWUndoManager> value { 0 };
    value.undoManager = &undoManager;
    int i = 0;

    for (auto _ : state)
        value.set (++i, 3);

    benchmark::DoNotOptimize (undoManager.getNumHistoryEntries());
}
BENCHMARK (BM_UndoableIntWrite);
