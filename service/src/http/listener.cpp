#include "http/listener.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <chrono>
#include <cmath>
#include <iostream>
#include <limits>
#include <nlohmann/json.hpp>

#include "auth/authenticator.hpp"
#include "http/api_error.hpp"
#include "http/cors.hpp"
#include "http/limits.hpp"
#include "http/router.hpp"
#include "http/static_files.hpp"
#include "hub/hub.hpp"
#include "hub/websocket_session.hpp"
#include "work/worker_pool.hpp"

namespace murmika::http {
namespace {

namespace beast = boost::beast;
namespace bhttp = beast::http;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

constexpr auto idle_timeout = std::chrono::seconds(60);
constexpr auto drain_timeout = std::chrono::seconds(10);
constexpr std::size_t max_drain_bytes = 64 * 1024 * 1024;

// Paths that belong to the service itself; the static client build never answers them.
bool is_service_path(std::string_view path) {
    for (const std::string_view prefix : {"/api", "/hubs", "/storage"}) {
        if (path == prefix || path.starts_with(std::string(prefix) + "/")) return true;
    }
    return false;
}

bool is_upload_path(std::string_view path) {
    return path == "/storage/uploads";
}

}  // namespace

struct Listener::Impl : std::enable_shared_from_this<Listener::Impl> {
    Impl(asio::io_context& io, ListenerOptions opts, const Router& r, hub::Hub& h,
         const auth::Authenticator& a, work::WorkerPool& w)
        : acceptor(io),
          workers(w),
          options(std::move(opts)),
          router(r),
          hub(h),
          authenticator(a),
          cors(options.public_origin) {
        if (options.static_dir) static_files.emplace(*options.static_dir);
    }

    void accept();

    tcp::acceptor acceptor;
    work::WorkerPool& workers;
    ListenerOptions options;
    const Router& router;
    hub::Hub& hub;
    const auth::Authenticator& authenticator;
    CorsPolicy cors;
    std::optional<StaticFiles> static_files;
};

namespace {

class Session : public std::enable_shared_from_this<Session> {
  public:
    Session(tcp::socket socket, std::shared_ptr<Listener::Impl> server)
        : stream_(std::move(socket)), server_(std::move(server)) {
        beast::error_code ec;
        const auto remote = stream_.socket().remote_endpoint(ec);
        if (!ec) remote_ = remote.address().to_string();
    }

    void start() { read_header(); }

  private:
    void read_header() {
        parser_.emplace();
        parser_->header_limit(limits::header_bytes);
        // No limit while reading the header (the parser would refuse a large Content-Length
        // before we know the path); the limit for this path is applied in on_header.
        parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
        stream_.expires_after(idle_timeout);
        bhttp::async_read_header(stream_, buffer_, *parser_,
                                 [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                     self->on_header(ec);
                                 });
    }

    void refuse_too_large() {
        // The client is still sending; read and drop the rest so it sees the answer instead
        // of a reset connection.
        // The answer itself keeps the connection open: HTTP clients that are still writing
        // treat a closing answer as a failed request.
        drain_after_reply_ = true;
        if (const auto length = parser_->content_length()) {
            drain_left_ = *length > buffer_.size() ? *length - buffer_.size() : 0;
        }
        buffer_.consume(buffer_.size());
        if (method_.empty()) method_ = std::string(parser_->get().method_string());
        if (path_.empty()) {
            const auto target = parser_->get().target();
            path_ = std::string(target.substr(0, target.find('?')));
        }
        write(Response::error(413, "common.payload_too_large", "The request body is too large."),
              11);
    }

    void on_header(beast::error_code ec) {
        started_ = std::chrono::steady_clock::now();
        if (ec) {
            if (ec == bhttp::error::header_limit) {
                reply_and_close(Response::error(431, "common.headers_too_large",
                                                "The request headers are too large."));
            } else if (ec == bhttp::error::body_limit) {
                refuse_too_large();
            }
            return;
        }
        const auto target = parser_->get().target();
        const auto path = target.substr(0, target.find('?'));
        method_ = std::string(parser_->get().method_string());
        path_ = std::string(path);
        const auto limit =
            is_upload_path(path) ? limits::upload_body_bytes : limits::json_body_bytes;
        if (const auto length = parser_->content_length(); length && *length > limit) {
            refuse_too_large();
            return;
        }
        parser_->body_limit(limit);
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
        if (ec) return;
        handle(parser_->release());
    }

