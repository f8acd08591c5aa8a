#include <benchmark/benchmark.h>

#include "plugin/BWPackJobs.h"
#include "ui/library/BWImageBlur.h"

// The pack header blurs its cover when it repaints, on the message thread: the largest cover
// the library stores is what counts.
namespace
{
void BM_BlurLargestPackCover (benchmark::State& state)
{
    const int side = BWPackFiles::packImageSize;
    juce::Image source (juce::Image::ARGB, side, side, true, juce::SoftwareImageType());
    juce::Random random (7);

    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            source.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u));

    for (auto _ : state)
    {
        state.PauseTiming();
        auto image = source.createCopy();
        state.ResumeTiming();
        blurImageRadius3 (image);
        benchmark::DoNotOptimize (image);
    }
}
BENCHMARK (BM_BlurLargestPackCover)->Unit (benchmark::kMicrosecond);
} // namespace
