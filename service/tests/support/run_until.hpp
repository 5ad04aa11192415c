#pragma once

// Runs an event loop until a condition holds or the time is up, for tests of asynchronous code.

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <functional>

namespace murmika::test_support {

inline bool run_until(boost::asio::io_context& io, const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    io.restart();
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        io.run_one_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace murmika::test_support
