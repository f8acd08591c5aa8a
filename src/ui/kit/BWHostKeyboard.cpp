// The X headers come in through the framework's own switch, in this file only: their macros
// (None, Bool, Status, KeyPress...) would clash with names elsewhere.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include "ui/kit/BWHostKeyboard.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#if JUCE_LINUX || JUCE_BSD
 #include <X11/Xlib-xcb.h>
 #include <xcb/xcb.h>
#endif

namespace
{
// The editors whose windows keep the input focus away on a press. Message thread only.
std::vector<juce::Component*>& guardedEditors()
{
    static std::vector<juce::Component*> editors;
    return editors;
}

bool insideKeysKeeper (const juce::Component& component)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (BWHostKeyboard::keepsKeys (*c))
            return true;
    return false;
}

// Whether a field, a list or another component of the editor that keeps its keys has them.
bool holdsTheKeys (const juce::Component& editor)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    return focused != nullptr && editor.isParentOf (focused) && insideKeysKeeper (*focused);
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

// The plug-in's own requests about the windows around it (a window's state, the input focus,
// the window tree, the focus offer) go out through XCB on the connection under the toolkit's
// display, each as a checked request: an error, such as BadWindow for a window that has gone
// meanwhile, comes back here with the reply and is dropped. It never reaches Xlib's error
// handler, which belongs to the host: Xlib keeps one for the whole process, and a host sets it
// from its own threads, so the plug-in never sets or reads it. The requests are made under
// the toolkit's display lock, as its own Xlib calls are.
xcb_connection_t* connectionOf (::Display* display)
{
    return XGetXCBConnection (display);
}

struct FreeReply
{
    void operator() (void* reply) const noexcept { std::free (reply); }
};

template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

// The reply to a request, or null when X answered with an error.
template <typename Reply, typename Cookie>
ReplyPtr<Reply> replyTo (xcb_connection_t* c, Cookie cookie, Reply* (*read) (xcb_connection_t*, Cookie, xcb_generic_error_t**))
{
    xcb_generic_error_t* error = nullptr;
    ReplyPtr<Reply> reply (read (c, cookie, &error));
    const bool failed = error != nullptr;
    std::free (error);
    return failed ? nullptr : std::move (reply);
}

// Whether a request without a reply succeeded (a round trip).
bool succeeded (xcb_connection_t* c, xcb_void_cookie_t cookie)
{
    auto* error = xcb_request_check (c, cookie);
    const bool failed = error != nullptr;
    std::free (error);
    return ! failed;
}

// The toolkit's own requests that can name a window of another client: the walk up from the X
// input focus at each FocusIn and FocusOut of its windows, and up to a window's top-level
// (XQueryTree); the search for a drop target under the pointer while a file is dragged out, the
// drag's messages to that target and to the source of a drop, and the drop's type list
// (XQueryPointer, XListProperties, XGetWindowProperty, XSendEvent); and the answer to another
// program's clipboard request (XChangeProperty, XSendEvent). Any such window can be destroyed
// between two of these requests, and Xlib would hand the error to the host's handler, on which
// GTK hosts end the program. So the toolkit makes these six requests as checked ones: each
// answers as Xlib's call does, and a failed one as Xlib's failed call does (0, no data, and no
// child for a walk down from it, which the toolkit reads without checking).
Status queryTreeChecked (::Display* display, ::Window window, ::Window* root, ::Window* parent, ::Window** children,
                         unsigned int* count)
{
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    auto* c = connectionOf (display);
    const auto tree = replyTo (c, xcb_query_tree (c, (xcb_window_t) window), xcb_query_tree_reply);
    *children = nullptr;
    if (tree == nullptr)
        return 0;

    const auto n = xcb_query_tree_children_length (tree.get());
    if (n > 0)
    {
        // Freed with XFree, which is free().
        *children = static_cast<::Window*> (std::malloc (sizeof (::Window) * (size_t) n));
        if (*children == nullptr)
            return 0;
        std::copy_n (xcb_query_tree_children (tree.get()), n, *children);
    }
    *root = tree->root;
    *parent = tree->parent;
    *count = (unsigned int) n;
    return 1;
}

