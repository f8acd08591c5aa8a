// The X headers come in through the framework's own switch, in this file only: their macros
// (None, Bool, Status, KeyPress...) would clash with names elsewhere.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include "ui/kit/BWHostKeyboard.h"

#include <algorithm>
#include <utility>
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
using NextEvent = decltype (juce::X11Symbols::xNextEvent);
SetInputFocus originalSetInputFocus = nullptr;
NextEvent originalNextEvent = nullptr;

// The window that had the X input focus when an editor's window last took it from outside
// the editors: where the focus goes back once the editor's keys are let go.
::Window focusBeforeEditors = None;

::Window windowOf (const juce::Component& editor)
{
    if (auto* peer = editor.getPeer())
        return (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    return None;
}

bool isEditorWindow (::Window window)
{
    if (window == None)
        return false;
    for (auto* editor : guardedEditors())
        if (windowOf (*editor) == window)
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

// X errors of the plug-in's own requests on `display` while one lives: a window that has gone
// meanwhile is a normal event here, not a fault for the host's error handler to report. Errors
// on other connections still reach the handler that was there before.
class TrappedErrors
{
public:
    explicit TrappedErrors (::Display* d) : display (d), previousTrap (current)
    {
        // Errors of earlier requests are not this trap's.
        juce::X11Symbols::getInstance()->xSync (display, False);
        current = this;
        previousHandler = juce::X11Symbols::getInstance()->xSetErrorHandler (onError);
    }

    ~TrappedErrors()
    {
        juce::X11Symbols::getInstance()->xSync (display, False);
        juce::X11Symbols::getInstance()->xSetErrorHandler (previousHandler);
        current = previousTrap;
    }

    // Waits for the replies to every request made so far.
    bool any()
    {
        juce::X11Symbols::getInstance()->xSync (display, False);
        return count > 0;
    }

private:
    static int onError (::Display* d, ::XErrorEvent* event)
    {
        if (current != nullptr && d == current->display)
        {
            ++current->count;
            return 0;
        }
        return current != nullptr && current->previousHandler != nullptr ? current->previousHandler (d, event) : 0;
    }

    static inline TrappedErrors* current = nullptr;
    ::Display* display;
    TrappedErrors* previousTrap;
    XErrorHandler previousHandler = nullptr;
    int count = 0;
};

// A window that is gone, or unmapped, cannot take the input focus (X answers BadWindow or
// BadMatch): the plug-in treats both alike.
bool isViewable (::Display* display, ::Window window)
{
    TrappedErrors errors (display);
    ::XWindowAttributes attributes {};
    const auto found = juce::X11Symbols::getInstance()->xGetWindowAttributes (display, window, &attributes) != 0;
    return ! errors.any() && found && attributes.map_state == IsViewable;
}

// The input focus on `window`, if it can take it now; false when it could not.
bool focusIfViewable (::Display* display, ::Window window, int revertTo, ::Time time)
{
    if (! isViewable (display, window))
        return false;
    TrappedErrors errors (display);
    originalSetInputFocus (display, window, revertTo, time);
    return ! errors.any();
}

void setInputFocusUnlessPressed (::Display* display, ::Window window, int revertTo, ::Time time)
{
    if (! isEditorWindow (window))
    {
        focusIfViewable (display, window, revertTo, time);
        return;
    }
    if (pressNotYetHandled())
        return;

    ::Window current = None;
    int currentRevert = 0;
    juce::X11Symbols::getInstance()->xGetInputFocus (display, &current, &currentRevert);
    if (! focusIfViewable (display, window, revertTo, time))
        return;
    if (! isEditorWindow (current))
        focusBeforeEditors = current;
}

// At a FocusIn the toolkit hands the keys to the component its window remembers from the last
// FocusOut. Under a window manager a click first moves the X focus to the host's window, and
// the component that takes the keys at that click (a preset row) then loses them to the one
// the window had before (the category list). The component that holds the keys when the
// FocusIn arrives takes them back once the toolkit has handled it.
void keepKeysAtFocusIn (::Window window)
{
    for (auto* editor : guardedEditors())
    {
        auto* peer = editor->getPeer();
        if (peer == nullptr || windowOf (*editor) != window)
            continue;

        auto* holder = juce::Component::getCurrentlyFocusedComponent();
        auto* remembered = peer->getLastFocusedSubcomponent();
        if (holder == nullptr || ! editor->isParentOf (holder) || remembered == holder
            || remembered == &peer->getComponent() || holder->isParentOf (remembered))
            return;

        juce::MessageManager::callAsync ([keeper = juce::Component::SafePointer<juce::Component> (holder)]
        {
            if (keeper != nullptr && keeper->isShowing() && keeper->getWantsKeyboardFocus())
                keeper->grabKeyboardFocus();
        });
        return;
    }
}

int nextEventNotingFocus (::Display* display, ::XEvent* event)
{
    const auto result = originalNextEvent (display, event);
    if (event->type == FocusIn)
        keepKeysAtFocusIn (event->xfocus.window);
    return result;
}

// The toolkit calls its Xlib functions through a table of pointers, loaded when it opened
// the display: the guards take the place of XSetInputFocus and XNextEvent there while an
// editor is open.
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
        originalNextEvent = symbols->xNextEvent;
        symbols->xNextEvent = nextEventNotingFocus;
    }
    else if (! on && originalSetInputFocus != nullptr)
    {
        if (auto* symbols = juce::X11Symbols::getInstanceWithoutCreating())
        {
            symbols->xSetInputFocus = originalSetInputFocus;
            symbols->xNextEvent = originalNextEvent;
        }
        originalSetInputFocus = nullptr;
        originalNextEvent = nullptr;
        focusBeforeEditors = None;
    }
}

