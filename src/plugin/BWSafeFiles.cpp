#include "plugin/BWSafeFiles.h"

#include "plugin/BWFileLock.h"
#include "plugin/BWJobPool.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BWSafeFiles
{
namespace
{
std::mutex& seamLock()
{
    static std::mutex m;
    return m;
}

std::function<bool (const juce::File&)>& seam()
{
    static std::function<bool (const juce::File&)> f;
    return f;
}

// A test's function is copied under the lock and called outside it: it may write files
// itself, through here.
template <typename Function>
Function copyOfSeam (const Function& f)
{
    const std::lock_guard<std::mutex> lock (seamLock());
    return f;
}

bool seamSaysFail (const juce::File& target)
{
    const auto f = copyOfSeam (seam());
    return f && f (target);
}

std::function<juce::int64 (const juce::File&)>& shortWriteSeam()
{
    static std::function<juce::int64 (const juce::File&)> f;
    return f;
}

// How many bytes the target's temporary file may take before the test's "disk" is full; -1:
// no limit.
juce::int64 seamWriteBudget (const juce::File& target)
{
    const std::lock_guard<std::mutex> lock (seamLock());
    return shortWriteSeam() ? shortWriteSeam() (target) : -1;
}

std::atomic<bool> exclusiveRenameRefused { false };

std::function<int (const juce::File&)>& renameFailureSeam()
{
    static std::function<int (const juce::File&)> f;
    return f;
}

// The errno a test has the rename to target fail with; 0: none.
int seamRenameFailure (const juce::File& target)
{
    const auto f = copyOfSeam (renameFailureSeam());
    return f ? f (target) : 0;
}

std::atomic<bool> wholeSecondTimes { false };

std::function<void (const juce::File&)>& betweenLookAndRenameSeam()
{
    static std::function<void (const juce::File&)> f;
    return f;
}

void seamBetweenLookAndRename (const juce::File& target)
{
    if (const auto f = copyOfSeam (betweenLookAndRenameSeam()))
        f (target);
}
} // namespace

namespace
{
// A read-only stream on an open file descriptor, which it closes.
class DescriptorInputStream final : public juce::InputStream
{
public:
    DescriptorInputStream (int descriptor, juce::int64 size) : fd (descriptor), length (size) {}
    ~DescriptorInputStream() override { ::close (fd); }

    juce::int64 getTotalLength() override { return length; }
    bool isExhausted() override { return position >= length; }
    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        if (::lseek (fd, (off_t) newPosition, SEEK_SET) < 0)
            return false;

        position = newPosition;
        return true;
    }

    int read (void* destination, int maxBytes) override
    {
        int done = 0;

        while (done < maxBytes)
        {
            const auto result = ::read (fd, static_cast<char*> (destination) + done, (size_t) (maxBytes - done));

            if (result < 0 && errno == EINTR)
                continue;

            if (result <= 0)
                break;

            done += (int) result;
        }

        position += done;
        return done;
    }

private:
    const int fd;
    const juce::int64 length;
    juce::int64 position = 0;
};
} // namespace

bool isStorableCharacter (juce::juce_wchar c)
{
    const auto value = (juce::uint32) c;
    return value != 0 && value <= 0x10ffff && ! (value >= 0xd800 && value <= 0xdfff) && value != 0xfffe && value != 0xffff;
}

juce::String storableText (const juce::String& text)
{
    auto p = text.getCharPointer();

    while (! p.isEmpty() && isStorableCharacter (*p))
        ++p;

    if (p.isEmpty())
        return text;

    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8() + 4);

    for (auto q = text.getCharPointer(); ! q.isEmpty();)
    {
        const auto c = q.getAndAdvance();
        result += juce::String::charToString (isStorableCharacter (c) ? c : (juce::juce_wchar) 0xfffd);
    }

    return result;
}

bool isRegularFile (const juce::File& file)
{
    struct stat info {};
    return file != juce::File() && ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

std::unique_ptr<juce::InputStream> openRegularFile (const juce::File& file)
{
    // Checked before opening, and opened without blocking in case a FIFO took the file's place
    // in between; then checked again on what was opened.
    if (! isRegularFile (file))
        return nullptr;

    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
        return nullptr;

    struct stat info {};

    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        ::close (fd);
        return nullptr;
    }

    return std::make_unique<DescriptorInputStream> (fd, (juce::int64) info.st_size);
}

