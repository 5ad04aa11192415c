#pragma once

// Maps method + path to handlers. Patterns are written with named segments:
//   router.get("/api/servers/{serverId}/channels", handler);
// A literal segment wins over a named one, so "/channels/categories" and "/channels/{id}" can
// both exist. Routes are signed-in by default: the router authenticates first and the handler
// finds the caller in `request.user_id`.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/body_sink.hpp"
#include "http/request.hpp"
#include "http/response.hpp"

namespace murmika::http {

enum class Access {
    signed_in,  // a valid access token is required (401 otherwise)
    anyone,     // public: login, registration, the legal catalog, signed storage links
};

using Handler = std::function<Response(Request&)>;

using StreamHandler = std::function<StreamStart(const Request&)>;

// One registered route, as listed for checks that must cover every route.
struct RouteInfo {
    std::string method;
    std::string pattern;
    Access access;
};

// Decides who asks. Returns the signed-in user's id, or throws ApiError (401/403).
using Authenticator = std::function<std::string(const Request&)>;

class Router {
  public:
    void add(std::string_view method, std::string_view pattern, Handler handler,
             Access access = Access::signed_in);
    void get(std::string_view pattern, Handler h, Access a = Access::signed_in) {
        add("GET", pattern, std::move(h), a);
    }
    void post(std::string_view pattern, Handler h, Access a = Access::signed_in) {
        add("POST", pattern, std::move(h), a);
    }
    void put(std::string_view pattern, Handler h, Access a = Access::signed_in) {
        add("PUT", pattern, std::move(h), a);
    }
    void patch(std::string_view pattern, Handler h, Access a = Access::signed_in) {
        add("PATCH", pattern, std::move(h), a);
    }
    void del(std::string_view pattern, Handler h, Access a = Access::signed_in) {
        add("DELETE", pattern, std::move(h), a);
    }

    // A public route whose body the listener streams to a sink instead of reading it whole.
    // The same path may also have an ordinary route, used when the whole body is at hand.
    void stream(std::string_view method, std::string_view pattern, StreamHandler handler);
    // The stream handler for this request, with its path parameters filled in; null when none.
    const StreamHandler* find_stream(Request& request) const;

    // Every route, in registration order.
    std::vector<RouteInfo> routes() const;

    void set_authenticator(Authenticator authenticator) {
        authenticator_ = std::move(authenticator);
    }

    // True when some route's pattern matches the path (any method).
    bool knows_path(std::string_view path) const;

    // Finds the route, authenticates, runs the handler and turns every failure into an error
    // body: ApiError as given, malformed JSON as 400, anything unexpected as 500 (logged, with
    // no details sent to the caller). HEAD is answered like GET.
    Response dispatch(Request& request) const;

    // Runs one step of answering a request with the same error handling as dispatch(); for the
    // second half of an answer computed off the network thread.
    static Response guarded(std::string_view method, std::string_view path,
                            const std::function<Response()>& step);

    // Starts a deferred answer (Response::later) with the same error handling as dispatch(): a
    // failure of the start itself is sent through `responder`.
    static void start_deferred(std::string_view method, std::string_view path,
                               const std::function<void(Responder)>& start,
                               const Responder& responder);

    // Finishes an off-thread or deferred answer on the calling thread, waiting for it (tools and
    // tests without a listener).
    static Response settle(Response response, std::string_view method = "",
                           std::string_view path = "");

  private:
    struct Route {
        std::string method;
        std::vector<std::string> segments;  // "{name}" marks a parameter
        Handler handler;
        Access access;
    };
    // The handler's answer; one that waits for slow work (RunAgainAfter) is run again once it
    // is done.
    static Response run_handler(const Handler& handler, Request& request);
    const Route* find(std::string_view method, const std::vector<std::string>& segments,
                      std::map<std::string, std::string>& params, bool& path_known) const;

    struct StreamRoute {
        std::string method;
        std::vector<std::string> segments;
        StreamHandler handler;
    };

    std::vector<Route> routes_;
    std::vector<StreamRoute> stream_routes_;
    Authenticator authenticator_;
};

// "/a/b/" → {"a", "b"}; empty segments are dropped.
std::vector<std::string> split_path(std::string_view path);

}  // namespace murmika::http
