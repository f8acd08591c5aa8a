#pragma once

#include <juce_core/juce_core.h>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// Several instances of the plug-in (one per track) share the data folder. A file they all
// rewrite is read, merged and replaced under this advisory lock, held on "<name>.lock" beside
// it for the lifetime of the object, so that no instance writes over an edit it has not seen.
// Where the lock file can be neither created nor opened (a read-only folder) nothing is
// locked; the write that follows fails there anyway.
class BWFileLock
{
public:
    explicit BWFileLock (const juce::File& guarded)
    {
        const auto path = guarded.getSiblingFile (guarded.getFileName() + ".lock").getFullPathName();

        fd = ::open (path.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);

        if (fd < 0)
            fd = ::open (path.toRawUTF8(), O_RDONLY | O_CLOEXEC);

        if (fd < 0)
            return;

        while (::flock (fd, LOCK_EX) != 0)
        {
            if (errno != EINTR)
            {
                ::close (fd);
                fd = -1;
                return;
            }
        }
    }

    // Closing the descriptor releases the lock.
    ~BWFileLock()
    {
        if (fd >= 0)
            ::close (fd);
    }

    BWFileLock (const BWFileLock&) = delete;
    BWFileLock& operator= (const BWFileLock&) = delete;

private:
    int fd = -1;
};