juce::String readTextCapped (const juce::File& file, juce::int64 maxBytes, bool* tooLarge)
{
    if (tooLarge != nullptr)
        *tooLarge = false;

    const auto in = openRegularFile (file);

    if (in == nullptr)
        return {};

    if (in->getTotalLength() > maxBytes)
    {
        if (tooLarge != nullptr)
            *tooLarge = true;
        return {};
    }

    juce::MemoryBlock data;
    in->readIntoMemoryBlock (data, (ssize_t) maxBytes + 1);

    // The file may have grown since its length was taken.
    if ((juce::int64) data.getSize() > maxBytes)
    {
        if (tooLarge != nullptr)
            *tooLarge = true;
        return {};
    }

    bool valid = false;
    return decodeText (data.getData(), data.getSize(), valid);
}

namespace
{
// Decodes one UTF-8 character at p (before end) into c and returns its length, or 0 when the
// bytes there are not a valid, shortest-form encoding of a character XML allows.
int readXmlCharacter (const unsigned char* p, const unsigned char* end, juce::uint32& c)
{
    const auto b0 = p[0];
    int length = 1;
    juce::uint32 minimum = 0;

    if (b0 < 0x80)        { c = b0; }
    else if (b0 < 0xc2)   { return 0; }
    else if (b0 < 0xe0)   { c = b0 & 0x1fu; length = 2; minimum = 0x80; }
    else if (b0 < 0xf0)   { c = b0 & 0x0fu; length = 3; minimum = 0x800; }
    else if (b0 < 0xf5)   { c = b0 & 0x07u; length = 4; minimum = 0x10000; }
    else                  { return 0; }

    if (end - p < length)
        return 0;

    for (int k = 1; k < length; ++k)
    {
        if ((p[k] & 0xc0) != 0x80)
            return 0;

        c = (c << 6) | (p[k] & 0x3fu);
    }

    if (c < minimum)
        return 0;

    const bool allowed = c == 0x09 || c == 0x0a || c == 0x0d || (c >= 0x20 && c <= 0xd7ff)
                         || (c >= 0xe000 && c <= 0xfffd) || (c >= 0x10000 && c <= 0x10ffff);
    return allowed ? length : 0;
}

// A strict, iterative check of the XML this program reads: valid UTF-8 of allowed
// characters, an optional declaration at the very start, no processing instruction or
// document type anywhere, one root element with matching end tags, quoted attributes
// without repeats, only the predefined and numeric references, and at most maxDepth
// elements open at once. JUCE's parser accepts much that is damaged (it stops reading an
// element's attributes at the damage and keeps what came before), loops on a processing
// instruction inside an element and recurses once per level, so text from outside passes
// here before it sees it.
class WellFormedScan
{
public:
    WellFormedScan (const char* text, size_t size)
        : p (reinterpret_cast<const unsigned char*> (text)), end (p + size)
    {
    }

