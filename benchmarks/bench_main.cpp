#include "BenchCheck.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

// Values and signals own JUCE timers, so the message manager must exist while they live.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A benchmark whose own check failed has reported it; the run as a whole fails too.
    return bench::checkFailed() ? 1 : 0;
}
