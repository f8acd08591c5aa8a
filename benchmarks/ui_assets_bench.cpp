#include <benchmark/benchmark.h>

#include "ui/kit/BWAssets.h"

// Views call the getters on every paint, so what counts is a call after the cache is filled.
namespace
{
void BM_BoldFontGetterAfterFirstUse (benchmark::State& state)
{
    benchmark::DoNotOptimize (BWAssets::getBoldFont (14.0f));

    for (auto _ : state)
    {
        auto font = BWAssets::getBoldFont (14.0f);
        benchmark::DoNotOptimize (font);
    }
}
BENCHMARK (BM_BoldFontGetterAfterFirstUse);

void BM_IconGetterAfterFirstUse (benchmark::State& state)
{
    benchmark::DoNotOptimize (BWAssets::getLoadIcon (true));

    bool pressed = false;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (BWAssets::getLoadIcon (pressed));
        pressed = ! pressed;
    }
}
BENCHMARK (BM_IconGetterAfterFirstUse);
} // namespace
