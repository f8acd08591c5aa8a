#include "ui/shell/BWMainView.h"

#include "model/BWConstants.h"
#include "plugin/BWManager.h"

BWMainView::BWMainView (BWManager& m)
    : manager (m)
{
    setOpaque (true);
    addChildComponent (popupController);

    bind (manager.popupSignal, [this] (BWPopupType kind, juce::String text, std::function<void (int)> callback)
          { popupController.addPopupMessage (kind, std::move (text), std::move (callback)); });

    // A failure raised while no view listened (the preset folders, at load time) is shown by
    // the first view that opens.
    if (manager.takeLatchedPopup())
        popupController.addPopupMessage (BWPopupType::presetSystemFailed, {}, {});
}

BWMainView::~BWMainView()
{
    // Unbind before the popup controller goes, so no popup is handed to a destroyed layer.
    for (auto* object : boundObjects)
        object->unbind (this);

    boundObjects.clear();
}

void BWMainView::paint (juce::Graphics& g)
{
    g.fillAll (palette[0]);
}

void BWMainView::resized()
{
    popupController.setBounds (getLocalBounds());
}
