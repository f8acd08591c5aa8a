#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Reading and writing the plug-in's own files (state documents, presets, library, packs,
// exports) with the same defences everywhere: text from outside is size-capped, checked to
// be well-formed and only then parsed from memory, and every persistent write goes to a
// temporary sibling that replaces the target only once it is complete.

namespace BWSafeFiles
{
// Largest state document (host chunk, preset file, archive entry) accepted. A full model is
// about 150 KB.
constexpr juce::int64 maxStateDocumentSize = 1024 * 1024;

// Most elements open at once in any document read here. Every format nests at most four
// deep; the bound keeps damaged or hostile text from exhausting a thread's stack.
constexpr int maxNestingDepth = 16;

// Whether the documents read here can hold c, as text or as a reference: not NUL, not a
// surrogate, neither of the non-characters U+FFFE and U+FFFF, at most U+10FFFF. Every other
// character the writer spells (control characters as references) reads back.
bool isStorableCharacter (juce::juce_wchar c);

// text with every character isStorableCharacter refuses replaced by U+FFFD. The names and
// texts of the library file, of an exported pack and the state's preset name are written
// through this, so that one odd name, from a file name or anywhere else, can never make the
// whole document unreadable.
juce::String storableText (const juce::String& text);

// A 64-bit FNV-1a digest of bytes. Its values never change with the build or the framework,
// so they may be stored.
struct Digest
{
    std::uint64_t value = 14695981039346656037ull;

    void add (const char* data, size_t size) noexcept
    {
        for (size_t i = 0; i < size; ++i)
            value = (value ^ (std::uint8_t) data[i]) * 1099511628211ull;
    }
};

// Whether file is a regular file (a symbolic link is followed). A FIFO, a device, a socket or
// a folder is not: opening a FIFO for reading blocks until something writes into it.
bool isRegularFile (const juce::File& file);

// A stream on a regular file, opened without blocking, or null when the file is anything
// else or cannot be opened. Every file read from the data folder, the archives and the
// recogniser's inputs is opened this way.
std::unique_ptr<juce::InputStream> openRegularFile (const juce::File& file);

// The file's text (UTF-8, or UTF-16 with a byte-order mark), or nothing when it is missing,
// not a regular file, unreadable, larger than maxBytes or not valid text in those encodings. tooLarge,
// when given, tells the oversized case.
juce::String readTextCapped (const juce::File& file, juce::int64 maxBytes, bool* tooLarge = nullptr);

// Bytes as text: UTF-16 with a byte-order mark, else UTF-8 (a byte-order mark is dropped).
// valid is false, and the text empty, for anything else, a zero byte included.
juce::String decodeText (const void* data, size_t size, bool& valid);

// Whether UTF-8 text is a well-formed document of the plain kind every file here is: valid
// characters, at most a declaration at the start, no processing instruction or document type,
// one root element, every tag closed, attributes quoted and not repeated, only predefined and
// numeric references, at most maxNestingDepth elements deep.
bool isWellFormed (const char* utf8, size_t size);

// Parses untrusted XML text. Refuses (null) text longer than maxBytes in UTF-8 and any
// document that is not well-formed (above), so a damaged document is never half read.
std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text, juce::int64 maxBytes);

// The same for raw bytes as they come from a chunk or an archive entry (decodeText).
std::unique_ptr<juce::XmlElement> parseXmlSafely (const void* data, size_t size, juce::int64 maxBytes);

// Only the outer element (tag and attributes, no children) of untrusted bytes, with the
// same refusals.
std::unique_ptr<juce::XmlElement> parseOuterElementSafely (const void* data, size_t size, juce::int64 maxBytes);

using Writer = std::function<bool (juce::OutputStream&)>;

// Writes through `write` into a temporary file beside target (hidden, ending in ".tmp"), then
// renames it over target in one step. A missing parent folder is created. On any failure
// (target is a folder, the stream fails, the writer returns false, the file did not take
// every byte, as on a disk or quota that fills part-way, the rename fails) it
// returns false, leaves target byte for byte as it was and removes the temporary file.
// A symbolic link standing at target (a musician who keeps the data folder's files elsewhere
// through links) is followed by default: the file at the end of the chain is written, beside
// itself, and the link stays; a chain of links that does not end, or that ends in a folder
// that does not exist, fails the write (no folder is created where a link leads). Where a
// link may be planted by someone else (a folder all users share) the caller asks for the link
// to be replaced instead, never followed.
enum class AtLink
{
    writeItsTarget,
    replaceIt,
};

bool writeFileAtomically (const juce::File& target, const Writer& write, AtLink atLink = AtLink::writeItsTarget);

// writeFileAtomically in two steps, for a write made under a lock: the complete file is
// written and synced beside its target first, outside the lock, and commit() only renames it
// over the target, under the lock. Destroyed uncommitted, the temporary file is removed.
class PreparedFile
{
public:
    PreparedFile (const juce::File& target, const Writer& write, AtLink atLink = AtLink::writeItsTarget);
    ~PreparedFile();

    PreparedFile (const PreparedFile&) = delete;
    PreparedFile& operator= (const PreparedFile&) = delete;

    // Whether the file was written whole and may be committed.
    bool isReady() const { return ready; }

    // Moves the file over its target; false when it was not ready or the rename failed.
    bool commit();

private:
    juce::File temporary, target;
    bool ready = false, moved = false;
};

