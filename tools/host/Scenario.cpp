// Scenario files: one command a line, blank lines and lines starting with # ignored.
// Coordinates of click, drag and drop are screen coordinates (the first instance's window sits at
// (0, 0), a second instance's at (1100, 0)); probe coordinates are relative to the window.
// With --window-manager the host windows are managed top-levels; should the manager place one
// elsewhere, the pointer moves by the same offset.
//
// Every wait for something to appear (a window shown, a drag answered or ended, a drop, a
// pixel, a focus, a chunk value, notes) is bounded by the tool's wait bound, BOUND below
// (WaitBound.h: TUNEHIVE_WAIT_BOUND_MS, 30000 ms by the tests' rule for limits), and fails
// the run naming what did not happen when it reaches it. An await's own MS is for a check
// whose time is itself what is checked.
//
//   open                      effEditGetRect, the host window at that size, effEditOpen
//   close                     effEditClose (also when no editor is open) and the window goes
//   idle MS                   effEditIdle about every 33 ms for MS milliseconds
//   click X Y [right]         pointer to (X, Y), then a left (or right) click, through XTest
//   drag X1 Y1 X2 Y2          press at the first point, move in steps, release at the second
//   press X Y                 pointer to (X, Y), then the left button down and held (XTest)
//   release                   the left button up where the pointer is; over the drop target,
//                             once the target has answered a position of this drag and its
//                             answer has gone out before the release (fails after BOUND)
//   move X Y                  pointer to any point of the screen in ten steps, idling between
//   drop-target X Y W H       a drag-and-drop target window of its own there (XDND 5), once
//                             it is viewable
//   expect-drop               a drop arrived since the last check (waits up to BOUND), naming
//                             an existing tunehive_*.mid that starts with "MThd" (its path is
//                             printed)
//   expect-no-drop            no drop arrived since the last check: once the editor has handled
//                             everything sent to it so far (see await-drag-end), any drop it
//                             sent would have arrived
//   await-drag-end            idle until the drag the editor started (a drag-out to the drop
//                             target) has ended on the editor's side: the target has finished
//                             every drop it took (sent XdndFinished), and then the editor, which
//                             owns the drag selection, answers a request the target sends it
//                             after that; the editor handles its X events in order, so it has
//                             handled the XdndFinished (and the release) and let the drag go.
//                             Until then it starts no new drag. Fails after BOUND
//   drop FILE X Y             FILE offered by a drag source of the tool's own (XDND 5) to the
//                             window under (X, Y) and dropped there, idling meanwhile; fails
//                             unless that window accepts the drag and confirms the drop
//   key NAME [COUNT]          press and release an X key symbol (Return, Escape, a, ...),
//                             COUNT times (default 1)
//   type TEXT                 one key stroke a character of the rest of the line, Shift held
//                             for capitals and shifted signs (the keyboard map decides which)
//   double-click X Y          pointer to (X, Y), then two left clicks close together
//   transport play|stop       the block thread's host transport: playing at 120 BPM from
//                             position 0, or stopped where it is
//   block-input on|off        the block thread's own incoming notes switched on or off mid-run
//                             (off is where --block-thread quiet starts); a held one still ends
//   midi-mark                 remember how many note-ons the plug-in has sent so far
//   expect-notes-since-mark [MS]  the plug-in sends a note-on after the mark (waits up to MS,
//                             default BOUND)
//   expect-all-ended [MS]     every note-on the plug-in sent has had its note-off (waits up to
//                             MS, default BOUND, for the last ones)
//   expect-chunk-same FILE [ELEMENT]     the state chunk equals the one saved in FILE; with
//   expect-chunk-differs FILE [ELEMENT]  ELEMENT, only that top-level element of the two
//   await-chunk-same FILE [ELEMENT]      the same, idling until it holds, for at most BOUND
//   await-chunk-differs FILE [ELEMENT]   ms: an edit lands once the plug-in has handled the
//                                        click or key
//   capture NAME              the host window as a PNG in the screenshot folder
//   probe X Y RRGGBB TOL      the window's pixel differs by at most TOL in every channel
//   await-probe X Y RRGGBB TOL [MS]      the same, idling until it holds, for at most MS ms
//                             (default BOUND): for a slide, a repaint or an opened editor's
//                             first paint, whose end a slow build or a loaded machine delays
//   expect-focus plugin|kept|host  the X input focus is on a window inside the host window
//                             (the plug-in's), or has stayed outside the plug-in's windows, or
//                             is on the host window's own focus window: its focus child, or
//                             with --focus-on-top-level the host window itself (see EditorHost.h)
//   await-focus plugin|host [MS]  idle until expect-focus would hold, for at most MS ms
//                             (default BOUND): the focus moves when the toolkit has handled
//                             the click or key
//   expect-host-keys [NAME...]  exactly these keys (X key symbol names) reached the host
//                             window's focus window since the window opened or the last check
//   expect-size W H           the host window's size
//   expect-rect W H           what the last effEditGetRect reported
//   expect-request none|W H   no size request since open, or the last one was W x H
//   forget-requests           start counting size requests afresh
//   save-chunk FILE           load-chunk FILE
//   expect-chunk TEXT...      the state chunk contains TEXT
//   await-chunk [MS] TEXT...  idle until the state chunk contains TEXT, for at most MS ms
//                             (default BOUND; a first word that is a whole number is MS): an
//                             edit lands once the plug-in has handled the keys or the click
//   dialog open X Y | dialog close   a top-level window of the host's own, 200 x 100 at
//                             (X, Y), that takes the X input focus as a host's dialog does;
//                             closing destroys it
//   host-focus N              instance N's host window puts the X input focus on its own focus
//                             window, with no press (a key of the host's, or its answer to the
//                             window manager at an Alt+Tab to that window)
//   second instance           VSTPluginMain again on the loaded file; its window at (1100, 0)
//   instance N                later commands act on instance N (1 or 2)
//   unload                    effClose (with the editor open, if it is) and the library goes
//   edit-idle | edit-rect | open-without-rect    raw editor calls a careless host makes
//   content-scale F           the vendor call a host sends when its window's scale becomes F
//   x-error-traps             from here to the end of the run, a second thread sets an X error
//                             handler of its own and restores the one it found, every
//                             millisecond, as a GTK 2 host's GUI thread does around its requests
//                             while the editor runs on another; the run fails if it ever finds
//                             another handler than the host's installed; best before the
//                             editor opens, so that its first paint runs under the traps too
//
// The first failing line ends the run with its line number. Any X error fails the run, and
// after x-error-traps so does any X error handler other than the host's found installed.

