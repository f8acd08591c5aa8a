#pragma once

// The guard's store of the host's events: kept for the client between blocks, handed over
// with the blocks it renders, and what a full store (or one filled while the host has the
// effect suspended) drops.

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

namespace bwentry
{
// Events kept for the client between blocks, and the bytes of their system exclusive data. A
// full store makes room by dropping what starts or changes a sound, never what ends one: once
// it has dropped all it may, at most one key-off per channel and key, and per channel one
// all-notes-off, all-sound-off, sustain release and pitch bend at the centre and the program
// change for the next key are left, so an event that ends a sound always finds room.
constexpr int storeCapacity = 4096;
constexpr int enderSlots = 16 * 128 + 16 * 4;
static_assert (storeCapacity > enderSlots + 16, "the store must hold every event it never drops");
constexpr int sysexCapacity = 1 << 16;

// An event of the host's, copied. Those of a block the client never saw are carried: handed
// on at the first sample of the next block it renders.
struct StoredEvent
{
    union
    {
        VstEvent event;
        VstMidiEvent midi;
        VstMidiSysexEvent sysex;
    };
    int sysexOffset;
    bool carried;
    // Kept for the block being rendered, and handed to the client with one of its pieces.
    bool inBlock;
    bool handed;
    // Picked by the store to go when it makes room.
    bool drop;
};

// What an event does to the sounds, as the store sees it when it makes room: it drops the
// kinds in this order, and never one that ends a sound.
enum class EventRole : unsigned char
{
    ends,      // a key-off (or a key-on of velocity 0), an all-notes-off or all-sound-off, a
               // sustain release (controller 64 below 64), a pitch bend back at the centre
    changes,   // anything else: controllers, pitch bend, pressure, system exclusive
    endedOn,   // a key-on whose own key-off follows it in the store
    heldOn,    // a key-on whose key is still held
    follows,   // a program change for a later key-on of its channel: kept or dropped with it
    lasts,     // a program change for the next key-on of its channel, none of which is stored yet
    replaced   // a program change another one of its channel follows with no key-on between
};

// Touched by the calls of the audio thread only (event lists and blocks), and made with the
// guard.
struct EventStore
{
    std::unique_ptr<StoredEvent[]> events { new StoredEvent[storeCapacity] };
    int count = 0;
    std::unique_ptr<char[]> sysexBytes { new char[sysexCapacity] };
    int sysexUsed = 0;
    // A VstEvents list of storeCapacity pointers, handed to the client.
    std::unique_ptr<VstEvent*[]> listStorage { new VstEvent*[sizeof (VstEvents) / sizeof (VstEvent*) + storeCapacity] };
    // Room for making room: the role of each event, the key-on a program change goes with,
    // and per channel and key (and per channel for what else ends a sound) what was seen of it.
    std::unique_ptr<EventRole[]> roles { new EventRole[storeCapacity] };
    std::unique_ptr<int[]> keyOfProgram { new int[storeCapacity] };
    std::unique_ptr<bool[]> seen { new bool[enderSlots] };
    int nextKeyOn[16] {};
    bool programAfter[16] {};

    VstEvents* list() noexcept { return reinterpret_cast<VstEvents*> (listStorage.get()); }

    // The store's MIDI message parts of an event; a status of 0 for system exclusive.
    static int status (const StoredEvent& e) noexcept { return e.event.type == kVstMidiType ? (unsigned char) e.midi.midiData[0] : 0; }
    static int data1 (const StoredEvent& e) noexcept { return (unsigned char) e.midi.midiData[1] & 0x7F; }
    static int data2 (const StoredEvent& e) noexcept { return (unsigned char) e.midi.midiData[2] & 0x7F; }
    static bool isKeyOn (const StoredEvent& e) noexcept { return (status (e) & 0xF0) == 0x90 && data2 (e) > 0; }
    static bool isKeyOff (const StoredEvent& e) noexcept
    {
        return (status (e) & 0xF0) == 0x80 || ((status (e) & 0xF0) == 0x90 && data2 (e) == 0);
    }
    static bool endsChannel (const StoredEvent& e) noexcept
    {
        return (status (e) & 0xF0) == 0xB0 && (data1 (e) == 120 || data1 (e) == 123);
    }
    static bool isPedal (const StoredEvent& e) noexcept { return (status (e) & 0xF0) == 0xB0 && data1 (e) == 64; }
    static bool isBend (const StoredEvent& e) noexcept { return (status (e) & 0xF0) == 0xE0; }
    static bool isProgram (const StoredEvent& e) noexcept { return (status (e) & 0xF0) == 0xC0; }
    // A sustain release, or a pitch bend back at the centre (8192).
    static bool releases (const StoredEvent& e) noexcept
    {
        return (isPedal (e) && data2 (e) < 64) || (isBend (e) && data1 (e) == 0 && data2 (e) == 64);
    }
    static int channel (const StoredEvent& e) noexcept { return status (e) & 0x0F; }
    static int keySlot (const StoredEvent& e) noexcept { return channel (e) * 128 + data1 (e); }
    // The slot of what ends a sound other than a key-off: per channel, all-sound-off,
    // all-notes-off, sustain release and pitch bend at the centre.
    static int channelSlot (const StoredEvent& e) noexcept
    {
        const int kind = isBend (e) ? 3 : isPedal (e) ? 2 : data1 (e) == 123 ? 1 : 0;
        return 16 * 128 + channel (e) * 4 + kind;
    }