    bool run()
    {
        for (auto* q = p; q < end;)
        {
            juce::uint32 c = 0;
            const int n = readXmlCharacter (q, end, c);

            if (n == 0)
                return false;

            q += n;
        }

        if (end - p >= 3 && p[0] == 0xef && p[1] == 0xbb && p[2] == 0xbf)
            p += 3;

        if (startsWith ("<?xml") && p + 5 < end && isSpace (p[5]) && ! declaration())
            return false;

        if (! misc())
            return false;

        if (! (p < end && *p == '<' && element()))
            return false;

        return misc() && p == end;
    }

private:
    static bool isSpace (unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    static bool isNameStart (unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':'; }
    static bool isNameChar (unsigned char c) { return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

    bool startsWith (const char* s) const
    {
        const auto n = std::strlen (s);
        return (size_t) (end - p) >= n && std::memcmp (p, s, n) == 0;
    }

    bool skipSpace()
    {
        const auto* start = p;
        while (p < end && isSpace (*p))
            ++p;
        return p != start;
    }

    bool name (const unsigned char*& start, size_t& length)
    {
        if (p >= end || ! isNameStart (*p))
            return false;

        start = p;
        while (p < end && isNameChar (*p))
            ++p;
        length = (size_t) (p - start);
        return true;
    }

    // `quote` value `quote` of the declaration, one of the given words when any are given.
    bool declarationValue (std::initializer_list<const char*> words, bool versionNumber)
    {
        skipSpace();
        if (p >= end || *p != '=')
            return false;
        ++p;
        skipSpace();

        if (p >= end || (*p != '"' && *p != '\''))
            return false;

        const auto quote = *p++;
        const auto* start = p;
        while (p < end && *p != quote)
            ++p;

        if (p >= end)
            return false;

        const juce::String value (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (start)),
                                  juce::CharPointer_UTF8 (reinterpret_cast<const char*> (p)));
        ++p;

        if (versionNumber)
            return value.startsWith ("1.") && value.length() > 2 && value.substring (2).containsOnly ("0123456789");

        for (auto* word : words)
            if (value.equalsIgnoreCase (word))
                return true;

        return false;
    }

    // <?xml version="1.n" encoding="..." standalone="..."?>, in that order, the last two
    // optional.
    bool declaration()
    {
        p += 5;
        int next = 0;
        const char* names[] = { "version", "encoding", "standalone" };

        for (;;)
        {
            const bool spaced = skipSpace();

            if (startsWith ("?>"))
            {
                p += 2;
                return next > 0;
            }

            if (! spaced)
                return false;

            int found = -1;
            for (int k = next; k < 3 && found < 0; ++k)
                if (startsWith (names[k]) && (next > 0 || k == 0))
                    found = k;

            if (found < 0)
                return false;

            p += std::strlen (names[found]);
            const bool ok = found == 0 ? declarationValue ({}, true)
                          : found == 1 ? declarationValue ({ "UTF-8", "UTF-16" }, false)
                                       : declarationValue ({ "yes", "no" }, false);

            if (! ok)
                return false;

            next = found + 1;
        }
    }

    bool comment()
    {
        p += 4;

        for (; p + 1 < end; ++p)
        {
            if (p[0] == '-' && p[1] == '-')
                return p + 2 < end && p[2] == '>' && (p += 3, true);
        }

        return false;
    }

    // Space and comments before and after the root element.
    bool misc()
    {
        for (;;)
        {
            skipSpace();

            if (! startsWith ("<!--"))
                return true;

            if (! comment())
                return false;
        }
    }

    bool reference()
    {
        ++p;

        if (p < end && *p == '#')
        {
            ++p;
            const bool hex = p < end && *p == 'x';
            if (hex)
                ++p;

            juce::uint32 value = 0;
            int digits = 0;

            for (; p < end && *p != ';'; ++p, ++digits)
            {
                const int d = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) *p)
                                  : (*p >= '0' && *p <= '9' ? *p - '0' : -1);

                if (d < 0)
                    return false;

                value = value * (hex ? 16u : 10u) + (juce::uint32) d;

                if (value > 0x10ffff)
                    return false;
            }

            if (p >= end || digits == 0)
                return false;

            ++p;
            // Control characters are written as references by the writer, so every
            // character but NUL, surrogates and the two non-characters reads back.
            return isStorableCharacter ((juce::juce_wchar) value);
        }

        for (auto* entity : { "amp;", "lt;", "gt;", "quot;", "apos;" })
            if (startsWith (entity))
                return (p += std::strlen (entity), true);

        return false;
    }

    bool attributeValue()
    {
        if (p >= end || (*p != '"' && *p != '\''))
            return false;

        const auto quote = *p++;

        while (p < end && *p != quote)
        {
            if (*p == '<')
                return false;

            if (*p == '&')
            {
                if (! reference())
                    return false;
            }
            else
            {
                ++p;
            }
        }

        if (p >= end)
            return false;

        ++p;
        return true;
    }

    // The start tag at p; true with `empty` set for <name .../>.
    bool startTag (bool& empty)
    {
        ++p;
        const unsigned char* tag = nullptr;
        size_t tagLength = 0;

        if (! name (tag, tagLength))
            return false;

        if (depth == maxNestingDepth)
            return false;

        open[static_cast<size_t> (depth++)] = { tag, tagLength };
        attributes.clear();

        for (;;)
        {
            const bool spaced = skipSpace();

            if (startsWith ("/>"))
            {
                p += 2;
                --depth;
                empty = true;
                return true;
            }

            if (p < end && *p == '>')
            {
                ++p;
                empty = false;
                return true;
            }

            const unsigned char* attribute = nullptr;
            size_t length = 0;

            if (! spaced || ! name (attribute, length))
                return false;

            for (const auto& [other, otherLength] : attributes)
                if (otherLength == length && std::memcmp (other, attribute, length) == 0)
                    return false;

            attributes.push_back ({ attribute, length });
            skipSpace();

            if (p >= end || *p != '=')
                return false;

            ++p;
            skipSpace();

            if (! attributeValue())
                return false;
        }
    }