#include "Scenario.h"

#include "EditorHost.h"
#include "WaitBound.h"
#include "XClient.h"
#include "XdndSource.h"
#include "XdndTarget.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

namespace
{
struct Failure
{
    std::string text;
};

[[noreturn]] void fail (const std::string& text) { throw Failure { text }; }

// processReplacing with incoming notes on its own thread, counting what the plug-in sends.
// The scenario steers it only through atomics; the host's transport and the counts of sounding
// notes are touched on this thread alone, so the plug-in's time queries never race a command.
class BlockThread
{
public:
    // quiet: no incoming notes of its own, so a held on-screen key is not ended by the
    // thread's next chord.
    BlockThread (VstHost& h, bool quietBlocks) : host (h), quiet (quietBlocks) { worker = std::thread ([this] { run(); }); }
    ~BlockThread() { stop(); }

    void setInput (bool on) { quiet = ! on; }
    // Playing starts from position 0 at 120 BPM; stopping leaves the position where it is.
    void setTransport (bool play)
    {
        if (play)
            restartTransport = true;
        playing = play;
    }

    int noteOnsSent() const { return notesOut; }
    int notesSounding() const { return openNotes; }

    // Ends the input's notes, lets the plug-in finish, and reports whether every note-on it
    // sent has been matched by a note-off.
    bool stop()
    {
        if (! worker.joinable())
            return result;
        stopping = true;
        worker.join();
        int open = 0;
        for (auto& [key, count] : sounding)
            if (count != 0)
            {
                std::printf ("block thread: note %d on channel %d still sounds (%d)\n", key % 128, key / 128 + 1, count);
                ++open;
            }
        std::printf ("block thread      %d blocks, %d note-ons in, %d note-ons out, %d left sounding\n", blocks, notesIn,
                     notesOut.load(), open);
        result = open == 0;
        return result;
    }

private:
    void run()
    {
        static const std::uint8_t notes[] = { 60, 64, 67, 72 };
        int playingNote = -1;
        int tail = 0;
        for (int b = 0; tail < 32; ++b)
        {
            if (restartTransport.exchange (false))
            {
                host.transport.tempo = 120.0;
                host.transport.ppqPosition = 0.0;
            }
            host.transport.playing = playing && ! stopping;

            std::vector<HostMidiEvent> events;
            if (playingNote >= 0 && b % 8 == 4)
            {
                events.push_back ({ b, 0, { 0x80, static_cast<std::uint8_t> (playingNote), 0 } });
                playingNote = -1;
            }
            if (! stopping && ! quiet && b % 8 == 0)
            {
                playingNote = notes[(b / 8) % 4];
                events.push_back ({ b, 0, { 0x90, static_cast<std::uint8_t> (playingNote), 100 } });
                ++notesIn;
            }
            if (stopping && playingNote < 0)
                ++tail;
            host.processBlock (events);
            for (auto& e : host.receivedMidi())
            {
                const int kind = e.bytes[0] & 0xf0, key = (e.bytes[0] & 0x0f) * 128 + e.bytes[1];
                if (kind == 0x90 && e.bytes[2] > 0)
                {
                    ++sounding[key];
                    ++notesOut;
                }
                else if (kind == 0x80 || kind == 0x90)
                    --sounding[key];
            }
            host.clearReceivedMidi();
            int open = 0;
            for (auto& entry : sounding)
                open += entry.second != 0 ? 1 : 0;
            openNotes = open;
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }

    VstHost& host;
    std::atomic<bool> quiet;
    std::atomic<bool> playing { false }, restartTransport { false };
    std::thread worker;
    std::atomic<bool> stopping { false };
    std::map<int, int> sounding;
    std::atomic<int> notesOut { 0 }, openNotes { 0 };
    int blocks = 0, notesIn = 0;
    bool result = true;
};

// The chunk's document: the text between the eight-byte head and the closing zero.
std::string chunkDocument (const std::vector<std::uint8_t>& chunk)
{
    if (chunk.size() < 9 || std::memcmp (chunk.data(), "VC2!", 4) != 0)
        fail ("not a state chunk");
    return std::string (chunk.begin() + 8, chunk.end() - 1);
}

// The first element named `name` that is a child of the document's root, start tag to end
// tag; empty when there is none. Quoted attribute values may hold '>', comments and
// declarations are skipped.
std::string topLevelElement (const std::string& xml, const std::string& name)
{
    int depth = 0;
    size_t start = std::string::npos;
    for (size_t i = xml.find ('<'); i != std::string::npos; i = xml.find ('<', i))
    {
        if (xml.compare (i, 4, "<!--") == 0)
        {
            const auto end = xml.find ("-->", i);
            if (end == std::string::npos)
                return {};
            i = end + 3;
            continue;
        }
        size_t j = i + 1;
        char quote = 0;
        for (; j < xml.size(); ++j)
        {
            const char c = xml[j];
            if (quote != 0)
                quote = c == quote ? 0 : quote;
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '>')
                break;
        }
        if (j >= xml.size())
            return {};
        if (xml[i + 1] == '?' || xml[i + 1] == '!')
        {
            i = j + 1;
            continue;
        }
        const bool closing = xml[i + 1] == '/';
        const bool empty = xml[j - 1] == '/';
        const size_t n0 = i + (closing ? 2 : 1);
        size_t n1 = n0;
        while (n1 < j && std::strchr (" \t\r\n/>", xml[n1]) == nullptr)
            ++n1;
        const auto tag = xml.substr (n0, n1 - n0);
        if (closing)
        {
            --depth;
            if (depth == 1 && start != std::string::npos && tag == name)
                return xml.substr (start, j + 1 - start);
        }
        else
        {
            if (depth == 1 && tag == name && start == std::string::npos)
            {
                if (empty)
                    return xml.substr (i, j + 1 - i);
                start = i;
            }
            if (! empty)
                ++depth;
        }
        i = j + 1;
    }
    return {};
}

struct Instance
{
    std::unique_ptr<VstHost> host;
    std::unique_ptr<EditorHost> editor;
    std::unique_ptr<BlockThread> blocks;
    int x = 0;
};

class Runner
{
public:
    Runner (Display* d, const ScenarioOptions& o) : display (d), options (o)
    {
        const char* dir = std::getenv ("TUNEHIVE_SCREENSHOT_DIR");
        screenshots = dir != nullptr && *dir != '\0' ? dir : "screenshots";
    }

