#pragma once

// Threads for CPU-heavy work (password hashing) so the network thread never waits on it. The
// queue is bounded: when it is full, submit() refuses and the caller answers "busy" instead of
// piling up work (and memory: each Argon2id run holds 64 MiB) without limit.
//
// Jobs must not touch the database or the hub: those belong to the network thread. A job that
// needs them posts its result back there.

#include <atomic>
#include <boost/asio/thread_pool.hpp>
#include <cstddef>
#include <functional>

namespace murmika::work {

class WorkerPool {
  public:
    // threads 0 = one per core.
    WorkerPool(std::size_t threads, std::size_t max_queued);
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    ~WorkerPool();

    // False when max_queued jobs are already waiting or running.
    [[nodiscard]] bool submit(std::function<void()> job);
    std::size_t threads() const { return threads_; }

  private:
    std::size_t threads_;
    std::size_t max_queued_;
    std::atomic<std::size_t> queued_{0};
    boost::asio::thread_pool pool_;
};

}  // namespace murmika::work
