/*
 * Starts one thread per event loop, hands the loops out in turn, and stops them all before joining
 * any thread.
 */
#include "hub/lanes.hpp"

#include <algorithm>
#include <boost/asio/post.hpp>

namespace murmika::hub {

// Without the work guard, run() on the loop would return as soon as no task was queued, ending the
// thread.
IoLane::IoLane() : work_(boost::asio::make_work_guard(io_)) {}

void IoLane::run(std::function<void()> task) {
    boost::asio::post(io_, std::move(task));
}

Lanes::Lanes(std::size_t count) {
    if (count == 0) {
        const auto cores = static_cast<std::size_t>(std::thread::hardware_concurrency());
        // 8 cores give 7 lanes; 1 core, or 0 when the number is unknown, gives 1.
        count = std::max<std::size_t>(1, cores > 1 ? cores - 1 : 1);
    }
    for (std::size_t i = 0; i < count; ++i) {
        auto lane = std::make_unique<IoLane>();
        auto& io = lane->io_;
        lane->thread_ = std::thread([&io] { io.run(); });
        lanes_.push_back(std::move(lane));
    }
}

Lanes::~Lanes() {
    stop();
}

IoLane& Lanes::next() {
    auto& lane = *lanes_[next_];
    next_ = (next_ + 1) % lanes_.size();
    return lane;
}

void Lanes::stop() {
    for (auto& lane : lanes_) {
        lane->work_.reset();
        lane->io_.stop();
    }
    for (auto& lane : lanes_) {
        if (lane->thread_.joinable()) lane->thread_.join();
    }
}

}  // namespace murmika::hub
