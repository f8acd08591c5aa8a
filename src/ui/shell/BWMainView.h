#pragma once

#include "framework/BWListener.h"
#include "ui/kit/BWMenuHost.h"
#include "ui/shell/BWPopupController.h"

#include <juce_gui_basics/juce_gui_basics.h>

class BWManager;

// The editor's content. It exists only while the editor is open and borrows the central
// model. For now it paints its background and shows the messages raised on the model's
// popup signal. Popup menus of the boxes inside it open as its children.
class BWMainView : public juce::Component, public BWListener, public BWMenuHost
{
public:
    explicit BWMainView (BWManager& manager);
    ~BWMainView() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    BWManager& manager;
    BWPopupController popupController;

private:
    JUCE_DECLARE_NON_COPYABLE (BWMainView)
};
