/*
 * Accepts TCP connections and carries them through HTTP requests, streamed uploads or a hand-over
 * to the hub. A Session reads a header, then feeds the body to a sink or reads it whole and has it
 * routed. Answers leave through write and send, and send starts the next header read.
 * Listener::Impl holds the limits, services and counters that sessions and slots share. The
 * counters have no lock, so work completed on other threads is posted back to the connection's
 * executor before it touches them. start must run before port is asked for.
 */
#include "http/listener.hpp"

#include <algorithm>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <chrono>
#include <cmath>
#include <iostream>
#include <nlohmann/json.hpp>

#include "auth/authenticator.hpp"
#include "http/api_error.hpp"
#include "http/connection_places.hpp"
#include "http/cors.hpp"
#include "http/limits.hpp"
#include "http/loggable_path.hpp"
#include "http/overload_refusal.hpp"
#include "http/request_decoding.hpp"
#include "http/response_message.hpp"
#include "http/router.hpp"
#include "http/static_files.hpp"
#include "http/upload_stream.hpp"
#include "hub/hub.hpp"
#include "hub/websocket_session.hpp"
#include "work/worker_pool.hpp"

namespace murmika::http {
namespace {

namespace beast = boost::beast;
namespace bhttp = beast::http;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// Covers the header together with an ordinary body, because on_header does not renew it. A
// streamed upload gets the full time again for each piece.
constexpr auto kIdleTimeout = std::chrono::seconds(60);
constexpr auto kDrainTimeout = std::chrono::seconds(10);
constexpr std::size_t kMaxDrainBytes = 64 * 1024 * 1024;

// Paths that belong to the service itself; the static client build never answers them.
bool is_service_path(std::string_view path) {
    // The slash keeps the match to whole path segments: "/api" and "/api/x" belong to the service,
    // "/apix" does not.
    for (const std::string_view prefix : {"/api", "/hubs", "/storage"}) {
        if (path == prefix || path.starts_with(std::string(prefix) + "/")) return true;
    }
    return false;
}

bool is_upload_path(std::string_view path) {
    return path == "/storage/uploads";
}

// Connections beyond the cap are still accepted, answered 503 at once and closed; only this many
// at a time, so a flood pauses accepting instead of eating the reserve.
constexpr std::size_t kMaxRefusing = 16;
// Upload bodies streamed at once; each holds a file open and a slice of the disk's bandwidth.
constexpr std::size_t kMaxActiveUploads = 8;
constexpr auto kMaxAcceptBackoff = std::chrono::milliseconds(1000);

// Holds one place under the connection cap for as long as a connection lives, whether it stays
// HTTP or becomes a hub connection. A hub connection ends on its lane (or wherever its last
// holder lets go), so the place is given back on the listener's own thread.
class ConnectionSlot {
  public:
    ConnectionSlot(std::shared_ptr<Listener::Impl> server, asio::any_io_executor listener_thread);
    ~ConnectionSlot();
    ConnectionSlot(const ConnectionSlot&) = delete;
    ConnectionSlot& operator=(const ConnectionSlot&) = delete;
    // The connection became a hub connection: it counts under the hub's share too.
    void hold_hub_place();

  private:
    // Weak, so that a hub connection holding its slot does not keep the listener's state alive
    // after the listener and its sessions are gone.
    std::weak_ptr<Listener::Impl> server_;
    asio::any_io_executor listener_thread_;
    // Tells the destructor whether to give back a hub place as well as the connection place.
    bool hub_ = false;
};

}  // namespace

// State shared by the accept loop, the sessions and the slots. Pending handlers and sessions hold
// it by shared_ptr, so it can outlive the Listener object. The router, hub, lanes, authenticator
// and worker pool are held by reference and must outlive it.
struct Listener::Impl : std::enable_shared_from_this<Listener::Impl> {
    Impl(asio::io_context& io, ListenerOptions opts, const Router& r, hub::Hub& h, hub::Lanes& l,
         const auth::Authenticator& a, work::WorkerPool& w)
        : acceptor(io),
          workers(w),
          accept_retry(io),
          drain_poll(io),
          options(std::move(opts)),
          router(r),
          hub(h),
          lanes(l),
          authenticator(a),
          cors(options.public_origin) {
        // Without a static directory this stays empty, and a path the router does not own is
        // answered 404.
        if (options.static_dir) static_files.emplace(*options.static_dir);
    }

