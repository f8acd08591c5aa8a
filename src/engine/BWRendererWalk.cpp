// The jumping block walk: where the renderer has nothing to do for a stretch of samples it
// jumps over them, moving every clock on as the sample-by-sample walk would have. Each part
// of the walk reports how many samples pass before it has work, found with the same
// arithmetic the per-sample walk uses, so that both walks give the same output to the byte.
// Audio thread only.

#include "engine/BWRenderer.h"

#include "plugin/BWManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr std::int32_t nothingDue = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t glideUpdateInterval = 33;

std::int32_t since (std::int32_t now, std::int32_t then) noexcept
{
    return (std::int32_t) ((std::uint32_t) now - (std::uint32_t) then);
}

void advanceBy (std::int32_t& counter, std::int64_t samples) noexcept
{
    counter = (std::int32_t) ((std::uint32_t) counter + (std::uint32_t) samples);
}

bool usableLength (double samples) noexcept
{
    return std::isfinite (samples) && samples > 0.0;
}

int clampToInt (double v) noexcept
{
    constexpr double lo = (double) std::numeric_limits<int>::min();
    constexpr double hi = (double) std::numeric_limits<int>::max();
    return v <= lo ? std::numeric_limits<int>::min() : v >= hi ? std::numeric_limits<int>::max() : (int) v;
}

// The smallest k in [0, limit) for which changed (k) holds, or limit. changed must be false
// up to some k and true from there on (it follows a monotonic index). A dozen evaluations
// for the longest block.
template <typename Changed>
std::int64_t firstChange (std::int64_t limit, Changed changed)
{
    if (limit <= 0 || changed (std::int64_t { 0 }))
        return 0;

    if (! changed (limit - 1))
        return limit;

    std::int64_t unchanged = 0, first = limit - 1;

    while (first - unchanged > 1)
    {
        const auto mid = unchanged + (first - unchanged) / 2;
        (changed (mid) ? first : unchanged) = mid;
    }

    return first;
}

// Samples until the arpeggio's next step falls due, at most limit. The step index only
// grows with elapsed (a division by a positive length, a floor and a compare), so the first
// sample whose index differs from the current step is the one the per-sample check finds.
std::int64_t samplesUntilArpeggioStep (const BWRenderer::VoiceGroup& g, std::int64_t limit) noexcept
{
    const std::int32_t e = g.elapsed;

    // 0 strikes the first note; a clock that wrapped is walked sample by sample.
    if (e <= 0)
        return 0;

    if (! g.hasValidStepLength())
        return limit;

    // The clock must not wrap inside the search.
    limit = std::min<std::int64_t> (limit, (std::int64_t) nothingDue - e);

    return firstChange (limit, [&g, e] (std::int64_t k) { return g.stepIndexAt ((std::int32_t) (e + k)) != g.step; });
}

bool hasMovingGlides (const BWRenderer::GlideState& s) noexcept
{
    for (const auto& glide : s.glides)
        if (glide.active && (glide.bend != glide.targetBend || glide.pressure != glide.targetPressure))
            return true;

    return false;
}

// Samples until the next glide update of a group with active glides.
std::int64_t samplesUntilGlideUpdate (const BWRenderer::GlideState& s) noexcept
{
    return std::max<std::int64_t> (0, (std::int64_t) glideUpdateInterval - since (s.glideClock, s.lastGlideUpdate));
}

// Samples until the group has something to send, at most limit. Updates of glides that all
// sit on their targets send nothing; they are replayed by skipVoiceGroup.
std::int64_t samplesUntilDue (const BWRenderer::VoiceGroup& g, bool fluid, std::int64_t limit) noexcept
{
    if (g.voiceCount == 0 && ! fluid)
        return limit;

    const bool arpeggiator = g.mode == 0;

    if (g.voiceCount != 0 && (g.startedCount < g.voiceCount || arpeggiator))
    {
        if (arpeggiator)
        {
            limit = samplesUntilArpeggioStep (g, limit);
        }
        else if (const auto wait = g.checkTiming(); wait != nothingDue)
        {
            limit = std::min<std::int64_t> (limit, wait);
        }
    }

    if (fluid && hasMovingGlides (g.glideState))
        limit = std::min (limit, samplesUntilGlideUpdate (g.glideState));

    return limit;
}

// What n samples without anything due do to a group: its clocks move on, and under fluid
// transitions the silent glide updates of active glides keep their 33-sample rhythm.
void skipVoiceGroup (BWRenderer::VoiceGroup& g, bool fluid, std::int64_t n) noexcept
{
    auto& s = g.glideState;

    if (fluid && g.hasActiveGlides())
    {
        const auto first = samplesUntilGlideUpdate (s);

        if (first < n)
        {
            s.lastGlideUpdate = s.glideClock;
            advanceBy (s.lastGlideUpdate, first + (n - 1 - first) / glideUpdateInterval * glideUpdateInterval);
        }
    }

    advanceBy (g.elapsed, n);
    advanceBy (s.glideClock, n);
}
} // namespace

