/*
 * Runs queued juce::ThreadPoolJob objects on worker threads that share one mutex-guarded queue.
 * addJob appends an Entry and wakes one worker. A worker marks the first entry not yet running,
 * runs it outside the lock, and then either queues it again at the back or erases it, signals
 * jobEnded and deletes it when owned. Running entries stay in the queue, so removeAllJobs can wait
 * for their ids to vanish. stop sets stopping, drains the queue through removeAllJobs and joins
 * the threads.
 */
#include "plugin/BWJobPool.h"

#include <algorithm>
#include <chrono>
#include <cxxabi.h>
#include <system_error>

std::function<std::thread (std::function<void()>)> BWJobPool::threadStarter;

namespace
{
// Set on a pool thread only while runJob is executing.
thread_local juce::ThreadPoolJob* currentJob = nullptr;

struct FunctionJob final : juce::ThreadPoolJob
{
    explicit FunctionJob (std::function<void()> f) : juce::ThreadPoolJob ("function"), body (std::move (f)) {}

    JobStatus runJob() override
    {
        body();
        // A function job runs once and is never queued again.
        return jobHasFinished;
    }

    std::function<void()> body;
};
} // namespace

BWJobPool::BWJobPool (int numThreads)
{
    // startThread expects the lock held; new threads block in runThread until the constructor
    // releases it.
    const std::lock_guard<std::mutex> l (lock);

    // One attempt is made even when numThreads is zero or negative; the first refusal stops the
    // loop.
    for (int i = 0; i < std::max (1, numThreads); ++i)
        if (! startThread())
            break;
}

BWJobPool::~BWJobPool()
{
    stop();
}

bool BWJobPool::startThread()
{
    // With space reserved before the thread exists, push_back cannot fail after it starts, so no
    // joinable std::thread is destroyed (that would call std::terminate).
    threads.reserve (threads.size() + 1);

    try
    {
        std::function<void()> body = [this] { runThread(); };
        auto thread = threadStarter ? threadStarter (std::move (body)) : std::thread (std::move (body));

        // A starter may report refusal by returning an empty thread.
        if (! thread.joinable())
            return false;

        threads.push_back (std::move (thread));
        return true;
    }
    catch (const std::system_error&)
    {
        return false;
    }
}

bool BWJobPool::addJob (juce::ThreadPoolJob* job, bool deleteJobWhenFinished)
{
    jassert (job != nullptr);
    {
        const std::lock_guard<std::mutex> l (lock);

        // A pool left without threads tries again: the system may have one to give now.
        if (! stopping && (! threads.empty() || startThread()))
        {
            // A new entry is not running and gets a fresh id; one sleeping worker is woken.
            jobs.push_back ({ job, deleteJobWhenFinished, false, nextId++ });
            jobAdded.notify_one();
            return true;
        }
    }

    // Deleted outside the lock.
    if (deleteJobWhenFinished)
        delete job;

    return false;
}

bool BWJobPool::addJob (std::function<void()> job)
{
    return addJob (new FunctionJob (std::move (job)), true);
}

bool BWJobPool::isQueued (std::uint64_t id) const
{
    // Called with the lock held, from the ended predicate of removeAllJobs.
    return std::any_of (jobs.begin(), jobs.end(), [id] (const Entry& e) { return e.id == id; });
}

bool BWJobPool::removeAllJobs (bool interruptRunningJobs, int timeOutMs)
{
    std::vector<std::uint64_t> running;
    std::vector<juce::ThreadPoolJob*> unstarted;
    std::unique_lock<std::mutex> l (lock);

    // Running entries stay, and their threads erase them. Unstarted entries go now; owned ones are
    // collected for deletion, while others stay with their caller.
    for (auto it = jobs.begin(); it != jobs.end();)
    {
        if (it->running)
        {
            running.push_back (it->id);

            if (interruptRunningJobs)
                it->job->signalJobShouldExit();

            ++it;
        }
        else
        {
            if (it->owned)
                unstarted.push_back (it->job);

            it = jobs.erase (it);
        }
    }

    // Checked by id because a job's address may be reused. Jobs added during the wait are not
    // waited for.
    const auto ended = [this, &running]
    { return std::none_of (running.begin(), running.end(), [this] (std::uint64_t id) { return isQueued (id); }); };

    bool allEnded = true;

    if (timeOutMs < 0)
        jobEnded.wait (l, ended);
    else
        allEnded = jobEnded.wait_for (l, std::chrono::milliseconds (timeOutMs), ended);

    // Unstarted jobs are deleted with the lock released.
    l.unlock();

    for (auto* job : unstarted)
        delete job;

    return allEnded;
}

