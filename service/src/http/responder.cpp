#include "http/responder.hpp"

#include <atomic>

#include "http/response.hpp"

namespace murmika::http {

struct Responder::State {
    explicit State(Deliver d) : deliver(std::move(d)) {}
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        if (sent.exchange(true)) return;
        try {
            deliver(Response::error(500, "common.unexpected", "An unexpected error occurred."));
        } catch (...) {
            // Nothing can be answered any more (the process is out of memory or shutting down).
        }
    }

    Deliver deliver;
    std::atomic<bool> sent{false};
};

Responder::Responder(Deliver deliver) : state_(std::make_shared<State>(std::move(deliver))) {}

void Responder::send(Response response) const {
    if (state_->sent.exchange(true)) return;
    state_->deliver(std::move(response));
}

}  // namespace murmika::http