    bool endTag()
    {
        p += 2;
        const unsigned char* tag = nullptr;
        size_t length = 0;

        if (depth == 0 || ! name (tag, length))
            return false;

        const auto& [openTag, openLength] = open[static_cast<size_t> (depth - 1)];

        if (openLength != length || std::memcmp (openTag, tag, length) != 0)
            return false;

        skipSpace();

        if (p >= end || *p != '>')
            return false;

        ++p;
        --depth;
        return true;
    }

    // The element at p with everything inside it, without recursion.
    bool element()
    {
        bool empty = false;

        if (! startTag (empty))
            return false;

        while (depth > 0)
        {
            if (p >= end)
                return false;

            if (*p == '&')
            {
                if (! reference())
                    return false;
            }
            else if (*p != '<')
            {
                if (startsWith ("]]>"))
                    return false;
                ++p;
            }
            else if (startsWith ("</"))
            {
                if (! endTag())
                    return false;
            }
            else if (startsWith ("<!--"))
            {
                if (! comment())
                    return false;
            }
            else if (startsWith ("<![CDATA["))
            {
                p += 9;
                while (p < end && ! startsWith ("]]>"))
                    ++p;
                if (p >= end)
                    return false;
                p += 3;
            }
            else if (! startTag (empty))
            {
                return false;
            }
        }

        return true;
    }

    const unsigned char* p;
    const unsigned char* const end;
    int depth = 0;
    std::array<std::pair<const unsigned char*, size_t>, maxNestingDepth> open {};
    std::vector<std::pair<const unsigned char*, size_t>> attributes;
};
} // namespace

bool isWellFormed (const char* utf8, size_t size)
{
    return utf8 != nullptr && WellFormedScan (utf8, size).run();
}

juce::String decodeText (const void* data, size_t size, bool& valid)
{
    valid = false;
    const auto* bytes = static_cast<const juce::uint8*> (data);

    if (bytes == nullptr || size == 0 || size > (size_t) std::numeric_limits<int>::max())
        return {};

    // UTF-16 with a byte-order mark is converted; anything else must be valid UTF-8, never
    // guessed at as another encoding.
    if (size >= 2 && ((bytes[0] == 0xfe && bytes[1] == 0xff) || (bytes[0] == 0xff && bytes[1] == 0xfe)))
    {
        valid = true;
        return juce::String::createStringFromData (data, (int) size);
    }

    const auto* text = static_cast<const char*> (data);

    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (text))
    {
        text += 3;
        size -= 3;
    }

    if (std::memchr (text, 0, size) != nullptr || ! juce::CharPointer_UTF8::isValidString (text, (int) size))
        return {};

    valid = true;
    return juce::String (juce::CharPointer_UTF8 (text), juce::CharPointer_UTF8 (text + size));
}

std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text, juce::int64 maxBytes)
{
    const auto bytes = text.getNumBytesAsUTF8();

    if ((juce::int64) bytes > maxBytes || ! isWellFormed (text.toRawUTF8(), bytes))
        return nullptr;

    return juce::parseXML (text);
}

std::unique_ptr<juce::XmlElement> parseXmlSafely (const void* data, size_t size, juce::int64 maxBytes)
{
    if (data == nullptr || size == 0 || (juce::int64) size > maxBytes)
        return nullptr;

    bool valid = false;
    const auto text = decodeText (data, size, valid);
    return valid ? parseXmlSafely (text, maxBytes) : nullptr;
}

std::unique_ptr<juce::XmlElement> parseOuterElementSafely (const void* data, size_t size, juce::int64 maxBytes)
{
    if (data == nullptr || size == 0 || (juce::int64) size > maxBytes)
        return nullptr;

    bool valid = false;
    const auto text = decodeText (data, size, valid);

    if (! valid || ! isWellFormed (text.toRawUTF8(), text.getNumBytesAsUTF8()))
        return nullptr;

    juce::XmlDocument document (text);
    return document.getDocumentElement (true);
}