Bool queryPointerChecked (::Display* display, ::Window window, ::Window* root, ::Window* child, int* rootX, int* rootY,
                          int* x, int* y, unsigned int* mask)
{
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    auto* c = connectionOf (display);
    const auto pointer = replyTo (c, xcb_query_pointer (c, (xcb_window_t) window), xcb_query_pointer_reply);
    if (pointer == nullptr)
    {
        *root = *child = None;
        return False;
    }
    *root = pointer->root;
    *child = pointer->child;
    *rootX = pointer->root_x;
    *rootY = pointer->root_y;
    *x = pointer->win_x;
    *y = pointer->win_y;
    *mask = pointer->mask;
    return pointer->same_screen ? True : False;
}

Atom* listPropertiesChecked (::Display* display, ::Window window, int* count)
{
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    auto* c = connectionOf (display);
    *count = 0;
    const auto list = replyTo (c, xcb_list_properties (c, (xcb_window_t) window), xcb_list_properties_reply);
    const auto n = list != nullptr ? xcb_list_properties_atoms_length (list.get()) : 0;
    if (n <= 0)
        return nullptr;
    auto* atoms = static_cast<Atom*> (std::malloc (sizeof (Atom) * (size_t) n));
    if (atoms == nullptr)
        return nullptr;
    std::copy_n (xcb_list_properties_atoms (list.get()), n, atoms);
    *count = n;
    return atoms;
}

// Xlib hands 16-bit items over as shorts and 32-bit ones as longs (sign-extended), with a zero
// byte after the data.
int getWindowPropertyChecked (::Display* display, ::Window window, Atom property, long offset, long length, Bool remove,
                              Atom requestedType, Atom* type, int* format, unsigned long* count, unsigned long* bytesLeft,
                              unsigned char** data)
{
    *type = None;
    *format = 0;
    *count = *bytesLeft = 0;
    *data = nullptr;

    juce::XWindowSystemUtilities::ScopedXLock xLock;
    auto* c = connectionOf (display);
    const auto reply = replyTo (c, xcb_get_property (c, remove ? 1 : 0, (xcb_window_t) window, (xcb_atom_t) property,
                                                     (xcb_atom_t) requestedType, (std::uint32_t) offset, (std::uint32_t) length),
                                xcb_get_property_reply);
    if (reply == nullptr)
        return 1; // not Success: Xlib's own answer to a failed request

    if (reply->type != XCB_ATOM_NONE)
    {
        const auto n = (size_t) reply->value_len;
        const auto* value = static_cast<const unsigned char*> (xcb_get_property_value (reply.get()));
        const size_t width = reply->format == 8 ? 1 : reply->format == 16 ? sizeof (short) : reply->format == 32 ? sizeof (long) : 0;
        if (width == 0)
            return BadImplementation;
        *data = static_cast<unsigned char*> (std::malloc (n * width + 1)); // freed with XFree
        if (*data == nullptr)
            return BadAlloc;
        if (reply->format == 32)
        {
            for (size_t i = 0; i < n; ++i)
            {
                std::int32_t item;
                std::memcpy (&item, value + 4 * i, 4);
                const long widened = item;
                std::memcpy (*data + i * sizeof (long), &widened, sizeof (long));
            }
        }
        else
        {
            std::memcpy (*data, value, n * width);
        }
        (*data)[n * width] = 0;
    }
    *type = reply->type;
    *format = reply->format;
    *count = reply->value_len;
    *bytesLeft = reply->bytes_after;
    return Success;
}