    // The host's events, kept in their order. While the host has the effect suspended, what
    // neither ends nor holds a sound is not kept for its resume.
    void add (const VstEvents& in, bool suspended) noexcept
    {
        for (int i = 0; i < in.numEvents; ++i)
        {
            const auto* e = in.events[i];

            if (e == nullptr || (e->type != kVstMidiType && e->type != kVstSysExType))
                continue;

            if (count == storeCapacity)
                makeRoom (storeCapacity / 4, suspended);

            auto& stored = events[(size_t) count];
            stored.carried = false;
            stored.inBlock = false;
            stored.handed = false;
            stored.drop = false;
            stored.sysexOffset = 0;

            if (e->type == kVstMidiType)
            {
                std::memcpy (&stored.midi, e, sizeof (VstMidiEvent));
            }
            else
            {
                // The client reads no other kind.
                const auto* sysex = reinterpret_cast<const VstMidiSysexEvent*> (e);

                if (sysex->dumpBytes <= 0 || sysex->sysexDump == nullptr || sysex->dumpBytes > sysexCapacity - sysexUsed)
                    continue;

                std::memcpy (&stored.sysex, sysex, sizeof (VstMidiSysexEvent));
                std::memcpy (sysexBytes.get() + sysexUsed, sysex->sysexDump, (size_t) sysex->dumpBytes);
                stored.sysexOffset = sysexUsed;
                sysexUsed += (int) sysex->dumpBytes;
            }

            ++count;
        }

        if (suspended)
            makeRoom (0, true);
    }