namespace
{
// Temporary files are hidden and carry an extension no scan lists, so a save in progress, or
// one a crash cut short, never shows up as a preset, a pack or an image.
const juce::String temporaryPrefix { ".tunehive-" };
const juce::String temporaryExtension { ".tmp" };

// Removes the file when it was not moved into place.
struct TemporarySibling
{
    explicit TemporarySibling (const juce::File& target)
    {
        // Several pool threads write at once (the library file, exports, imported images).
        // Each draws names from a generator of its own, seeded apart, and claims its name by
        // creating the file exclusively, so two writers can never share one temporary file.
        thread_local std::mt19937_64 names { std::random_device{}() ^ std::hash<std::thread::id>{} (std::this_thread::get_id()) };

        for (int attempt = 0; attempt < 100; ++attempt)
        {
            file = target.getSiblingFile (temporaryPrefix + juce::String::toHexString ((juce::int64) names()) + temporaryExtension);
            const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

            if (fd >= 0)
            {
                ::close (fd);
                return;
            }

            if (errno != EEXIST)
                break;
        }

        // Nothing was claimed: the write that follows fails on this name rather than
        // sharing a file with another writer.
        file = juce::File();
    }

    ~TemporarySibling()
    {
        if (! moved && file != juce::File())
            file.deleteFile();
    }

    juce::File file;
    bool moved = false;
};
} // namespace

namespace
{
// The stream every persistent write goes through. juce::FileOutputStream fails only when
// write(2) returns -1: a disk or quota that fills part-way gives a short count, its status
// stays OK and the truncated file would replace the target. Here every byte is accounted
// for: short counts are continued, any refusal fails the stream for good, and finish()
// checks, after syncing, that the file holds exactly what was written to it.
class CheckedFileStream final : public juce::OutputStream
{
public:
    CheckedFileStream (int descriptor, juce::int64 budgetForTests) : fd (descriptor), budget (budgetForTests) {}

    bool write (const void* data, size_t size) override
    {
        if (failed)
            return false;

        const auto* bytes = static_cast<const char*> (data);
        pending.insert (pending.end(), bytes, bytes + size);
        position += (juce::int64) size;

        if (pending.size() >= bufferSize)
            drain();

        return ! failed;
    }

    void flush() override { drain(); }
    juce::int64 getPosition() override { return position; }

    // The digest of every byte that reached the file.
    std::uint64_t contents() const { return digest.value; }
    bool setPosition (juce::int64 newPosition) override { return newPosition == position; }

    // True only when everything reached the file (and, with `sync`, the disk) and the file's
    // size is what was written.
    bool finish (bool sync)
    {
        drain();

        if (failed || (sync && ::fsync (fd) != 0))
            return false;

        struct stat info {};
        return ::fstat (fd, &info) == 0 && (juce::int64) info.st_size == position;
    }

private:
    static constexpr size_t bufferSize = 32768;

    ssize_t writeSome (const char* data, size_t size)
    {
        if (budget >= 0)
        {
            const auto left = budget - written;

            if (left <= 0)
            {
                errno = ENOSPC;
                return -1;
            }

            size = (size_t) juce::jmin ((juce::int64) size, left);
        }

        return ::write (fd, data, size);
    }

    void drain()
    {
        size_t done = 0;

        while (! failed && done < pending.size())
        {
            const auto result = writeSome (pending.data() + done, pending.size() - done);

            if (result < 0 && errno == EINTR)
                continue;

            if (result <= 0)
                failed = true;
            else
            {
                digest.add (pending.data() + done, (size_t) result);
                done += (size_t) result;
                written += result;
            }
        }

        pending.clear();
    }

    const int fd;
    const juce::int64 budget;
    std::vector<char> pending;
    juce::int64 position = 0;
    juce::int64 written = 0;
    // The bytes' digest tells an edit that kept the file's size and, where times are whole
    // seconds, its time.
    Digest digest;
    bool failed = false;
};
} // namespace

namespace
{
// Whether a write to target can begin: a parent folder and no folder standing at target. A
// missing parent is created only with mayCreateFolder: never where a link led, which may be a
// disk not mounted or a folder not synced yet, anywhere outside the data folder.
bool prepareTarget (const juce::File& target, const Writer& write, bool mayCreateFolder = true)
{
    if (target == juce::File() || target.isDirectory() || ! write)
        return false;

    const auto folder = target.getParentDirectory();
    return mayCreateFolder ? ! folder.createDirectory().failed() : folder.isDirectory();
}

// The identity of the open file whose bytes have the given digest. The inode's generation,
// where the file system keeps one, changes when a freed inode is handed to a new file.
FileIdentity identityOf (int fd, const struct stat& info, std::uint64_t contents)
{
    FileIdentity identity;
    identity.device = (std::uint64_t) info.st_dev;
    identity.inode = (std::uint64_t) info.st_ino;
    identity.size = (std::int64_t) info.st_size;
    identity.modifiedSeconds = (std::int64_t) info.st_mtim.tv_sec;
    identity.modifiedNanoseconds = wholeSecondTimes ? 0 : (std::int64_t) info.st_mtim.tv_nsec;
    identity.contents = contents;

    long generation = 0;
    if (::ioctl (fd, FS_IOC_GETVERSION, &generation) == 0)
        identity.generation = (std::uint64_t) generation;

    return identity;
}

// Writes through `write` into the temporary file claimed for target and checks that it holds
// every byte; with `sync`, also that the bytes reached the disk. identity, when given,
// receives the complete file's (a rename keeps it).
bool writeTemporary (const juce::File& target, const juce::File& temporary, const Writer& write, bool sync,
                     FileIdentity* identity = nullptr)
{
    if (temporary == juce::File())
        return false;

    const int fd = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_TRUNC | O_CLOEXEC);