// The toolkit sends client messages and selection answers; any other event goes as Xlib sends it.
Status sendEventChecked (::Display* display, ::Window window, Bool propagate, long mask, XEvent* event)
{
    union
    {
        xcb_client_message_event_t message;
        xcb_selection_notify_event_t selection;
        char bytes[32];
    } wire {};

    if (event->type == ClientMessage)
    {
        const auto& e = event->xclient;
        wire.message.response_type = XCB_CLIENT_MESSAGE;
        wire.message.format = (std::uint8_t) e.format;
        wire.message.window = (xcb_window_t) e.window;
        wire.message.type = (xcb_atom_t) e.message_type;
        // Any other format goes with no data, for the server to refuse, as Xlib sends it.
        if (e.format == 8)
            for (int i = 0; i < 20; ++i)
                wire.message.data.data8[i] = (std::uint8_t) e.data.b[i];
        else if (e.format == 16)
            for (int i = 0; i < 10; ++i)
                wire.message.data.data16[i] = (std::uint16_t) e.data.s[i];
        else if (e.format == 32)
            for (int i = 0; i < 5; ++i)
                wire.message.data.data32[i] = (std::uint32_t) e.data.l[i];
    }
    else if (event->type == SelectionNotify)
    {
        const auto& e = event->xselection;
        wire.selection.response_type = XCB_SELECTION_NOTIFY;
        wire.selection.time = (xcb_timestamp_t) e.time;
        wire.selection.requestor = (xcb_window_t) e.requestor;
        wire.selection.selection = (xcb_atom_t) e.selection;
        wire.selection.target = (xcb_atom_t) e.target;
        wire.selection.property = (xcb_atom_t) e.property;
    }
    else
    {
        return XSendEvent (display, window, propagate, mask, event);
    }

    juce::XWindowSystemUtilities::ScopedXLock xLock;
    auto* c = connectionOf (display);
    return succeeded (c, xcb_send_event_checked (c, propagate ? 1 : 0, (xcb_window_t) window, (std::uint32_t) mask, wire.bytes))
        ? 1 : 0;
}

// Xlib takes 32-bit items as longs.
void changePropertyChecked (::Display* display, ::Window window, Atom property, Atom type, int format, int mode,
                            const unsigned char* data, int count)
{
    std::vector<std::uint32_t> items;
    const void* wire = data;
    if (format == 32)
    {
        items.resize ((size_t) std::max (count, 0));
        for (size_t i = 0; i < items.size(); ++i)
        {
            long item;
            std::memcpy (&item, data + i * sizeof (long), sizeof (long));
            items[i] = (std::uint32_t) item;
        }
        wire = items.data();
    }

    juce::XWindowSystemUtilities::ScopedXLock xLock;
    auto* c = connectionOf (display);
    // XCB closes the whole connection rather than send a request longer than the server takes;
    // Xlib sends such a one for the server to refuse. Neither reaches the window.
    const auto words = 6 + ((std::uint64_t) std::max (count, 0) * (std::uint64_t) std::max (format, 0) / 8 + 3) / 4;
    if (words > xcb_get_maximum_request_length (c))
        return;
    succeeded (c, xcb_change_property_checked (c, (std::uint8_t) mode, (xcb_window_t) window, (xcb_atom_t) property,
                                               (xcb_atom_t) type, (std::uint8_t) format, (std::uint32_t) std::max (count, 0), wire));
}

// Once routed, the six stay routed for as long as the toolkit's table lives: they act as Xlib's
// but for where an error goes, and the toolkit answers clipboard requests with no editor open.
void routeRequestsOnOtherClientsWindows (juce::X11Symbols& symbols)
{
    symbols.xQueryTree = queryTreeChecked;
    symbols.xQueryPointer = queryPointerChecked;
    symbols.xListProperties = listPropertiesChecked;
    symbols.xGetWindowProperty = getWindowPropertyChecked;
    symbols.xSendEvent = sendEventChecked;
    symbols.xChangeProperty = changePropertyChecked;
}

