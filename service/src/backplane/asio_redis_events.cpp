/*
 * Runs hiredis' asynchronous client on an Asio loop. attach() fills the context's event hooks;
 * hiredis calls them to say which directions it wants, and each request becomes a one-shot wait on
 * the socket whose completion calls back into hiredis. The want flags hold what hiredis asks for
 * now, the waiting flags what is queued in Asio, and the two can differ for a while.
 */
#include "backplane/asio_redis_events.hpp"

#include <hiredis/async.h>

namespace murmika::backplane {

std::shared_ptr<AsioRedisEvents> AsioRedisEvents::attach(boost::asio::io_context& io,
                                                         redisAsyncContext& context,
                                                         std::weak_ptr<void> owner) {
    // Refuses a context that already has an event adapter, or one without a socket to watch.
    if (context.ev.data != nullptr || context.c.fd < 0) return nullptr;
    std::shared_ptr<AsioRedisEvents> events(new AsioRedisEvents(io, context, std::move(owner)));
    // This is a plain pointer that keeps nothing alive, so the caller must hold the returned
    // shared_ptr for as long as the context should be served.
    context.ev.data = events.get();
    context.ev.addRead = &AsioRedisEvents::add_read;
    context.ev.delRead = &AsioRedisEvents::del_read;
    context.ev.addWrite = &AsioRedisEvents::add_write;
    context.ev.delWrite = &AsioRedisEvents::del_write;
    context.ev.cleanup = &AsioRedisEvents::cleanup;
    return events;
}

AsioRedisEvents::AsioRedisEvents(boost::asio::io_context& io, redisAsyncContext& context,
                                 std::weak_ptr<void> owner)
    : context_(&context), socket_(io, context.c.fd), owner_(std::move(owner)) {}

AsioRedisEvents::~AsioRedisEvents() {
    // The owner frees the context (which detaches us) before letting us go; this is the guard
    // for a context that was never freed, so that the descriptor does not close hiredis' socket.
    if (context_) {
        context_->ev.data = nullptr;
        context_->ev.addRead = context_->ev.delRead = nullptr;
        context_->ev.addWrite = context_->ev.delWrite = context_->ev.cleanup = nullptr;
    }
    detach();
}

void AsioRedisEvents::add_read(void* self) {
    auto& events = *static_cast<AsioRedisEvents*>(self);
    events.want_read_ = true;
    events.wait(Direction::read);
}

void AsioRedisEvents::del_read(void* self) {
    // A wait already queued is left to finish; ready() sees the cleared flag and does nothing.
    static_cast<AsioRedisEvents*>(self)->want_read_ = false;
}

void AsioRedisEvents::add_write(void* self) {
    auto& events = *static_cast<AsioRedisEvents*>(self);
    events.want_write_ = true;
    events.wait(Direction::write);
}

void AsioRedisEvents::del_write(void* self) {
    static_cast<AsioRedisEvents*>(self)->want_write_ = false;
}

// hiredis calls this while freeing the context, so the pointer is dropped first and neither
// ready() nor the destructor touches it afterwards.
void AsioRedisEvents::cleanup(void* self) {
    auto& events = *static_cast<AsioRedisEvents*>(self);
    events.context_ = nullptr;
    events.detach();
}

void AsioRedisEvents::detach() {
    want_read_ = want_write_ = false;
    // After cleanup() has run, the destructor comes through here again and finds the descriptor
    // already released.
    if (!socket_.is_open()) return;
    // Waits still queued finish with operation_aborted; the socket stays hiredis' to close.
    boost::system::error_code ignored;
    socket_.cancel(ignored);
    socket_.release();
}

void AsioRedisEvents::wait(Direction direction) {
    bool& waiting = direction == Direction::read ? read_waiting_ : write_waiting_;
    // hiredis may ask repeatedly for a direction; one queued wait serves all those requests.
    if (waiting || !socket_.is_open()) return;
    waiting = true;
    // The captured shared_ptr keeps this object alive until the handler has run. The handler
    // clears the waiting flag before calling ready(), because hiredis may ask for the same
    // direction from inside it and wait() would otherwise ignore that.
    socket_.async_wait(
        direction == Direction::read ? boost::asio::posix::stream_descriptor::wait_read
                                     : boost::asio::posix::stream_descriptor::wait_write,
        [self = shared_from_this(), direction](const boost::system::error_code& ec) {
            (direction == Direction::read ? self->read_waiting_ : self->write_waiting_) = false;
            if (!ec) self->ready(direction);
        });
}

void AsioRedisEvents::ready(Direction direction) {
    if (!context_) return;
    // Held until the function returns, so callbacks run by hiredis cannot destroy the owner
    // midway. If it is already gone, the context is not touched.
    const auto owner = owner_.lock();
    if (!owner) return;
    const bool wanted = direction == Direction::read ? want_read_ : want_write_;
    if (!wanted) return;
    if (direction == Direction::read) {
        redisAsyncHandleRead(context_);
    } else {
        redisAsyncHandleWrite(context_);
    }
    // hiredis re-arms what it still wants, except on some paths of a connect in progress.
    if (context_ && want_read_) wait(Direction::read);
    // context_ is tested again because the handling above may have freed the context, in which
    // case cleanup() set it to null. Where hiredis has re-armed already, wait() returns at once.
    if (context_ && want_write_) wait(Direction::write);
}

}  // namespace murmika::backplane
