/*
 * Runs command tasks and blocking work on two separate thread pools.
 */
#include "commands/task_runtime.hpp"

namespace murmika::commands {

TaskRuntime::TaskRuntime(std::size_t task_workers, std::size_t blocking_workers)
    : tasks_(task_workers), blocking_(blocking_workers) {}

TaskRuntime::~TaskRuntime() {
    shutdown();
}

void TaskRuntime::spawn(std::function<void()> task) {
    boost::asio::post(tasks_, std::move(task));
}

void TaskRuntime::shutdown() {
    // Tasks go first: one may still be waiting on a job it posts to the blocking pool.
    tasks_.join();
    blocking_.join();
}

}  // namespace murmika::commands
