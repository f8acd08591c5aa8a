#include "ui/performance/BWSequencerPanel.h"

#include "plugin/BWManager.h"
#include "ui/kit/BWLayoutRounding.h"
#include "ui/performance/BWSequencerMask.h"
#include "ui/performance/BWSequencerSteps.h"
#include "ui/shell/BWPlaceholderPaint.h"

BWSequencerPanel::BWSequencerPanel (BWManager& m)
    : manager (m),
      stepGrid (std::make_unique<BWSequencerSteps> (m)),
      chordNameMask (std::make_unique<BWSequencerMask> (m))
{
    addAndMakeVisible (*stepGrid);
    addChildComponent (*chordNameMask);

    // The mask covers the panel while the sequencer is off; its ring and name animate only
    // while it shows.
    bind (
        manager.sequencer.enabled,
        [this] (bool enabled)
        {
            chordNameMask->setVisible (! enabled);
            chordNameMask->ring->setEnabled (! enabled);
            chordNameMask->nameVisualizer->setEnabled (! enabled);
        },
        TriggerNotification::yes);
}

BWSequencerPanel::~BWSequencerPanel() = default;

void BWSequencerPanel::paint (juce::Graphics& g)
{
    paintPlaceholder (g, *this, "BWSequencerPanel", palette[6]);
}

void BWSequencerPanel::resized()
{
    const float W = (float) getWidth(), H = (float) getHeight();
    // The grid's band grown by a tenth of its height above and below.
    stepGrid->setBounds (roundedRect (0.0629f * W, 0.595f * H - 0.03184f * H, juce::jmax (0.0f, 0.879f * W), 0.38208f * H));
    chordNameMask->setBounds (getLocalBounds());
}
