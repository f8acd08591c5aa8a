/*
 * Draws the dark cover laid over the sequencer. The mask fills the rectangles from
 * computeMaskShapes and places two children from computeMaskLayout. The ring repaints itself on a
 * timer and turns one step per painted frame. The name child listens to the renderer's chord
 * values and fades its label's alpha with a linear smoothed value, stepped by its own timer. Both
 * children start and stop their timers from enablementChanged, so enabling or disabling them, or a
 * parent, switches the motion on and off.
 */
#include "ui/performance/BWSequencerMask.h"

#include "plugin/BWManager.h"
#include "ui/kit/BWAssets.h"
#include "ui/kit/BWDrawableHelpers.h"
#include "ui/kit/BWPalette.h"
#include "ui/performance/BWSequencerGeometry.h"

#include <cmath>

namespace
{
// Turn per painted frame: a full turn takes 2π / 0.04 ≈ 157 paints.
constexpr double radiansPerFrame = 0.04;
// 2^24 = 16 777 216; the counter restarts at 0 there, so it stays far below the int limit.
constexpr int frameCounterWrap = 1 << 24;
} // namespace

//==============================================================================
ChordCircleWithMotion::ChordCircleWithMotion()
{
    // paint fills the whole area first, so the component can be marked opaque.
    setOpaque (true);
    setBufferedToImage (true);
    // Starts the timer at once if the component is already enabled.
    enablementChanged();
}

ChordCircleWithMotion::~ChordCircleWithMotion()
{
    stopTimer();
}

void ChordCircleWithMotion::enablementChanged()
{
    if (isEnabled())
    {
        // Restarting from 0 puts the ring back at angle 0 each time it is enabled.
        frameCounter = 0;
        startTimer (frameIntervalMs);
    }
    else
    {
        stopTimer();
    }
}

void ChordCircleWithMotion::timerCallback()
{
    const int w = getWidth(), h = getHeight();
    // Two areas are invalidated: a centre strip from 40 % to 60 % of the width at full height, and
    // the full width down to 97 % of the height. For 200 × 100 these are (80, 0, 40, 100) and (0,
    // 0, 200, 97).
    repaint (juce::roundToInt (0.4 * w), 0, juce::roundToInt (0.2 * w), h);
    repaint (0, 0, w, juce::roundToInt (0.97 * h));
}

void ChordCircleWithMotion::paint (juce::Graphics& g)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const juce::Point<float> centre (W / 2.0f, H / 2.0f);

    g.fillAll (palette[11]);

    // The angle follows the number of paints, not elapsed time, so any extra repaint also advances
    // the turn. Frame 200 gives 8 rad, which fmod brings to about 1.717 rad.
    const auto angle = (float) std::fmod ((double) frameCounter * radiansPerFrame, juce::MathConstants<double>::twoPi);
    frameCounter = (frameCounter + 1) % frameCounterWrap;

    {
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::rotation (angle, centre.x, centre.y));
        // The glow is drawn in an H × H square around the centre, inset by 1.59 % of H, under the
        // rotation above. Leaving the scope drops the rotation before the disc is drawn.
        drawDrawableWithin (g, BWAssets::getRingGlowIcon(), juce::Rectangle<float> (H, H).withCentre (centre).reduced (0.0159f * H));
    }

    // Disc diameter is 82 % of the height, e.g. 82 px for H = 100.
    const float s = (float) innerDiscPercent / 100.0f * H;
    const auto disc = juce::Rectangle<float> (s, s).withCentre (centre);

    // The inner disc's soft shadow, lit from the top left.
    const auto shadow = disc.expanded (0.097f * s).translated (0.0f, 0.026f * s);
    // Radial gradient from black at the shadow's centre to transparent at a point 32 % of its size
    // up and to the left. For s = 82 the shadow is about 97.9 px wide and sits 2.1 px below the
    // disc.
    g.setGradientFill (juce::ColourGradient (juce::Colours::black, shadow.getCentre(), juce::Colours::transparentBlack,
                                             shadow.getCentre() - juce::Point<float> (0.32f * shadow.getWidth(), 0.32f * shadow.getHeight()),
                                             true));
    g.fillEllipse (shadow);

    g.setColour (palette[11]);
    // The disc, in the background colour, covers the shadow's dark middle, so only its rim of
    // shade shows.
    g.fillEllipse (disc.reduced (0.0008f * s));

    const auto rim = disc.expanded (0.0012f * s);
    juce::Path outline;
    // A corner radius of half the side makes this a circle just outside the disc. The stroke is 1
    // % of s wide.
    outline.addRoundedRectangle (rim, s / 2.0f);
    const juce::PathStrokeType stroke (s / 100.0f);
    // Two faint strokes go over the same rim: one brighter at the top fading down, the other
    // brighter at the bottom fading up.
    g.setGradientFill (juce::ColourGradient::vertical (palette[32].withAlpha ((juce::uint8) 0x0f), palette[32].withAlpha ((juce::uint8) 0), rim));
    g.strokePath (outline, stroke);
    g.setGradientFill (juce::ColourGradient::vertical (palette[32].withAlpha ((juce::uint8) 0), palette[32].withAlpha ((juce::uint8) 0x0a), rim));
    g.strokePath (outline, stroke);
}

