#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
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
// Another holder is waited for only a short while, since saves wait here on the message
// thread: past that the lock is busy() and the caller writes nothing and says it failed.
class BWFileLock
{
public:
    // Long enough for any other instance's save, read-merge-write or folder listing; short
    // enough that a process that keeps the lock never freezes the editor.
    static constexpr int maxWaitMilliseconds = 1000;

    explicit BWFileLock (const juce::File& guarded)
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

            if (heldElsewhere && std::chrono::steady_clock::now() < deadline)
            {
                std::this_thread::sleep_for (pause);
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
    int fd = -1;
    bool busyElsewhere = false;
};
