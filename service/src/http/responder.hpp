#pragma once

// Completes an answer later, from any thread: a handler that waits on something slow (a page
// fetched for a link preview) returns Response::later(start) and `start` receives a Responder.
// Where the answer goes is the listener's business (the connection's own thread) or
// Router::settle's (tools and tests). Copies share one answer: the first send() wins, and when
// every copy is gone unsent the caller gets 500, so a lost completion never leaves a request
// hanging.

#include <functional>
#include <memory>

namespace murmika::http {

struct Response;

class Responder {
  public:
    using Deliver = std::function<void(Response)>;

    // `deliver` runs once, on the thread that calls send() (or drops the last copy); it must
    // hand the answer over, not block.
    explicit Responder(Deliver deliver);

    void send(Response response) const;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace murmika::http
