#pragma once

#include "framework/BWListener.h"
#include "model/BWConstants.h"
#include "ui/chord_editor/BWArpEditor.h"
#include "ui/chord_editor/BWVoiceValueTabs.h"
#include "ui/kit/BWMultiButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class BWDice;

// Where the switch tab W x H puts the ARP/TIME switch and the SYNC toggle, and the soft shadow
// it paints under the switch (further right while a timing tab shows).
struct BWArpTimeLayout
{
    juce::Rectangle<int> arpTimeSwitch, syncSwitch;
};
BWArpTimeLayout computeArpTimeLayout (int width, int height);
juce::Rectangle<float> arpTimeShadowArea (int width, int height, bool arpeggiatorShown);

// The third tab of the chord editor: how a chord's voices are spread in time. An ARP/TIME
// switch and, for the timing modes, a SYNC toggle choose the chord mode (arpeggiator, free
// timing, synchronised timing), and the tab of that mode fills the area under them. The mode
// goes through the configuration adapter's mirror, so it edits the dice or the selected chord;
// unless a chord of a list is selected, every unlocked robot chord takes it too. Each change
// is one undo step; the view follows the mirror whatever changed it.
class BWArpTimeEditor : public juce::Component,
                        public BWListener,
                        public juce::Button::Listener,
                        public BWMultiButtonListener
{
public:
    explicit BWArpTimeEditor (BWDice& dice);
    ~BWArpTimeEditor() override;

    void updateModeView (BWChordMode mode);

    void paint (juce::Graphics& g) override;
    void resized() override;

    void buttonClicked (juce::Button* button) override;
    void multiButtonChanged (juce::Component* sender, int selectedIndex) override;

    BWDice& dice;
    std::unique_ptr<juce::LookAndFeel> syncSwitchLAF;
    std::unique_ptr<BWMultiButton<2>> arpTimeSwitch;
    std::unique_ptr<juce::TextButton> syncSwitch;
    std::unique_ptr<BWArpEditor> arpEditor;
    std::unique_ptr<BWTimingEditor> timingEditor;
    std::unique_ptr<BWSyncTimingEditor> syncTimingEditor;

private:
    void bind();
    void applyChordMode (BWChordMode mode);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWArpTimeEditor)
};