::Window parentOf (::Display* display, ::Window window)
{
    ::Window root = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    if (juce::X11Symbols::getInstance()->xQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return None;
    if (children != nullptr)
        juce::X11Symbols::getInstance()->xFree (children);
    return parent == root ? None : parent;
}

bool isAncestorOf (::Display* display, ::Window ancestor, ::Window window)
{
    for (auto w = parentOf (display, window); w != None; w = parentOf (display, w))
        if (w == ancestor)
            return true;
    return false;
}

bool takesFocusWhenOffered (::Display* display, ::Window window)
{
    auto* symbols = juce::X11Symbols::getInstance();
    const auto protocols = symbols->xInternAtom (display, "WM_PROTOCOLS", True);
    const auto takeFocus = symbols->xInternAtom (display, "WM_TAKE_FOCUS", True);
    if (protocols == None || takeFocus == None)
        return false;

    ::Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (symbols->xGetWindowProperty (display, window, protocols, 0, 32, False, XA_ATOM, &type, &format, &count, &after, &data)
            == Success
        && data != nullptr)
    {
        if (type == XA_ATOM && format == 32)
        {
            const auto* atoms = reinterpret_cast<const ::Atom*> (data);
            found = std::find (atoms, atoms + count, takeFocus) != atoms + count;
        }
        symbols->xFree (data);
    }
    return found;
}

// WM_TAKE_FOCUS to the nearest window from `window` upward that speaks that protocol.
void offerFocus (::Display* display, ::Window window)
{
    for (auto w = window; w != None; w = parentOf (display, w))
    {
        if (! takesFocusWhenOffered (display, w))
            continue;

        auto* symbols = juce::X11Symbols::getInstance();
        ::XEvent message {};
        message.xclient.type = ClientMessage;
        message.xclient.display = display;
        message.xclient.window = w;
        message.xclient.message_type = symbols->xInternAtom (display, "WM_PROTOCOLS", False);
        message.xclient.format = 32;
        message.xclient.data.l[0] = (long) symbols->xInternAtom (display, "WM_TAKE_FOCUS", False);
        message.xclient.data.l[1] = CurrentTime;
        symbols->xSendEvent (display, w, False, NoEventMask, &message);
        return;
    }
}

// The editor's window has the X input focus but no component of it wants the keys any more:
// the focus goes back where it was before the editors took it (or to the window the editor
// sits in), so the host's next key reaches the host.
void giveInputFocusBack (const juce::Component& editor)
{
    const auto window = windowOf (editor);
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (window == None || originalSetInputFocus == nullptr || windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return;

    auto* display = windowSystem->getDisplay();
    auto* symbols = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock xLock;

    ::Window current = None;
    int revert = 0;
    symbols->xGetInputFocus (display, &current, &revert);
    if (current != window)
        return;

    // The window that had the focus may be gone by now (a host dialog closed meanwhile): then,
    // or when it cannot take the focus, the window the editor sits in takes it.
    auto target = std::exchange (focusBeforeEditors, None);
    if (target == None || target == PointerRoot || isEditorWindow (target)
        || ! focusIfViewable (display, target, RevertToParent, CurrentTime))
    {
        target = parentOf (display, window);
        if (target == None || ! focusIfViewable (display, target, RevertToParent, CurrentTime))
            return;
    }

    // A window manager focuses the host's top-level at a click, and the plug-in may take the
    // focus from there before the host has passed it on to its own focus window, as GTK hosts
    // do. The top-level is an ancestor of the plug-in's window: keys typed with the pointer
    // over the plug-in would come back to the plug-in's window. Such a window is offered the
    // focus the way the window manager offers it, and passes it on to its focus window.
    if (isAncestorOf (display, target, window))
        offerFocus (display, target);
    symbols->xFlush (display);
}
#else
void guardInputFocus (bool) {}
void giveInputFocusBack (const juce::Component&) {}
#endif

const juce::Identifier keepsKeysMark { "keepsKeys" };

// A click beside a field being edited takes the focus from it, which ends the edit. A label's
// field ends it at the focus loss only while no modal component is up, and the click may just
// have opened a menu: the label's edit ends at the click, as a click beside a modal label ends
// it (the typed text kept, or dropped where the label drops it on a focus loss).
juce::Label* labelEditedIn (juce::Component* field)
{
    auto* label = field != nullptr ? dynamic_cast<juce::Label*> (field->getParentComponent()) : nullptr;
    return label != nullptr && label->getCurrentTextEditor() == field ? label : nullptr;
}

void endEditAtClickBeside (juce::Component& focused)
{
    juce::Component::SafePointer<juce::Component> field (&focused);
    if (auto* label = labelEditedIn (&focused))
        static_cast<juce::Component*> (label)->inputAttemptWhenModal();
    if (field != nullptr)
        field->giveAwayKeyboardFocus();
}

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
    juce::Desktop::getInstance().addFocusChangeListener (this);

    guardedEditors().push_back (&editor);
    guardInputFocus (true);
}

BWHostKeyboard::~BWHostKeyboard()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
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

    // Under a window manager the click first moves the X input focus to the host's window,
    // and the toolkit takes the keys from a field being edited before the press arrives (its
    // window remembers the field for the next FocusIn). A label's field still ends its edit.
    if (auto* peer = editor.getPeer(); focused == nullptr && peer != nullptr)
        if (auto* remembered = peer->getLastFocusedSubcomponent(); labelEditedIn (remembered) != nullptr)
            focused = remembered;

    if (focused == nullptr || clicked == nullptr)
        return;

    // A click in this editor ends an edit in another editor of the plug-in: its window may
    // still have the X input focus, and the keys typed next would go on into its field.
    if (! editor.isParentOf (focused))
    {
        const auto& editors = guardedEditors();
        if (std::any_of (editors.begin(), editors.end(), [focused] (auto* other) { return other->isParentOf (focused); }))
            endEditAtClickBeside (*focused);
        return;
    }

    // A click on the focused field or list, on something inside it or on something around
    // it (the view's background) leaves it the keys, as the toolkit's own focus on a click did.
    if (focused == clicked || focused->isParentOf (clicked) || clicked->isParentOf (focused))
        return;

    endEditAtClickBeside (*focused);
}

void BWHostKeyboard::globalFocusChanged (juce::Component*)
{
    giveKeysBackIfUnwanted();
}

void BWHostKeyboard::timerCallback()
{
    giveKeysBackIfUnwanted();
}

void BWHostKeyboard::giveKeysBackIfUnwanted()
{
    // Asked afresh: the focus may have moved again since the call was posted.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused != nullptr && editor.isParentOf (focused) && insideKeysKeeper (*focused))
    {
        stopTimer();
        return;
    }

    // A menu (a combo box's, opened by the click that ended an edit) closes itself once the
    // plug-in's window loses the X input focus: the focus goes back after the menu has gone.
    if (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
    {
        startTimer (50);
        return;
    }

    stopTimer();
    giveInputFocusBack (editor);
}
