#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The listener list of a widget that tells its owner about gestures. Listeners are not owned;
// adding null or one already present does nothing.
//
// A walk calls them from the last added to the first over the list as it was when the walk
// began: a listener removed on the way is skipped (never called twice, as walking a shifting
// list by index would), and the walk ends when a listener deleted the widget. call() returns
// false in that case, so the widget touches nothing of itself afterwards.
template <typename Listener>
class BWWidgetListeners
{
public:
    void add (Listener* listener)
    {
        if (listener != nullptr)
            listeners.addIfNotAlreadyThere (listener);
    }

    void remove (Listener* listener) { listeners.removeAllInstancesOf (listener); }
    void clear() { listeners.clear(); }
    int size() const noexcept { return listeners.size(); }
    bool contains (Listener* listener) const { return listeners.contains (listener); }

    template <typename Callback>
    bool call (juce::Component& widget, Callback&& callback)
    {
        juce::Component::SafePointer<juce::Component> alive (&widget);
        const auto snapshot = listeners;

        for (int i = snapshot.size(); --i >= 0;)
        {
            if (alive == nullptr)
                return false;

            if (auto* listener = snapshot.getUnchecked (i); listeners.contains (listener))
                callback (*listener);
        }

        return alive != nullptr;
    }

private:
    juce::Array<Listener*> listeners;
};