    ~Runner() { teardown(); }

    void load (int x)
    {
        Instance in;
        in.host = std::make_unique<VstHost>();
        in.host->keepLoaded = options.keepLoaded;
        if (auto error = in.host->load (options.plugin); ! error.empty())
            fail (error);
        in.host->start (44100.0, 512);
        in.x = x;
        in.editor = std::make_unique<EditorHost> (display, *in.host, x, 0, options.windowManager, options.focusOnTopLevel);
        instances.push_back (std::move (in));
        current = instances.size() - 1;
    }

    void startBlockThread() { instances.front().blocks = std::make_unique<BlockThread> (*instances.front().host, options.quietBlocks); }

    void run (const std::string& command, std::istringstream& args)
    {
        if (command == "open")
        {
            if (editor().isOpen())
                fail ("the editor is already open");
            if (auto error = editor().open(); ! error.empty())
                fail (error);
        }
        else if (command == "close") editor().close();
        else if (command == "idle") idle (integer (args));
        else if (command == "click")
        {
            const int x = integer (args), y = integer (args);
            std::string button;
            args >> button;
            if (! button.empty() && button != "right")
                fail ("click takes X Y and optionally right");
            inside (x, y);
            move (x, y);
            press (button == "right" ? 3 : 1);
        }
        else if (command == "drag")
        {
            const int x1 = integer (args), y1 = integer (args), x2 = integer (args), y2 = integer (args);
            inside (x2, y2);
            pressAt (x1, y1);
            for (int step = 1; step <= 10; ++step)
                move (x1 + (x2 - x1) * step / 10, y1 + (y2 - y1) * step / 10);
            releaseHeld();
        }
        else if (command == "press")
        {
            const int x = integer (args), y = integer (args);
            pressAt (x, y);
        }
        else if (command == "release") releaseHeld();
        else if (command == "move")
        {
            const int x = integer (args), y = integer (args);
            moveInSteps (x, y);
        }
        else if (command == "drop-target")
        {
            const int x = integer (args), y = integer (args), w = integer (args), h = integer (args);
            openDropTarget (x, y, w, h);
        }
        else if (command == "drop")
        {
            const auto file = word (args);
            const int x = integer (args), y = integer (args);
            dropFile (file, x, y);
        }
        else if (command == "expect-drop") expectDrop (true);
        else if (command == "expect-no-drop") expectDrop (false);
        else if (command == "await-drag-end") awaitDragEnd();
        else if (command == "key") keyStrokes (args);
        else if (command == "capture")
        {
            auto name = word (args);
            if (name.find ('/') != std::string::npos)
                fail ("a capture name is a file name, not a path");
            if (name.size() < 4 || name.compare (name.size() - 4, 4, ".png") != 0)
                name += ".png";
            const auto path = screenshots + "/" + name;
            if (! writePng (path, grab()))
                fail ("cannot write " + path);
            std::printf ("capture           %s\n", path.c_str());
        }
        else if (command == "probe" || command == "await-probe")
        {
            const int x = integer (args), y = integer (args);
            const auto colour = word (args);
            const int tolerance = integer (args);
            const int wait = command == "await-probe" ? optionalWait (args) : 0;
            char* end = nullptr;
            const long rgb = std::strtol (colour.c_str(), &end, 16);
            if (colour.size() != 6 || *end != '\0')
                fail ("a colour is six hex digits");
            if (wait < 0 || wait > 60000)
                fail ("a wait is 0 to 60000 ms");
            const int want[3] = { static_cast<int> (rgb >> 16) & 255, static_cast<int> (rgb >> 8) & 255, static_cast<int> (rgb) & 255 };
            std::string seen;
            const auto matches = [&]
            {
                const auto image = grab();
                if (x < 0 || y < 0 || x >= image.width || y >= image.height)
                    fail ("the probe lies outside the window");
                const auto* p = image.rgb.data() + (static_cast<size_t> (y) * static_cast<size_t> (image.width) + static_cast<size_t> (x)) * 3;
                char text[8];
                std::snprintf (text, sizeof (text), "%02x%02x%02x", p[0], p[1], p[2]);
                seen = text;
                for (int c = 0; c < 3; ++c)
                    if (std::abs (p[c] - want[c]) > tolerance)
                        return false;
                return true;
            };
            if (! idleUntil (matches, wait))
                fail ("pixel (" + std::to_string (x) + ", " + std::to_string (y) + ") is " + seen + ", not " + colour);
        }
        else if (command == "expect-focus" && peekWord (args) == "host")
        {
            word (args);
            if (! focusWithHost())
                fail (focusInsideEditor() ? "the X input focus is in the plug-in's window, not back with the host"
                                          : "the X input focus is not on the host window's focus window");
        }
        else if (command == "await-focus")
        {
            const auto where = word (args);
            const int wait = optionalWait (args);
            if (where != "plugin" && where != "host")
                fail ("await-focus takes plugin or host");
            if (wait < 0 || wait > 60000)
                fail ("a wait is 0 to 60000 ms");
            if (! idleUntil ([&] { return where == "plugin" ? focusInsideEditor() : focusWithHost(); }, wait))
                fail (where == "plugin" ? "the X input focus is not in the plug-in's window"
                                        : focusInsideEditor() ? "the X input focus is in the plug-in's window, not back with the host"
                                                              : "the X input focus is not on the host window's focus window");
        }
        else if (command == "dialog")
        {
            const auto what = word (args);
            if (what == "open")
            {
                const int x = integer (args), y = integer (args);
                openDialog (x, y);
            }
            else if (what == "close")
                closeDialog();
            else
                fail ("dialog takes open X Y or close");
        }
        else if (command == "expect-host-keys")
        {
            std::vector<std::string> wanted;
            for (std::string name; args >> name;)
                wanted.push_back (name);
            // The round trip puts the events of every key struck so far in the host's queue.
            XSync (display, False);
            idle (1);
            const auto got = editor().takeHostKeys();
            if (got != wanted)
            {
                std::string list;
                for (const auto& name : got)
                    list += " " + name;
                fail ("the host window received" + (list.empty() ? std::string (" no keys") : list));
            }
        }
        else if (command == "expect-focus")
        {
            const auto where = word (args);
            if (where != "plugin" && where != "kept")
                fail ("expect-focus takes plugin, kept or host");
            const bool inside = focusInsideEditor();
            if (inside != (where == "plugin"))
                fail (inside ? "the X input focus moved into the plug-in's window"
                             : "the X input focus is not in the plug-in's window");
        }
        else if (command == "expect-size")
        {
            const int w = integer (args), h = integer (args);
            const auto size = editor().size();
            if (! editor().isOpen() || size != std::make_pair (w, h))
                fail ("the window is " + text (size));
        }
        else if (command == "expect-rect")
        {
            const int w = integer (args), h = integer (args);
            if (editor().lastRect() != std::make_pair (w, h))
                fail ("effEditGetRect gave " + text (editor().lastRect()));
        }
        else if (command == "expect-request")
        {
            const auto& requests = editor().sizeRequests();
            const auto first = word (args);
            if (first == "none")
            {
                if (! requests.empty())
                    fail (std::to_string (requests.size()) + " size requests, the last " + text (requests.back()));
            }
            else
            {
                std::istringstream number (first);
                const int w = integer (number), h = integer (args);
                if (requests.empty())
                    fail ("no size request");
                if (requests.back() != std::make_pair (w, h))
                    fail ("the last size request was " + text (requests.back()));
            }
        }
        else if (command == "forget-requests") editor().clearSizeRequests();
        else if (command == "save-chunk")
        {
            const auto path = word (args);
            const auto chunk = host().getChunk();
            std::ofstream out (path, std::ios::binary);
            out.write (reinterpret_cast<const char*> (chunk.data()), static_cast<std::streamsize> (chunk.size()));
            if (! out)
                fail ("cannot write " + path);
        }
        else if (command == "load-chunk")
        {
            const auto path = word (args);
            std::ifstream in (path, std::ios::binary);
            if (! in)
                fail ("cannot read " + path);
            std::vector<std::uint8_t> data ((std::istreambuf_iterator<char> (in)), {});
            std::printf ("restore chunk     %ld\n", static_cast<long> (host().setChunk (data)));
        }
        else if (command == "expect-chunk")
        {
            std::string wanted;
            std::getline (args >> std::ws, wanted);
            const auto chunk = host().getChunk();
            const std::string state (chunk.begin(), chunk.end());
            if (wanted.empty() || state.find (wanted) == std::string::npos)
                fail ("the chunk lacks " + wanted);
        }
        else if (command == "await-chunk")
        {
            const auto first = peekWord (args);
            const bool timed = ! first.empty() && first.find_first_not_of ("0123456789") == std::string::npos;
            const int wait = timed ? integer (args) : waitbound::ms();
            std::string wanted;
            std::getline (args >> std::ws, wanted);
            if (wait < 0 || wait > 60000)
                fail ("a wait is 0 to 60000 ms");
            if (wanted.empty())
                fail ("await-chunk needs the text to wait for");
            const auto holds = [&]
            {
                const auto chunk = host().getChunk();
                return std::string (chunk.begin(), chunk.end()).find (wanted) != std::string::npos;
            };
            if (! idleUntil (holds, wait))
                fail ("the chunk lacks " + wanted);
        }
        else if (command == "expect-chunk-same" || command == "expect-chunk-differs"
                 || command == "await-chunk-same" || command == "await-chunk-differs")
        {
            const auto path = word (args);
            std::string element;
            args >> element;
            const bool same = command == "expect-chunk-same" || command == "await-chunk-same";
            std::string failure;
            const auto holds = [&] { return (failure = compareChunk (path, element, same)).empty(); };
            if (! (command[0] == 'a' ? idleUntil (holds, waitbound::ms()) : holds()))
                fail (failure);
        }
        else if (command == "type")
        {
            std::string text;
            std::getline (args >> std::ws, text);
            typeText (text);
        }
        else if (command == "double-click")
        {
            const int x = integer (args), y = integer (args);
            inside (x, y);
            move (x, y);
            doubleClick();
        }
        else if (command == "transport")
        {
            const auto state = word (args);
            if (state != "play" && state != "stop")
                fail ("transport takes play or stop");
            blocks().setTransport (state == "play");
        }
        else if (command == "block-input")
        {
            const auto state = word (args);
            if (state != "on" && state != "off")
                fail ("block-input takes on or off");
            blocks().setInput (state == "on");
        }
        else if (command == "midi-mark") noteMark = blocks().noteOnsSent();
        else if (command == "expect-notes-since-mark")
        {
            auto& b = blocks();
            if (noteMark < 0)
                fail ("no midi-mark before");
            if (! idleUntil ([&] { return b.noteOnsSent() > noteMark; }, optionalWait (args)))
                fail ("no note-on since the mark");
            std::printf ("notes since mark  %d\n", b.noteOnsSent() - noteMark);
        }
        else if (command == "expect-all-ended")
        {
            auto& b = blocks();
            if (! idleUntil ([&] { return b.notesSounding() == 0; }, optionalWait (args)))
                fail (std::to_string (b.notesSounding()) + " notes still sounding");
        }
        else if (command == "second")
        {
            if (word (args) != "instance" || instances.size() != 1)
                fail ("second instance: only one, after the first");
            load (1100);
        }
        else if (command == "host-focus")
        {
            auto& in = instances[instanceIndex (args)];
            if (in.editor == nullptr || ! in.editor->isOpen())
                fail ("no open editor in that instance");
            in.editor->takeFocus();
        }
        else if (command == "instance") current = instanceIndex (args);
        else if (command == "unload")
        {
            auto& in = loaded();
            if (in.blocks != nullptr && ! in.blocks->stop())
                blockFailure = true;
            in.blocks.reset();
            // effClose first: the plug-in tears down its own window inside ours.
            in.host->close();
            in.editor->abandon();
            in.editor.reset();
            in.host.reset();
        }
        else if (command == "content-scale")
        {
            float scale = 0.0f;
            if (! (args >> scale) || ! (scale > 0.0f))
                fail ("content-scale needs a positive scale");
            // 'PreS' and 'AeCs' as the four-character codes hosts pass, most significant first.
            host().dispatch (effVendorSpecific, 0x50726553, 0x41654373, nullptr, scale);
        }
        else if (command == "x-error-traps")
        {
            if (xsession::errorTrapsStarted())
                fail ("the error traps already run");
            xsession::startErrorTraps();
        }
        else if (command == "edit-idle") host().dispatch (effEditIdle);
        else if (command == "edit-rect")
        {
            ERect* r = nullptr;
            host().dispatch (effEditGetRect, 0, 0, &r);
        }
        else if (command == "open-without-rect")
        {
            if (editor().isOpen())
                fail ("the editor is already open");
            if (auto error = editor().openWithoutRect(); ! error.empty())
                fail (error);
        }
        else
            fail ("unknown command " + command);

        std::string rest;
        if (command != "expect-chunk" && command != "await-chunk" && command != "type" && (args >> rest))
            fail ("unexpected " + rest);
    }

