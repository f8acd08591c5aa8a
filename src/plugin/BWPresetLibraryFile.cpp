#include "plugin/BWPresetLibraryFile.h"

#include "model/BWConstants.h"
#include "plugin/BWFileLock.h"
#include "plugin/BWJobPool.h"
#include "plugin/BWSafeFiles.h"

#include "framework/BWValue.h"

#include <algorithm>
#include <utility>

namespace BWPresetLibraryFile
{
namespace
{
std::mutex& hookLock()
{
    static std::mutex m;
    return m;
}

std::function<void()>& hook()
{
    static std::function<void()> f;
    return f;
}

void appendIds (juce::XmlElement& parent, const char* childName, const BWPresetIdSet& ids)
{
    for (const auto& id : ids)
        parent.createNewChildElement (childName)->addTextElement (BWSafeFiles::storableText (id));
}

const juce::XmlElement* firstChild (const juce::XmlElement& parent, const char* name)
{
    for (const auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (name))
            return child;

    return nullptr;
}

// The texts of every child of the first section of that name, whatever the children's names.
BWPresetIdSet readIds (const juce::XmlElement& root, const char* section)
{
    BWPresetIdSet ids;

    if (const auto* element = firstChild (root, section))
        for (const auto* item : element->getChildIterator())
            ids.insert (item->getAllSubText());

    return ids;
}

// Whether ids holds id spelled exactly so; the sets themselves compare without case.
bool holdsSpelling (const BWPresetIdSet& ids, const juce::String& id)
{
    const auto found = ids.find (id);
    return found != ids.end() && *found == id;
}

// A spelling the edit changed (a rename of the letter case only) replaces the old one too.
void applySetEdits (BWPresetIdSet& target, const BWPresetIdSet& base, const BWPresetIdSet& edited)
{
    for (const auto& id : base)
        if (! holdsSpelling (edited, id))
            target.erase (id);

    for (const auto& id : edited)
    {
        if (! holdsSpelling (base, id))
        {
            target.erase (id);
            target.insert (id);
        }
    }
}

bool sameButName (const Snapshot::PackEntry& a, const Snapshot::PackEntry& b)
{
    return a.author == b.author && a.description == b.description && a.imageName == b.imageName && a.presetIds == b.presetIds
           && a.longNameDigest == b.longNameDigest;
}

template <typename Packs>
auto* findPack (Packs& packs, const juce::String& name)
{
    for (auto& pack : packs)
        if (pack.name == name)
            return &pack;

    return static_cast<decltype (&packs[0])> (nullptr);
}
} // namespace

bool operator== (const Snapshot::PackEntry& a, const Snapshot::PackEntry& b)
{
    return a.name == b.name && sameButName (a, b);
}

bool operator== (const Snapshot& a, const Snapshot& b)
{
    return a.fastSlots == b.fastSlots && a.favourites == b.favourites && a.smart == b.smart && a.packs == b.packs;
}

std::atomic<int>& writesInFlight()
{
    static std::atomic<int> n { 0 };
    return n;
}

std::atomic<int>& peakWritesInFlight()
{
    static std::atomic<int> n { 0 };
    return n;
}

void setWriteHookForTests (std::function<void()> h)
{
    const std::lock_guard<std::mutex> l (hookLock());
    hook() = std::move (h);
}

Snapshot takeSnapshot (const BWPresetManager& library)
{
    Snapshot s;
    s.fastSlots = library.fastSlots;
    s.favourites = library.favouriteIds;
    s.smart = library.smartIds;
    s.packs.reserve (library.packs.size());

    for (const auto& pack : library.packs)
        s.packs.push_back ({ pack->name, pack->author, pack->description, pack->imageName, pack->presetIds, pack->longNameDigest });

    return s;
}

std::unique_ptr<juce::XmlElement> createDocument (const Snapshot& s)
{
    auto root = std::make_unique<juce::XmlElement> (presetLibraryTag);

    for (int i = 0; i < BWPresetManager::numFastSlots; ++i)
        root->setAttribute ("fp-" + juce::String (i), BWSafeFiles::storableText (s.fastSlots[(size_t) i]));

    appendIds (*root->createNewChildElement ("Favorite"), "F", s.favourites);
    appendIds (*root->createNewChildElement ("Smart"), "S", s.smart);

    auto* packs = root->createNewChildElement ("Packs");

    for (const auto& pack : s.packs)
    {
        auto* e = packs->createNewChildElement ("Pack");
        e->setAttribute ("name", BWSafeFiles::storableText (pack.name));
        e->setAttribute ("author", BWSafeFiles::storableText (pack.author));
        e->setAttribute ("description", BWSafeFiles::storableText (pack.description));
        e->setAttribute ("image", BWSafeFiles::storableText (pack.imageName));

        if (pack.longNameDigest.isNotEmpty())
            e->setAttribute ("name-digest", BWSafeFiles::storableText (pack.longNameDigest));

        appendIds (*e, "P", pack.presetIds);
    }

    return root;
}

std::optional<juce::MemoryBlock> readBytes (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() == 0)
        return std::nullopt;