int BWRenderer::sequencerLengthIndex() const noexcept
{
    return juce::jlimit (0, numNoteLengths - 1, (int) manager.sequencer.noteLength.get());
}

double BWRenderer::sequencerStepSamples() const noexcept
{
    return noteLengthSamples[(std::size_t) sequencerLengthIndex()];
}

int BWRenderer::padGridIndexAt (std::int64_t position) const noexcept
{
    const double gridSamples = noteLengthSamples[(std::size_t) BWNoteLength::sixteenth] / clockRate;
    return usableLength (gridSamples) ? clampToInt (std::floor ((double) position / gridSamples)) : lastPadGridIndex;
}

bool BWRenderer::padsLockedToTempo() const noexcept
{
    return manager.sequencer.lockPadsToTempo.get() && sequencerStarted && ! fluidMode();
}

int BWRenderer::nextBusySample (int t, int nextEvent) const noexcept
{
    const int next = t + 1;

    if (nextEvent <= next || padEvent.load (std::memory_order_relaxed) || triggeredChordChanged.load (std::memory_order_relaxed)
        || currentStep.get() != sequenceStep || (sequencerStarted && ! transportPlaying))
        return next;

    // A disabled sequence is stopped on every sample unless the stop already found it quiet.
    const bool enabled = manager.sequencer.enabled.get();
    const auto quiet = [this] (const VoiceGroup& g)
    {
        return g.voiceCount == 0 && g.quietStamp == quietStamp && g.quietNote == g.note && ! g.hasActiveGlides();
    };

    if (! (enabled && manager.sequencer.robotEnabled.get()) && ! quiet (robotGroup))
        return next;
    if (! (enabled && manager.sequencer.humanEnabled.get()) && ! quiet (humanGroup))
        return next;

    // The samples that may be skipped: next up to (not including) next + limit.
    std::int64_t limit = (std::int64_t) nextEvent - next;

    // The sequencer clock runs from position 0 on while the transport plays. Between two
    // step boundaries it only takes its shortcut, which the jump repeats; a boundary is
    // walked.
    if (transportPlaying && enabled)
    {
        if (next < preRoll)
        {
            limit = std::min<std::int64_t> (limit, preRoll - next);
        }
        else
        {
            // The host's loop wraps there.
            if (next >= clockWrapAt)
                return next;

            limit = std::min<std::int64_t> (limit, (std::int64_t) clockWrapAt - next);

            if (const double stepSamples = sequencerStepSamples() / clockRate; usableLength (stepSamples))
            {
                const std::int64_t position = clockBlockStart + next;

                if (! (sequencerStarted && ! clockResync && clockNextPosition == position && stepSamples == clockStepSamples))
                    return next;

                limit = std::min (limit, clockFastUntil - position);
            }
        }
    }

    const bool fluid = fluidMode();

    for (auto* g : { &playedGroup, &robotGroup, &humanGroup })
        if ((limit = samplesUntilDue (*g, fluid, limit)) <= 0)
            return next;

    if (padGate)
    {
        limit = samplesUntilDue (padGroup, fluid, limit);

        // A pad held against the tempo starts at the next 1/16 note.
        if (padsLockedToTempo() && ! padPending)
        {
            const std::int64_t position = clockBlockStart + next;
            limit = firstChange (limit, [this, position] (std::int64_t k)
                                 { return padGridIndexAt (position + k) != lastPadGridIndex; });
        }
    }

    return limit <= 0 ? next : (int) (next + limit);
}

void BWRenderer::skipIdleSamples (int from, int to) noexcept
{
    const std::int64_t n = to - from;

    if (n <= 0)
        return;

    // The clock's shortcut on each of them: only where it is.
    if (transportPlaying && manager.sequencer.enabled.get() && from >= preRoll && usableLength (sequencerStepSamples() / clockRate))
        clockNextPosition = clockBlockStart + to;

    const bool fluid = fluidMode();

    for (auto* g : { &playedGroup, &robotGroup, &humanGroup })
        skipVoiceGroup (*g, fluid, n);

    // The pad group only moves while a pad is held.
    if (padGate)
    {
        skipVoiceGroup (padGroup, fluid, n);

        if (padsLockedToTempo())
            lastPadGridIndex = padGridIndexAt (clockBlockStart + to - 1);
    }
}
