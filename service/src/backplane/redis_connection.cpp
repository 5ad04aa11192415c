#include "backplane/redis_connection.hpp"

#include "backplane/redis_link.hpp"

namespace murmika::backplane {

RedisConnection::RedisConnection(boost::asio::io_context& io, RedisEndpoint endpoint,
                                 Handlers handlers)
    : link_(RedisLink::create(io, std::move(endpoint), "commands",
                              {std::move(handlers.on_ready), std::move(handlers.on_lost), {}})),
      ping_timer_(io) {}

RedisConnection::~RedisConnection() {
    link_->close();
}

void RedisConnection::start() {
    link_->start();
    schedule_ping();
}

bool RedisConnection::ready() const {
    return link_->ready();
}

void RedisConnection::command(const std::vector<std::string>& argv, Callback callback) {
    link_->send(argv, std::move(callback));
}

void RedisConnection::command(std::initializer_list<std::string_view> argv, Callback callback) {
    link_->send(std::vector<std::string>(argv.begin(), argv.end()), std::move(callback));
}

void RedisConnection::schedule_ping() {
    ping_timer_.expires_after(kPingEvery);
    // The timer goes with this object and cancels its wait then; `this` is used only when the
    // wait was not cancelled.
    ping_timer_.async_wait([this](const boost::system::error_code& ec) {
        if (ec) return;
        const auto now = std::chrono::steady_clock::now();
        if (ping_outstanding_ && now - ping_sent_ > kPingTimeout) {
            ping_outstanding_ = false;
            link_->reconnect("no answer to PING within " + std::to_string(kPingTimeout.count()) +
                             " ms");
        } else if (!ping_outstanding_ && link_->ready()) {
            ping_outstanding_ = true;
            ping_sent_ = now;
            // The link calls nobody back once closed, which happens before `this` goes.
            link_->send({"PING"}, [this](const RedisResult&) { ping_outstanding_ = false; });
        }
        schedule_ping();
    });
}

}  // namespace murmika::backplane
