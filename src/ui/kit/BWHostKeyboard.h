#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Leaves the keyboard to the host. A musician clicks a switch in the plug-in and then presses
// Return or the space bar for the host's transport: those keys must reach the host, and must
// not click the switch again. Only text fields, lists and the on-screen keyboard, whose keys
// play notes, keep their keys.
//
// - No component of the editor takes the keyboard focus on a click, and a click on an empty
//   part of a panel, or the parent of a field or popup that goes away, does not hand the
//   focus to a child; text fields and lists, whose keys the musician means for them, are
//   left as they are.
// - A click beside a text field that has the focus (not on the view around it) takes the
//   focus from it, as the toolkit's own focus on a click did, so a field being edited still
//   ends its edit that way.
// - On X11 the toolkit sets the window system's input focus on the plug-in's window at every
//   button press; for the editor's windows that only happens when a component (a text field
//   or a list) takes the keyboard focus, so the host's own shortcuts keep working otherwise.
//   The plug-in's windows that catch no keys (its menus) never take it: an open menu gets its
//   keys through the window that has them, and a field's context menu leaves the field its keys.
// - The editor's window takes key events only while it holds the X input focus, so a key typed
//   over the editor while the host's own window (or the root) holds the focus goes on to the
//   host's window, as X hands a key on from a window that does not take it.
// - When no component of the editor keeps the keys any more (an edit ended by Return, Escape
//   or a click elsewhere, a list or the library closed, a question answered), the X input
//   focus goes back to the window that had it before the editors took it, or else (also when
//   that window has gone or cannot take the focus, or when it was the root window) to the
//   window the editor sits in; while a menu is open, once it has closed. The plug-in never
//   asks X to focus a window that is not viewable. X errors of its requests come back to it
//   on its own connection: it never sets or reads Xlib's error handler, which is the host's.
// - From the first editor on, the toolkit's own requests that can name another client's window
//   (the walk up from the X input focus, the drop target under the pointer, a drop's source, a
//   clipboard request's window) go the same way: such a window destroyed between two of them
//   never puts an error in front of the host's handler.
// - A click beside a field being edited ends the edit also when the click opens a menu, or
//   when a window manager took the X input focus to the host's window first. Whether a press
//   took a field's focus at all is for the field to ask (causeOfFocusLoss).
// - A click in one editor ends an edit in any other editor of the plug-in, also under a
//   window manager.
// - A component that holds the keys when the window manager's FocusIn reaches the editor's
//   window keeps them (the toolkit would hand them to the one it had at the last FocusOut).
//
// The editor owns one, made after its children are built, and makes its keyboard focus
// traverser with createTraverser. Message thread only.
class BWHostKeyboard : private juce::MouseListener, private juce::FocusChangeListener, private juce::Timer
{
public:
    explicit BWHostKeyboard (juce::Component& editor);
    ~BWHostKeyboard() override;

    // `root` and every component below it that is not a text field or a list (nor inside one)
    // stop taking the keyboard focus, on a click or otherwise. For children built later.
    static void leaveKeysToHost (juce::Component& root);

    // The traverser of the editor, a keyboard focus container: a component that is asked for
    // the focus and does not take it (a panel clicked on an empty part, the parent of a
    // popup or text field that goes away) hands it to no child; moving the focus with Tab
    // works as the toolkit's own.
    static std::unique_ptr<juce::ComponentTraverser> createTraverser();

    // Marks a component of the editor's own whose keys the musician means for it (a popup
    // answered by Return or Escape): it keeps its keys like a text field.
    static void keepKeys (juce::Component& component);

    // Text fields, lists, the on-screen keyboard (which plays typed letters) and the marked
    // components keep their keys.
    static bool keepsKeys (const juce::Component& component);

    // What took the keyboard focus from a field of the editor, asked when the toolkit tells the
    // field of the loss. A window manager moves the X input focus to the host's window at every
    // press, also at one on the field itself, and the editor's window hears of that before the
    // press arrives; a key, the host or the window manager can move it to the same window with
    // no press at all. So this asks what happened, not where the focus went: whether a button
    // is down now, and whether a press for one of the editors' windows already waits in the
    // plug-in's own queue of X events (a quick click that has already ended).
    enum class FocusLoss
    {
        noPress,            // a key, the host, another program: no button is down, no press waits
        pressInAnEditor,    // a press on an editor's window, which the editor handles next
        pressInAHostWindow, // a press elsewhere in a top-level window that holds an editor
        pressElsewhere      // a press in any other window
    };
    // noPress without X11 and while no editor is open.
    static FocusLoss causeOfFocusLoss();

private:
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void globalFocusChanged (juce::Component* focused) override;
    void timerCallback() override;
    void giveKeysBackIfUnwanted();

    juce::Component& editor;

    JUCE_DECLARE_NON_COPYABLE (BWHostKeyboard)
};