    if (fd < 0)
        return false;

    CheckedFileStream out (fd, seamWriteBudget (target));
    bool complete = write (out) && out.finish (sync);
    struct stat info {};

    if (complete && identity != nullptr)
    {
        complete = ::fstat (fd, &info) == 0;
        *identity = identityOf (fd, info, out.contents());
    }

    // Some file systems report a failed write only when the file is closed.
    if (::close (fd) != 0 || ! complete)
        return false;

    return ! seamSaysFail (target);
}

// rename(2) replaces a link standing at `to` itself, not the file it points to.
bool moveOver (const juce::File& from, const juce::File& to)
{
    return std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
}
} // namespace

namespace
{
// The path with every link in it resolved by the kernel, or nothing when some part of it
// does not exist.
juce::File resolvedPath (const juce::File& file)
{
    char* resolved = ::realpath (file.getFullPathName().toRawUTF8(), nullptr);

    if (resolved == nullptr)
        return {};

    const juce::File result (juce::String::fromUTF8 (resolved));
    std::free (resolved);
    return result;
}

// The file a write to target lands on: target itself, or the file at the end of the chain
// of symbolic links standing there, which need not exist yet (a link whose file was
// removed). A relative link is taken from the folder that holds it. Empty for a chain that
// does not end within the kernel's own limit of links.
juce::File endOfLinks (juce::File target)
{
    constexpr int maxLinks = 40;

    for (int hop = 0; hop <= maxLinks; ++hop)
    {
        const auto path = target.getFullPathName();
        struct stat info {};

        if (::lstat (path.toRawUTF8(), &info) != 0 || ! S_ISLNK (info.st_mode))
            return target;

        // A chain that ends at an existing file: the kernel follows it as an open would.
        if (const auto existing = resolvedPath (target); existing != juce::File())
            return existing;

        std::vector<char> destination ((size_t) juce::jmax ((off_t) 256, info.st_size + 1));
        const auto length = ::readlink (path.toRawUTF8(), destination.data(), destination.size());

        if (length <= 0 || (size_t) length >= destination.size())
            return {};

        const auto text = juce::String::fromUTF8 (destination.data(), (int) length);
        auto folder = resolvedPath (target.getParentDirectory());

        if (folder == juce::File())
            folder = target.getParentDirectory();

        target = text.startsWithChar ('/') ? juce::File (text) : juce::File (folder.getFullPathName() + "/" + text);
    }

    return {};
}
} // namespace

PreparedFile::PreparedFile (const juce::File& linkOrTarget, const Writer& write, AtLink atLink)
    : target (atLink == AtLink::writeItsTarget ? endOfLinks (linkOrTarget) : linkOrTarget)
{
    if (! prepareTarget (target, write, target == linkOrTarget))
        return;

    TemporarySibling sibling (target);

    if (! writeTemporary (target, sibling.file, write, true))
        return;

    temporary = sibling.file;
    sibling.moved = true; // owned here now
    ready = true;
}

PreparedFile::~PreparedFile()
{
    if (! moved && temporary != juce::File())
        temporary.deleteFile();
}

bool PreparedFile::commit()
{
    moved = ready && ! moved && moveOver (temporary, target);
    return moved;
}

bool writeFileAtomically (const juce::File& linkOrTarget, const Writer& write, AtLink atLink)
{
    PreparedFile file (linkOrTarget, write, atLink);
    return file.commit();
}

