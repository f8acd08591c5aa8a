#include "UiHarness.h"

#include "plugin/BWManager.h"
#include "ui/performance/BWKeyboardPanel.h"
#include "ui/performance/BWSequencerGeometry.h"
#include "ui/performance/BWSequencerSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace performance_resize_test
{

// The performance views resized while a fade or a slide runs (a collapse, a window drag, a new
// editor size while an Infinity sequence fades its robot row in each cycle): every part ends
// on the layout of the new size, not on bounds taken at the old one.

namespace
{
struct Placed
{
    const char* name;
    juce::Component* child;
    juce::Rectangle<int> expected;
};

struct ResizeCase
{
    const char* what;
    std::function<std::unique_ptr<juce::Component> (BWManager&)> make;
    juce::Point<int> from, to;
    std::function<void (juce::Component&, BWManager&)> start; // starts the fade or slide
    std::function<std::vector<Placed> (juce::Component&)> where; // where the new size wants each part
};
} // namespace

TEST (PerformanceResize, AResizeDuringAFadeOrSlideEndsOnTheNewLayout)
{
    const ResizeCase cases[] = {
        { "ruler rows fading in after new onsets",
          [] (BWManager& m) { return std::make_unique<BWSequencerSteps> (m); },
          { 900, 94 },
          { 721, 75 },
          [] (juce::Component&, BWManager& m) { m.dice.onsetsChanged.emit(); },
          [] (juce::Component& c)
          {
              auto& ruler = static_cast<BWSequencerSteps&> (c);
              const auto rows = computeRulerRows (721, 75);
              return std::vector<Placed> { { "robot row", ruler.robotRow.get(), rows.robot },
                                           { "human row", ruler.humanRow.get(), rows.human } };
          } },
        { "keyboard strip sliding its slots in",
          [] (BWManager& m) { return std::make_unique<BWKeyboardPanel> (m); },
          { 1024, 165 },
          { 820, 132 },
          [] (juce::Component& c, BWManager&)
          {
              auto& strip = static_cast<BWKeyboardPanel&> (c);
              strip.presetsButton.setToggleState (true, juce::dontSendNotification);
              strip.buttonClicked (&strip.presetsButton);
          },
          [] (juce::Component& c)
          {
              auto& strip = static_cast<BWKeyboardPanel&> (c);
              const auto l = computeKeyboardPanelLayout (820, 132, true);
              EXPECT_EQ (l.keyboard, juce::Rectangle<int> (123, 0, 582, 90));
              EXPECT_EQ (l.slots, juce::Rectangle<int> (123, 90, 582, 33));
              return std::vector<Placed> { { "keyboard", &strip.keyboard, l.keyboard },
                                           { "slots", &strip.presetSelector, l.slots } };
          } },
    };

    auto& animator = juce::Desktop::getInstance().getAnimator();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        uitest::ModelFixture model;
        auto view = c.make (model.manager());
        view->setSize (c.from.x, c.from.y);
        c.start (*view, model.manager());
        const auto placed = c.where (*view);
        ASSERT_TRUE (std::any_of (placed.begin(), placed.end(), [&] (const Placed& p) { return animator.isAnimating (p.child); }))
            << "the case starts nothing";

        view->setSize (c.to.x, c.to.y);
        uitest::finishAnimations();
        for (const auto& p : placed)
        {
            EXPECT_EQ (p.child->getBounds(), p.expected) << p.name;
            EXPECT_EQ (p.child->getAlpha(), 1.0f) << p.name;
        }
    }
}
} // namespace performance_resize_test
