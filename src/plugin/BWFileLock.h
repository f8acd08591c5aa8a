#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// Several instances of the plug-in (one per track) share the data folder. A file they all
// rewrite is read, merged and replaced under this advisory lock, held on "<name>.lock" beside
// it for the lifetime of the object, so that no instance writes over an edit it has not seen.
// Where the lock file can be neither created nor opened (a read-only folder, or a link standing
// at its name, which is never followed: it could lead anywhere outside the data folder)
// nothing is locked; the write that follows goes on as it would without other instances.
// Another holder is waited for up to the caller's bound: past that the lock is busy() and the
// caller writes nothing now.
class BWFileLock
{
public:
    // The bound where a thread must not block: the message thread (a preset save, the rhythmic
    // presets' save, the library's last write at close). A save that cannot get the lock
    // within it is finished on the pool instead, or fails where there is no pool to take it.
    static constexpr int messageThreadWaitMilliseconds = 1000;

    // The bound for work on the pool (a preset save handed over by the message thread, the
    // library writer, an import's end and its look-and-rename): any ordinary write of another
    // instance, even of a large library on a loaded machine, ends well within it; only a
    // holder that keeps the lock far longer (a stuck or stopped process) makes the write fail,
    // and that is told. Well within the minute after which a starting instance removes a
    // temporary file (a write prepares its file before it waits). Tests shorten it.
    static int poolWaitMilliseconds() noexcept { return poolWait().load(); }
    static void setPoolWaitForTests (int milliseconds) noexcept { poolWait() = milliseconds > 0 ? milliseconds : defaultPoolWait; }

    // Waits up to maxWaitMilliseconds in all, however many attempts it takes. giveUp, when
    // given, is asked between attempts (a pool job told to exit stops waiting).
    explicit BWFileLock (const juce::File& guarded, int maxWaitMilliseconds = messageThreadWaitMilliseconds,
                         const std::function<bool()>& giveUp = {})
    {
        const auto path = guarded.getSiblingFile (guarded.getFileName() + ".lock").getFullPathName();

        fd = ::open (path.toRawUTF8(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);

        if (fd < 0)
            fd = ::open (path.toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);

        if (fd < 0)
            return;

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (maxWaitMilliseconds);
        auto pause = std::chrono::milliseconds (1);

        while (::flock (fd, LOCK_EX | LOCK_NB) != 0)
        {
            const bool heldElsewhere = errno == EWOULDBLOCK;

            if (errno == EINTR)
                continue;

            const auto now = std::chrono::steady_clock::now();

            if (heldElsewhere && now < deadline && ! (giveUp && giveUp()))
            {
                // Never past the deadline: the last pause ends on it, and one more attempt
                // is made there.
                std::this_thread::sleep_for (std::min<std::chrono::steady_clock::duration> (pause, deadline - now));
                pause = std::min (pause * 2, std::chrono::milliseconds (20));
                continue;
            }

            ::close (fd);
            fd = -1;
            busyElsewhere = heldElsewhere;
            return;
        }
    }

    // Closing the descriptor releases the lock.
    ~BWFileLock()
    {
        if (fd >= 0)
            ::close (fd);
    }

    // Whether another holder kept the lock past the wait: the guarded write must not happen.
    bool busy() const { return busyElsewhere; }

    BWFileLock (const BWFileLock&) = delete;
    BWFileLock& operator= (const BWFileLock&) = delete;

private:
    static constexpr int defaultPoolWait = 30000;

    static std::atomic<int>& poolWait() noexcept
    {
        static std::atomic<int> milliseconds { defaultPoolWait };
        return milliseconds;
    }

    int fd = -1;
    bool busyElsewhere = false;
};
