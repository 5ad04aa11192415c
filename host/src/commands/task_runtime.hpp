#pragma once
// The host's asynchronous runtime: command tasks run on a small pool of workers; work that
// blocks (dialogs, file writes, starting programs) goes to a separate, larger blocking pool so
// that waiting never starves the command workers.
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <functional>
#include <future>
#include <memory>
#include <type_traits>

namespace murmika::commands {

class TaskRuntime {
  public:
    TaskRuntime(std::size_t task_workers = 2, std::size_t blocking_workers = 8);
    ~TaskRuntime();
    TaskRuntime(const TaskRuntime&) = delete;
    TaskRuntime& operator=(const TaskRuntime&) = delete;

    void spawn(std::function<void()> task);

    // Runs `work` on the blocking pool; the future carries its result.
    template <class Work>
    auto spawn_blocking(Work work) -> std::future<std::invoke_result_t<Work>> {
        using Value = std::invoke_result_t<Work>;
        auto job = std::make_shared<std::packaged_task<Value()>>(std::move(work));
        auto future = job->get_future();
        boost::asio::post(blocking_, [job] { (*job)(); });
        return future;
    }

    // Waits for every queued task and blocking job, then stops the workers.
    void shutdown();

  private:
    boost::asio::thread_pool tasks_;
    boost::asio::thread_pool blocking_;
};

}  // namespace murmika::commands