    void handle(bhttp::request<bhttp::string_body> raw) {
        Request request;
        request.method = std::string(raw.method_string());
        request.remote_address = remote_;
        method_ = request.method;
        const auto target = raw.target();
        const auto question = target.find('?');
        const auto decoded = percent_decode(target.substr(0, question));
        if (!decoded || decoded->empty() || decoded->front() != '/') {
            reply_and_close(
                Response::error(400, "common.request_invalid", "The request target is not valid."));
            return;
        }
        request.path = *decoded;
        path_ = request.path;
        if (question != std::string_view::npos)
            request.query = parse_query(target.substr(question + 1));
        for (const auto& field : raw) {
            std::string name(field.name_string());
            for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            request.headers[name] = std::string(field.value());
        }
        const auto origin = request.header("origin");
        keep_alive_ = raw.keep_alive();

        if (request.method == "OPTIONS" &&
            !request.header("access-control-request-method").empty()) {
            auto response = Response::no_content();
            response.headers = server_->cors.preflight_headers(
                origin, request.header("access-control-request-headers"));
            write(std::move(response), raw.version());
            return;
        }

        if (request.path == hub::hub_path && beast::websocket::is_upgrade(raw)) {
            try {
                auto grant = hub::authorize_upgrade(server_->hub, server_->authenticator, request);
                log(101, 0);
                hub::start_websocket_session(std::move(stream_), std::move(raw), server_->hub,
                                             std::move(grant));
            } catch (const ApiError& error) {
                auto response =
                    Response::error(error.status(), error.code(), error.what(), error.metadata());
                write(std::move(response), raw.version());
            }
            return;
        }

        request.body = std::move(raw.body());
        Response response;
        if (is_service_path(request.path) || server_->router.knows_path(request.path)) {
            response = server_->router.dispatch(request);
        } else if (const auto served = (request.method == "GET" || request.method == "HEAD") &&
                                               server_->static_files
                                           ? server_->static_files->serve(request.path)
                                           : std::nullopt) {
            response = *served;
        } else {
            response = Response::error(404, "common.resource_not_found",
                                       "The requested resource does not exist.");
        }
        if (request.method == "HEAD") head_only_ = true;
        if (response.off_thread) {
            finish_off_thread(std::move(response), origin, raw.version());
            return;
        }
        answer(std::move(response), origin, raw.version());
    }

    void answer(Response response, const std::string& origin, unsigned version) {
        for (auto& header : server_->cors.response_headers(origin)) {
            response.headers.push_back(std::move(header));
        }
        write(std::move(response), version);
    }

    // Runs the CPU-heavy part on a worker, then the rest back on this connection's (network)
    // thread. Nothing else of this connection happens meanwhile: the next request is read only
    // after this answer is written.
    void finish_off_thread(Response pending, std::string origin, unsigned version) {
        auto work = std::move(pending.off_thread);
        auto executor = stream_.get_executor();
        const bool queued =
            server_->workers.submit([self = shared_from_this(), executor, work = std::move(work),
                                     origin, version]() mutable {
                std::function<Response()> next;
                std::exception_ptr failure;
                try {
                    next = work();
                } catch (...) {
                    failure = std::current_exception();
                }
                // Everything the connection owns is handed back whole: nothing of it is released
                // on this thread.
                asio::post(executor, [self = std::move(self), next = std::move(next), failure,
                                      origin = std::move(origin), version] {
                    auto response = Router::guarded(self->method_, self->path_, [&] {
                        if (failure) std::rethrow_exception(failure);
                        return next();
                    });
                    if (response.off_thread) {
                        self->finish_off_thread(std::move(response), origin, version);
                        return;
                    }
                    self->answer(std::move(response), origin, version);
                });
            });
        if (!queued) {
            auto busy = Response::error(503, "common.service_busy",
                                        "The service is busy. Try again in a moment.");
            busy.headers.emplace_back("Retry-After", "1");
            answer(std::move(busy), origin, version);
        }
    }

    template <typename Message>
    void fill_common(Message& message, const Response& response) {
        if (!response.content_type.empty()) {
            message.set(bhttp::field::content_type, response.content_type);
        }
        for (const auto& [name, value] : response.headers) message.insert(name, value);
        message.set("X-Content-Type-Options", "nosniff");
        message.keep_alive(keep_alive_);
    }

