/*
 * Test support for the preset library's pack code. settle drains the library's thread pool and
 * delivers job results and popups on the calling thread. makeZip and writeZip build ZIP archives
 * field by field, so a header can state a size the data does not have. readZip parses an archive
 * from its end record and central directory without JUCE's ZIP classes, so the writer under test
 * is checked by separate code. Both sides use the same crc32, and makePack and filesBelow give the
 * tests ready packs and sorted file listings.
 */
#pragma once

// Shared by the library, pack and migration tests: waiting for the preset library's jobs,
// a ZIP writer that can lie in its headers, and a ZIP reader that checks what the archive
// writer produced independently of JUCE.

#include "plugin/BWProcessor.h"

#include "PluginTestHelpers.h"
#include "PresetTestHelpers.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace packtest
{
// Replaces the processor count the preset library sees while it lives.
struct ScopedProcessorCount
{
    // Installs a provider that returns the fixed count. The destructor sets it to nullptr rather
    // than restoring any earlier provider, so nesting two of these leaves no provider once the
    // inner one ends.
    explicit ScopedProcessorCount (int count) { BWPresetManager::processorCountProvider = [count] { return count; }; }
    ~ScopedProcessorCount() { BWPresetManager::processorCountProvider = nullptr; }
};

// Waits until the pool is idle, then applies the results on this (the message) thread and
// delivers the popups the jobs raised.
inline void settle (BWManager& m)
{
    auto& library = m.presetManager;

    // Runs three rounds of wait-then-deliver, so a job queued while results are delivered is
    // waited for and delivered in a later round. Each wait gives up after 60 seconds, and delivery
    // happens whether or not the pool became idle.
    for (int round = 0; round < 3; ++round)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);

        while (library.pool.getNumJobs() > 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        library.deliverJobResults();
    }

    // Ticks the popup signal by hand, so popups queued by the jobs reach listeners now instead of
    // waiting for the timer.
    m.popupSignal.timerCallback();
}