    // Stops the block thread and reports whether it played cleanly.
    bool finishBlocks()
    {
        for (auto& in : instances)
            if (in.blocks != nullptr)
            {
                if (! in.blocks->stop())
                    blockFailure = true;
                in.blocks.reset();
            }
        return ! blockFailure;
    }

    void teardown()
    {
        finishBlocks();
        closeDialog();
        for (auto& in : instances)
        {
            if (in.editor != nullptr && in.editor->isOpen())
                in.editor->close();
            in.editor.reset();
            in.host.reset();
        }
        instances.clear();
    }

private:
    // The index of the instance numbered N (1 or 2) next in the arguments.
    size_t instanceIndex (std::istringstream& args)
    {
        const int n = integer (args);
        if (n < 1 || n > static_cast<int> (instances.size()))
            fail ("no instance " + std::to_string (n));
        return static_cast<size_t> (n - 1);
    }

    Instance& loaded()
    {
        if (instances.empty() || instances[current].host == nullptr)
            fail ("no plug-in loaded");
        return instances[current];
    }
    VstHost& host() { return *loaded().host; }
    EditorHost& editor() { return *loaded().editor; }

    void idle (int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (ms);
        do
        {
            for (auto& in : instances)
                if (in.editor != nullptr && in.editor->isOpen())
                    in.editor->idle();
            if (dropTarget != nullptr)
                dropTarget->pump();
            if (dragSource != nullptr)
                dragSource->pump();
            std::this_thread::sleep_for (std::chrono::milliseconds (33));
        } while (std::chrono::steady_clock::now() < end);
    }