    void accept();
    void retry_accept_later();
    void wait_for_requests(std::chrono::steady_clock::time_point deadline,
                           std::function<void()> done);
    void connection_closed();
    void refuse(tcp::socket socket);
    void refusal_done();

    tcp::acceptor acceptor;
    work::WorkerPool& workers;
    asio::steady_timer accept_retry;
    std::chrono::milliseconds accept_backoff{0};
    bool accept_paused = false;  // refusing as many as it may; resumed when one ends
    std::size_t open_connections = 0;
    // Measured once, at construction: descriptors opened later by other parts must fit in the
    // reserve that connection_cap keeps.
    std::size_t max_connections = connection_cap();
    std::size_t open_hub_connections = 0;
    // Must stay declared after max_connections, since members are initialised in declaration
    // order. With 800 connections, 100 places stay for HTTP and the hub may take 700.
    std::size_t max_hub_connections = hub_cap(max_connections);
    std::size_t refusing = 0;
    std::size_t active_uploads = 0;
    // Requests read and not yet answered; a drain waits for these, not for idle connections.
    std::size_t requests_under_way = 0;
    bool draining = false;  // answers close their connection
    asio::steady_timer drain_poll;
    ListenerOptions options;
    const Router& router;
    hub::Hub& hub;
    hub::Lanes& lanes;
    const auth::Authenticator& authenticator;
    // Built from options.public_origin after opts has been moved from, so options must stay
    // declared before it.
    CorsPolicy cors;
    std::optional<StaticFiles> static_files;
};

namespace {

// One client connection, serving one request at a time. Each pending operation holds a shared_ptr
// to the session, so a handler that returns without starting another operation lets the session
// end, which closes the socket and releases its hold on the slot.
class Session : public std::enable_shared_from_this<Session> {
  public:
    Session(tcp::socket socket, std::shared_ptr<Listener::Impl> server)
        : stream_(std::move(socket)),
          server_(std::move(server)),
          slot_(std::make_shared<ConnectionSlot>(server_, stream_.get_executor())) {
        beast::error_code ec;
        // The lookup fails if the peer has already gone. remote_ then stays empty and the session
        // carries on until its first read fails.
        const auto remote = stream_.socket().remote_endpoint(ec);
        if (!ec) remote_ = remote.address().to_string();
    }

    // Covers requests that end without a written answer, such as a broken upload or a connection
    // handed to the hub. Without this a drain would wait for them until its deadline.
    ~Session() { end_request(); }

    void start() { read_header(); }

  private:
    void read_header() {
        // Answers sent before handle has seen the request, such as those to a malformed header,
        // use this version instead of one left from the previous request.
        version_ = kHttp11;
        // A Beast parser serves a single message, so each request gets a new one. buffer_ is kept,
        // because it may already hold the start of the next request.
        parser_.emplace();
        parser_->header_limit(limits::kHeaderBytes);
        // No limit while reading the header (the parser would refuse a large Content-Length
        // before we know the path); the limit for this path is applied in on_header.
        parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
        stream_.expires_after(kIdleTimeout);
        bhttp::async_read_header(stream_, buffer_, *parser_,
                                 [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                     self->on_header(ec);
                                 });
    }

    void refuse_too_large() {
        if (method_.empty()) method_ = std::string(parser_->get().method_string());
        if (path_.empty()) {
            const auto target = parser_->get().target();
            path_ = std::string(target.substr(0, target.find('?')));
        }
        refuse_body(
            Response::error(413, "common.payload_too_large", "The request body is too large."),
            body_left(parser_->content_length()));
    }

