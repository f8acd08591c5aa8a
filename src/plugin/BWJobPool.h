#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Runs the preset library's jobs (juce::ThreadPoolJob, as juce::ThreadPool would) on a few
// threads of its own. Stopping asks running jobs to exit and waits for the threads to end,
// however long they take. juce::ThreadPool instead cancels a thread that has not ended
// 500 ms after being asked to (one not scheduled in time on a loaded machine), and the
// cancellation's unwinding, swallowed by JUCE's thread code, aborts the host.
class BWJobPool
{
public:
    // Starts up to numThreads threads (at least one is tried); fewer when the system refuses.
    explicit BWJobPool (int numThreads);
    ~BWJobPool();

    // Queues the job; false when no thread can run it (none could be started, or the pool
    // is stopped): the job is then not run, and deleted if the pool was to delete it.
    bool addJob (juce::ThreadPoolJob* job, bool deleteJobWhenFinished);
    bool addJob (std::function<void()> job);

    // Takes out the jobs not yet started and waits for the running ones (told to exit when
    // interruptRunningJobs) up to timeOutMs, forever when negative. True when none is left.
    bool removeAllJobs (bool interruptRunningJobs, int timeOutMs);

    // Removes every job, waits for the running ones and ends the threads; later jobs are
    // refused. Idempotent; the destructor calls it.
    void stop();

    // Jobs queued or running.
    int getNumJobs() const;
    int getNumThreads() const;

    // The job running on the calling thread, or null.
    static juce::ThreadPoolJob* getCurrentJob() noexcept;

    // Whether the calling thread runs a job that was told to exit (the pool is stopping):
    // a job waiting for something gives up then.
    static bool currentJobShouldExit() noexcept;

    // Starts a thread running the body. Null: std::thread. Tests replace it; it may throw
    // std::system_error, as std::thread does when the system has no thread to give.
    static std::function<std::thread (std::function<void()>)> threadStarter;

private:
    struct Entry
    {
        juce::ThreadPoolJob* job = nullptr;
        bool owned = false;
        bool running = false;
        // Tells entries apart where a job's address may be reused by a later job.
        std::uint64_t id = 0;
    };

    // With the lock held: starts one more thread; false when the system refuses.
    bool startThread();
    void runThread();
    bool isQueued (std::uint64_t id) const;

    mutable std::mutex lock;
    std::condition_variable jobAdded, jobEnded;
    std::vector<Entry> jobs;
    std::vector<std::thread> threads;
    std::uint64_t nextId = 0;
    bool stopping = false;

    JUCE_DECLARE_NON_COPYABLE (BWJobPool)
};
