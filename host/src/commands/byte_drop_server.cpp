#include "commands/byte_drop_server.hpp"

#include <sodium.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <chrono>
#include <cstring>
#include <mutex>
#include <new>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "core/random_hex.hpp"

namespace murmika::commands {
namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr auto kHandleLifetime = std::chrono::minutes(5);
// A body is read in steps so that its pages are touched only as the bytes arrive.
constexpr std::size_t kReadStep = std::size_t{4} << 20;
constexpr std::string_view kPathPrefix = "/bytes/";
// Incoming bytes are handed over in pieces of at most this size.
constexpr std::size_t kIncomingStep = std::size_t{1} << 20;

bool is_incoming_id(std::string_view id) {
    return id.size() == 32 && std::all_of(id.begin(), id.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

bool same_token(std::string_view a, std::string_view b) {
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

struct ByteDropServer::State {
    struct Dropped {
        Bytes bytes;
        Clock::time_point at;
    };

    std::string page_origin;
    std::string token;
    std::uint16_t port = 0;
    asio::io_context io;
    tcp::acceptor acceptor{io};

    std::mutex mutex;
    std::unordered_map<std::string, Dropped> dropped;
    std::uint64_t held = 0;
    // Incoming bytes by the ID the page chose, until both their post and their command have
    // claimed them.
    struct Incoming {
        std::shared_ptr<IncomingBytes> bytes = std::make_shared<IncomingBytes>();
        bool posted = false;
        bool claimed = false;
        Clock::time_point at = Clock::now();
        // Counted in `held` while posted and not yet claimed, like a dropped body.
        std::uint64_t counted = 0;
    };
    std::unordered_map<std::string, Incoming> incoming;

    // Declared last: joined in ~ByteDropServer before anything above is destroyed.
    std::thread thread;

    void accept();

    // The caller holds `mutex`.
    void forget_expired() {
        const auto now = Clock::now();
        for (auto it = incoming.begin(); it != incoming.end();) {
            if (now - it->second.at > kHandleLifetime) {
                if (it->second.bytes) it->second.bytes->give_up();
                held -= it->second.counted;
                it = incoming.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = dropped.begin(); it != dropped.end();) {
            if (now - it->second.at > kHandleLifetime) {
                held -= it->second.bytes.size();
                it = dropped.erase(it);
            } else {
                ++it;
            }
        }
    }

    bool has_room_for(std::uint64_t length) {
        const std::lock_guard lock(mutex);
        forget_expired();
        return held + length <= kMaximumHeld;
    }

    // The incoming bytes named `id`, for its post (of `length` bytes) or for its command, each
    // once; nullptr also when a post no longer fits beside what is held.
    std::shared_ptr<IncomingBytes> attach(const std::string& id, bool by_post,
                                          std::uint64_t length = 0) {
        if (!is_incoming_id(id)) return nullptr;
        const std::lock_guard lock(mutex);
        forget_expired();
        auto& entry = incoming[id];
        bool& mine = by_post ? entry.posted : entry.claimed;
        if (mine) return nullptr;
        if (by_post && !entry.claimed) {
            if (held + length > kMaximumHeld) return nullptr;
            held += length;
            entry.counted = length;
        }
        mine = true;
        auto bytes = entry.bytes;
        if (entry.posted && entry.claimed) {
            // Both sides hold the bytes now; the entry stays (until it expires) only so that the
            // ID cannot be used again.
            held -= entry.counted;
            entry.counted = 0;
            entry.bytes.reset();
        }
        return bytes;
    }

    // The handle the bytes are kept under, or nullopt when they no longer fit.
    std::optional<std::string> keep(Bytes bytes) {
        const std::lock_guard lock(mutex);
        forget_expired();
        if (held + bytes.size() > kMaximumHeld) return std::nullopt;
        std::string handle = random_hex(16);
        held += bytes.size();
        dropped.emplace(handle, Dropped{std::move(bytes), Clock::now()});
        return handle;
    }
};

// One posted request: the head is parsed by Beast, the body is read straight into its buffer.
class ByteDropServer::Connection : public std::enable_shared_from_this<Connection> {
  public:
    Connection(tcp::socket socket, State& state) : socket_(std::move(socket)), state_(state) {}
    ~Connection() {
        // A post that broke off (or a server that stopped) leaves its reader nothing to wait for.
        if (incoming_) incoming_->give_up();
    }

    void start() {
        parser_.header_limit(static_cast<std::uint32_t>(kMaximumRequestHead));
        parser_.body_limit(kMaximumBody);
        http::async_read_header(socket_, buffer_, parser_,
                                [self = shared_from_this()](boost::system::error_code error,
                                                            std::size_t) { self->on_head(error); });
    }

  private:
    void on_head(boost::system::error_code error) {
        if (error == http::error::body_limit) return answer(http::status::payload_too_large);
        if (error == http::error::header_limit) return answer(http::status::bad_request);
        if (error) return close();
        const auto& request = parser_.get();
        const std::string_view target(request.target().data(), request.target().size());
        if (!target.starts_with(kPathPrefix)) return answer(http::status::not_found);
        const auto rest = target.substr(kPathPrefix.size());
        const auto slash = rest.find('/');
        const auto id =
            slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (!same_token(rest.substr(0, slash), state_.token) ||
            (slash != std::string_view::npos && !is_incoming_id(id))) {
            return answer(http::status::not_found);
        }
        if (request.method() == http::verb::options) return answer(http::status::no_content);
        if (request.method() != http::verb::post) return answer(http::status::bad_request);
        if (parser_.chunked() || !parser_.content_length()) {
            return answer(http::status::bad_request);
        }
        length_ = *parser_.content_length();
        if (length_ > kMaximumBody || !state_.has_room_for(length_)) {
            return answer(http::status::payload_too_large);
        }
        if (!id.empty()) return start_incoming(std::string(id));
        try {
            body_.reserve(length_);
        } catch (const std::bad_alloc&) {
            return answer(http::status::payload_too_large);
        }
        // What Beast read past the head already belongs to the body.
        const auto ahead = buffer_.data();
        const std::size_t taken = std::min<std::uint64_t>(ahead.size(), length_);
        body_.resize(taken);
        // An empty body may have no storage at all, and memcpy must not see a null pointer.
        if (taken > 0) std::memcpy(body_.data(), ahead.data(), taken);
        buffer_.consume(ahead.size());
        read_body();
    }

    void read_body() {
        if (body_.size() == length_) return finish();
        const std::size_t at = body_.size();
        const std::size_t step = std::min<std::uint64_t>(kReadStep, length_ - at);
        body_.resize(at + step);
        asio::async_read(socket_, asio::buffer(body_.data() + at, step),
                         [self = shared_from_this()](boost::system::error_code error, std::size_t) {
                             if (error) return self->close();  // the page gave up: nothing is kept
                             self->read_body();
                         });
    }

    void start_incoming(const std::string& id) {
        incoming_ = state_.attach(id, true, length_);
        // Named twice, or too much is held already.
        if (!incoming_) return answer(http::status::bad_request);
        if (!incoming_->start(length_)) return answer(http::status::payload_too_large);
        const auto ahead = buffer_.data();
        const auto room = incoming_->room();
        const std::size_t taken = std::min(ahead.size(), room.size());
        if (taken > 0) std::memcpy(room.data(), ahead.data(), taken);
        incoming_->filled(taken);
        buffer_.consume(ahead.size());
        read_incoming();
    }

    // Hands each piece over as soon as it is read, so the command can send it on.
    void read_incoming() {
        const auto room = incoming_->room();
        if (room.empty()) return answer(http::status::ok);
        socket_.async_read_some(
            asio::buffer(room.data(), std::min(room.size(), kIncomingStep)),
            [self = shared_from_this()](boost::system::error_code error, std::size_t read) {
                if (error) return self->close();  // the destructor gives the bytes up
                self->incoming_->filled(read);
                self->read_incoming();
            });
    }

    void finish() {
        const auto handle = state_.keep(std::move(body_));
        if (!handle) return answer(http::status::payload_too_large);
        answer(http::status::ok, *handle);
    }

    void answer(http::status status, std::string text = {}) {
        response_.result(status);
        response_.version(11);
        response_.set(http::field::access_control_allow_origin, state_.page_origin);
        response_.set(http::field::access_control_allow_methods, "POST");
        response_.set("Access-Control-Allow-Private-Network", "true");
        response_.set(http::field::content_type, "text/plain");
        response_.keep_alive(false);
        response_.body() = std::move(text);
        response_.prepare_payload();
        http::async_write(
            socket_, response_,
            [self = shared_from_this()](boost::system::error_code, std::size_t) { self->close(); });
    }

    void close() {
        boost::system::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
    }

    tcp::socket socket_;
    State& state_;
    boost::beast::flat_buffer buffer_;
    http::request_parser<http::empty_body> parser_;
    std::uint64_t length_ = 0;
    Bytes body_;
    std::shared_ptr<IncomingBytes> incoming_;
    http::response<http::string_body> response_;
};

void ByteDropServer::State::accept() {
    acceptor.async_accept([this](boost::system::error_code error, tcp::socket socket) {
        if (!acceptor.is_open()) return;
        if (!error) std::make_shared<Connection>(std::move(socket), *this)->start();
        accept();
    });
}

ByteDropServer::ByteDropServer(std::string page_origin) : state_(std::make_unique<State>()) {
    state_->page_origin = std::move(page_origin);
    if (sodium_init() >= 0) state_->token = random_hex(32);
}

ByteDropServer::~ByteDropServer() {
    state_->io.stop();
    if (state_->thread.joinable()) state_->thread.join();
}

bool ByteDropServer::listen() {
    if (state_->token.empty() || state_->thread.joinable()) return false;
    boost::system::error_code error;
    const tcp::endpoint loopback(asio::ip::address_v4::loopback(), 0);
    state_->acceptor.open(loopback.protocol(), error);
    if (!error) state_->acceptor.bind(loopback, error);
    if (!error) state_->acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error) {
        state_->acceptor.close(error);
        return false;
    }
    state_->port = state_->acceptor.local_endpoint(error).port();
    state_->accept();
    state_->thread = std::thread([state = state_.get()] {
        while (true) {
            try {
                state->io.run();
                return;
            } catch (...) {
                // A connection that failed (out of memory) must not end the others.
            }
        }
    });
    return true;
}

bool ByteDropServer::listening() const {
    return state_->thread.joinable();
}

std::uint16_t ByteDropServer::port() const {
    return state_->port;
}

const std::string& ByteDropServer::token() const {
    return state_->token;
}

std::optional<Bytes> ByteDropServer::take(const std::string& handle) {
    const std::lock_guard lock(state_->mutex);
    state_->forget_expired();
    const auto found = state_->dropped.find(handle);
    if (found == state_->dropped.end()) return std::nullopt;
    Bytes bytes = std::move(found->second.bytes);
    state_->held -= bytes.size();
    state_->dropped.erase(found);
    return bytes;
}

std::shared_ptr<IncomingBytes> ByteDropServer::claim_incoming(const std::string& id) {
    return state_->attach(id, false);
}

void ByteDropServer::abandon_incoming(const std::string& id) {
    if (!is_incoming_id(id)) return;
    std::shared_ptr<IncomingBytes> bytes;
    {
        const std::lock_guard lock(state_->mutex);
        const auto found = state_->incoming.find(id);
        if (found == state_->incoming.end()) {
            // Abandoned before anyone claimed it: remembered so that the claim fails at once.
            state_->incoming[id].bytes->give_up();
            return;
        }
        bytes = found->second.bytes;
    }
    if (bytes) bytes->give_up();
}

}  // namespace murmika::commands