    // Answers before the body has been read (`left`: its bytes not yet parsed, when
    // announced). The client is still sending; the rest is read and dropped so it sees the
    // answer instead of a reset connection. The answer itself keeps the connection open: HTTP
    // clients that are still writing treat a closing answer as a failed request.
    void refuse_body(Response response, std::uint64_t left) {
        drain_after_reply_ = true;
        // The buffer may already hold part of the unread body: with 5000 bytes left and 1200
        // buffered, 3800 are still to come. If the buffer holds more than the body, the result is
        // 0 instead of wrapping around. An unannounced length leaves drain_left_ unset, and drain
        // then relies on its other limits.
        if (left != kUnannounced) drain_left_ = left > buffer_.size() ? left - buffer_.size() : 0;
        buffer_.consume(buffer_.size());
        write(std::move(response));
    }

    void refuse_malformed() {
        reply_and_close(
            Response::error(400, "common.request_invalid", "The request is not well formed."));
    }

    void begin_request() {
        // The flag makes begin and end safe to repeat: send and the destructor both call
        // end_request, yet the shared counter drops once per request.
        if (under_way_) return;
        under_way_ = true;
        ++server_->requests_under_way;
    }

    void end_request() {
        if (!under_way_) return;
        under_way_ = false;
        --server_->requests_under_way;
    }

    void on_header(beast::error_code ec) {
        // Timing starts when the header has been read, so a kept-alive connection's idle wait does
        // not count in the logged duration.
        started_ = std::chrono::steady_clock::now();
        // Counts just the outcomes that will be answered. An idle connection that times out or is
        // closed by the client never becomes a request a drain waits for.
        if (!ec || ec == bhttp::error::header_limit || ec == bhttp::error::body_limit ||
            is_malformed_request(ec)) {
            begin_request();
        }
        if (ec) {
            if (ec == bhttp::error::header_limit) {
                reply_and_close(Response::error(431, "common.headers_too_large",
                                                "The request headers are too large."));
            } else if (ec == bhttp::error::body_limit) {
                refuse_too_large();
            } else if (is_malformed_request(ec)) {
                refuse_malformed();
            }
            // Other errors, such as a closed connection or a timeout, get no answer. No new
            // operation is started, so the session ends here.
            return;
        }
        const auto target = parser_->get().target();
        const auto path = target.substr(0, target.find('?'));
        method_ = std::string(parser_->get().method_string());
        path_ = std::string(path);
        const auto limit = is_upload_path(path) ? limits::kUploadBodyBytes : limits::kJsonBodyBytes;
        // An announced length is refused before any more of the body is read. For a JSON route
        // 1048576 bytes pass and 1048577 give 413.
        if (const auto length = parser_->content_length(); length && *length > limit) {
            refuse_too_large();
            return;
        }
        // Also catches bodies without an announced length, such as chunked ones, which then fail
        // while being read.
        parser_->body_limit(limit);
        // If the head cannot be decoded, the request falls through to the ordinary read, and
        // handle decodes it again and answers 400. The same path serves requests for which the
        // router has no stream handler.
        if (parser_->get().method() != bhttp::verb::get) {
            if (auto head = decode_request_head(parser_->get(), remote_,
                                                server_->options.trusted_proxies)) {
                client_ = head->remote_address;
                if (const auto* streamed = server_->router.find_stream(*head)) {
                    begin_stream(std::move(*head), *streamed);
                    return;
                }
            }
        }
        bhttp::async_read(stream_, buffer_, *parser_,
                          [self = shared_from_this()](beast::error_code ec2, std::size_t) {
                              self->on_body(ec2);
                          });
    }

    void on_body(beast::error_code ec) {
        if (ec == bhttp::error::body_limit) {
            refuse_too_large();
            return;
        }
        if (ec) {
            if (is_malformed_request(ec)) refuse_malformed();
            return;
        }
        handle(parser_->release());
    }