    // Drops, oldest first, what changes a sound, then key-ons together with their own later
    // key-offs, then key-ons still held, until `room` events are free; with `onlyWhatLasts`,
    // everything but what ends a sound and the key-ons still held. A program change goes with
    // the next key-on of its channel; one with none stored yet stays for it, and one that
    // another replaces before a key-on of its channel changes nothing and goes. What ends
    // nothing any more once the rest has gone goes too: a key-off that repeats an earlier one
    // of its channel and key with no key-on of that key between (the client takes a key-off
    // for the key whatever its channel); an all-notes-off or all-sound-off that repeats one of
    // its channel with no key-on of any channel between (the client ends its chord on either,
    // of any channel); a sustain release or a bend at the centre that repeats one of its
    // channel with no pedal pressed or bend moved on that channel between. Nothing else that
    // ends a sound is ever dropped.
    void makeRoom (int room, bool onlyWhatLasts) noexcept
    {
        auto* keys = seen.get();

        // Which key-ons have a key-off of their own after them, and which key-on each program
        // change goes with: found from the back.
        std::fill (keys, keys + enderSlots, false);
        std::fill (std::begin (nextKeyOn), std::end (nextKeyOn), -1);
        std::fill (std::begin (programAfter), std::end (programAfter), false);
        for (int i = count; --i >= 0;)
        {
            auto& e = events[(size_t) i];
            auto& role = roles[(size_t) i];
            e.drop = false;

            if (isKeyOff (e))
            {
                keys[keySlot (e)] = true;
                role = EventRole::ends;
            }
            else if (isKeyOn (e))
            {
                role = keys[keySlot (e)] ? EventRole::endedOn : EventRole::heldOn;
                nextKeyOn[channel (e)] = i;
                programAfter[channel (e)] = false;
            }
            else if (isProgram (e))
            {
                keyOfProgram[(size_t) i] = nextKeyOn[channel (e)];
                role = programAfter[channel (e)] ? EventRole::replaced : nextKeyOn[channel (e)] >= 0 ? EventRole::follows : EventRole::lasts;
                programAfter[channel (e)] = true;
            }
            else
            {
                role = endsChannel (e) || releases (e) ? EventRole::ends : EventRole::changes;
            }
        }

        int free = storeCapacity - count;

        for (auto role : { EventRole::replaced, EventRole::changes, EventRole::endedOn, EventRole::heldOn })
        {
            const bool all = role == EventRole::replaced || (onlyWhatLasts && role != EventRole::heldOn);

            for (int i = 0; i < count && (all || free < room); ++i)
            {
                if (roles[(size_t) i] == role)
                {
                    events[(size_t) i].drop = true;
                    ++free;
                }
            }
        }

        for (int i = 0; i < count; ++i)
            if (roles[(size_t) i] == EventRole::follows)
                events[(size_t) i].drop = events[(size_t) keyOfProgram[(size_t) i]].drop;

        // What ends nothing any more once the rest has gone.
        std::fill (keys, keys + enderSlots, false);
        for (int i = 0; i < count; ++i)
        {
            auto& e = events[(size_t) i];

            if (e.drop)
                continue;

            if (isKeyOn (e))
            {
                for (int c = 0; c < 16; ++c)
                {
                    keys[c * 128 + data1 (e)] = false;
                    keys[16 * 128 + c * 4] = false;
                    keys[16 * 128 + c * 4 + 1] = false;
                }
            }
            else if ((isPedal (e) || isBend (e)) && ! releases (e))
            {
                keys[channelSlot (e)] = false;
            }
            else if (roles[(size_t) i] == EventRole::ends)
            {
                const int slot = isKeyOff (e) ? keySlot (e) : channelSlot (e);
                e.drop = keys[slot];
                keys[slot] = true;
            }
        }

        removeDropped();
    }

    // Takes the events picked to go out of the store, keeping the order of the rest.
    void removeDropped() noexcept
    {
        int kept = 0;
        int bytes = 0;

        for (int i = 0; i < count; ++i)
        {
            auto& e = events[(size_t) i];

            if (e.drop)
                continue;

            if (e.event.type == kVstSysExType)
            {
                std::memmove (sysexBytes.get() + bytes, sysexBytes.get() + e.sysexOffset, (size_t) e.sysex.dumpBytes);
                e.sysexOffset = bytes;
                bytes += (int) e.sysex.dumpBytes;
            }

            if (kept != i)
                events[(size_t) kept] = e;
            ++kept;
        }

        count = kept;
        sysexUsed = bytes;
    }

    // The client never saw the block these came with.
    void carry() noexcept
    {
        for (int i = 0; i < count; ++i)
            events[(size_t) i].carried = true;
    }

    // The events kept up to now go to the block being rendered.
    void beginBlock() noexcept
    {
        for (int i = 0; i < count; ++i)
            events[(size_t) i].inBlock = true;
    }

    // The list of the block's events that fall into the piece [start, start + length) of it,
    // at offsets from the piece's start: carried ones at the first piece's first sample, and
    // everything left over in the last piece. Events added meanwhile (by a call from inside
    // one of the host's callbacks) wait for the next block.
    VstEvents* piece (int start, int length, bool last) noexcept
    {
        auto* l = list();
        l->numEvents = 0;

        for (int i = 0; i < count; ++i)
        {
            auto& e = events[(size_t) i];
            const bool inPiece = e.carried || last || e.event.deltaFrames < start + length;

            if (! e.inBlock || e.handed || ! inPiece)
                continue;

            e.handed = true;
            e.event.deltaFrames = e.carried ? 0 : std::max (0, e.event.deltaFrames - start);
            if (e.event.type == kVstSysExType)
                e.sysex.sysexDump = sysexBytes.get() + e.sysexOffset;

            l->events[l->numEvents++] = &e.event;
        }

        return l;
    }

    // The events handed to the client go once it has taken them (it copies them).
    void removeHanded() noexcept
    {
        for (int i = 0; i < count; ++i)
            events[(size_t) i].drop = events[(size_t) i].handed;

        removeDropped();
    }

    void clear() noexcept
    {
        count = 0;
        sysexUsed = 0;
    }
};
} // namespace bwentry
