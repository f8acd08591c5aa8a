#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "plugin/BWProcessor.h"
#include "ui/performance/BWMidiKeyboard.h"

// Every change of the active keys repaints the whole on-screen keyboard, so one full paint at
// the strip's default size has to stay well inside a frame (goal: below 2 ms).
namespace
{
void BM_PaintKeyboardWithLitAndLearnedKeys (benchmark::State& state)
{
    bench::ScopedDataHome home;
    BWProcessor processor;
    auto& manager = processor.manager;
    manager.midiManager.setMapping (0, { 1, BWMidiManager::kindNote, 62 });
    manager.midiManager.setMapping (1, { 1, BWMidiManager::kindNote, 75 });

    BWMidiKeyboard keyboard (manager);
    keyboard.setSize (727, 165);

    BWKeyBitset keys;
    for (int note : { 60, 64, 67, 71, 74 })
        keys.keys.set ((size_t) note);
    for (int note : { 62, 65, 69, 72, 76 })
        keys.notes.set ((size_t) note);
    keyboard.setHighlightedKeys (keys);

    juce::Image image (juce::Image::ARGB, 727, 165, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        keyboard.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
}
BENCHMARK (BM_PaintKeyboardWithLitAndLearnedKeys)->Unit (benchmark::kMillisecond);
} // namespace