    BlockThread& blocks()
    {
        auto& in = loaded();
        if (in.blocks == nullptr)
            fail ("no block thread (run with --block-thread)");
        return *in.blocks;
    }

    // The chunk, or one top-level element of it, against the one saved in a file.
    // Empty when the chunk (or its ELEMENT) is the same as in the file saved at path, or
    // differs from it, as asked; otherwise what is wrong. A file or element that is not there
    // fails at once: no wait brings it.
    std::string compareChunk (const std::string& path, const std::string& element, bool same)
    {
        std::ifstream in (path, std::ios::binary);
        if (! in)
            fail ("cannot read " + path);
        const std::vector<std::uint8_t> saved ((std::istreambuf_iterator<char> (in)), {});
        auto before = chunkDocument (saved), now = chunkDocument (host().getChunk());
        const auto what = element.empty() ? std::string ("chunk") : element;
        if (! element.empty())
        {
            before = topLevelElement (before, element);
            now = topLevelElement (now, element);
            if (before.empty())
                fail (path + " holds no element " + element);
            if (now.empty())
                fail ("the chunk holds no element " + element);
        }
        if ((before == now) == same)
            return {};
        if (! same)
            return "the " + what + " is the same as in " + path;
        size_t at = 0;
        while (at < before.size() && at < now.size() && before[at] == now[at])
            ++at;
        const auto from = at > 40 ? at - 40 : 0;
        return "the " + what + " differs from " + path + " at character " + std::to_string (at) + ": \"" +
               before.substr (from, 80) + "\" was \"" + now.substr (from, 80) + "\"";
    }

    // Each character as the key that makes it, with Shift where the keyboard map puts it on
    // the shifted level.
    void typeText (const std::string& text)
    {
        if (text.empty())
            fail ("type needs a text");
        if (! editor().isOpen())
            fail ("type with no editor open");
        const KeyCode shift = XKeysymToKeycode (display, XK_Shift_L);
        for (const char c : text)
        {
            const auto symbol = static_cast<KeySym> (static_cast<unsigned char> (c));
            const KeyCode code = c >= 0x20 && c < 0x7f ? XKeysymToKeycode (display, symbol) : 0;
            if (code == 0)
                fail (std::string ("no key types '") + c + "'");
            const bool shifted = XkbKeycodeToKeysym (display, code, 0, 0) != symbol;
            if (shifted && (shift == 0 || XkbKeycodeToKeysym (display, code, 0, 1) != symbol))
                fail (std::string ("no key types '") + c + "'");
            if (shifted)
            {
                XTestFakeKeyEvent (display, shift, True, CurrentTime);
                XFlush (display);
            }
            stroke (code);
            if (shifted)
            {
                XTestFakeKeyEvent (display, shift, False, CurrentTime);
                XFlush (display);
                idle (10);
            }
        }
    }