    void write(Response response, unsigned version) {
        if (response.file && head_only_) response.file.reset();
        if (response.file) {
            bhttp::file_body::value_type body;
            beast::error_code ec;
            body.open(response.file->c_str(), beast::file_mode::scan, ec);
            if (!ec) {
                auto message = std::make_shared<bhttp::response<bhttp::file_body>>(
                    std::piecewise_construct, std::make_tuple(std::move(body)),
                    std::make_tuple(static_cast<bhttp::status>(response.status), version));
                fill_common(*message, response);
                message->prepare_payload();
                send(message, response.status);
                return;
            }
            response = Response::error(404, "common.resource_not_found",
                                       "The requested resource does not exist.");
        }
        auto message = std::make_shared<bhttp::response<bhttp::string_body>>(
            static_cast<bhttp::status>(response.status), version);
        fill_common(*message, response);
        message->body() = std::move(response.body);
        message->prepare_payload();
        if (head_only_) message->body().clear();
        send(message, response.status);
    }

    template <typename Message>
    void send(std::shared_ptr<Message> message, int status) {
        const auto bytes = message->payload_size().value_or(0);
        bhttp::async_write(
            stream_, *message,
            [self = shared_from_this(), message, status, bytes](beast::error_code ec, std::size_t) {
                self->log(status, bytes);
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
        write(std::move(response), 11);
    }

    void drain() {
        if (drain_left_ && *drain_left_ == 0) {
            shutdown();
            return;
        }
        stream_.expires_after(drain_timeout);
        drain_buffer_.resize(64 * 1024);
        stream_.async_read_some(
            asio::buffer(drain_buffer_),
            [self = shared_from_this()](beast::error_code ec, std::size_t bytes) {
                self->drained_ += bytes;
                if (self->drain_left_) {
                    *self->drain_left_ -= std::min<std::uint64_t>(*self->drain_left_, bytes);
                }
                if (ec || self->drained_ > max_drain_bytes ||
                    (self->drain_left_ && *self->drain_left_ == 0)) {
                    self->shutdown();
                    return;
                }
                self->drain();
            });
    }

    void shutdown() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    }

    // One line per request. The query string is left out on purpose: it can carry tokens.
    void log(int status, std::uint64_t bytes) {
        if (!server_->options.access_log) return;
        const auto elapsed =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started_)
                .count();
        const nlohmann::json line = {{"method", method_},
                                     {"path", path_},
                                     {"status", status},
                                     {"bytes", bytes},
                                     {"ms", std::round(elapsed * 10) / 10}};
        std::cerr << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    }

    beast::tcp_stream stream_;
    std::shared_ptr<Listener::Impl> server_;
    beast::flat_buffer buffer_;
    std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
    std::string remote_;
    std::string method_;
    std::string path_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    bool keep_alive_ = true;
    bool head_only_ = false;
    bool drain_after_reply_ = false;
    std::vector<char> drain_buffer_;
    std::size_t drained_ = 0;
    std::optional<std::uint64_t> drain_left_;  // body bytes still on their way, when announced
};

}  // namespace

void Listener::Impl::accept() {
    acceptor.async_accept([self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
        if (ec) {
            if (ec == asio::error::operation_aborted || !self->acceptor.is_open()) return;
        } else {
            std::make_shared<Session>(std::move(socket), self)->start();
        }
        self->accept();
    });
}

Listener::Listener(asio::io_context& io, ListenerOptions options, const Router& router,
                   hub::Hub& hub, const auth::Authenticator& authenticator,
                   work::WorkerPool& workers)
    : impl_(std::make_shared<Impl>(io, std::move(options), router, hub, authenticator, workers)) {}

Listener::~Listener() {
    stop();
}

void Listener::start() {
    const tcp::endpoint endpoint(asio::ip::make_address(impl_->options.host), impl_->options.port);
    impl_->acceptor.open(endpoint.protocol());
    impl_->acceptor.set_option(asio::socket_base::reuse_address(true));
    impl_->acceptor.bind(endpoint);
    impl_->acceptor.listen(asio::socket_base::max_listen_connections);
    impl_->accept();
}

std::uint16_t Listener::port() const {
    return impl_->acceptor.local_endpoint().port();
}

void Listener::set_public_origin(const std::string& origin) {
    impl_->options.public_origin = origin;
    impl_->cors = CorsPolicy(origin);
}

void Listener::stop() {
    beast::error_code ignored;
    if (impl_->acceptor.is_open()) impl_->acceptor.close(ignored);
}

}  // namespace murmika::http