inline std::uint32_t crc32 (const void* data, size_t size)
{
    // Builds the reflected CRC-32 table that ZIP uses, once, on the first call; function-local
    // static initialisation is thread safe in C++11.
    static const auto table = []
    {
        std::vector<std::uint32_t> t (256);
        for (std::uint32_t i = 0; i < 256; ++i)
        {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();

    // Starts from all ones and inverts at the end, as ZIP's CRC-32 does. An empty input therefore
    // gives 0xffffffff ^ 0xffffffff = 0.
    std::uint32_t c = 0xffffffffu;
    const auto* p = static_cast<const std::uint8_t*> (data);
    for (size_t i = 0; i < size; ++i)
        c = table[(c ^ p[i]) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

// One archive member as makeZip should write it. deflate picks method 8 over stored, and
// claimedSize lets the headers lie about the uncompressed size while the CRC still covers the real
// data.
struct Entry
{
    juce::String name;
    juce::MemoryBlock data;
    bool deflate = false;
    std::int64_t claimedSize = -1; // the uncompressed size the headers claim; -1: the real one
};

inline Entry textEntry (const juce::String& name, const juce::String& text)
{
    // Holds the text's UTF-8 bytes without a terminating zero, stored uncompressed and with its
    // true size.
    return { name, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()) };
}

// A ZIP archive written byte by byte, so headers can claim what the data is not.
inline juce::MemoryBlock makeZip (const std::vector<Entry>& entries)
{
    // Local headers and data go to out as they are written. Central directory records collect in
    // central and are appended after the last entry, each pointing back at its local header's
    // offset.
    juce::MemoryOutputStream out, central;
    int count = 0;

    for (const auto& e : entries)
    {
        juce::MemoryBlock stored = e.data;

        if (e.deflate)
        {
            // Writes raw deflate with no gzip or zlib header, which is what ZIP method 8 holds.
            // The inner scope ends the compressor and flushes it, and packed ends with the if
            // block, both before stored's size is read below.
            stored.reset();
            juce::MemoryOutputStream packed (stored, false);
            {
                juce::GZIPCompressorOutputStream gz (packed, 9, juce::GZIPCompressorOutputStream::windowBitsRaw);
                gz.write (e.data.getData(), e.data.getSize());
            }
        }

        const auto crc = crc32 (e.data.getData(), e.data.getSize());
        // The CRC is always of the real data; only the size field follows claimedSize. For
        // example, 10 real bytes with claimedSize 1000 give headers saying 1000.
        const auto uncompressed = (std::uint32_t) (e.claimedSize >= 0 ? e.claimedSize : (std::int64_t) e.data.getSize());
        const auto compressed = (std::uint32_t) stored.getSize();
        const auto offset = (std::uint32_t) out.getPosition();
        const auto nameBytes = e.name.toStdString();
        const short method = e.deflate ? 8 : 0;

        // Local file header: signature, version 20, no flags, method, a zero time and a fixed
        // date, CRC, both sizes, name length and no extra field, then the name and the stored
        // bytes.
        out.writeInt (0x04034b50); out.writeShort (20); out.writeShort (0); out.writeShort (method);
        out.writeShort (0); out.writeShort (0x21); out.writeInt ((int) crc); out.writeInt ((int) compressed);
        out.writeInt ((int) uncompressed); out.writeShort ((short) nameBytes.size()); out.writeShort (0);
        out.write (nameBytes.data(), nameBytes.size());
        out.write (stored.getData(), stored.getSize());

        // Central record mirroring the local header, with zeroed comment, disk and attribute
        // fields plus the local header's offset, which readZip follows.
        central.writeInt (0x02014b50); central.writeShort (20); central.writeShort (20); central.writeShort (0);
        central.writeShort (method); central.writeShort (0); central.writeShort (0x21); central.writeInt ((int) crc);
        central.writeInt ((int) compressed); central.writeInt ((int) uncompressed);
        central.writeShort ((short) nameBytes.size()); central.writeShort (0); central.writeShort (0);
        central.writeShort (0); central.writeShort (0); central.writeInt (0); central.writeInt ((int) offset);
        central.write (nameBytes.data(), nameBytes.size());
        ++count;
    }

    const auto centralOffset = (int) out.getPosition();
    out.write (central.getData(), central.getDataSize());
    // End of central directory record: entry count on this disk and in total, directory size and
    // offset, and no archive comment. No ZIP64 record is ever written.
    out.writeInt (0x06054b50); out.writeShort (0); out.writeShort (0); out.writeShort ((short) count);
    out.writeShort ((short) count); out.writeInt ((int) central.getDataSize()); out.writeInt (centralOffset);
    out.writeShort (0);
    return out.getMemoryBlock();
}

inline juce::File writeZip (const juce::File& file, const std::vector<Entry>& entries)
{
    const auto zip = makeZip (entries);
    file.replaceWithData (zip.getData(), zip.getSize());
    return file;
}

// What the central directory of an archive says, each entry checked against its data.
struct ReadEntry
{
    juce::String name;
    int method = -1;
    std::uint32_t crc = 0, compressed = 0, uncompressed = 0;
    bool crcMatches = false;
    juce::MemoryBlock data;
};

inline std::vector<ReadEntry> readZip (const juce::File& file)
{
    juce::MemoryBlock zip;
    std::vector<ReadEntry> entries;

    // A file that cannot be read, or is shorter than the 22-byte end record, gives an empty list.
    if (! file.loadFileAsData (zip) || zip.getSize() < 22)
        return entries;

    const auto* p = static_cast<const std::uint8_t*> (zip.getData());
    // Little-endian readers over the whole archive; they do no bounds checks of their own.
    const auto u16 = [p] (size_t at) { return (std::uint32_t) (p[at] | (p[at + 1] << 8)); };
    const auto u32 = [p] (size_t at) { return (std::uint32_t) p[at] | ((std::uint32_t) p[at + 1] << 8) | ((std::uint32_t) p[at + 2] << 16) | ((std::uint32_t) p[at + 3] << 24); };

    // Scans backwards from the last place the end record could start, so a trailing archive
    // comment is skipped. If no signature is found, the scan stops at offset 0 and that position
    // is read as the record.
    size_t end = zip.getSize() - 22;
    while (end > 0 && u32 (end) != 0x06054b50)
        --end;

    // Reads the total entry count at +10 and the central directory offset at +16 of the end
    // record.
    const auto count = u16 (end + 10);
    size_t pos = u32 (end + 16);

    // Each central record has 46 fixed bytes before its name; the loop also stops when a record
    // would run past the end of the archive.
    for (std::uint32_t i = 0; i < count && pos + 46 <= zip.getSize(); ++i)
    {
        ReadEntry e;
        e.method = (int) u16 (pos + 10);
        e.crc = u32 (pos + 16);
        e.compressed = u32 (pos + 20);
        e.uncompressed = u32 (pos + 24);
        const auto nameLength = u16 (pos + 28);
        const auto extra = u16 (pos + 30), comment = u16 (pos + 32);
        const auto local = u32 (pos + 42);
        e.name = juce::String::fromUTF8 ((const char*) p + pos + 46, (int) nameLength);

        // Data starts after the local header's 30 fixed bytes plus the local name and extra
        // lengths, which can differ from the central record's.
        const auto dataStart = local + 30 + u16 (local + 26) + u16 (local + 28);
        if (dataStart + e.compressed <= zip.getSize())
        {
            e.data.append (p + dataStart, e.compressed);
            // The CRC is taken over the bytes as stored, so for stored (method 0) entries it
            // checks the data against the header.
            e.crcMatches = crc32 (e.data.getData(), e.data.getSize()) == e.crc;
        }

        entries.push_back (std::move (e));
        // Advances past the variable name, extra and comment fields to the next record.
        pos += 46 + nameLength + extra + comment;
    }

    return entries;
}

inline juce::String textOf (const juce::MemoryBlock& data)
{
    // createStringFromData also recognises UTF-16 byte order marks, not only plain UTF-8.
    return juce::String::createStringFromData (data.getData(), (int) data.getSize());
}

inline std::unique_ptr<BWPresetManager::Pack> makePack (const juce::String& name, BWPresetIdSet ids = {})
{
    auto pack = std::make_unique<BWPresetManager::Pack>();
    pack->name = name;
    pack->author = "someone";
    pack->description = "about " + name;
    pack->presetIds = std::move (ids);
    return pack;
}

// Every file below folder, as paths relative to it.
inline juce::StringArray filesBelow (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        names.add (f.getRelativePathFrom (folder));
    // Sorts case-sensitively, so listings compare the same on every run whatever order the
    // directory walk returned.
    names.sort (false);
    return names;
}
} // namespace packtest