// A window that is gone, or unmapped, cannot take the input focus (X answers BadWindow or
// BadMatch): the plug-in treats both alike.
bool isViewable (xcb_connection_t* c, ::Window window)
{
    const auto attributes = replyTo (c, xcb_get_window_attributes (c, (xcb_window_t) window), xcb_get_window_attributes_reply);
    return attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

// The input focus on `window`, if it can take it now; false when it could not.
bool focusIfViewable (xcb_connection_t* c, ::Window window, int revertTo, ::Time time)
{
    return isViewable (c, window)
        && succeeded (c, xcb_set_input_focus_checked (c, (std::uint8_t) revertTo, (xcb_window_t) window, (xcb_timestamp_t) time));
}

::Window inputFocus (xcb_connection_t* c)
{
    const auto focus = replyTo (c, xcb_get_input_focus (c), xcb_get_input_focus_reply);
    return focus != nullptr ? (::Window) focus->focus : None;
}

// None for a top-level window (the root's child) and for one that is gone.
::Window parentOf (xcb_connection_t* c, ::Window window)
{
    const auto tree = replyTo (c, xcb_query_tree (c, (xcb_window_t) window), xcb_query_tree_reply);
    return tree == nullptr || tree->parent == tree->root ? None : (::Window) tree->parent;
}

bool isAncestorOf (xcb_connection_t* c, ::Window ancestor, ::Window window)
{
    for (auto w = parentOf (c, window); w != None; w = parentOf (c, w))
        if (w == ancestor)
            return true;
    return false;
}

// A window of the plug-in's own that catches no keys: a menu (a field's context menu, a combo
// box's list) or a tooltip. The toolkit focuses a menu's window at a press on it; when the menu
// goes, X leaves the focus on the root or the window manager picks a window, and the field that
// had the keys has lost them. An open menu gets its keys through the window that has them (the
// field's, which hands them to the menu while it is up) and needs no focus of its own.
bool catchesNoKeys (::Window window)
{
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer (i);
            peer != nullptr && (::Window) (juce::pointer_sized_uint) peer->getNativeHandle() == window)
            return (peer->getStyleFlags() & juce::ComponentPeer::windowIgnoresKeyPresses) != 0;
    return false;
}

// Whether the editor's window takes key events. X hands a key to the deepest window under the
// pointer inside the focus window and on up to the first window that takes key events. So while
// a host keeps the focus on its own top-level (GTK's windows under some window managers, or
// with none) or X keeps it on the root, keys typed over the editor would stop at the editor's
// window, which has no use for them. The window takes them while it holds the focus, or is
// about to (X drops a key that the focus window itself does not take), and lets them pass once
// the focus has gone elsewhere with no field or list of the editor holding the keys.
void takeKeyEvents (xcb_connection_t* c, ::Window window, bool take)
{
    const auto attributes = replyTo (c, xcb_get_window_attributes (c, (xcb_window_t) window), xcb_get_window_attributes_reply);
    if (attributes == nullptr)
        return;
    constexpr std::uint32_t keys = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE;
    const std::uint32_t mask = take ? attributes->your_event_mask | keys : attributes->your_event_mask & ~keys;
    if (mask != attributes->your_event_mask)
        succeeded (c, xcb_change_window_attributes_checked (c, (xcb_window_t) window, XCB_CW_EVENT_MASK, &mask));
}