FileBatch::FileBatch (const juce::File& folderToWrite) : folder (folderToWrite)
{
    // Opened before anything is written, so that the sync reports every write-back error
    // that happens meanwhile.
    if (! folder.createDirectory().failed())
        folderDescriptor = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

FileBatch::~FileBatch()
{
    for (const auto& file : staged)
        file.temporary.deleteFile();

    if (folderDescriptor >= 0)
        ::close (folderDescriptor);
}

bool FileBatch::add (const juce::File& target, const Writer& write)
{
    if (folderDescriptor < 0 || target.getParentDirectory() != folder || ! prepareTarget (target, write))
        return false;

    TemporarySibling temporary (target);

    if (! writeTemporary (target, temporary.file, write, false))
        return false;

    staged.push_back ({ temporary.file, target });
    temporary.moved = true; // the batch owns it now
    return true;
}

bool FileBatch::commit()
{
    if (staged.empty())
        return folderDescriptor >= 0;

    // Every file's data is on the disk before any of them takes its real name: a crash during
    // the renames leaves each target as it was or whole, never truncated. One sync of the
    // folder's file system (which also writes out whatever else waits for it there) costs
    // about as much as the sync of one file, where a sync of each took milliseconds apiece.
#if defined(__linux__)
    bool synced = ::syncfs (folderDescriptor) == 0;
#else
    bool synced = true;

    for (const auto& file : staged)
    {
        const int fd = ::open (file.temporary.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
        synced = synced && fd >= 0 && ::fsync (fd) == 0;

        if (fd >= 0)
            ::close (fd);
    }
#endif

    if (! synced)
        return false; // the destructor removes every temporary file; no target was touched

    bool complete = true;

    for (const auto& file : staged)
    {
        if (! moveOver (file.temporary, file.target))
        {
            file.temporary.deleteFile();
            complete = false;
        }
    }

    staged.clear();

    // The new names themselves last only once the folder is synced.
    return ::fsync (folderDescriptor) == 0 && complete;
}

void removeLeftoverTemporaryFiles (const juce::File& folder)
{
    // Another instance of the plug-in may be writing into the same folder right now: only
    // files it cannot still be busy with go.
    const auto cutoff = juce::Time::getCurrentTime() - juce::RelativeTime::minutes (1);

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, temporaryPrefix + "*" + temporaryExtension,
                                                   juce::File::FollowSymlinks::no))
        if (file.getLastModificationTime() < cutoff)
            file.deleteFile();
}

namespace
{
// Renames `from` to `to` unless something already stands at `to`, in one step where the file
// system can: errno is EEXIST when the name was taken. Where it cannot, the look and the
// rename are made under the lock of `lockedWith`, when given.
bool renameWithoutReplacing (const juce::File& from, const juce::File& to, const juce::File& lockedWith = {})
{
    const auto source = from.getFullPathName().toRawUTF8();
    const auto target = to.getFullPathName().toRawUTF8();
    const bool refusedForTests = exclusiveRenameRefused.load();

    if (const int refusal = seamRenameFailure (to); refusal != 0)
    {
        errno = refusal;
        return false;
    }

#if defined(__linux__) && defined(RENAME_NOREPLACE)
    if (! refusedForTests && ::renameat2 (AT_FDCWD, source, AT_FDCWD, target, RENAME_NOREPLACE) == 0)
        return true;

    if (refusedForTests)
        errno = EINVAL;

    // Only a file system without the flag falls through to the link below.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif

    // A hard link is refused when the name is taken; the old name goes only once the new
    // one holds the file.
    const int linked = refusedForTests ? -1 : ::link (source, target);

    if (refusedForTests)
        errno = EPERM;

    if (linked == 0)
        return ::unlink (source) == 0 || ! from.exists();

    // A file system without hard links either (some shared and network folders): the name is
    // taken once it was seen free, as a plain rename. Between the look and the rename another
    // writer could still take it: one that takes the same lock (every save into the folder)
    // waits; nothing here can keep out any other.
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != ENOSYS)
        return false;

    std::optional<BWFileLock> lock;

    if (lockedWith != juce::File())
    {
        // Only pool jobs (an import) pass a lock: they wait for any ordinary writer.
        lock.emplace (lockedWith, BWFileLock::poolWaitMilliseconds(), BWJobPool::currentJobShouldExit);

        if (lock->busy())
        {
            errno = EWOULDBLOCK;
            return false;
        }
    }

    struct stat info {};

    if (::lstat (target, &info) == 0)
    {
        errno = EEXIST;
        return false;
    }

    if (errno != ENOENT)
        return false;

    seamBetweenLookAndRename (to);
    return std::rename (source, target) == 0;
}
} // namespace

