#include "plugin/BWPresetLibraryFile.h"

#include "model/BWConstants.h"
#include "plugin/BWSafeFiles.h"

#include "framework/BWValue.h"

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
        parent.createNewChildElement (childName)->addTextElement (id);
}
} // namespace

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
        s.packs.push_back ({ pack->name, pack->author, pack->description, pack->imageName, pack->presetIds });

    return s;
}

std::unique_ptr<juce::XmlElement> createDocument (const Snapshot& s)
{
    auto root = std::make_unique<juce::XmlElement> (presetLibraryTag);

    for (int i = 0; i < BWPresetManager::numFastSlots; ++i)
        root->setAttribute ("fp-" + juce::String (i), s.fastSlots[(size_t) i]);

    appendIds (*root->createNewChildElement ("Favorite"), "F", s.favourites);
    appendIds (*root->createNewChildElement ("Smart"), "S", s.smart);

    auto* packs = root->createNewChildElement ("Packs");

    for (const auto& pack : s.packs)
    {
        auto* e = packs->createNewChildElement ("Pack");
        e->setAttribute ("name", pack.name);
        e->setAttribute ("author", pack.author);
        e->setAttribute ("description", pack.description);
        e->setAttribute ("image", pack.imageName);
        appendIds (*e, "P", pack.presetIds);
    }

    return root;
}

bool write (const juce::File& target, const Snapshot& snapshot)
{
    const auto document = createDocument (snapshot);

    const int now = ++writesInFlight();
    for (int peak = peakWritesInFlight().load(); now > peak && ! peakWritesInFlight().compare_exchange_weak (peak, now);)
    {
    }

    {
        const std::lock_guard<std::mutex> l (hookLock());
        if (hook())
            hook()();
    }

    const bool ok = BWSafeFiles::writeXmlAtomically (target, *document);
    --writesInFlight();
    return ok;
}
} // namespace BWPresetLibraryFile

//==============================================================================
BWLibraryWriter::BWLibraryWriter (juce::ThreadPool& p, juce::File t)
    : pool (p), target (std::move (t))
{
}

void BWLibraryWriter::submit (BWPresetLibraryFile::Snapshot snapshot)
{
    const std::lock_guard<std::mutex> l (lock);
    waiting = std::move (snapshot);

    if (jobQueued)
        return;

    jobQueued = true;
    pool.addJob ([this] { runQueued(); });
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
        std::optional<BWPresetLibraryFile::Snapshot> next;
        {
            const std::lock_guard<std::mutex> l (lock);

            if (! waiting)
            {
                jobQueued = false;
                return;
            }

            next = std::move (waiting);
            waiting.reset();
        }

        writeOne (*next);
    }
}

void BWLibraryWriter::writeOne (const BWPresetLibraryFile::Snapshot& snapshot)
{
    // A failed write is skipped silently; the old file stays whole.
    const std::lock_guard<std::mutex> l (writeLock);

    if (targetUnreadable.load())
    {
        if (target.exists() && ! BWSafeFiles::moveAside (target))
            return;

        targetUnreadable = false;
    }

    BWPresetLibraryFile::write (target, snapshot);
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
    std::optional<BWPresetLibraryFile::Snapshot> next;
    {
        const std::lock_guard<std::mutex> l (lock);
        next = std::move (waiting);
        waiting.reset();
        jobQueued = false;
    }

    if (next)
        writeOne (*next);
}
