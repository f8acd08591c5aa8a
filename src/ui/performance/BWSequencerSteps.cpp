/*
 * Draws the step ruler and keeps it in step with the sequencer model and the renderer. bind
 * subscribes to the step count, the note length and the current step; each callback stores the
 * value in a member and repaints, so paint reads only cached state. Column geometry is cached in
 * cells by layoutCells, which runs on every resize and every step-count change. resized also
 * places the two chord rows from computeRulerRows.
 */
#include "ui/performance/BWSequencerSteps.h"

#include "plugin/BWManager.h"
#include "ui/kit/BWAssets.h"
#include "ui/kit/BWDrawableHelpers.h"
#include "ui/kit/BWPalette.h"

BWSequencerSteps::BWSequencerSteps (BWManager& m)
    : manager (m),
      robotRow (std::make_unique<BWSequencerRow> (m, palette[17], m.sequencer.robotChordsState, m.sequencer.robotEnabled,
                                                  true)),
      humanRow (std::make_unique<BWSequencerRow> (m, palette[18], m.sequencer.humanChordsState, m.sequencer.humanEnabled,
                                                  false))
{
    // Read before layoutCells so the first columns match the model's count rather than the default
    // of 32.
    steps = manager.sequencer.steps.get();
    layoutCells();
    bind();
    addAndMakeVisible (*robotRow);
    addAndMakeVisible (*humanRow);
}

BWSequencerSteps::~BWSequencerSteps()
{
    // The rows go first, in reverse order of creation, while this component and its listener base
    // are still whole.
    humanRow.reset();
    robotRow.reset();
}

void BWSequencerSteps::bind()
{
    auto& s = manager.sequencer;

    BWListener::bind (
        s.steps,
        [this] (int count)
        {
            steps = count;
            // Columns are rebuilt before the repaint so paint never sees a count that disagrees
            // with cells.
            layoutCells();
            repaint();
        },
        TriggerNotification::yes);

    BWListener::bind (
        s.noteLength,
        [this] (BWNoteLength length)
        {
            noteLength = length;
            repaint();
        },
        TriggerNotification::yes);

    // Only the marker moves: repaint where it was and where it goes, glow included.
    BWListener::bind (
        manager.renderer.currentStep,
        [this] (int step)
        {
            repaint (computeMarkerRepaintArea (cells, currentStep));
            currentStep = step;
            repaint (computeMarkerRepaintArea (cells, currentStep));
        },
        TriggerNotification::yes);
}

void BWSequencerSteps::resized()
{
    // A fade in animates the row's bounds too, towards those it had when it began: finished
    // here, it cannot put the row back to the old size after this layout.
    auto& animator = juce::Desktop::getInstance().getAnimator();
    for (auto* row : { robotRow.get(), humanRow.get() })
        animator.cancelAnimation (row, true);

    const auto rows = computeRulerRows (getWidth(), getHeight());
    robotRow->setBounds (rows.robot);
    humanRow->setBounds (rows.human);
    // Uses the new width and height, so it must follow any size change.
    layoutCells();
}

void BWSequencerSteps::layoutCells()
{
    cells = computeRulerColumns (getWidth(), getHeight(), steps);
}

void BWSequencerSteps::paint (juce::Graphics& g)
{
    const int beat = beatSizeFor (noteLength);

    for (int i = 0; i < cells.count; ++i)
    {
        const auto column = cells.cell (i);
        const float w = column.getWidth();
        const float top = column.getY() + 0.5f;
        const float height = column.getHeight() - 1.0f;
        auto dots = palette[19];

        // A column whose index is a multiple of the beat size opens a beat; with a beat of 4,
        // columns 0, 4, 8… get the pill and the darker dots.
        if (i % beat == 0)
        {
            g.setColour (palette[19]);
            // The pill is centred on the column, 12% wider than it, and covers the top 71% of its
            // height.
            g.fillRoundedRectangle (column.getX() - 0.06f * w, top, 1.12f * w, 0.71f * height, 0.56f * w);
            dots = palette[11];
        }

        // One dot behind each row.
        const float d = 0.09f * height;
        g.setColour (dots);

        for (const float centreY : { top + 0.1f * height, top + 0.62f * height })
            g.fillEllipse (juce::Rectangle<float> (d, d).withCentre ({ column.getCentreX(), centreY }));
    }

    // The marker is drawn only when the ruler has a cell for currentStep.
    if (cells.has (currentStep))
    {
        const auto marker = computeStepMarker (cells.cell (currentStep));
        g.setColour (palette[32]);
        g.fillEllipse (marker.disc);
        drawDrawableWithin (g, BWAssets::getWhiteGlowImage(), marker.glow, juce::RectanglePlacement::stretchToFit);
    }
}
