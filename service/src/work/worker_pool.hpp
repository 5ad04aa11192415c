#pragma once

// Threads for CPU-heavy work (password hashing, compressing static files) so the network thread
// never waits on it. Three bounds keep that work from crowding out everyone else:
// - fewer threads than cores (half of them, at least one, at most `kMaxThreads`), so the network
//   thread always finds a core, and memory stays bounded (each Argon2id run holds 64 MiB);
// - the threads run at a lower priority than the network thread (nice `kBackgroundNice` on
//   Linux), so under load the kernel serves requests first;
// - the queue is bounded: when it is full, submit() refuses and the caller answers "busy"
//   instead of piling up work without limit.
//
// Jobs must not touch the database or the hub: those belong to the network thread. A job that
// needs them posts its result back there.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace murmika::work {

class WorkerPool {
  public:
    static constexpr std::size_t kMaxThreads = 4;
    static constexpr int kBackgroundNice = 10;

    // The pool's size on a machine with `cores` cores (0: unknown).
    static std::size_t threads_for(unsigned cores);

    // threads 0 = threads_for(the cores this process may use).
    WorkerPool(std::size_t threads, std::size_t max_queued);
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    // Jobs not yet started are dropped; running ones are waited for.
    ~WorkerPool();

    // False when max_queued jobs are already waiting or running.
    [[nodiscard]] bool submit(std::function<void()> job);
    std::size_t threads() const { return threads_.size(); }

  private:
    void run();

    std::size_t max_queued_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> waiting_;
    std::size_t running_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;  // last: started once the rest is ready
};

}  // namespace murmika::work
