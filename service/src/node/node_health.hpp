#pragma once

// Whether this node should get traffic, as the load balancer asks it: GET /api/health answers
// 200 {"status":"ok","node":ID} once the node is ready, 503 with "starting" or "draining"
// otherwise. Public (the balancer has no account) and never cached.

#include <string>

namespace murmika::http {
class Router;
}

namespace murmika::node {

class NodeHealth {
  public:
    enum class State { starting, ready, draining };

    explicit NodeHealth(std::string node_id) : node_id_(std::move(node_id)) {}

    void add_route(http::Router& router);
    void ready();
    // From now on the node only finishes what it has; it never becomes ready again.
    void drain() { state_ = State::draining; }
    State state() const { return state_; }
    const std::string& node_id() const { return node_id_; }

  private:
    std::string node_id_;
    State state_ = State::starting;
};

}  // namespace murmika::node