    // Both clicks go to the server before the editor idles: the toolkit judges a double click
    // by the server's time stamps, so a slow build still sees two clicks close together.
    void doubleClick()
    {
        for (int i = 0; i < 2; ++i)
        {
            XTestFakeButtonEvent (display, 1, True, CurrentTime);
            XFlush (display);
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
            XTestFakeButtonEvent (display, 1, False, CurrentTime);
            XFlush (display);
            std::this_thread::sleep_for (std::chrono::milliseconds (i == 0 ? 60 : 0));
        }
        idle (40);
    }

    void openDialog (int x, int y)
    {
        if (dialog != 0)
            fail ("a dialog is already open");
        XSetWindowAttributes attributes {};
        attributes.override_redirect = options.windowManager ? False : True;
        attributes.background_pixel = WhitePixel (display, DefaultScreen (display));
        dialog = XCreateWindow (display, DefaultRootWindow (display), x, y, 200, 100, 0, CopyFromParent, InputOutput,
                                nullptr, CWOverrideRedirect | CWBackPixel, &attributes);
        XStoreName (display, dialog, "tunehive-host dialog");
        XMapWindow (display, dialog);
        XSync (display, False);
        if (! idleUntil ([&]
                         {
                             XWindowAttributes state {};
                             return XGetWindowAttributes (display, dialog, &state) != 0 && state.map_state == IsViewable;
                         },
                         waitbound::ms()))
            fail ("the dialog did not become viewable within " + std::to_string (waitbound::ms()) + " ms");
        XSetInputFocus (display, dialog, RevertToParent, CurrentTime);
        XSync (display, False);
    }

    void closeDialog()
    {
        if (dialog == 0)
            return;
        XDestroyWindow (display, dialog);
        XSync (display, False);
        dialog = 0;
    }

    // Whether the X input focus is on the host window's own focus window.
    bool focusWithHost()
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus (display, &focus, &revert);
        return focus == editor().focusWindowId();
    }

    // Whether the X input focus is a window below the editor's host window.
    bool focusInsideEditor()
    {
        const auto host = editor().windowId();
        if (host == 0)
            fail ("no editor open");
        Window focus = 0;
        int revert = 0;
        XGetInputFocus (display, &focus, &revert);
        if (focus == editor().focusWindowId())
            return false;
        while (focus != None && focus != PointerRoot)
        {
            Window root = 0;
            const Window parent = xclient::parentWindow (display, focus, root);
            if (parent == None)
                return false;
            if (parent == host)
                return true;
            if (parent == root)
                return false;
            focus = parent;
        }
        return false;
    }

    void inside (int x, int y)
    {
        auto& e = editor();
        if (! e.isOpen())
            fail ("no editor open");
        const auto [w, h] = e.size();
        if (x < e.x() || y < e.y() || x >= e.x() + w || y >= e.y() + h)
            fail ("(" + std::to_string (x) + ", " + std::to_string (y) + ") lies outside the window");
    }

    void moveInSteps (int x, int y)
    {
        const int x0 = pointerX, y0 = pointerY;
        for (int step = 1; step <= 10; ++step)
            move (x0 + (x - x0) * step / 10, y0 + (y - y0) * step / 10);
    }

    void openDropTarget (int x, int y, int w, int h)
    {
        if (dropTarget != nullptr || w <= 0 || h <= 0)
            fail ("one drop target, with a size");
        dropTarget = std::make_unique<XdndTarget> (x, y, w, h);
        if (! dropTarget->ok())
            fail ("cannot open the drop target");
        dropArea = { x, y, w, h };
        // A drag finds only a viewable window under the pointer.
        if (! idleUntil ([&] { return dropTarget->viewable(); }, waitbound::ms()))
            fail ("the drop target did not become viewable within " + std::to_string (waitbound::ms()) + " ms");
    }

    // An await's wait in ms: the number given, else the tool's bound.
    int optionalWait (std::istringstream& args)
    {
        if (peekWord (args).empty())
            return waitbound::ms();
        const int wait = integer (args);
        if (wait < 0 || wait > 60000)
            fail ("a wait is 0 to 60000 ms");
        return wait;
    }

    // The editor's window, or one inside it, owns the drag selection: the editor's last drag
    // started there (a source of the tool's own takes it over for its own drops).
    bool editorOwnsDragSelection()
    {
        const Window owner = XGetSelectionOwner (display, XInternAtom (display, "XdndSelection", False));
        const auto host = editor().windowId();
        for (Window at = owner; at != None && host != 0;)
        {
            if (at == host)
                return true;
            Window root = 0;
            const Window parent = xclient::parentWindow (display, at, root);
            if (parent == None || parent == root)
                return false;
            at = parent;
        }
        return false;
    }

    // Idles until the editor has handled every event the server sent it so far, and every
    // message the drop target sent it: the round trip of XdndTarget::requestRoundTrip, after a
    // round trip of the tool's own connection (so that the server has handled the pointer
    // events sent through it, and queued what they cause for the editor, before the request).
    void roundTripThroughEditor (const char* what)
    {
        XSync (display, False);
        if (! dropTarget->requestRoundTrip())
            fail (std::string (what) + ": the drag selection has no owner");
        if (! idleUntil ([&] { return dropTarget->roundTripAnswered(); }, waitbound::ms()))
            fail (std::string (what) + ": the editor did not answer within " + std::to_string (waitbound::ms())
                  + " ms, so it never handled what it was sent before");
    }