void BWJobPool::stop()
{
    // A pool thread cannot wait for itself to end.
    jassert (getCurrentJob() == nullptr);

    // Threads take no more jobs; a running job is asked to exit and its thread ends after it.
    {
        const std::lock_guard<std::mutex> l (lock);
        // Set under the lock, so a worker evaluating its wait predicate cannot miss it.
        stopping = true;
    }
    jobAdded.notify_all();

    removeAllJobs (true, -1);

    std::vector<std::thread> ending;
    {
        const std::lock_guard<std::mutex> l (lock);
        // Joined outside the lock, because exiting workers need it to see stopping. A second call
        // finds no threads, which makes stop idempotent.
        ending.swap (threads);
    }

    for (auto& t : ending)
        if (t.joinable())
            t.join();
}

int BWJobPool::getNumJobs() const
{
    const std::lock_guard<std::mutex> l (lock);
    return (int) jobs.size();
}

int BWJobPool::getNumThreads() const
{
    const std::lock_guard<std::mutex> l (lock);
    return (int) threads.size();
}

bool BWJobPool::currentJobShouldExit() noexcept
{
    return currentJob != nullptr && currentJob->shouldExit();
}

juce::ThreadPoolJob* BWJobPool::getCurrentJob() noexcept
{
    return currentJob;
}

void BWJobPool::runThread()
{
    std::unique_lock<std::mutex> l (lock);

    for (;;)
    {
        auto next = jobs.end();
        // The predicate also finds the next entry. It runs under the lock at each wake-up.
        jobAdded.wait (l,
                       [&]
                       {
                           next = std::find_if (jobs.begin(), jobs.end(), [] (const Entry& e) { return ! e.running; });
                           return stopping || next != jobs.end();
                       });

        // Checked before the queue, so once stopping no queued job starts.
        if (stopping)
            return;

        // Other workers skip this entry, and removeAllJobs waits for it.
        next->running = true;
        const auto id = next->id;
        auto* job = next->job;
        l.unlock();

        auto status = juce::ThreadPoolJob::jobHasFinished;
        currentJob = job;

        try
        {
            status = job->runJob();
        }
        catch (const abi::__forced_unwind&)
        {
            // A thread being cancelled must unwind to its end: swallowing that aborts.
            throw;
        }
        catch (...)
        {
            // A job must not throw; one that does has finished, and the host never sees it.
            jassertfalse;
        }

        currentJob = nullptr;
        l.lock();

        // Found again by id, because the vector may have shifted or reallocated while unlocked.
        const auto entry = std::find_if (jobs.begin(), jobs.end(), [id] (const Entry& e) { return e.id == id; });
        jassert (entry != jobs.end());

        // Requeued only when the job asks for it and neither it nor the pool was told to stop;
        // otherwise it has ended.
        if (status == juce::ThreadPoolJob::jobNeedsRunningAgain && ! job->shouldExit() && ! stopping)
        {
            // Behind the jobs waiting, as juce::ThreadPool does.
            auto again = *entry;
            again.running = false;
            jobs.erase (entry);
            jobs.push_back (again);
            continue;
        }

        const bool owned = entry->owned;
        jobs.erase (entry);
        // Several removeAllJobs callers may be waiting.
        jobEnded.notify_all();

        if (owned)
        {
            // The lock is released so the job's destructor runs without it.
            l.unlock();
            delete job;
            l.lock();
        }
    }
}