    // A body taken in pieces by the route's sink (uploads), never whole in memory.
    void begin_stream(Request head, const StreamHandler& handler) {
        // Streamed requests never reach handle, so the keep-alive choice and the origin are saved
        // here. The origin is needed for CORS headers after the head is gone.
        keep_alive_ = parser_->get().keep_alive();
        stream_origin_ = head.header("origin");
        // Checked before the handler runs, so a ninth upload is turned away without a sink being
        // made for it.
        if (server_->active_uploads >= kMaxActiveUploads) {
            refuse_body(with_cors(Response::error(503, "common.service_busy",
                                                  "Too many uploads at once. Try again shortly.")),
                        body_left(parser_->content_length()));
            return;
        }
        auto start = handler(head);
        // No sink means the route refused the request. Its own answer is used if it gave one,
        // otherwise a plain 400.
        if (!start.sink) {
            refuse_body(with_cors(start.refused ? std::move(*start.refused)
                                                : Response::error(400, "common.request_invalid",
                                                                  "The request is not valid.")),
                        body_left(parser_->content_length()));
            return;
        }
        // The parser moves into the upload, so parser_ must not be used again until read_header
        // makes a new one. The refusals above come first because they still ask it for the body's
        // length.
        upload_.emplace(std::move(*parser_), std::move(start.sink), server_->active_uploads);
        read_stream_piece();
    }

    void read_stream_piece() {
        // Renewed for each piece, so a long upload may take far more than a minute as long as
        // every piece arrives in time.
        stream_.expires_after(kIdleTimeout);
        bhttp::async_read(stream_, buffer_, upload_->prepare_read(),
                          [self = shared_from_this()](beast::error_code ec, std::size_t) {
                              self->on_stream_piece(ec);
                          });
    }

    void on_stream_piece(beast::error_code ec) {
        auto next = upload_->after_read(ec);
        using Kind = UploadStream::Next::Kind;
        if (next.kind == Kind::read_more) {
            read_stream_piece();
            return;
        }
        // The upload's parser and sink are let go before the answer is written. next was returned
        // by value and still carries the response and the count of unread bytes.
        upload_.reset();
        if (next.kind == Kind::answer) {
            write(with_cors(std::move(*next.response)));
        } else if (next.kind == Kind::refuse) {
            refuse_body(with_cors(std::move(*next.response)), next.body_left);
        } else if (next.malformed) {
            refuse_malformed();
        }
    }

    // The counterpart of answer for streamed requests, which pass straight to write or refuse_body
    // instead of going through finish.
    Response with_cors(Response response) const {
        for (auto& header : server_->cors.response_headers(stream_origin_))
            response.headers.push_back(std::move(header));
        return response;
    }