    void awaitDragEnd()
    {
        if (dropTarget == nullptr)
            fail ("no drop target");
        if (! editor().isOpen())
            fail ("no editor open");
        if (! idleUntil ([&] { return dropTarget->finished(); }, waitbound::ms()))
            fail ("the drop target did not finish its drop within " + std::to_string (waitbound::ms()) + " ms");
        if (! editorOwnsDragSelection())
            fail ("the editor started no drag (it does not own the drag selection)");
        roundTripThroughEditor ("the drag did not end");
    }

    // Idles until done() holds or ms have passed on the clock (not counted in idles, which a
    // loaded machine or a slow build makes longer); reports whether it held.
    template <typename Done>
    bool idleUntil (Done&& done, int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (ms);
        while (! done())
        {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            idle (1);
        }
        return true;
    }

    // A file dragged in from outside as a desktop's file manager drags it: the target hears
    // of the drag, answers, reads the file list while the drag hovers, then takes the drop.
    void dropFile (const std::string& file, int x, int y)
    {
        char resolved[PATH_MAX];
        if (realpath (file.c_str(), resolved) == nullptr)
            fail ("no file " + file);
        const std::string path = resolved;
        std::ifstream readable (path, std::ios::binary);
        if (! readable)
            fail ("cannot read " + path);

        if (dragSource == nullptr)
        {
            dragSource = std::make_unique<XdndSource>();
            if (! dragSource->ok())
                fail ("cannot open the drag source");
        }
        const auto where = "(" + std::to_string (x) + ", " + std::to_string (y) + ")";
        if (! dragSource->enter (path, x, y))
            fail ("no window at " + where + " takes drops");
        if (! idleUntil ([&] { return dragSource->answered(); }, waitbound::ms()))
        {
            dragSource->leave();
            fail ("the window at " + where + " did not answer the drag within " + std::to_string (waitbound::ms()) + " ms");
        }
        if (! dragSource->accepted())
        {
            dragSource->leave();
            fail ("the window at " + where + " refused the drag");
        }
        // A hover as a hand's before it lets go: up to a second, less once the target has read
        // the list. Not a wait that can fail: a target may read the list while the drag
        // hovers, or only at the drop, and the drop holds either way.
        idleUntil ([&] { return dragSource->delivered(); }, 1000);
        idle (100);
        dragSource->drop();
        if (! idleUntil ([&] { return dragSource->finished(); }, waitbound::ms()))
            fail ("the window at " + where + " did not finish the drop within " + std::to_string (waitbound::ms())
                  + " ms (it read the file list "
                  + std::to_string (dragSource->deliveryCount()) + " times)");
        std::printf ("dropped           %s\n", path.c_str());
    }

    void expectDrop (bool wanted)
    {
        if (dropTarget == nullptr)
            fail ("no drop target");
        // A drop that is due may take a while in a slow build. One that must not come would
        // have come by the time the editor has handled everything sent to it so far: its drop
        // message goes out before its answer to the round trip. With no drag of the editor's
        // own, none can come.
        if (wanted)
            idleUntil ([&] { return dropTarget->drops() > dropsChecked && dropTarget->finished(); }, waitbound::ms());
        else if (editor().isOpen() && editorOwnsDragSelection())
            roundTripThroughEditor ("no-drop check");
        else
            idle (1);
        const int drops = dropTarget->drops();
        const bool arrived = drops > dropsChecked;
        dropsChecked = drops;
        if (! wanted)
        {
            if (arrived)
                fail ("a drop arrived");
            return;
        }
        if (! arrived)
            fail ("no drop arrived within " + std::to_string (waitbound::ms()) + " ms");
        const auto& uris = dropTarget->droppedUris().back();
        if (uris.size() != 1)
            fail (std::to_string (uris.size()) + " URIs in the drop");
        const auto path = XdndTarget::decodeFileUri (uris.front());
        const auto slash = path.find_last_of ('/');
        const auto name = slash == std::string::npos ? path : path.substr (slash + 1);
        std::ifstream file (path, std::ios::binary);
        char head[4] = {};
        if (path.empty() || ! file.read (head, 4) || std::string (head, 4) != "MThd")
            fail ("the drop names no MIDI file: " + uris.front());
        if (name.compare (0, 9, "tunehive_") != 0 || name.size() < 4 || name.compare (name.size() - 4, 4, ".mid") != 0)
            fail ("the drop names " + name);
        std::printf ("dropped           %s\n", path.c_str());
    }

    void move (int x, int y)
    {
        pointerX = x;
        pointerY = y;
        int dx = 0, dy = 0;
        if (! instances.empty() && instances[current].editor != nullptr && instances[current].editor->isOpen())
        {
            const auto& e = *instances[current].editor;
            dx = e.origin().first - e.x();
            dy = e.origin().second - e.y();
        }
        screenX = x + dx;
        screenY = y + dy;
        XTestFakeMotionEvent (display, DefaultScreen (display), screenX, screenY, CurrentTime);
        XFlush (display);
        idle (40);
    }

    // The server stamps each event when it receives it, and the toolkit takes a press held for
    // more than 300 ms for a drag (a key held long enough repeats). So a click or a key stroke
    // sends its press and release close together, without idling in between: under load or a
    // sanitizer one idle can take longer than that, and a click would turn into a drag.
    void press (unsigned button)
    {
        downAndUp ([&] (Bool down) { XTestFakeButtonEvent (display, button, down, CurrentTime); });
    }

    // key NAME [COUNT]: the key struck COUNT times (1 to 200, default 1), each a press and a
    // release with an idle after it, so a menu moves one item per stroke.
    void keyStrokes (std::istringstream& args)
    {
        const auto name = word (args);
        int count = 1;
        std::string more;
        if (args >> more)
        {
            std::istringstream number (more);
            count = integer (number);
            if (count < 1 || count > 200)
                fail ("a key count is 1 to 200");
        }
        const KeySym symbol = XStringToKeysym (name.c_str());
        const KeyCode code = symbol != NoSymbol ? XKeysymToKeycode (display, symbol) : 0;
        if (code == 0)
            fail ("unknown key " + name);
        if (! editor().isOpen())
            fail ("key with no editor open");
        for (int i = 0; i < count; ++i)
            stroke (code);
    }

