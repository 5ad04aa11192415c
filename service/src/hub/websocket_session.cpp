#include "hub/websocket_session.hpp"

#include <unistd.h>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <deque>
#include <memory>
#include <vector>

#include "hub/hub.hpp"
#include "hub/lanes.hpp"
#include "hub/protocol.hpp"

namespace murmika::hub {
namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace asio = boost::asio;

constexpr std::size_t kMaxMessageBytes = 64 * 1024;
// A client that lets this much pile up is not reading; it is dropped instead of growing memory.
constexpr std::size_t kMaxQueuedFrames = 1024;
constexpr std::size_t kMaxQueuedBytes = 8 * 1024 * 1024;
// Queued records go out together as one WebSocket message up to about this size.
constexpr std::size_t kMaxBatchBytes = 256 * 1024;
constexpr auto kKeepAliveInterval = std::chrono::seconds(15);
constexpr auto kClientTimeout = std::chrono::seconds(30);

// Lives on its lane: everything here runs on the lane's thread, and the hub is reached only
// through tasks posted to the hub's thread.
class WebSocketSession : public Connection, public std::enable_shared_from_this<WebSocketSession> {
  public:
    WebSocketSession(asio::ip::tcp::socket socket, Hub& hub, asio::any_io_executor hub_thread,
                     IoLane& lane, UpgradeGrant grant)
        : socket_(std::move(socket)),
          hub_(hub),
          hub_thread_(std::move(hub_thread)),
          lane_(lane),
          grant_(std::move(grant)),
          timer_(socket_.get_executor()) {}

    Lane* lane() const override { return &lane_; }

    void start(beast::http::request<beast::http::string_body> request) {
        beast::get_lowest_layer(socket_).expires_never();
        // Records are already gathered per write; waiting for the peer's acknowledgement before
        // sending the next small one would only add delay to live events.
        beast::error_code ignored;
        beast::get_lowest_layer(socket_).socket().set_option(asio::ip::tcp::no_delay(true),
                                                             ignored);
        socket_.set_option(websocket::stream_base::timeout{std::chrono::seconds(10),
                                                           websocket::stream_base::none(), false});
        socket_.read_message_max(kMaxMessageBytes);
        socket_.text(true);
        socket_.async_accept(
            request, [self = shared_from_this()](beast::error_code ec) { self->on_accept(ec); });
    }

    void send(Frame frame) override {
        if (closing_) return;
        queued_bytes_ += frame->size();
        queue_.push_back(std::move(frame));
        if (queue_.size() + in_flight_.size() > kMaxQueuedFrames ||
            queued_bytes_ > kMaxQueuedBytes) {
            // Dropping only this client keeps one slow reader from holding everyone's frames.
            queue_.clear();
            // The records of a write under way are counted off when it completes.
            queued_bytes_ = 0;
            for (const auto& sent : in_flight_) queued_bytes_ += sent->size();
            abort();
            return;
        }
        if (!writing_) {
            // The write starts once the current handler is done, so everything it sends to this
            // client (and whatever else piles up meanwhile) leaves in one system call.
            writing_ = true;
            asio::post(socket_.get_executor(), [self = shared_from_this()] { self->write_next(); });
        }
    }

    void close() override {
        if (closing_) return;
        closing_ = true;
        if (!writing_) close_socket();
        // Otherwise the last write completion closes it.
    }

  private:
    void on_accept(beast::error_code ec) {
        if (ec) return;
        last_received_ = std::chrono::steady_clock::now();
        on_hub_thread([self = shared_from_this()](Hub& hub) {
            hub.attach(self->grant_.connection_id, self->grant_.user_id, self);
        });
        attached_ = true;
        schedule_keep_alive();
        read();
    }

    // Tasks reach the hub's thread in the order they are posted, so the hub sees attach, the
    // texts received and detach in that order.
    template <typename Task>
    void on_hub_thread(Task task) {
        asio::post(hub_thread_, [&hub = hub_, task = std::move(task)]() mutable { task(hub); });
    }

