/*
 * Answers the health route from the node's current state, which is read afresh on each request, so
 * a change made by ready() or drain() shows in the next answer.
 */
#include "node/node_health.hpp"

#include "http/router.hpp"

namespace murmika::node {
namespace {

const char* status_text(NodeHealth::State state) {
    switch (state) {
        case NodeHealth::State::ready:
            return "ok";
        case NodeHealth::State::draining:
            return "draining";
        case NodeHealth::State::starting:
            break;
    }
    return "starting";
}

}  // namespace

// Only a starting node moves on: a ready() that comes after drain() changes nothing and the answer
// stays 503.
void NodeHealth::ready() {
    if (state_ == State::starting) state_ = State::ready;
}

void NodeHealth::add_route(http::Router& router) {
    router.get(
        "/api/health",
        [this](http::Request&) {
            auto response =
                http::Response::json({{"status", status_text(state_)}, {"node", node_id_}},
                                     state_ == State::ready ? 200 : 503);
            response.headers.emplace_back("Cache-Control", "no-store");
            return response;
        },
        http::Access::anyone);
}

}  // namespace murmika::node