    void handle(bhttp::request<bhttp::string_body> raw) {
        method_ = std::string(raw.method_string());
        version_ = raw.version();
        auto decoded = decode_request_head(raw, remote_, server_->options.trusted_proxies);
        if (!decoded) {
            reply_and_close(
                Response::error(400, "common.request_invalid", "The request target is not valid."));
            return;
        }
        auto& request = *decoded;
        path_ = request.path;
        client_ = request.remote_address;
        const auto origin = request.header("origin");
        keep_alive_ = raw.keep_alive();

        // Preflights are answered here and never reach the router. They go straight to write
        // because preflight_headers already includes the ordinary CORS headers, which answer would
        // add a second time.
        if (request.method == "OPTIONS" &&
            !request.header("access-control-request-method").empty()) {
            auto response = Response::no_content();
            response.headers = server_->cors.preflight_headers(
                origin, request.header("access-control-request-headers"));
            write(std::move(response));
            return;
        }

        if (request.path == hub::kHubPath && beast::websocket::is_upgrade(raw)) {
            // Checked before authorisation, so a full hub costs no credential check. The client
            // gets an ordinary HTTP answer and may keep using the connection.
            if (server_->open_hub_connections >= server_->max_hub_connections) {
                auto busy = Response::error(503, "common.service_busy",
                                            "Too many live connections. Try again shortly.");
                busy.headers.emplace_back("Retry-After", "5");
                write(std::move(busy));
                return;
            }
            // The claim may be checked in Redis, so the upgrade goes on when its answer comes.
            auto held = std::make_shared<bhttp::request<bhttp::string_body>>(std::move(raw));
            hub::authorize_upgrade(server_->hub, server_->authenticator, request,
                                   [self = shared_from_this(), held](hub::UpgradeAnswer answer) {
                                       self->upgrade(std::move(*held), std::move(answer));
                                   });
            return;
        }

        request.body = std::move(raw.body());
        Response response;
        // Service paths go to the router even when it does not know them, so a mistyped API path
        // gets the router's answer. Elsewhere known routes win over static files, and files are
        // offered for GET and HEAD alone.
        if (is_service_path(request.path) || server_->router.knows_path(request.path)) {
            response = server_->router.dispatch(request);
        } else if (const auto served = (request.method == "GET" || request.method == "HEAD") &&
                                               server_->static_files
                                           ? server_->static_files->serve(
                                                 request.path, request.header("accept-encoding"))
                                           : std::nullopt) {
            response = *served;
        } else {
            response = Response::error(404, "common.resource_not_found",
                                       "The requested resource does not exist.");
        }
        // HEAD is routed like any other method. The flag makes the message builder treat the
        // answer as header-only, and send clears it before the next request.
        if (request.method == "HEAD") head_only_ = true;
        finish(std::move(response), origin);
    }

    void upgrade(bhttp::request<bhttp::string_body> raw, hub::UpgradeAnswer answer) {
        // Logging and counting happen before the stream moves away. The hub session shares the
        // slot, so the connection keeps its place after this Session ends, and the Session's
        // destructor ends the request.
        if (auto* grant = std::get_if<hub::UpgradeGrant>(&answer)) {
            log(101, 0);
            slot_->hold_hub_place();
            hub::start_websocket_session(std::move(stream_), std::move(raw), server_->hub,
                                         server_->lanes, std::move(*grant), slot_);
            return;
        }
        // A refused upgrade is answered as normal HTTP on the same stream, which has not been
        // moved in this case.
        const auto& error = std::get<ApiError>(answer);
        write(Response::error(error.status(), error.code(), error.what(), error.metadata()));
    }

    // Sends the answer, or first waits for the part of it that is made elsewhere.
    void finish(Response response, const std::string& origin) {
        // Results made elsewhere come back through finish, so a worker's result may itself be
        // deferred or need a worker again. The chain ends when neither part is set.
        if (response.off_thread) {
            finish_off_thread(std::move(response), origin);
            return;
        }
        if (response.deferred) {
            finish_deferred(std::move(response), origin);
            return;
        }
        answer(std::move(response), origin);
    }

    void answer(Response response, const std::string& origin) {
        // CORS headers are added at this last step, once per response, however many times it
        // passed through finish.
        for (auto& header : server_->cors.response_headers(origin)) {
            response.headers.push_back(std::move(header));
        }
        write(std::move(response));
    }

