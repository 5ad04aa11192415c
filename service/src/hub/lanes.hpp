#pragma once

// The threads that own hub connections' sockets: one event loop each, so the frames of a
// publish are written on every core while the hub's state stays on the service thread. A new
// connection goes to the next lane in turn.

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

#include "hub/hub.hpp"

namespace murmika::hub {

class IoLane final : public Lane {
  public:
    IoLane();
    void run(std::function<void()> task) override;
    boost::asio::io_context& io() { return io_; }

  private:
    friend class Lanes;
    boost::asio::io_context io_{1};
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
    std::thread thread_;
};

class Lanes {
  public:
    // count 0: one per core, leaving one for the service thread.
    explicit Lanes(std::size_t count = 0);
    Lanes(const Lanes&) = delete;
    Lanes& operator=(const Lanes&) = delete;
    ~Lanes();

    IoLane& next();
    std::size_t size() const { return lanes_.size(); }
    // Ends every lane's loop and waits for its thread. Sockets and tasks still held stay valid to
    // destroy (on the calling thread) until the Lanes themselves go.
    void stop();

  private:
    std::vector<std::unique_ptr<IoLane>> lanes_;
    std::size_t next_ = 0;
};

}  // namespace murmika::hub