    void read() {
        socket_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            self->on_read(ec);
        });
    }

    void on_read(beast::error_code ec) {
        if (ec) {
            finish();
            return;
        }
        last_received_ = std::chrono::steady_clock::now();
        const auto data = buffer_.cdata();
        const std::string_view text(static_cast<const char*>(data.data()), data.size());
        if (!socket_.got_text()) {
            // Only the JSON (text) protocol is offered in negotiation.
            send(std::make_shared<const std::string>(
                protocol::close("Binary messages are not supported.", false)));
            close();
            return;
        }
        // The next message is read once the hub has handled this one, so a client that sends
        // faster than its calls are answered waits instead of queueing without limit.
        on_hub_thread([self = shared_from_this(), text = std::string(text)](Hub& hub) {
            hub.receive(self->grant_.connection_id, text);
            asio::post(self->lane_.io(), [self] {
                self->buffer_.consume(self->buffer_.size());
                self->read();
            });
        });
    }

    // Each record ends with its own separator, so several of them in one WebSocket message read
    // exactly as they would one message each.
    void write_next() {
        if (queue_.empty()) {
            writing_ = false;
            if (closing_) close_socket();
            return;
        }
        std::size_t batch_bytes = 0;
        while (!queue_.empty() &&
               (in_flight_.empty() || batch_bytes + queue_.front()->size() <= kMaxBatchBytes)) {
            batch_bytes += queue_.front()->size();
            in_flight_.push_back(std::move(queue_.front()));
            queue_.pop_front();
        }
        buffers_.clear();
        for (const auto& frame : in_flight_) buffers_.push_back(asio::buffer(*frame));
        socket_.async_write(
            buffers_,
            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_write(ec); });
    }

    void on_write(beast::error_code ec) {
        for (const auto& frame : in_flight_) queued_bytes_ -= frame->size();
        in_flight_.clear();
        if (ec) {
            writing_ = false;
            abort();
            return;
        }
        write_next();
    }

    void close_socket() {
        if (socket_closing_) return;
        socket_closing_ = true;
        timer_.cancel();
        socket_.async_close(websocket::close_code::normal,
                            [self = shared_from_this()](beast::error_code) { self->abort(); });
    }

    // Ends the TCP connection at once; the pending read then fails and finish() detaches.
    void abort() {
        closing_ = true;
        timer_.cancel();
        beast::error_code ignored;
        beast::get_lowest_layer(socket_).socket().shutdown(asio::ip::tcp::socket::shutdown_both,
                                                           ignored);
        beast::get_lowest_layer(socket_).socket().close(ignored);
    }

    void finish() {
        timer_.cancel();
        if (attached_) {
            attached_ = false;
            on_hub_thread([id = grant_.connection_id](Hub& hub) { hub.detach(id); });
        }
    }

    void schedule_keep_alive() {
        timer_.expires_after(kKeepAliveInterval);
        timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (ec || self->closing_) return;
            const auto silent = std::chrono::steady_clock::now() - self->last_received_;
            if (silent > kClientTimeout) {
                self->send(std::make_shared<const std::string>(
                    protocol::close("Server timeout elapsed without receiving a message.", true)));
                self->close();
                return;
            }
            // The hub ends it through this lane when the handshake is still missing.
            self->on_hub_thread(
                [id = self->grant_.connection_id](Hub& hub) { hub.expire_handshake(id); });
            self->send(std::make_shared<const std::string>(protocol::ping()));
            self->schedule_keep_alive();
        });
    }

    websocket::stream<beast::tcp_stream> socket_;
    Hub& hub_;
    asio::any_io_executor hub_thread_;
    IoLane& lane_;
    UpgradeGrant grant_;
    asio::steady_timer timer_;
    beast::flat_buffer buffer_;
    std::deque<Frame> queue_;
    // The records of the write under way, and the buffers that point into them.
    std::vector<Frame> in_flight_;
    std::vector<asio::const_buffer> buffers_;
    // A write is under way or about to start.
    bool writing_ = false;
    std::size_t queued_bytes_ = 0;
    std::chrono::steady_clock::time_point last_received_;
    bool attached_ = false;
    bool closing_ = false;
    bool socket_closing_ = false;

  public:
    std::shared_ptr<void> held_while_open;
};

}  // namespace

void start_websocket_session(beast::tcp_stream stream,
                             beast::http::request<beast::http::string_body> request, Hub& hub,
                             Lanes& lanes, UpgradeGrant grant,
                             std::shared_ptr<void> held_while_open) {
    auto hub_thread = stream.get_executor();
    auto& lane = lanes.next();
    // The descriptor is handed to a socket of the lane's own loop; nothing is pending on it here
    // (the upgrade request has been read whole).
    auto socket = stream.release_socket();
    beast::error_code ec;
    const auto protocol = socket.local_endpoint(ec).protocol();
    if (ec) return;
    const auto descriptor = socket.release(ec);
    if (ec) return;
    asio::ip::tcp::socket moved(lane.io());
    moved.assign(protocol, descriptor, ec);
    if (ec) {
        ::close(descriptor);
        return;
    }
    asio::post(lane.io(), [&hub, &lane, hub_thread = std::move(hub_thread),
                           socket = std::move(moved), request = std::move(request),
                           grant = std::move(grant), held = std::move(held_while_open)]() mutable {
        auto session = std::make_shared<WebSocketSession>(
            std::move(socket), hub, std::move(hub_thread), lane, std::move(grant));
        session->held_while_open = std::move(held);
        session->start(std::move(request));
    });
}

}  // namespace murmika::hub
