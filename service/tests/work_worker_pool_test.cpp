/*
 * Checks how WorkerPool sizes itself, what priority its jobs run at, and how it bounds unfinished
 * work. Jobs report back through promises and atomics local to each test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "work/worker_pool.hpp"

#ifdef __linux__
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

using murmika::work::WorkerPool;

TEST(WorkerPool, LeavesCoresToTheNetworkThread) {
    // Expected values follow half the cores, at least 1 and at most 4: 3 gives 1, 15 gives 7 and
    // is capped to 4.
    const struct {
        unsigned cores;
        std::size_t threads;
    } cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {8, 4}, {15, 4}, {64, 4}};
    for (const auto& c : cases) {
        EXPECT_EQ(WorkerPool::threads_for(c.cores), c.threads) << c.cores << " cores";
    }
    // The floor of 2 lets a single thread pass where the core count is 1 or reported as 0.
    const WorkerPool pool(0, 8);
    EXPECT_LT(pool.threads(), std::max(2u, std::thread::hardware_concurrency()));
}

#ifdef __linux__
TEST(WorkerPool, JobsRunBelowTheCallersPriority) {
    std::promise<int> seen;
    WorkerPool pool(1, 8);
    // On Linux nice values are per thread, so the job must query its own thread id.
    ASSERT_TRUE(pool.submit(
        [&seen] { seen.set_value(::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()))); }));
    const int mine = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    // Nice stops at 19, so the expected sum is clamped.
    EXPECT_EQ(seen.get_future().get(), std::min(19, mine + WorkerPool::kBackgroundNice));
}
#endif

TEST(WorkerPool, RefusesPastItsBoundAndTakesWorkAgainOnceThereIsRoom) {
    std::promise<void> release;
    const auto gate = release.get_future().share();
    std::atomic<int> done{0};
    WorkerPool pool(1, 3);  // after what its jobs use, so it ends first
    const auto blocked = [gate, &done] {
        gate.wait();
        ++done;
    };
    // One running, two waiting: full.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(pool.submit(blocked)) << i;
    // The closed gate keeps all three jobs unfinished, so no slot can free up before this call.
    EXPECT_FALSE(pool.submit(blocked));
    release.set_value();
    while (done < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The slot is given back once a job is over, a moment after it counted itself done.
    bool accepted = false;
    // Bounded retries make a lost slot fail the test instead of hanging it.
    for (int i = 0; i < 1000 && !accepted; ++i) {
        accepted = pool.submit([&done] { ++done; });
        if (!accepted) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(accepted);
}

}  // namespace