    void stroke (KeyCode code)
    {
        downAndUp ([&] (Bool down) { XTestFakeKeyEvent (display, code, down, CurrentTime); });
    }

    template <typename Send>
    void downAndUp (Send&& send)
    {
        send (True);
        XFlush (display);
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
        send (False);
        XFlush (display);
        idle (40);
    }

    // A held button: the press and the release are separate lines, with anything (idles,
    // probes, captures, closing the editor) in between.
    void pressAt (int x, int y)
    {
        inside (x, y);
        move (x, y);
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XFlush (display);
        if (dropTarget != nullptr)
            answeredAtPress = dropTarget->answered();
        idle (40);
    }

    void releaseHeld()
    {
        // A musician lets go over a drop target once it shows that it takes the drag. A source
        // that has not yet heard the target's answer when the button comes up cancels the drag,
        // so a release over the target waits (a while, in a loaded or a slow build) for the
        // target to have answered a position of this drag, and for the server to have handled
        // that answer: it then reaches the source before the release does. A release over the
        // target with no drag answered there fails: the editor started no drag, or it never
        // reached the target.
        if (dropTarget != nullptr && screenX >= dropArea[0] && screenY >= dropArea[1]
            && screenX < dropArea[0] + dropArea[2] && screenY < dropArea[1] + dropArea[3])
        {
            if (! idleUntil ([&] { return dropTarget->answered() > answeredAtPress; }, waitbound::ms()))
                fail ("no drag reached the drop target within " + std::to_string (waitbound::ms()) + " ms");
            dropTarget->sync();
        }
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XFlush (display);
        idle (40);
    }

    RgbImage grab()
    {
        if (! editor().isOpen())
            fail ("no editor open to capture");
        auto image = editor().capture();
        if (image.width == 0)
            fail ("cannot read the window back");
        return image;
    }

    static int integer (std::istringstream& args)
    {
        std::string w;
        if (! (args >> w))
            fail ("a number is missing");
        char* end = nullptr;
        const long value = std::strtol (w.c_str(), &end, 10);
        if (*end != '\0' || value < -100000 || value > 100000)
            fail ("not a number: " + w);
        return static_cast<int> (value);
    }

    static std::string peekWord (std::istringstream& args)
    {
        const auto at = args.tellg();
        std::string w;
        args >> w;
        args.clear();
        args.seekg (at);
        return w;
    }

    static std::string word (std::istringstream& args)
    {
        std::string w;
        if (! (args >> w))
            fail ("an argument is missing");
        return w;
    }

    static std::string text (std::pair<int, int> size)
    {
        return std::to_string (size.first) + " x " + std::to_string (size.second);
    }

    Display* display;
    const ScenarioOptions& options;
    std::string screenshots;
    std::vector<Instance> instances;
    size_t current = 0;
    std::unique_ptr<XdndTarget> dropTarget;
    std::array<int, 4> dropArea {}; // x, y, width, height on the screen
    int answeredAtPress = 0;
    Window dialog = 0;
    std::unique_ptr<XdndSource> dragSource;
    int dropsChecked = 0;
    int pointerX = 0, pointerY = 0;
    int screenX = 0, screenY = 0; // where the pointer was put last, on the screen
    int noteMark = -1;
    bool blockFailure = false;
};
} // namespace

int runScenario (const ScenarioOptions& options)
{
    std::ifstream in (options.file);
    if (! in)
    {
        std::fprintf (stderr, "tunehive-host: cannot read %s\n", options.file.c_str());
        return 2;
    }

    if (waitbound::ms() < 0)
    {
        std::fprintf (stderr, "tunehive-host: TUNEHIVE_WAIT_BOUND_MS is not a whole number of ms from 1 to 600000\n");
        return 2;
    }
    Display* display = xsession::open();
    if (display == nullptr)
    {
        std::fprintf (stderr, "tunehive-host: no X display to open the editor on (is DISPLAY set?)\n");
        return 1;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (! XTestQueryExtension (display, &event, &error, &major, &minor))
    {
        std::fprintf (stderr, "tunehive-host: the X server has no XTEST extension\n");
        XCloseDisplay (display);
        return 1;
    }
    if (options.windowManager)
    {
        if (const auto failure = xclient::awaitWindowManager (display); ! failure.empty())
        {
            std::fprintf (stderr, "tunehive-host: %s\n", failure.c_str());
            XCloseDisplay (display);
            return 1;
        }
    }

    int status = 0;
    {
        Runner runner (display, options);
        std::string line;
        int number = 0;
        try
        {
            runner.load (0);
            if (options.blockThread)
                runner.startBlockThread();
            while (std::getline (in, line))
            {
                ++number;
                std::istringstream args (line);
                std::string command;
                if (! (args >> command) || command[0] == '#')
                    continue;
                std::printf ("%s:%d: %s\n", options.file.c_str(), number, line.c_str());
                std::fflush (stdout);
                runner.run (command, args);
            }
        }
        catch (const Failure& f)
        {
            std::printf ("FAILED %s:%d: %s\n", options.file.c_str(), number, f.text.c_str());
            status = 1;
        }
        if (! runner.finishBlocks())
        {
            std::printf ("FAILED the block thread left notes sounding\n");
            status = 1;
        }
        if (xsession::errorCount() > 0)
        {
            std::printf ("FAILED %d X errors\n", xsession::errorCount());
            status = 1;
        }
        runner.teardown();
    }
    if (xsession::errorTrapsStarted() && ! xsession::stopErrorTraps())
    {
        std::printf ("FAILED the host's X error handler was replaced while its traps ran\n");
        status = 1;
    }
    if (xsession::errorCount() > 0 && status == 0)
    {
        std::printf ("FAILED %d X errors while tearing down\n", xsession::errorCount());
        status = 1;
    }
    XCloseDisplay (display);
    if (status == 0)
        std::printf ("scenario passed\n");
    return status;
}