void setInputFocusUnlessPressed (::Display* display, ::Window window, int revertTo, ::Time time)
{
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    auto* c = connectionOf (display);
    if (! isEditorWindow (window))
    {
        if (! catchesNoKeys (window))
            focusIfViewable (c, window, revertTo, time);
        return;
    }
    if (pressNotYetHandled())
        return;

    const auto current = inputFocus (c);
    takeKeyEvents (c, window, true);
    if (! focusIfViewable (c, window, revertTo, time))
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

// An editor's window is made taking every event the toolkit handles, key events among them:
// once it shows, keys typed over it go on to the host's window until it has the focus. A host or
// a window manager may give it the focus itself, past the guard: then it takes them again.
void takeKeyEventsWhileFocused (::Display* display, ::Window window)
{
    for (auto* editor : guardedEditors())
    {
        if (windowOf (*editor) != window)
            continue;
        auto* c = connectionOf (display);
        const bool focused = inputFocus (c) == window;
        if (focused || ! holdsTheKeys (*editor))
            takeKeyEvents (c, window, focused);
        return;
    }
}

int nextEventNotingFocus (::Display* display, ::XEvent* event)
{
    const auto result = originalNextEvent (display, event);
    if (event->type == FocusIn)
    {
        takeKeyEventsWhileFocused (display, event->xfocus.window);
        keepKeysAtFocusIn (event->xfocus.window);
    }
    else if (event->type == MapNotify)
        takeKeyEventsWhileFocused (display, event->xmap.window);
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
        routeRequestsOnOtherClientsWindows (*symbols);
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

xcb_atom_t existingAtom (xcb_connection_t* c, const char* name)
{
    const auto atom = replyTo (c, xcb_intern_atom (c, 1, (std::uint16_t) std::strlen (name), name), xcb_intern_atom_reply);
    return atom != nullptr ? atom->atom : (xcb_atom_t) XCB_ATOM_NONE;
}

bool takesFocusWhenOffered (xcb_connection_t* c, ::Window window, xcb_atom_t protocols, xcb_atom_t takeFocus)
{
    const auto property = replyTo (c, xcb_get_property (c, 0, (xcb_window_t) window, protocols, XCB_ATOM_ATOM, 0, 32),
                                   xcb_get_property_reply);
    if (property == nullptr || property->type != XCB_ATOM_ATOM || property->format != 32)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*> (xcb_get_property_value (property.get()));
    const auto count = xcb_get_property_value_length (property.get()) / (int) sizeof (xcb_atom_t);
    return std::find (atoms, atoms + count, takeFocus) != atoms + count;
}

// WM_TAKE_FOCUS to the nearest window from `window` upward that speaks that protocol.
void offerFocus (xcb_connection_t* c, ::Window window)
{
    const auto protocols = existingAtom (c, "WM_PROTOCOLS");
    const auto takeFocus = existingAtom (c, "WM_TAKE_FOCUS");
    if (protocols == XCB_ATOM_NONE || takeFocus == XCB_ATOM_NONE)
        return;

    for (auto w = window; w != None; w = parentOf (c, w))
    {
        if (! takesFocusWhenOffered (c, w, protocols, takeFocus))
            continue;

        xcb_client_message_event_t message {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = (xcb_window_t) w;
        message.type = protocols;
        message.data.data32[0] = takeFocus;
        message.data.data32[1] = XCB_CURRENT_TIME;
        succeeded (c, xcb_send_event_checked (c, 0, (xcb_window_t) w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*> (&message)));
        return;
    }
}

// The toolkit's display while the guards are on, else null.
::Display* guardedDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return originalSetInputFocus != nullptr && windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

// The editor's window has the X input focus but no component of it wants the keys any more:
// the focus goes back where it was before the editors took it (or to the window the editor
// sits in), so the host's next key reaches the host.
void giveInputFocusBack (const juce::Component& editor)
{
    const auto window = windowOf (editor);
    auto* display = guardedDisplay();
    if (window == None || display == nullptr)
        return;

    juce::XWindowSystemUtilities::ScopedXLock xLock;
    auto* c = connectionOf (display);
    if (inputFocus (c) == window)
    {
        // The window that had the focus may be gone by now (a host dialog closed meanwhile):
        // then, or when it cannot take the focus, the window the editor sits in takes it. So it
        // does when no window had it: PointerRoot, or the root window, where X puts the focus
        // when a focused top-level goes. Either hands the keys to the window under the pointer,
        // the editor's own, and leaves no window of the toolkit's focused, which closes its
        // menus as they open.
        auto target = std::exchange (focusBeforeEditors, None);
        if (target == None || target == PointerRoot || target == XDefaultRootWindow (display) || isEditorWindow (target)
            || ! focusIfViewable (c, target, RevertToParent, CurrentTime))
        {
            target = parentOf (c, window);
            if (target == None || ! focusIfViewable (c, target, RevertToParent, CurrentTime))
                return;
        }

        // A window manager focuses the host's top-level at a click, and the plug-in may take the
        // focus from there before the host has passed it on to its own focus window, as GTK
        // hosts do. Such a window is offered the focus the way the window manager offers it,
        // and passes it on to its focus window.
        if (isAncestorOf (c, target, window))
            offerFocus (c, target);
    }

    // Keys typed over the editor go on to the host's window from now on.
    takeKeyEvents (c, window, false);
    xcb_flush (c);
}

// The top-level window (the root's child) that holds `window`: the host's window, or the window
// manager's frame around it.
::Window topLevelOf (xcb_connection_t* c, ::Window window)
{
    for (auto w = window; w != None; w = parentOf (c, w))
        window = w;
    return window;
}

bool holdsAnEditor (xcb_connection_t* c, ::Window topLevel)
{
    const auto& editors = guardedEditors();
    return topLevel != None && std::any_of (editors.begin(), editors.end(), [&] (auto* editor)
    {
        const auto window = windowOf (*editor);
        return window != None && topLevelOf (c, window) == topLevel;
    });
}

Bool notePressForAnEditor (::Display*, ::XEvent* event, XPointer found)
{
    if (event->type == ButtonPress && isEditorWindow (event->xbutton.window))
        *reinterpret_cast<bool*> (found) = true;
    return False; // left in the queue: the toolkit handles it next
}

// Whether a press for one of the editors' windows waits in the queue of the toolkit's display,
// which the toolkit reads in order: it handles the press after the focus loss it is telling now.
bool pressQueuedForAnEditor (::Display* display)
{
    bool found = false;
    ::XEvent unused;
    XCheckIfEvent (display, &unused, notePressForAnEditor, reinterpret_cast<XPointer> (&found));
    return found;
}

BWHostKeyboard::FocusLoss causeOfFocusLoss()
{
    using FocusLoss = BWHostKeyboard::FocusLoss;
    auto* display = guardedDisplay();
    if (display == nullptr)
        return FocusLoss::noPress;

    juce::XWindowSystemUtilities::ScopedXLock xLock;
    auto* c = connectionOf (display);
    const auto root = (xcb_window_t) XDefaultRootWindow (display);
    const auto pointer = replyTo (c, xcb_query_pointer (c, root), xcb_query_pointer_reply);
    if (pointer == nullptr)
        return FocusLoss::noPress;

    // The server sends every event it made before it answers, so a press that has come and gone
    // by now (a test tool's click releases within milliseconds) is already on this connection.
    if (pressQueuedForAnEditor (display))
        return FocusLoss::pressInAnEditor;

    constexpr auto buttons = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3 | XCB_BUTTON_MASK_4 | XCB_BUTTON_MASK_5;
    if ((pointer->mask & buttons) == 0)
        return FocusLoss::noPress;

    // A button is down and its press has not reached the editors yet: the window manager may
    // hold it until it has moved the focus. It goes to the deepest window under the pointer.
    const auto topLevel = (::Window) pointer->child;
    for (auto w = topLevel; w != None;)
    {
        if (isEditorWindow (w))
            return FocusLoss::pressInAnEditor;
        const auto below = replyTo (c, xcb_query_pointer (c, (xcb_window_t) w), xcb_query_pointer_reply);
        w = below != nullptr ? (::Window) below->child : None;
    }
    return holdsAnEditor (c, topLevel) ? FocusLoss::pressInAHostWindow : FocusLoss::pressElsewhere;
}
#else
void guardInputFocus (bool) {}
void giveInputFocusBack (const juce::Component&) {}
BWHostKeyboard::FocusLoss causeOfFocusLoss() { return BWHostKeyboard::FocusLoss::noPress; }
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

// The field of a label being edited that an editor's window remembers from its last focus loss.
juce::Component* labelFieldLeftByTheWindow()
{
    for (auto* editor : guardedEditors())
        if (auto* peer = editor->getPeer())
            if (auto* remembered = peer->getLastFocusedSubcomponent(); labelEditedIn (remembered) != nullptr)
                return remembered;
    return nullptr;
}

bool menuOnItsWay (const juce::Component& root)
{
    if (auto* box = dynamic_cast<const juce::ComboBox*> (&root); box != nullptr && box->isPopupActive())
        return true;
    for (auto* child : root.getChildren())
        if (menuOnItsWay (*child))
            return true;
    return false;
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

BWHostKeyboard::FocusLoss BWHostKeyboard::causeOfFocusLoss()
{
    return ::causeOfFocusLoss();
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
    // and the toolkit takes the keys from a field being edited, in this editor or another,
    // before the press arrives (the field's window remembers it for the next FocusIn). A
    // label's field still ends its edit.
    if (focused == nullptr)
        focused = labelFieldLeftByTheWindow();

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
    if (holdsTheKeys (editor))
    {
        stopTimer();
        return;
    }

    // A menu (a combo box's, opened by the click that ended an edit) closes itself once the
    // plug-in's window loses the X input focus: the focus goes back after the menu has gone.
    // A combo box opens its menu a message after the press that ends the edit, and a slow
    // plug-in may still have an earlier focus change waiting then, handled first: a box whose
    // menu is on its way counts as open.
    if (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0 || menuOnItsWay (editor))
    {
        startTimer (50);
        return;
    }

    stopTimer();
    giveInputFocusBack (editor);
}
