// The X headers come in through the framework's own switch, in this file only: their macros
// (None, Bool, Status, KeyPress...) would clash with names elsewhere.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include "ui/kit/BWHostKeyboard.h"

#include <algorithm>
#include <vector>

namespace
{
// The editors whose windows keep the input focus away on a press. Message thread only.
std::vector<juce::Component*>& guardedEditors()
{
    static std::vector<juce::Component*> editors;
    return editors;
}

#if JUCE_LINUX || JUCE_BSD
using SetInputFocus = decltype (juce::X11Symbols::xSetInputFocus);
SetInputFocus originalSetInputFocus = nullptr;

bool isEditorWindow (::Window window)
{
    for (auto* editor : guardedEditors())
        if (auto* peer = editor->getPeer())
            if ((::Window) (juce::pointer_sized_uint) peer->getNativeHandle() == window)
                return true;
    return false;
}

// The toolkit raises and focuses its window at every button press, before the mouse source
// has seen the press; a component that takes the keyboard focus asks again once it has.
bool pressNotYetHandled()
{
    return juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown()
        && ! juce::Desktop::getInstance().getMainMouseSource().isDragging();
}

void setInputFocusUnlessPressed (::Display* display, ::Window window, int revertTo, ::Time time)
{
    if (! (isEditorWindow (window) && pressNotYetHandled()))
        originalSetInputFocus (display, window, revertTo, time);
}

// The toolkit calls its Xlib functions through a table of pointers, loaded when it opened
// the display: the guard takes the place of XSetInputFocus there while an editor is open.
void guardInputFocus (bool on)
{
    if (on && originalSetInputFocus == nullptr)
    {
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
        if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
            return;
        auto* symbols = juce::X11Symbols::getInstance();
        originalSetInputFocus = symbols->xSetInputFocus;
        symbols->xSetInputFocus = setInputFocusUnlessPressed;
    }
    else if (! on && originalSetInputFocus != nullptr)
    {
        if (auto* symbols = juce::X11Symbols::getInstanceWithoutCreating())
            symbols->xSetInputFocus = originalSetInputFocus;
        originalSetInputFocus = nullptr;
    }
}
#else
void guardInputFocus (bool) {}
#endif

const juce::Identifier keepsKeysMark { "keepsKeys" };

struct NoDefaultChild : juce::KeyboardFocusTraverser
{
    juce::Component* getDefaultComponent (juce::Component*) override { return nullptr; }
};
} // namespace

BWHostKeyboard::BWHostKeyboard (juce::Component& editorToGuard) : editor (editorToGuard)
{
    editor.setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    leaveKeysToHost (editor);
    editor.addMouseListener (this, true);

    guardedEditors().push_back (&editor);
    guardInputFocus (true);
}

BWHostKeyboard::~BWHostKeyboard()
{
    editor.removeMouseListener (this);

    auto& editors = guardedEditors();
    editors.erase (std::remove (editors.begin(), editors.end(), &editor), editors.end());
    if (editors.empty())
        guardInputFocus (false);
}

std::unique_ptr<juce::ComponentTraverser> BWHostKeyboard::createTraverser()
{
    return std::make_unique<NoDefaultChild>();
}

void BWHostKeyboard::keepKeys (juce::Component& component)
{
    component.getProperties().set (keepsKeysMark, true);
}

bool BWHostKeyboard::keepsKeys (const juce::Component& component)
{
    return component.getProperties().contains (keepsKeysMark)
        || dynamic_cast<const juce::TextEditor*> (&component) != nullptr
        || dynamic_cast<const juce::TreeView*> (&component) != nullptr
        || dynamic_cast<const juce::ListBox*> (&component) != nullptr
        // The on-screen keyboard plays typed letters as notes.
        || dynamic_cast<const juce::MidiKeyboardComponent*> (&component) != nullptr;
}

void BWHostKeyboard::leaveKeysToHost (juce::Component& root)
{
    if (keepsKeys (root))
        return;

    root.setWantsKeyboardFocus (false);
    root.setMouseClickGrabsKeyboardFocus (false);

    for (auto* child : root.getChildren())
        leaveKeysToHost (*child);
}

bool BWHostKeyboard::insideKeysKeeper (const juce::Component& component)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (keepsKeys (*c))
            return true;
    return false;
}

// A press always comes after the pointer entered the component under it, so this also
// reaches the components built after the editor (a combo box makes its text anew when its
// look changes, rows appear as a list scrolls).
void BWHostKeyboard::mouseEnter (const juce::MouseEvent& event)
{
    if (auto* entered = event.eventComponent; entered != nullptr && ! insideKeysKeeper (*entered))
    {
        entered->setWantsKeyboardFocus (false);
        entered->setMouseClickGrabsKeyboardFocus (false);
    }
}

void BWHostKeyboard::mouseDown (const juce::MouseEvent& event)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    auto* clicked = event.eventComponent;

    if (focused == nullptr || clicked == nullptr || ! editor.isParentOf (focused))
        return;

    // A click on the focused field or list, on something inside it or on something around
    // it (the view's background) leaves it the keys, as the toolkit's own focus on a click did.
    if (focused == clicked || focused->isParentOf (clicked) || clicked->isParentOf (focused))
        return;

    focused->giveAwayKeyboardFocus();
}
