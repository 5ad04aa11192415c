#include "work/worker_pool.hpp"

#include <algorithm>
#include <iostream>
#include <nlohmann/json.hpp>

#ifdef __linux__
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace murmika::work {
namespace {

void log_stray_error(const char* what) {
    std::cerr << nlohmann::json({{"level", "error"}, {"worker", what}})
                     .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
              << '\n';
}

// Linux gives each thread its own nice value; elsewhere the pool runs at normal priority.
void run_in_background() {
#ifdef __linux__
    const auto self = static_cast<id_t>(::gettid());
    const int current = ::getpriority(PRIO_PROCESS, self);
    ::setpriority(PRIO_PROCESS, self, std::min(19, current + WorkerPool::kBackgroundNice));
#endif
}

// The cores this process may run on: fewer than the machine's under a CPU affinity mask (taskset,
// containers).
unsigned usable_cores() {
#ifdef __linux__
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        return static_cast<unsigned>(CPU_COUNT(&allowed));
    }
#endif
    return std::thread::hardware_concurrency();
}

}  // namespace

std::size_t WorkerPool::threads_for(unsigned cores) {
    return std::clamp<std::size_t>(cores / 2, 1, kMaxThreads);
}

WorkerPool::WorkerPool(std::size_t threads, std::size_t max_queued) : max_queued_(max_queued) {
    const auto count = threads > 0 ? threads : threads_for(usable_cores());
    threads_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) threads_.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool() {
    std::deque<std::function<void()>> dropped;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(waiting_);
    }
    wake_.notify_all();
    for (auto& thread : threads_) thread.join();
}

bool WorkerPool::submit(std::function<void()> job) {
    {
        const std::lock_guard lock(mutex_);
        if (stopping_ || waiting_.size() + running_ >= max_queued_) return false;
        waiting_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

void WorkerPool::run() {
    run_in_background();
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        if (stopping_) return;
        auto job = std::move(waiting_.front());
        waiting_.pop_front();
        ++running_;
        lock.unlock();
        try {
            job();
        } catch (const std::exception& error) {
            // Jobs report their own failures; this only keeps a stray one from ending the process.
            log_stray_error(error.what());
        } catch (...) {
            log_stray_error("unknown error");
        }
        job = nullptr;  // its captures go before the slot is given back
        lock.lock();
        --running_;
    }
}

}  // namespace murmika::work
