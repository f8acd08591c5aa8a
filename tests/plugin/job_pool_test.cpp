#include "plugin/BWJobPool.h"

#include "pack_zip_helpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <system_error>

namespace job_pool_test
{

using namespace packtest;

namespace
{
// The system refuses the first `refusals` threads asked for, as std::thread does under a
// thread limit, then gives them.
struct ScopedThreadRefusals
{
    explicit ScopedThreadRefusals (int refusals)
    {
        BWJobPool::threadStarter = [left = std::make_shared<std::atomic<int>> (refusals)] (std::function<void()> body)
        {
            if (left->fetch_sub (1) > 0)
                throw std::system_error (std::make_error_code (std::errc::resource_unavailable_try_again));

            return std::thread (std::move (body));
        };
    }
    ~ScopedThreadRefusals() { BWJobPool::threadStarter = nullptr; }
};

struct CountedJob : juce::ThreadPoolJob
{
    CountedJob (std::atomic<int>& r, std::atomic<int>& d) : juce::ThreadPoolJob ("counted"), ran (r), deleted (d) {}
    ~CountedJob() override { ++deleted; }
    JobStatus runJob() override
    {
        ++ran;
        return jobHasFinished;
    }
    std::atomic<int>& ran;
    std::atomic<int>& deleted;
};
} // namespace

TEST (JobPool, ThreadsRefusedAreAskedForAgainByTheNextJob)
{
    struct Case
    {
        int refusals, threadsAtStart, threadsAfterJob;
        bool jobRuns;
    };
    const Case cases[] = { { 0, 2, 2, true }, { 1, 0, 1, true }, { 1000, 0, 0, false } };

    for (const auto& c : cases)
    {
        ScopedThreadRefusals refusals (c.refusals);
        std::atomic<int> ran { 0 }, deleted { 0 };
        {
            BWJobPool pool (2);
            EXPECT_EQ (pool.getNumThreads(), c.threadsAtStart) << c.refusals << " refused";
            EXPECT_EQ (pool.addJob (new CountedJob (ran, deleted), true), c.jobRuns) << c.refusals << " refused";
            EXPECT_EQ (pool.getNumThreads(), c.threadsAfterJob) << c.refusals << " refused";

            // Jobs not yet started when the pool goes are dropped: this one is waited for.
            while (pool.getNumJobs() > 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        EXPECT_EQ (ran.load(), c.jobRuns ? 1 : 0) << c.refusals << " refused";
        EXPECT_EQ (deleted.load(), 1) << c.refusals << " refused";
    }
}

// A library whose pool got no thread: each job takes the course its own failure would take,
// the library file is written on the calling thread, and closing neither throws nor aborts.
TEST (JobPool, LibraryWithoutAThreadFailsEachJobAsItWouldFail)
{
    plugintest::ScopedDataHome home;
    ScopedThreadRefusals refusals (1000);
    BWProcessor processor;
    auto& m = processor.manager;
    auto& library = m.presetManager;
    presettest::PopupRecorder popups (m);
    ASSERT_EQ (library.pool.getNumThreads(), 0);

    library.favouriteIds = { "UKept" };
    library.saveContent();
    EXPECT_TRUE (library.libraryFile.loadFileAsString().contains ("UKept"));

    library.packs.push_back (makePack ("Mix", { "FINIT" }));
    const auto archive = home.folder.getChildFile ("Mix.thpack");
    std::atomic<int> finished { 0 };
    library.exportPack (0, archive, [&] { ++finished; });
    library.importPack (juce::URL (archive));
    library.setPackImage (0, {}, juce::Image (juce::Image::ARGB, 4, 4, true), library.packs[0].get());
    settle (m);

    EXPECT_EQ (finished.load(), 1);
    EXPECT_FALSE (archive.exists());
    ASSERT_EQ (popups.popups.size(), 3u);
    EXPECT_EQ (popups.popups[0].first, BWPopupType::packExportFailed);
    EXPECT_EQ (popups.popups[1].first, BWPopupType::packImportFailed);
    EXPECT_EQ (popups.popups[2].first, BWPopupType::imageLoadFailed);
}
} // namespace job_pool_test
