#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// How the kit's widgets call their listeners: from the last added to the first, over the list
// as it was when the walk began. A listener removed on the way is skipped (never called twice,
// as walking a shifting list by index would), and the walk ends when a listener deleted the
// widget.
template <typename Listener, typename Callback>
void callListenersLastToFirst (juce::Component& widget, const juce::Array<Listener*>& listeners, Callback&& callback)
{
    juce::Component::SafePointer<juce::Component> self (&widget);
    const auto snapshot = listeners;

    for (int i = snapshot.size(); --i >= 0;)
    {
        if (self == nullptr)
            return;

        if (auto* listener = snapshot.getUnchecked (i); listeners.contains (listener))
            callback (*listener);
    }
}