// Many new files written into one folder and made durable together, where a sync of each
// file would make a large conversion block its caller for seconds. Each file is written into
// its temporary sibling and checked as writeFileAtomically does, without a sync; commit() then
// syncs all of them at once, renames each over its target and syncs the folder. A crash at any
// point leaves every target as it was or whole, never truncated: until the renames only
// temporary files exist, which a batch dropped before its commit removes itself and those a
// crash left behind go with removeLeftoverTemporaryFiles.
class FileBatch
{
public:
    explicit FileBatch (const juce::File& folder);
    ~FileBatch();

    FileBatch (const FileBatch&) = delete;
    FileBatch& operator= (const FileBatch&) = delete;

    // Writes target (a file in the folder) into a temporary file. False, with nothing of it
    // kept, on any failure writeFileAtomically would fail on before its rename; the batch
    // goes on with the other files.
    bool add (const juce::File& target, const Writer& write);

    // Syncs every added file, moves each over its target, then syncs the folder. False when
    // the sync failed (no target is touched then), a rename failed (that target stays as it
    // was, the others are in place) or the folder could not be synced or opened.
    bool commit();

private:
    struct Staged
    {
        juce::File temporary, target;
    };

    const juce::File folder;
    int folderDescriptor = -1;
    std::vector<Staged> staged;
};

// Removes temporary files a write cut short (by a crash) left in folder, but none that a
// write running now in another instance may still use.
void removeLeftoverTemporaryFiles (const juce::File& folder);

// Moves a file that could not be read out of the way, in one step and without replacing
// anything, to the first free name of "<name>.unreadable", "<name>.unreadable.1", ... beside
// it, so that the next write cannot destroy what the user may still recover. False when it
// could not be moved.
bool moveAside (const juce::File& file);

// What writeNewFileAtomically did.
enum class NewFile
{
    written,
    taken, // something (a file, a folder, a link) stands at the name: nothing was written
    // The file system refused the name itself (a character FAT or exFAT does not take, a name
    // too long for eCryptfs): nothing was written, and another name may still be.
    nameRefused,
    failed // the disk refused the write (full, over quota, read-only, an I/O error), or the
           // lock stayed busy
};

// Which file stands at a name: its device and inode, and the size, modification time and bytes
// its writer left. The inode alone does not tell: one freed by a delete is handed to the next
// new file at once (ext4 does so), so a preset deleted and saved again can come back with it.
struct FileIdentity
{
    std::uint64_t device = 0, inode = 0;
    // The inode's generation, where the file system keeps one (0 elsewhere): a reused inode
    // gets a new one.
    std::uint64_t generation = 0;
    std::int64_t size = -1, modifiedSeconds = 0, modifiedNanoseconds = 0;
    // A digest of the bytes. Where times are whole seconds, an edit within the second of the
    // write leaves the time as it was; the bytes still tell (unless the edit kept them all).
    std::uint64_t contents = 0;

    bool operator== (const FileIdentity& other) const;
    bool operator!= (const FileIdentity& other) const { return ! operator== (other); }
};

// Writes a file that must not replace anything: as writeFileAtomically, but the complete file
// takes target's name only while nothing stands there, in one step (a rename that never
// replaces). Two writers that picked the same free name, in this process or another, thus
// never replace each other's file, nor one saved there in the meantime: one of them is told
// the name is taken. Where the file system offers no such rename (neither RENAME_NOREPLACE nor
// hard links, as on some shared and network folders) the name is taken only after it was
// seen free; the look and the rename are then made under the lock of `lockedWith` (BWFileLock),
// when given, so that writers taking that lock cannot slip in between. written, when given,
// receives the identity of the file written. failed also when that lock stayed busy.
NewFile writeNewFileAtomically (const juce::File& target, const Writer& write, FileIdentity* written = nullptr,
                                const juce::File& lockedWith = {});

// Moves a file that is still the one with identity `expected` (a regular file, not followed
// through a link) to `to`, never replacing anything there. False, with nothing moved, when
// the file changed (errno ESTALE) or the name is taken (errno EEXIST).
bool moveIfStill (const juce::File& from, const FileIdentity& expected, const juce::File& to);

// Removes file only while it is a regular file that still has identity `expected`: a file
// saved over it, or in its place after a delete, stays.
bool removeIfStill (const juce::File& file, const FileIdentity& expected);

// The same for a whole XML document in the given text format.
bool writeXmlAtomically (const juce::File& target, const juce::XmlElement& document,
                         const juce::XmlElement::TextFormat& format = {});

// Test seam: while set, writeFileAtomically and FileBatch::add fail (after writing the
// temporary file, before the rename) for every target for which the predicate returns true.
void setWriteFailureForTests (std::function<bool (const juce::File&)> shouldFail);

// Test seam: while set, the file system refuses both ways of taking a name without replacing
// anything (RENAME_NOREPLACE and hard links), as some shared and network folders do.
// betweenLookAndRename, when given, is called with the target after the name was seen free and
// before the rename.
void setExclusiveRenameRefusedForTests (bool refused, std::function<void (const juce::File&)> betweenLookAndRename = {});

// Test seam: while set, taking a target's name (writeNewFileAtomically's rename) fails with the
// errno the function returns for it (0: as usual), as a file system refusing a name does.
void setRenameFailureForTests (std::function<int (const juce::File&)> errnoFor);

// Test seam: while set, file identities hold whole seconds, as on a file system that keeps no
// finer times.
void setWholeSecondTimesForTests (bool wholeSeconds);

// Test seam: while set, the temporary file of every target takes at most the number of bytes
// the function returns (negative: no limit); the write that reaches the limit gets a short
// count and the next one fails with ENOSPC, as on a disk that fills up.
void setShortWritesForTests (std::function<juce::int64 (const juce::File&)> bytesAccepted);
} // namespace BWSafeFiles
