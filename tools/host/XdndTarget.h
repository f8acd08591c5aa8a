#pragma once

// A drop target for files dragged out with X11 drag and drop (XDND version 5), written in plain
// Xlib: a top-level window on a connection of its own that accepts every drag as a copy and,
// on a drop, reads the "text/uri-list" selection and tells the source it is done. It answers
// only the source window named in the message it answers and installs no error handler.
// The host tool and the view tests both use it; pump() never blocks.

#include <string>
#include <vector>

class XdndTarget
{
public:
    // Opens its own connection to $DISPLAY and maps a window of w x h at (x, y).
    // ok() is false when that fails.
    XdndTarget (int x, int y, int w, int h);
    ~XdndTarget();

    XdndTarget (const XdndTarget&) = delete;
    XdndTarget& operator= (const XdndTarget&) = delete;

    bool ok() const noexcept { return display != nullptr; }

    // Handles whatever events are pending; never waits.
    void pump();

    // Drops received, each with the URI lines of its "text/uri-list".
    int drops() const noexcept { return (int) received.size(); }
    const std::vector<std::vector<std::string>>& droppedUris() const noexcept { return received; }
    // Positions of a drag over the window answered so far (each accepted as a copy).
    int answered() const noexcept { return positionsAnswered; }
    // True once the last drop's data arrived and XdndFinished was sent.
    bool finished() const noexcept { return finishedCount == (int) received.size() && dropPending == false; }

    // The window is viewable: a drag can find it under the pointer.
    bool viewable() const;
    // Returns once the server has handled every message this target has sent so far, so that
    // they reach their receivers before anything another connection sends afterwards.
    void sync();

    // A round trip through the event queue of the window owning XdndSelection (a drag source
    // sets itself there): a request to convert the selection to a type no source offers, which
    // the owner answers, with nothing. The owner handles its events in order, so once the answer
    // has come it has handled every message this target sent it before the request, and every
    // event the server sent it before that. False when the selection has no owner.
    bool requestRoundTrip();
    bool roundTripAnswered() const noexcept { return roundTripPending == false; }

    // "file:///a%20b" to "/a b"; empty for anything but a local file URI.
    static std::string decodeFileUri (const std::string& uri);

private:
    void* display = nullptr;
    unsigned long window = 0;
    unsigned long source = 0;
    bool dropPending = false;
    int finishedCount = 0;
    int positionsAnswered = 0;
    bool roundTripPending = false;
    std::vector<std::vector<std::string>> received;
};
