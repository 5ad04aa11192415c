#pragma once

// Thrown by a handler that cannot answer before something slow has been done off the network
// thread (an upload confirmed by a remote file store). The router then runs `work` on a worker,
// runs the step it returns back on the network thread (where the database and the hub may be
// used), and runs the handler again from the start with the same request. The network thread
// serves everyone else meanwhile.
//
// A handler may throw it only before it has changed anything: the first run is discarded. The
// step runs right before the handler's next run, with nothing else in between, and what it
// returns is held until that run has ended, so it can leave the handler a result (found
// missing) that lasts for exactly that run.

#include <exception>
#include <functional>
#include <memory>

namespace murmika::http {

class RunAgainAfter final : public std::exception {
  public:
    using Settle = std::function<std::shared_ptr<void>()>;
    using Work = std::function<Settle()>;

    explicit RunAgainAfter(Work work) : work_(std::move(work)) {}

    const char* what() const noexcept override { return "the answer waits for slow work"; }
    const Work& work() const { return work_; }

  private:
    Work work_;
};

}  // namespace murmika::http