    // Runs the CPU-heavy part on a worker, then the rest back on this connection's (network)
    // thread. Nothing else of this connection happens meanwhile: the next request is read only
    // after this answer is written.
    void finish_off_thread(Response pending, std::string origin) {
        auto work = std::move(pending.off_thread);
        auto executor = stream_.get_executor();
        // origin is copied into the job, not moved, because the busy answer below still needs it
        // if the pool does not take the job.
        const bool queued = server_->workers.submit(
            [self = shared_from_this(), executor, work = std::move(work), origin]() mutable {
                std::function<Response()> next;
                std::exception_ptr failure;
                try {
                    next = work();
                } catch (...) {
                    // The exception is carried back and rethrown inside Router::guarded, so a
                    // failure in the worker part and one in the follow-up step are handled in the
                    // same place.
                    failure = std::current_exception();
                }
                // Everything the connection owns is handed back whole: nothing of it is released
                // on this thread.
                asio::post(executor, [self = std::move(self), next = std::move(next), failure,
                                      origin = std::move(origin)] {
                    auto response = Router::guarded(self->method_, self->path_, [&] {
                        if (failure) std::rethrow_exception(failure);
                        return next();
                    });
                    self->finish(std::move(response), origin);
                });
            });
        // The job was not queued, so no step will come back to finish. This is then the request's
        // one answer.
        if (!queued) {
            auto busy = Response::error(503, "common.service_busy",
                                        "The service is busy. Try again in a moment.");
            busy.headers.emplace_back("Retry-After", "1");
            answer(std::move(busy), origin);
        }
    }

    // A handler that answers later (Response::later): whatever thread completes it, the answer
    // is written from this connection's thread, which meanwhile serves everyone else.
    void finish_deferred(Response pending, std::string origin) {
        const Responder responder([self = shared_from_this(), executor = stream_.get_executor(),
                                   origin = std::move(origin)](Response response) mutable {
            // The connection moves into the posted step whole, so it is never released on the
            // completing thread.
            asio::post(executor, [self = std::move(self), response = std::move(response),
                                  origin = std::move(origin)]() mutable {
                self->finish(std::move(response), origin);
            });
        });
        Router::start_deferred(method_, path_, pending.deferred, responder);
    }

    void write(Response response) {
        // Checked when writing, not when reading, so requests that were already under way when the
        // drain began also close their connection.
        if (server_->draining) keep_alive_ = false;
        auto outgoing =
            make_response_message(std::move(response), version_, keep_alive_, head_only_);
        std::visit([&](auto& message) { send(std::move(message), outgoing.status); },
                   outgoing.message);
    }

    template <typename Message>
    void send(std::shared_ptr<Message> message, int status) {
        // A message whose payload size is not known in advance is logged as 0 bytes.
        const auto bytes = message->payload_size().value_or(0);
        bhttp::async_write(
            stream_, *message,
            [self = shared_from_this(), message, status, bytes](beast::error_code ec, std::size_t) {
                // Runs even when the write failed, since the request is over either way and a
                // drain must stop waiting for it.
                self->end_request();
                self->log(status, bytes);
                // Must come before the keep-alive check: after an early refusal the next bytes are
                // the rest of the old body, and reading them as a header would fail. drain ends in
                // shutdown, so such a connection takes no further request.
                if (!ec && self->drain_after_reply_) {
                    self->drain();
                    return;
                }
                if (ec || !self->keep_alive_) {
                    self->shutdown();
                    return;
                }
                self->head_only_ = false;
                self->read_header();
            });
    }

    void reply_and_close(Response response) {
        keep_alive_ = false;
        write(std::move(response));
    }

    void drain() {
        if (drain_left_ && *drain_left_ == 0) {
            shutdown();
            return;
        }
        // Renewed for each read, so a slow sender is cut off after ten silent seconds, while one
        // that keeps sending is bounded by the byte limit.
        stream_.expires_after(kDrainTimeout);
        drain_buffer_.resize(64 * 1024);
        stream_.async_read_some(
            asio::buffer(drain_buffer_),
            [self = shared_from_this()](beast::error_code ec, std::size_t bytes) {
                self->drained_ += bytes;
                // The minimum keeps the unsigned count from wrapping: with 3000 bytes left and
                // 4096 read, it ends at 0.
                if (self->drain_left_) {
                    *self->drain_left_ -= std::min<std::uint64_t>(*self->drain_left_, bytes);
                }
                if (ec || self->drained_ > kMaxDrainBytes ||
                    (self->drain_left_ && *self->drain_left_ == 0)) {
                    self->shutdown();
                    return;
                }
                self->drain();
            });
    }

