#pragma once

// A drag source for one file, written in plain Xlib against X11 drag and drop (XDND version 5):
// an unmapped window on a connection of its own that offers the file as "text/uri-list",
// aims at the XdndAware window under a point of the screen, and answers the target's request
// for the data. It drives the protocol's messages only; the pointer stays where it is.
// pump() never blocks, so the caller keeps the plug-in's editor idling while it waits.

#include <string>

class XdndSource
{
public:
    // Opens its own connection to $DISPLAY; ok() is false when that fails.
    XdndSource();
    ~XdndSource();

    XdndSource (const XdndSource&) = delete;
    XdndSource& operator= (const XdndSource&) = delete;

    bool ok() const noexcept { return display != nullptr; }

    // Offers the file at path (absolute) to the XdndAware window under the screen point:
    // XdndEnter and XdndPosition. False when no window there takes drops.
    bool enter (const std::string& path, int x, int y);
    // XdndLeave: the drag goes away without a drop.
    void leave();
    // XdndDrop, after the target accepted.
    void drop();

    // Handles whatever events are pending; never waits.
    void pump();

    bool answered() const noexcept { return statusSeen; }
    bool accepted() const noexcept { return statusSeen && acceptedDrop; }
    // The target has read the file list at least once.
    bool delivered() const noexcept { return deliveries > 0; }
    int deliveryCount() const noexcept { return deliveries; }
    bool finished() const noexcept { return finishedSeen; }
    unsigned long targetWindow() const noexcept { return target; }

    // "/a b" to "file:///a%20b".
    static std::string fileUri (const std::string& path);

private:
    void send (const char* type, long l1, long l2, long l3, long l4);

    void* display = nullptr;
    unsigned long window = 0;
    unsigned long target = 0;
    std::string uriList;
    bool statusSeen = false, acceptedDrop = false, finishedSeen = false;
    int deliveries = 0;
};