    juce::MemoryBlock data;

    if (const auto in = BWSafeFiles::openRegularFile (file))
        in->readIntoMemoryBlock (data, (ssize_t) maxFileSize + 1);

    return data;
}

FileState read (const juce::File& file, Snapshot& into)
{
    return parse (readBytes (file), into);
}

FileState parse (const std::optional<juce::MemoryBlock>& bytes, Snapshot& into)
{
    if (! bytes)
        return FileState::missing;

    const auto root = (juce::int64) bytes->getSize() <= maxFileSize
                          ? BWSafeFiles::parseXmlSafely (bytes->getData(), bytes->getSize(), maxFileSize)
                          : nullptr;

    if (root == nullptr || ! root->getTagName().equalsIgnoreCase (presetLibraryTag))
        return FileState::unreadable;

    Snapshot s;

    for (int i = 0; i < BWPresetManager::numFastSlots; ++i)
        s.fastSlots[(size_t) i] = root->getStringAttribute ("fp-" + juce::String (i));

    s.favourites = readIds (*root, "Favorite");
    s.smart = readIds (*root, "Smart");

    if (const auto* packs = firstChild (*root, "Packs"))
    {
        for (const auto* element : packs->getChildIterator())
        {
            Snapshot::PackEntry pack { element->getStringAttribute ("name"), element->getStringAttribute ("author"),
                                       element->getStringAttribute ("description"), element->getStringAttribute ("image"), {} };

            for (const auto* item : element->getChildIterator())
                pack.presetIds.insert (item->getAllSubText());

            pack.longNameDigest = element->getStringAttribute ("name-digest");
            s.packs.push_back (std::move (pack));
        }
    }

    // An older library kept a stranger's pack name whole, up to an archive entry's size: read
    // (and written) again at every start and edit, it cost seconds each. It is cut as an
    // import cuts it, numbered where it meets another pack's name, and known by its digest.
    for (auto& pack : s.packs)
    {
        if (pack.name.length() <= BWPresetManager::Pack::maxNameLength)
            continue;

        pack.longNameDigest = BWPresetManager::Pack::digestOfLongName (pack.name);
        pack.name = BWPresetManager::Pack::firstFreeName (pack.name, [&s] (const juce::String& candidate)
                                                          { return findPack (s.packs, candidate) != nullptr; });
        s.namesCut = true;
    }

    into = std::move (s);
    return FileState::read;
}

Snapshot merge (const Snapshot& onDisk, const Snapshot& base, const Snapshot& edited)
{
    Snapshot out = onDisk;

    for (size_t i = 0; i < edited.fastSlots.size(); ++i)
    {
        const auto& id = edited.fastSlots[i];

        if (id == base.fastSlots[i])
            continue;

        // An identifier holds one slot at most.
        if (id.isNotEmpty())
            for (auto& slot : out.fastSlots)
                if (slot == id)
                    slot.clear();

        out.fastSlots[i] = id;
    }

    applySetEdits (out.favourites, base.favourites, edited.favourites);
    applySetEdits (out.smart, base.smart, edited.smart);

    // Presets this edit put into a pack, with that pack's name: a preset belongs to one pack.
    std::vector<std::pair<juce::String, juce::String>> claims;
    std::vector<juce::String> renamedFrom;

    const auto claimNew = [&claims] (const Snapshot::PackEntry& pack, const BWPresetIdSet& before)
    {
        for (const auto& id : pack.presetIds)
            if (before.count (id) == 0)
                claims.emplace_back (id, pack.name);
    };

    for (size_t i = 0; i < edited.packs.size(); ++i)
    {
        const auto& mine = edited.packs[i];
        const auto* before = findPack (base.packs, mine.name);

        // A new name where the same place held a pack whose name is gone, and which is that
        // pack in all else: renamed.
        if (before == nullptr && i < base.packs.size() && findPack (edited.packs, base.packs[i].name) == nullptr
            && sameButName (mine, base.packs[i]))
        {
            before = &base.packs[i];
            renamedFrom.push_back (before->name);
        }

        auto* theirs = findPack (out.packs, before != nullptr ? before->name : mine.name);

        if (before == nullptr || theirs == nullptr)
        {
            // New here, or gone from the file: another instance deleted it, and it stays
            // deleted unless this edit changed it.
            if (before != nullptr && mine == *before)
                continue;

            if (theirs != nullptr)
                theirs->presetIds.insert (mine.presetIds.begin(), mine.presetIds.end());
            else
                theirs = &out.packs.emplace_back (Snapshot::PackEntry { mine.name, {}, {}, {}, mine.presetIds });

            theirs->author = mine.author;
            theirs->description = mine.description;
            theirs->imageName = mine.imageName;
            theirs->longNameDigest = mine.longNameDigest;
            claimNew (mine, {});
            continue;
        }

        theirs->name = mine.name;

        if (mine.author != before->author)
            theirs->author = mine.author;

        if (mine.description != before->description)
            theirs->description = mine.description;

        if (mine.imageName != before->imageName)
            theirs->imageName = mine.imageName;

        if (mine.longNameDigest != before->longNameDigest)
            theirs->longNameDigest = mine.longNameDigest;

        applySetEdits (theirs->presetIds, before->presetIds, mine.presetIds);
        claimNew (mine, before->presetIds);
    }

    // Packs this edit deleted.
    for (const auto& old : base.packs)
    {
        if (findPack (edited.packs, old.name) != nullptr
            || std::find (renamedFrom.begin(), renamedFrom.end(), old.name) != renamedFrom.end())
            continue;

        out.packs.erase (std::remove_if (out.packs.begin(), out.packs.end(),
                                         [&old] (const Snapshot::PackEntry& p) { return p.name == old.name; }),
                         out.packs.end());
    }

    for (const auto& [id, owner] : claims)
        for (auto& pack : out.packs)
            if (pack.name != owner)
                pack.presetIds.erase (id);

    return out;
}

