/*
 * Runs jobs on a fixed set of threads and counts those waiting or running, so a full pool refuses
 * at once.
 */
#include "work/worker_pool.hpp"

#include <boost/asio/post.hpp>
#include <iostream>
#include <nlohmann/json.hpp>
#include <thread>

namespace murmika::work {
namespace {

std::size_t thread_count(std::size_t requested) {
    if (requested > 0) return requested;
    // hardware_concurrency may return 0 when the core count is unknown; the pool still needs one
    // thread.
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

WorkerPool::WorkerPool(std::size_t threads, std::size_t max_queued)
    : threads_(thread_count(threads)), max_queued_(max_queued), pool_(threads_) {}

WorkerPool::~WorkerPool() {
    // Jobs not yet started are dropped; join then waits for running ones, which still use queued_.
    pool_.stop();
    pool_.join();
}

bool WorkerPool::submit(std::function<void()> job) {
    // Taking the slot before checking keeps two callers from sharing the last one: with a limit of
    // 2 and 1 queued, one sees 1 and proceeds, the other sees 2 and gives its slot back.
    if (queued_.fetch_add(1) >= max_queued_) {
        queued_.fetch_sub(1);
        return false;
    }
    boost::asio::post(pool_, [this, job = std::move(job)] {
        try {
            job();
        } catch (const std::exception& error) {
            // Jobs report their own failures; this only keeps a stray one from ending the process.
            std::cerr << nlohmann::json({{"level", "error"}, {"worker", error.what()}})
                             .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                      << '\n';
        }
        queued_.fetch_sub(1);
    });
    return true;
}

}  // namespace murmika::work