//==============================================================================
ChordNameVisualizer::ChordNameVisualizer (BWManager& m)
    : manager (m),
      label ("chordNameMask", "CMaj7")
{
    glow.setGlowProperties (3.0f, juce::Colours::white.withAlpha ((juce::uint8) 0x33));
    label.setText ("CHORD", juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    // The text starts fully transparent; only timerCallback raises its alpha.
    label.setColour (juce::Label::textColourId, palette[32].withAlpha ((juce::uint8) 0));
    label.setComponentEffect (&glow);
    addAndMakeVisible (label);

    // The ramp spans twelve getNextValue calls, one per 100 ms tick, so a fade lasts 1.2 s.
    opacity.reset (rampTicks);
    setOpaque (true);
    setBufferedToImage (true);

    // Enablement first, so a chord already held when the view opens is shown at once.
    enablementChanged();
    bind (manager.renderer.playingChord, &ChordNameVisualizer::chordChanged, TriggerNotification::yes);
    bind (manager.renderer.triggeredChord, &ChordNameVisualizer::chordChanged, TriggerNotification::yes);
}

ChordNameVisualizer::~ChordNameVisualizer()
{
    stopTimer();
    label.setComponentEffect (nullptr);
}

void ChordNameVisualizer::chordChanged()
{
    const auto triggered = manager.renderer.triggeredChord.get();

    // A triggered chord wins: its name is shown at full opacity straight away, with no ramp.
    if (triggered.first)
    {
        chordHeld = true;
        label.setText (BWChord::getName (triggered.second), juce::dontSendNotification);
        opacity.setCurrentAndTargetValue (1.0f);
        return;
    }

    chordHeld = false;

    // A fade already under way, or a name already hidden, is left alone. The label keeps the last
    // chord's name while it fades.
    if (opacity.getTargetValue() == 0.0f)
        return;

    opacity.setTargetValue (0.0f);
}

void ChordNameVisualizer::timerCallback()
{
    const float value = opacity.getNextValue();
    // Maps the linear opacity to alpha 0–255. Three ticks into a fade from 1, the value 0.75 gives
    // 191.
    const int alpha = juce::jlimit (0, 255, juce::roundToInt (value * 255.0f));
    label.setColour (juce::Label::textColourId, palette[32].withAlpha ((juce::uint8) alpha));
}

void ChordNameVisualizer::enablementChanged()
{
    if (isEnabled())
    {
        // Each enabling starts from a hidden name with no ramp pending.
        label.setColour (juce::Label::textColourId, palette[32].withAlpha ((juce::uint8) 0));
        opacity.setCurrentAndTargetValue (0.0f);
        startTimer (tickMs);
    }
    else
    {
        stopTimer();
    }
}

void ChordNameVisualizer::paint (juce::Graphics& g)
{
    g.fillAll (palette[11]);
}

void ChordNameVisualizer::resized()
{
    label.setBounds (getLocalBounds());
    // The font is 28 % of the height, e.g. 14 px for a 50 px tall name.
    label.setFont (BWAssets::getBoldFont (0.28f * (float) getHeight()));
}

//==============================================================================
BWSequencerMask::BWSequencerMask (BWManager& manager)
    : ring (std::make_unique<ChordCircleWithMotion>()),
      nameVisualizer (std::make_unique<ChordNameVisualizer> (manager))
{
    addAndMakeVisible (*ring);
    addAndMakeVisible (*nameVisualizer);
    // Both children start enabled, so their timers run until they are set disabled.
    ring->setEnabled (true);
    nameVisualizer->setEnabled (true);
}

BWSequencerMask::~BWSequencerMask()
{
    // The name child, with its listener bindings, is released before the ring.
    nameVisualizer.reset();
    ring.reset();
}

void BWSequencerMask::paint (juce::Graphics& g)
{
    g.setColour (palette[11]);

    // Only these shapes are filled. The rest of the component is left unpainted, so what lies
    // beneath shows through there.
    for (const auto& shape : computeMaskShapes (getWidth(), getHeight()))
        g.fillRect (shape);
}

void BWSequencerMask::resized()
{
    const auto layout = computeMaskLayout (getWidth(), getHeight());
    ring->setBounds (layout.ring);
    nameVisualizer->setBounds (layout.name);
}