std::unique_ptr<BWSafeFiles::PreparedFile> prepareWrite (const juce::File& target, const Snapshot& snapshot)
{
    const auto document = createDocument (snapshot);

    {
        const std::lock_guard<std::mutex> l (hookLock());
        if (hook())
            hook()();
    }

    juce::MemoryBlock text;
    {
        juce::MemoryOutputStream out (text, false);
        document->writeTo (out);
    }

    // A file larger than the reader takes would cost every slot, favourite and pack at the
    // next start: such a write fails as any other, and the file on disk stays whole.
    if ((juce::int64) text.getSize() > maxFileSize)
        return nullptr;

    auto prepared = std::make_unique<BWSafeFiles::PreparedFile> (target, [&text] (juce::OutputStream& out)
                                                                  { return out.write (text.getData(), text.getSize()); });
    return prepared->isReady() ? std::move (prepared) : nullptr;
}
} // namespace BWPresetLibraryFile

namespace
{
// Counts the library writes running at once (a test probe).
struct WriteInFlight
{
    WriteInFlight()
    {
        const int now = ++BWPresetLibraryFile::writesInFlight();
        auto& peak = BWPresetLibraryFile::peakWritesInFlight();
        for (int seen = peak.load(); now > seen && ! peak.compare_exchange_weak (seen, now);)
        {
        }
    }

    ~WriteInFlight() { --BWPresetLibraryFile::writesInFlight(); }
};
} // namespace

//==============================================================================
BWLibraryWriter::BWLibraryWriter (BWJobPool& p, juce::File t)
    : pool (p), target (std::move (t))
{
}

void BWLibraryWriter::setKnown (BWPresetLibraryFile::Snapshot snapshot)
{
    const std::lock_guard<std::mutex> l (lock);
    known = std::move (snapshot);
}

void BWLibraryWriter::submit (BWPresetLibraryFile::Snapshot snapshot)
{
    {
        const std::lock_guard<std::mutex> l (lock);

        // Edits still waiting fold into one: from the library before the first of them to now.
        if (waiting)
            waiting->edited = snapshot;
        else
            waiting = Edit { known, snapshot };

        known = std::move (snapshot);

        if (jobQueued)
            return;

        jobQueued = true;
    }

    // No thread to write it: the edit is written now, on this thread, rather than lost.
    if (! pool.addJob ([this] { runQueued(); }))
        flush();
}

bool BWLibraryWriter::isBusy() const
{
    const std::lock_guard<std::mutex> l (lock);
    return jobQueued;
}

void BWLibraryWriter::runQueued()
{
    notificationsDeferred = true;

    for (;;)
    {
        std::optional<Edit> next;
        bool settledWithNews = false;
        {
            const std::lock_guard<std::mutex> l (lock);

            // A pool told to stop leaves what still waits to the write made at close.
            if (! waiting || BWJobPool::currentJobShouldExit())
            {
                jobQueued = false;
                settledWithNews = reloadRequested || failedWrites > 0 || revertTo.has_value();
            }
            else
            {
                next = std::move (waiting);
                waiting.reset();
            }
        }

        if (! next)
        {
            if (settledWithNews && onSettled)
                onSettled();

            return;
        }

        writeOne (*next, BWFileLock::poolWaitMilliseconds());
    }
}