    void shutdown() {
        beast::error_code ignored;
        // Closes the sending side, so the client sees the end of the answer. The socket itself
        // closes when the session is destroyed, as no read is started afterwards.
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    }

    // One line per request. The query string is left out on purpose: it can carry tokens.
    void log(int status, std::uint64_t bytes) {
        if (!server_->options.access_log) return;
        const auto elapsed =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started_)
                .count();
        // Requests refused before their head was decoded have no client_ yet, so the TCP peer
        // stands in. Times keep one decimal: 12.34 ms is logged as 12.3.
        const nlohmann::json line = {{"client", client_.empty() ? remote_ : client_},
                                     {"method", method_},
                                     {"path", loggable_path(path_)},
                                     {"status", status},
                                     {"bytes", bytes},
                                     {"ms", std::round(elapsed * 10) / 10}};
        // Paths may hold bytes that are not valid UTF-8. The replace handler substitutes them,
        // where the default would throw.
        std::cerr << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    }

    // stream_, server_ and slot_ must keep this order, because the constructor builds the slot
    // from the other two.
    beast::tcp_stream stream_;
    std::shared_ptr<Listener::Impl> server_;
    std::shared_ptr<ConnectionSlot> slot_;
    std::optional<UploadStream> upload_;
    std::string stream_origin_;
    beast::flat_buffer buffer_;
    std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
    std::string remote_;  // the TCP peer
    std::string client_;  // who the peer speaks for, once the request's head is read
    std::string method_;
    std::string path_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    bool keep_alive_ = true;
    unsigned version_ = kHttp11;  // the request's, once known
    bool head_only_ = false;
    bool under_way_ = false;  // counted in requests_under_way
    bool drain_after_reply_ = false;
    std::vector<char> drain_buffer_;
    std::size_t drained_ = 0;
    std::optional<std::uint64_t> drain_left_;  // body bytes still on their way, when announced
};

ConnectionSlot::ConnectionSlot(std::shared_ptr<Listener::Impl> server,
                               asio::any_io_executor listener_thread)
    : server_(server), listener_thread_(std::move(listener_thread)) {
    // Counted at once, not posted, so the accept loop sees the new total before it takes the next
    // connection.
    ++server->open_connections;
}

void ConnectionSlot::hold_hub_place() {
    if (hub_) return;
    hub_ = true;
    if (const auto server = server_.lock()) ++server->open_hub_connections;
}

ConnectionSlot::~ConnectionSlot() {
    // A hub connection still closing at shutdown goes with its lane, after the listener and its
    // event loop: with the listener gone there is nothing to give back, and no loop to post to.
    if (server_.expired()) return;
    // Captures copies, because the slot is gone by the time this runs. The listener may have gone
    // too, so the weak pointer is checked again.
    asio::post(listener_thread_, [server = server_, hub = hub_] {
        const auto alive = server.lock();
        if (!alive) return;
        if (hub) --alive->open_hub_connections;
        alive->connection_closed();
    });
}

}  // namespace

void Listener::Impl::accept() {
    // With 16 refusals open no new accept is started, and newcomers wait in the system's listen
    // queue until refusal_done resumes the loop.
    if (refusing >= kMaxRefusing) {
        accept_paused = true;
        return;
    }
    acceptor.async_accept([self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
        if (ec) {
            // Closing the acceptor in stop ends the loop here without a retry.
            if (ec == asio::error::operation_aborted || !self->acceptor.is_open()) return;
            // Out of descriptors or memory: accepting again at once would spin; wait for some
            // connection to end.
            self->retry_accept_later();
            return;
        }
        self->accept_backoff = std::chrono::milliseconds(0);
        // A refused connection gets no ConnectionSlot and counts in refusing alone, which drops
        // again when refuse_overload reports that it is done.
        if (self->open_connections >= self->max_connections) {
            ++self->refusing;
            refuse_overload(std::move(socket), [self] { self->refusal_done(); });
        } else {
            std::make_shared<Session>(std::move(socket), self)->start();
        }
        self->accept();
    });
}

