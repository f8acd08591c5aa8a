#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Marks the component inside which popup menus of the editor open (the main view). Looks and
// widgets of the kit look for this mark instead of knowing the shell's classes: a menu opened
// by a box below a marked component becomes a child of it rather than a window of its own.
class BWMenuHost
{
protected:
    BWMenuHost() = default;
    ~BWMenuHost() = default;
};

// The first component marked as a menu host among `component`'s ancestors (the component
// itself excluded), or null when there is none or `component` is null.
inline juce::Component* findMenuHostAbove (const juce::Component* component)
{
    if (component == nullptr)
        return nullptr;

    for (auto* c = component->getParentComponent(); c != nullptr; c = c->getParentComponent())
        if (dynamic_cast<BWMenuHost*> (c) != nullptr)
            return c;

    return nullptr;
}