bool moveAside (const juce::File& file)
{
    constexpr int maxAttempts = 1000;

    for (int i = 0; i < maxAttempts; ++i)
    {
        const auto name = file.getFileName() + ".unreadable" + (i == 0 ? juce::String() : "." + juce::String (i));

        if (renameWithoutReplacing (file, file.getSiblingFile (name)))
            return true;

        if (errno != EEXIST)
            return false;
    }

    return false;
}

NewFile writeNewFileAtomically (const juce::File& target, const Writer& write, FileIdentity* written,
                                const juce::File& lockedWith)
{
    // A name seen taken is not worth a write; one taken later is caught by the rename.
    struct stat info {};

    if (target != juce::File() && ::lstat (target.getFullPathName().toRawUTF8(), &info) == 0)
        return NewFile::taken;

    if (! prepareTarget (target, write))
        return NewFile::failed;

    TemporarySibling temporary (target);

    if (! writeTemporary (target, temporary.file, write, true, written))
        return NewFile::failed;

    temporary.moved = renameWithoutReplacing (temporary.file, target, lockedWith);

    if (temporary.moved)
        return NewFile::written;

    // The file itself was written whole: a rename that fails for any reason but the disk's
    // (or a lock that stayed busy) was refused for the name.
    switch (errno)
    {
        case EEXIST: return NewFile::taken;
        case ENOSPC:
        case EDQUOT:
        case EIO:
        case EROFS:
        case EWOULDBLOCK: return NewFile::failed;
        default: return NewFile::nameRefused;
    }
}

bool writeXmlAtomically (const juce::File& target, const juce::XmlElement& document,
                         const juce::XmlElement::TextFormat& format)
{
    return writeFileAtomically (target, [&] (juce::OutputStream& out)
    {
        document.writeTo (out, format);
        return true;
    });
}

void setWriteFailureForTests (std::function<bool (const juce::File&)> shouldFail)
{
    const std::lock_guard<std::mutex> lock (seamLock());
    seam() = std::move (shouldFail);
}

bool FileIdentity::operator== (const FileIdentity& other) const
{
    return device == other.device && inode == other.inode && generation == other.generation && size == other.size
           && modifiedSeconds == other.modifiedSeconds && modifiedNanoseconds == other.modifiedNanoseconds
           && contents == other.contents;
}

namespace
{
// Whether the regular file at the name (not followed through a link) has identity `expected`.
// Its bytes are read only once everything else matched.
bool isStill (const juce::File& file, const FileIdentity& expected)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
        return false;

    struct stat info {};
    bool same = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode);

    if (same)
    {
        same = identityOf (fd, info, expected.contents) == expected;

        Digest digest;
        std::array<char, 32768> buffer;
        std::int64_t total = 0;

        for (ssize_t got = 0; same && (got = ::read (fd, buffer.data(), buffer.size())) != 0;)
        {
            if (got < 0 && errno == EINTR)
                continue;

            if (got < 0)
                same = false;
            else
            {
                digest.add (buffer.data(), (size_t) got);
                total += got;
            }
        }

        same = same && total == expected.size && digest.value == expected.contents;
    }

    ::close (fd);
    return same;
}
} // namespace

bool moveIfStill (const juce::File& from, const FileIdentity& expected, const juce::File& to)
{
    if (isStill (from, expected))
        return renameWithoutReplacing (from, to);

    errno = ESTALE;
    return false;
}

bool removeIfStill (const juce::File& file, const FileIdentity& expected)
{
    return isStill (file, expected) && ::unlink (file.getFullPathName().toRawUTF8()) == 0;
}

void setExclusiveRenameRefusedForTests (bool refused, std::function<void (const juce::File&)> betweenLookAndRename)
{
    exclusiveRenameRefused = refused;
    const std::lock_guard<std::mutex> lock (seamLock());
    betweenLookAndRenameSeam() = std::move (betweenLookAndRename);
}

void setRenameFailureForTests (std::function<int (const juce::File&)> errnoFor)
{
    const std::lock_guard<std::mutex> lock (seamLock());
    renameFailureSeam() = std::move (errnoFor);
}

void setWholeSecondTimesForTests (bool wholeSeconds)
{
    wholeSecondTimes = wholeSeconds;
}

void setShortWritesForTests (std::function<juce::int64 (const juce::File&)> bytesAccepted)
{
    const std::lock_guard<std::mutex> lock (seamLock());
    shortWriteSeam() = std::move (bytesAccepted);
}
} // namespace BWSafeFiles
