#pragma once

#include "ui/kit/BWAssets.h"
#include "ui/kit/BWPalette.h"
#include "ui/performance/BWSliderBox.h"

#include <string>
#include <vector>

// What the slider-box tests share: a listener that records each call with the value the box
// held at that moment, and the three boxes as the sequencer panel configures them.
namespace sliderboxtest
{
struct Recorder : BWSliderBox::Listener
{
    void valueChanging (BWSliderBox* b) override { add ("changing", b); }
    void valueCommitted (BWSliderBox* b) override { add ("committed", b); }
    void toggleChanged (BWSliderBox* b) override { events.push_back (std::string ("toggle ") + (b->getToggleState() ? "on" : "off")); }

    void add (const char* what, BWSliderBox* b) { events.push_back (std::string (what) + " " + std::to_string (b->getValue())); }

    int count (const std::string& prefix) const
    {
        int n = 0;
        for (const auto& e : events)
            n += e.rfind (prefix, 0) == 0 ? 1 : 0;
        return n;
    }

    std::vector<std::string> events;
};

inline void configureSteps (BWSliderBox& box)
{
    box.setShowArrows();
    box.setTitle ("STEPS");
    box.setTitleFontPercent (35);
    box.setBackground (palette[11]);
}

inline void configureChordsCount (BWSliderBox& box)
{
    box.setBackground (palette[11]);
    box.setIcon (BWAssets::getChordsCountIcon(), nullptr, 0.75f);
    box.setShowArrows();
}

inline void configureInfinity (BWSliderBox& box)
{
    box.setBackground (palette[11]);
    box.setIcon (BWAssets::getInfinityIcon (false), BWAssets::getInfinityIcon (true), 1.2f);
    box.setShowArrows();
}
} // namespace sliderboxtest
