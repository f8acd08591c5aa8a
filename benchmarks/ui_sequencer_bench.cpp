#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "FullModel.h"
#include "plugin/BWProcessor.h"
#include "ui/performance/BWSequencerSteps.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The step grid repaints at every step while the sequence plays: one paint of the grid at its
// size in the 1024 x 768 editor, 64 steps and two rows of 64 named chords. Goal: under 2 ms.
namespace
{
void BM_SequencerGridPaint64Steps (benchmark::State& state)
{
    bench::ScopedDataHome home;
    auto processor = std::make_unique<BWProcessor>();
    auto& m = processor->manager;
    benchfixture::fillModel (m);
    m.sequencer.steps.set (64, BWWriteFlags::silent);
    m.sequencer.activeRange.set ({ 8, 55 }, BWWriteFlags::silent);
    m.renderer.currentStep.set (17, BWWriteFlags::silent);

    {
        BWSequencerSteps grid (m);
        grid.setSize (900, 94);
        juce::Image image (juce::Image::ARGB, 900, 94, true);

        for (auto _ : state)
        {
            juce::Graphics g (image);
            grid.paintEntireComponent (g, true);
            benchmark::ClobberMemory();
        }

        state.SetLabel (std::to_string (grid.robotRow->getChords().size() + grid.humanRow->getChords().size())
                        + " chords over " + std::to_string (grid.getCells().count) + " steps");
    }

    processor.reset();
}
BENCHMARK (BM_SequencerGridPaint64Steps)->Unit (benchmark::kMicrosecond);
} // namespace
