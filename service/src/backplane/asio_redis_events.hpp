#pragma once

// Drives one hiredis async context from an Asio event loop: hiredis says when it wants to read
// or write, and a stream descriptor on the context's socket waits for that readiness and hands
// it back. hiredis owns the socket; the descriptor lets go of it (without closing) when hiredis
// cleans up. hiredis 0.14 ships adapters for other loops but not for Asio.
//
// While hiredis runs its callbacks, `owner` is kept alive, so a callback may drop the last
// reference to whatever owns the context without pulling the context out from under hiredis.

#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <memory>

struct redisAsyncContext;

namespace murmika::backplane {

class AsioRedisEvents : public std::enable_shared_from_this<AsioRedisEvents> {
  public:
    // Null when the context already has an event loop attached or its socket is unusable.
    static std::shared_ptr<AsioRedisEvents> attach(boost::asio::io_context& io,
                                                   redisAsyncContext& context,
                                                   std::weak_ptr<void> owner);
    AsioRedisEvents(const AsioRedisEvents&) = delete;
    AsioRedisEvents& operator=(const AsioRedisEvents&) = delete;
    ~AsioRedisEvents();

    // False once hiredis has let go of the context (freed, or disconnected).
    bool attached() const { return context_ != nullptr; }

  private:
    AsioRedisEvents(boost::asio::io_context& io, redisAsyncContext& context,
                    std::weak_ptr<void> owner);

    static void add_read(void* self);
    static void del_read(void* self);
    static void add_write(void* self);
    static void del_write(void* self);
    static void cleanup(void* self);

    enum class Direction { read, write };
    void wait(Direction direction);
    void ready(Direction direction);
    void detach();

    redisAsyncContext* context_;
    boost::asio::posix::stream_descriptor socket_;
    std::weak_ptr<void> owner_;
    bool want_read_ = false;
    bool want_write_ = false;
    bool read_waiting_ = false;
    bool write_waiting_ = false;
};

}  // namespace murmika::backplane