void BWLibraryWriter::writeOne (const Edit& edit, int lockWaitMilliseconds)
{
    const std::lock_guard<std::mutex> l (writeLock);
    const WriteInFlight counted;

    // What the file holds with this edit applied, written beside it. Made before the lock is
    // taken, so that another instance's write waits only for the look and the rename below.
    struct Merged
    {
        std::optional<juce::MemoryBlock> bytes;
        BWPresetLibraryFile::FileState state = BWPresetLibraryFile::FileState::missing;
        BWPresetLibraryFile::Snapshot onDisk, result;
        std::unique_ptr<BWSafeFiles::PreparedFile> file;
    };

    const auto mergeWithTheFile = [&]
    {
        Merged m;
        m.bytes = BWPresetLibraryFile::readBytes (target);
        m.state = BWPresetLibraryFile::parse (m.bytes, m.onDisk);
        m.result = m.state == BWPresetLibraryFile::FileState::read ? BWPresetLibraryFile::merge (m.onDisk, edit.base, edit.edited)
                                                                   : edit.edited;
        m.file = BWPresetLibraryFile::prepareWrite (target, m.result);
        return m;
    };

    auto merged = mergeWithTheFile();
    const BWFileLock fileLock (target, lockWaitMilliseconds, BWJobPool::currentJobShouldExit);

    if (fileLock.busy())
    {
        lockStayedBusy (edit);
        return;
    }

    // Another instance wrote the file since it was read: merged again, now under the lock.
    if (BWPresetLibraryFile::readBytes (target) != merged.bytes)
        merged = mergeWithTheFile();

    const auto* onDisk = merged.state == BWPresetLibraryFile::FileState::read ? &merged.onDisk : nullptr;

    // A file that cannot be read may still hold the user's slots, favourites and packs: it
    // goes aside before it is replaced, and while that fails nothing is written. The old file
    // stays whole when the write fails.
    if (merged.file == nullptr
        || (merged.state == BWPresetLibraryFile::FileState::unreadable && ! BWSafeFiles::moveAside (target)))
    {
        failed (edit, onDisk);
        return;
    }

    targetUnreadable = false;

    if (! merged.file->commit())
    {
        failed (edit, onDisk);
        return;
    }

    const std::lock_guard<std::mutex> ll (lock);
    revertTo.reset();

    if (! (merged.result == edit.edited))
        reloadRequested = true;
}

void BWLibraryWriter::failed (const Edit& edit, const BWPresetLibraryFile::Snapshot* onDisk)
{
    const std::lock_guard<std::mutex> l (lock);
    ++failedWrites;
    revertTo = onDisk != nullptr ? *onDisk : edit.base;

    // The edit is not lost from the next write: that one starts from before it, so a write
    // that succeeds later stores it after all (unless the library was put back meanwhile).
    if (waiting)
        waiting->base = edit.base;
    else
        known = edit.base;
}

void BWLibraryWriter::lockStayedBusy (const Edit& edit)
{
    const std::lock_guard<std::mutex> l (lock);

    // The pool is stopping: the edit waits again, for the write made at close.
    if (BWJobPool::currentJobShouldExit())
    {
        if (waiting)
            waiting->base = edit.base;
        else
            waiting = edit;

        return;
    }

    // Nothing was wrong with the edit: it stays on screen and the next write, which starts
    // from before it, stores it too.
    ++failedWrites;

    if (waiting)
        waiting->base = edit.base;
    else
        known = edit.base;
}

BWLibraryWriter::Outcome BWLibraryWriter::takeOutcome()
{
    const std::lock_guard<std::mutex> l (lock);
    Outcome outcome;
    outcome.failedWrites = std::exchange (failedWrites, 0);

    if (! jobQueued)
    {
        outcome.revertTo = std::move (revertTo);
        revertTo.reset();
        outcome.reload = std::exchange (reloadRequested, false);
    }

    return outcome;
}

void BWLibraryWriter::keepTargetAside()
{
    if (! targetUnreadable.exchange (true))
        untold = true;
}

bool BWLibraryWriter::takeNewsOfKeepingAside()
{
    return std::exchange (untold, false);
}

void BWLibraryWriter::flush()
{
    std::optional<Edit> next;
    {
        const std::lock_guard<std::mutex> l (lock);
        next = std::move (waiting);
        waiting.reset();
        jobQueued = false;
    }

    // On the message thread (at close, or without a pool thread): it must not wait long.
    if (next)
        writeOne (*next, BWFileLock::messageThreadWaitMilliseconds);
}
