/*
 * Matches a request's method and path against registered patterns, runs the winning handler and
 * turns what it throws into an error answer. dispatch() has find() pick the route and fill the
 * parameters, then authenticates and calls run_handler() inside guarded(). A handler that throws
 * RunAgainAfter yields an off-thread answer whose last step calls run_handler() again. settle()
 * drives such unfinished answers to their end on the calling thread, using guarded() and
 * start_deferred() for each step. Routes with a streamed body live in a separate list that only
 * stream() and find_stream() touch.
 */
#include "http/router.hpp"

#include <future>
#include <iostream>
#include <nlohmann/json.hpp>

#include "http/api_error.hpp"
#include "http/loggable_path.hpp"
#include "http/run_again_after.hpp"
#include "http/storage_full.hpp"
#include "store/database.hpp"

namespace murmika::http {
namespace {

// The name between the braces must have at least one character: "{a}" is a parameter, while "{}"
// is a literal segment that matches only itself.
bool is_parameter(const std::string& segment) {
    return segment.size() > 2 && segment.front() == '{' && segment.back() == '}';
}

}  // namespace

std::vector<std::string> split_path(std::string_view path) {
    std::vector<std::string> segments;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const auto segment = path.substr(0, slash);
        // Empty pieces come from leading, doubled or trailing slashes: "//a//b/" gives {"a", "b"},
        // and "/" gives an empty list.
        if (!segment.empty()) segments.emplace_back(segment);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return segments;
}

void Router::add(std::string_view method, std::string_view pattern, Handler handler,
                 Access access) {
    routes_.push_back({std::string(method), split_path(pattern), std::move(handler), access});
}

// Writes `params` only for the winning route and never clears what is already there. `path_known`
// is only ever set to true, so the caller must start it at false.
const Router::Route* Router::find(std::string_view method, const std::vector<std::string>& segments,
                                  std::map<std::string, std::string>& params,
                                  bool& path_known) const {
    const Route* best = nullptr;
    std::vector<bool> best_literals;
    for (const auto& route : routes_) {
        if (route.segments.size() != segments.size()) continue;
        std::vector<bool> literals(segments.size());
        bool matches = true;
        for (std::size_t i = 0; i < segments.size() && matches; ++i) {
            if (is_parameter(route.segments[i])) continue;
            literals[i] = true;
            matches = route.segments[i] == segments[i];
        }
        if (!matches) continue;
        // Set before the method is compared, so that dispatch() can tell a wrong method (405) from
        // an unknown path (404).
        path_known = true;
        if (route.method != method) continue;
        // Earlier literal segments rank first: /channels/categories beats /channels/{id}.
        if (!best || literals > best_literals) {
            // Vectors of bool compare from the first element on, with true above false: {true,
            // true} for /channels/categories beats {true, false} for /channels/{id}. Equal vectors
            // leave the route registered first in place.
            best = &route;
            best_literals = std::move(literals);
        }
    }
    if (best) {
        for (std::size_t i = 0; i < segments.size(); ++i) {
            const auto& name = best->segments[i];
            // Cuts off both braces: "{id}" has 4 characters, so substr(1, 2) gives "id".
            if (is_parameter(name)) params[name.substr(1, name.size() - 2)] = segments[i];
        }
    }
    return best;
}

void Router::stream(std::string_view method, std::string_view pattern, StreamHandler handler) {
    stream_routes_.push_back({std::string(method), split_path(pattern), std::move(handler)});
}

// Takes the first match in registration order, without find()'s ranking of literal segments. The
// pointer leads into `stream_routes_`, so it must not be kept across a later stream() call, which
// may move the elements.
const StreamHandler* Router::find_stream(Request& request) const {
    const auto segments = split_path(request.path);
    for (const auto& route : stream_routes_) {
        if (route.method != request.method || route.segments.size() != segments.size()) continue;
        std::map<std::string, std::string> params;
        bool matches = true;
        for (std::size_t i = 0; i < segments.size() && matches; ++i) {
            const auto& name = route.segments[i];
            if (is_parameter(name)) {
                params[name.substr(1, name.size() - 2)] = segments[i];
            } else {
                matches = name == segments[i];
            }
        }
        if (!matches) continue;
        // Replaced only on a match, so a request without a stream route keeps its parameters as
        // they were.
        request.params = std::move(params);
        return &route.handler;
    }
    return nullptr;
}

std::vector<RouteInfo> Router::routes() const {
    std::vector<RouteInfo> out;
    for (const auto& route : routes_) {
        std::string pattern;
        // Joined from the stored segments, so a pattern registered with a trailing slash is listed
        // without it, and one without segments as "/".
        for (const auto& segment : route.segments) pattern += "/" + segment;
        out.push_back({route.method, pattern.empty() ? "/" : pattern, route.access});
    }
    return out;
}

bool Router::knows_path(std::string_view path) const {
    std::map<std::string, std::string> params;
    bool known = false;
    // The empty method serves only to miss the routes' own methods; what counts is `known`, which
    // find() sets before it looks at the method. Stream routes are not consulted.
    find("", split_path(path), params, known);
    return known;
}

Response Router::dispatch(Request& request) const {
    // Only the lookup uses GET; the handler still finds "HEAD" in `request.method`.
    const auto method = request.method == "HEAD" ? std::string("GET") : request.method;
    bool path_known = false;
    const Route* route = find(method, split_path(request.path), request.params, path_known);
    if (!route) {
        return path_known ? Response::error(405, "common.method_not_allowed",
                                            "This method is not allowed here.")
                          : Response::error(404, "common.resource_not_found",
                                            "The requested resource does not exist.");
    }
    return guarded(route->method, request.path, [&] {
        // A handler for a public route sees an empty id, whatever the request held before.
        request.user_id.clear();
        if (route->access == Access::signed_in) {
            // Without an authenticator a signed-in route refuses everyone instead of running
            // unchecked.
            if (!authenticator_) {
                throw ApiError::unauthorized("auth.authentication_required",
                                             "Sign-in is required.");
            }
            request.user_id = authenticator_(request);
        }
        return run_handler(route->handler, request);
    });
}

// Catches RunAgainAfter alone; other exceptions pass on to guarded(). The later run comes through
// here too, so a handler may ask to wait more than once. Authentication is not repeated: the held
// request keeps the `user_id` of the first run.
Response Router::run_handler(const Handler& handler, Request& request) {
    try {
        return handler(request);
    } catch (const RunAgainAfter& waiting) {
        // The request and the handler are kept for the second run: the caller's copies are gone
        // by then.
        return Response::after(
            [work = waiting.work(), handler, held = std::make_shared<Request>(request)]() {
                auto settle = work();
                return std::function<Response()>([settle = std::move(settle), handler, held]() {
                    // Must stay a named local: it is destroyed only after run_handler() has
                    // returned, which keeps the step's result alive for the whole run.
                    const auto kept_for_this_run = settle();
                    return run_handler(handler, *held);
                });
            });
    }
}

// The order of the clauses matters: JSON exceptions derive from std::exception and would otherwise
// end as a logged 500.
Response Router::guarded(std::string_view method, std::string_view path,
                         const std::function<Response()>& step) {
    try {
        return step();
    } catch (const ApiError& error) {
        return Response::error(error.status(), error.code(), error.what(), error.metadata());
    } catch (const nlohmann::json::exception&) {
        // Reading a field of the wrong type anywhere in a handler is the caller's mistake.
        return Response::error(400, "common.request_invalid", "The request body is not valid.");
    } catch (const std::exception& error) {
        const bool full = is_storage_full(error);
        // The database went away (a restart, the network): nothing was committed, and the next
        // request reconnects.
        const auto* db = dynamic_cast<const store::DatabaseError*>(&error);
        const bool unreachable = db && db->is_connection_lost();
        const nlohmann::json line = {{"level", full || unreachable ? "warning" : "error"},
                                     {"method", method},
                                     {"path", loggable_path(path)},
                                     {"error", error.what()}};
        // An error text may hold bytes that are not UTF-8. The default dump() would throw on them,
        // out of this catch block; `replace` substitutes them.
        std::cerr << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        if (full) return Response::error(kStorageFullStatus, kStorageFullCode, kStorageFullMessage);
        if (unreachable) {
            return Response::error(503, "common.database_unavailable",
                                   "The service cannot reach its database. Try again shortly.");
        }
        return Response::error(500, "common.unexpected", "An unexpected error occurred.");
    }
}

void Router::start_deferred(std::string_view method, std::string_view path,
                            const std::function<void(Responder)>& start,
                            const Responder& responder) {
    bool started = false;
    // guarded() must return a Response even when the start succeeds; that empty one is dropped,
    // because the real answer comes through `responder`. `start` should therefore throw only
    // before it has used the responder.
    auto failure = guarded(method, path, [&] {
        start(responder);
        started = true;
        return Response();
    });
    if (!started) responder.send(std::move(failure));
}

// Loops because each step may return another unfinished answer, such as a handler that waits
// twice.
Response Router::settle(Response response, std::string_view method, std::string_view path) {
    while (response.off_thread || response.deferred) {
        if (response.deferred) {
            const auto start = std::move(response.deferred);
            auto answer = std::make_shared<std::promise<Response>>();
            auto arrived = answer->get_future();
            start_deferred(method, path, start,
                           Responder([answer](Response r) { answer->set_value(std::move(r)); }));
            // Blocks until the responder is used, so the answer must come during the start or from
            // another thread.
            response = arrived.get();
            continue;
        }
        const auto work = std::move(response.off_thread);
        // The first call does the slow work and the second turns its outcome into a Response; both
        // are covered by the same error handling.
        response = guarded(method, path, [&] { return work()(); });
    }
    return response;
}

}  // namespace murmika::http