void Listener::Impl::retry_accept_later() {
    // The delay doubles from 10 ms through 20, 40 and so on to 640, then stays at 1000. The clamp
    // turns the first 0 into 10, and a successful accept resets it.
    accept_backoff =
        std::clamp(accept_backoff * 2, std::chrono::milliseconds(10), kMaxAcceptBackoff);
    accept_retry.expires_after(accept_backoff);
    accept_retry.async_wait([self = shared_from_this()](beast::error_code ec) {
        if (!ec && self->acceptor.is_open()) self->accept();
    });
}

void Listener::Impl::wait_for_requests(std::chrono::steady_clock::time_point deadline,
                                       std::function<void()> done) {
    // Looks again every 20 ms. With nothing under way or the deadline past, done runs at once,
    // possibly inside the call to drain.
    if (requests_under_way == 0 || std::chrono::steady_clock::now() >= deadline) {
        done();
        return;
    }
    drain_poll.expires_after(std::chrono::milliseconds(20));
    drain_poll.async_wait([self = shared_from_this(), deadline,
                           done = std::move(done)](beast::error_code ec) mutable {
        if (ec) return;
        self->wait_for_requests(deadline, std::move(done));
    });
}

void Listener::Impl::connection_closed() {
    --open_connections;
}

void Listener::Impl::refusal_done() {
    --refusing;
    // Resumes only a paused loop. Calling accept while one is already waiting would leave two
    // loops running side by side.
    if (accept_paused && acceptor.is_open()) {
        accept_paused = false;
        accept();
    }
}

Listener::Listener(asio::io_context& io, ListenerOptions options, const Router& router,
                   hub::Hub& hub, hub::Lanes& lanes, const auth::Authenticator& authenticator,
                   work::WorkerPool& workers)
    : impl_(std::make_shared<Impl>(io, std::move(options), router, hub, lanes, authenticator,
                                   workers)) {}

// Stops accepting but does not close open connections. Their sessions share the Impl and run on
// with it.
Listener::~Listener() {
    stop();
}

void Listener::start() {
    // The host must be an IP address, as no name is looked up. This and the calls below throw on
    // failure, so a port already in use surfaces to the caller of start.
    const tcp::endpoint endpoint(asio::ip::make_address(impl_->options.host), impl_->options.port);
    impl_->acceptor.open(endpoint.protocol());
    impl_->acceptor.set_option(asio::socket_base::reuse_address(true));
    impl_->acceptor.bind(endpoint);
    impl_->acceptor.listen(asio::socket_base::max_listen_connections);
    impl_->accept();
}

std::uint16_t Listener::port() const {
    // Asks the socket, so a configured port of 0 gives the one the system chose. It throws when
    // the acceptor is not open.
    return impl_->acceptor.local_endpoint().port();
}

void Listener::set_public_origin(const std::string& origin) {
    impl_->options.public_origin = origin;
    // CORS headers are worked out as answers are prepared, so the new origin also holds for
    // connections that are already open.
    impl_->cors = CorsPolicy(origin);
}

void Listener::stop() {
    beast::error_code ignored;
    // May run more than once, as drain calls it and the destructor calls it again. The open check
    // and the cancel make the repeat harmless.
    if (impl_->acceptor.is_open()) impl_->acceptor.close(ignored);
    impl_->accept_retry.cancel();
}

void Listener::drain(std::chrono::milliseconds limit, std::function<void()> done) {
    // Accepting stops first, so no new connections add to the wait. Idle kept-alive connections
    // are not closed here, and a request that still arrives on one is answered and then closed.
    stop();
    impl_->draining = true;
    impl_->wait_for_requests(std::chrono::steady_clock::now() + limit, std::move(done));
}

}  // namespace murmika::http
