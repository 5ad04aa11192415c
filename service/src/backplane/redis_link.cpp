/*
 * Runs one hiredis connection as a cycle on the event loop: resolve, connect, sign in, become
 * ready, and after a failure drop the context, pause and resolve again. A single timer serves
 * first as the connect limit and then as the retry pause, so setting one replaces the other.
 * context_ identifies the current connection, and callbacks compare their own context with it to
 * ignore news of one already given up. A command travels through hiredis as a heap-allocated
 * Pending that its reply frees, while subscriptions carry the link itself. closed_ is never reset,
 * and once set it stops the cycle.
 */
#include "backplane/redis_link.hpp"

#include <hiredis/async.h>
#include <hiredis/hiredis.h>

#include <iostream>
#include <nlohmann/json.hpp>

#include "backplane/asio_redis_events.hpp"

namespace murmika::backplane {
namespace {

void log_line(const nlohmann::json& line) {
    // Error texts can hold bytes that are not UTF-8, on which dump would throw by default; the
    // replace handler substitutes them instead. The -1 keeps each entry on one line.
    std::cerr << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

// hiredis calls us from C: nothing may be thrown back into it.
template <typename Fn>
void without_throwing(std::string_view role, Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& error) {
        log_line({{"level", "error"}, {"redis", role}, {"error", error.what()}});
    } catch (...) {
        log_line({{"level", "error"}, {"redis", role}, {"error", "unknown"}});
    }
}

}  // namespace

// What one command carries through hiredis as its private data. The link is held weakly, so an
// unanswered command does not keep it alive.
struct RedisLink::Pending {
    std::weak_ptr<RedisLink> link;
    Callback callback;
};

std::shared_ptr<RedisLink> RedisLink::create(boost::asio::io_context& io, RedisEndpoint endpoint,
                                             std::string role, Handlers handlers) {
    // make_shared cannot reach the private constructor. The object must be owned by a shared_ptr
    // because the asynchronous steps call weak_from_this().
    return std::shared_ptr<RedisLink>(
        new RedisLink(io, std::move(endpoint), std::move(role), std::move(handlers)));
}

RedisLink::RedisLink(boost::asio::io_context& io, RedisEndpoint endpoint, std::string role,
                     Handlers handlers)
    : io_(io),
      endpoint_(std::move(endpoint)),
      role_(std::move(role)),
      handlers_(std::move(handlers)),
      resolver_(io),
      timer_(io) {}

RedisLink::~RedisLink() {
    // Freeing the context makes hiredis run the outstanding callbacks. Subscriptions and the
    // disconnect callback hold a plain pointer to this object, so closed_ has to be set first for
    // them to return at once.
    closed_ = true;
    drop_context();
}

void RedisLink::start() {
    if (!closed_) resolve();
}

void RedisLink::close() {
    if (closed_) return;
    closed_ = true;
    // A cancelled wait still runs its handler, and one already queued can arrive without an error,
    // which is why the handlers check closed_ as well.
    resolver_.cancel();
    timer_.cancel();
    drop_context();
}

void RedisLink::resolve() {
    resolver_.async_resolve(
        endpoint_.host, std::to_string(endpoint_.port),
        [weak = weak_from_this()](const boost::system::error_code& ec,
                                  const boost::asio::ip::tcp::resolver::results_type& results) {
            const auto self = weak.lock();
            if (!self || self->closed_ || ec == boost::asio::error::operation_aborted) return;
            if (ec || results.empty()) {
                self->lose("cannot resolve the host: " + ec.message());
                return;
            }
            // hiredis would look a host name up with a blocking call, so it is given the numeric
            // address. Each retry resolves afresh and so follows a changed DNS entry.
            self->connect(results.begin()->endpoint().address().to_string());
        });
}

void RedisLink::connect(const std::string& address) {
    redisAsyncContext* context = redisAsyncConnect(address.c_str(), endpoint_.port);
    if (!context) {
        lose("out of memory");
        return;
    }
    if (context->err) {
        // hiredis reports an early failure through a context that still has to be freed, and
        // errstr lives inside it, so the text is copied first.
        const std::string why = context->errstr;
        redisAsyncFree(context);
        lose(why);
        return;
    }
    context->data = this;
    events_ = AsioRedisEvents::attach(io_, *context, weak_from_this());
    if (!events_) {
        redisAsyncFree(context);
        lose("cannot watch the connection's socket");
        return;
    }
    // Set only now: the failure paths above free the context themselves, and lose() must not find
    // it here and free it a second time.
    context_ = context;
    // Setting the connect callback also makes hiredis ask for write readiness, so the event hooks
    // have to be attached before this.
    redisAsyncSetConnectCallback(context_, &RedisLink::on_connected);
    redisAsyncSetDisconnectCallback(context_, &RedisLink::on_disconnected);
    timer_.expires_after(kConnectTimeout);
    timer_.async_wait([weak = weak_from_this(), context](const boost::system::error_code& ec) {
        const auto self = weak.lock();
        // The limit covers signing in too, since become_ready() is what cancels it. Comparing
        // contexts keeps an expiry meant for an earlier attempt from ending a newer one.
        if (ec || !self || self->closed_ || self->ready_ || self->context_ != context) return;
        self->lose("no answer within " + std::to_string(kConnectTimeout.count()) + " ms");
    });
}

void RedisLink::on_connected(const redisAsyncContext* context, int status) {
    auto* self = static_cast<RedisLink*>(context->data);
    if (!self || self->closed_ || self->context_ != context) return;
    if (status != REDIS_OK) {
        // hiredis frees the context right after this call.
        self->context_ = nullptr;
        // With context_ already null, lose() does not free the context itself. The context stays
        // valid until this callback returns, so errstr can still be read below.
        self->events_.reset();
        const std::string why = context->errstr ? context->errstr : "cannot connect";
        without_throwing(self->role_, [&] { self->lose(why); });
        return;
    }
    redisEnableKeepAlive(const_cast<redisContext*>(&context->c));
    without_throwing(self->role_, [&] { self->sign_in(); });
}

void RedisLink::on_disconnected(const redisAsyncContext* context, int) {
    auto* self = static_cast<RedisLink*>(context->data);
    // When drop_context() frees the context, context_ is already null and this returns, so only a
    // disconnect that hiredis noticed by itself leads to lose().
    if (!self || self->closed_ || self->context_ != context) return;
    // hiredis frees the context after this call.
    self->context_ = nullptr;
    self->events_.reset();
    const std::string why =
        context->err && context->errstr ? context->errstr : "Redis closed the connection";
    without_throwing(self->role_, [&] { self->lose(why); });
}

// Sends all steps at once and relies on Redis answering in order. With a password and database 2
// the steps are AUTH and SELECT 2, and success of the SELECT makes the link ready. If AUTH is
// refused, lose() clears context_ and the answer to SELECT is ignored. With no password and
// database 0 there is nothing to send.
void RedisLink::sign_in() {
    std::vector<std::vector<std::string>> steps;
    if (!endpoint_.password.empty()) {
        if (endpoint_.username.empty()) {
            steps.push_back({"AUTH", endpoint_.password});
        } else {
            steps.push_back({"AUTH", endpoint_.username, endpoint_.password});
        }
    }
    if (endpoint_.database != 0) steps.push_back({"SELECT", std::to_string(endpoint_.database)});
    if (steps.empty()) {
        become_ready();
        return;
    }
    // Kept for comparison only; the callbacks never dereference it.
    const auto* context = context_;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const bool last = i + 1 == steps.size();
        const std::string what = steps[i][0] == "AUTH" ? "refused the password" : "refused SELECT";
        auto step = [weak = weak_from_this(), context, last, what](const RedisResult& result) {
            const auto self = weak.lock();
            // A late answer from a connection that is already gone.
            if (!self || self->context_ != context || self->ready_) return;
            if (!result.ok()) {
                // Never the command itself: it holds the password.
                self->lose("Redis " + what + ": " + result.error().message);
            } else if (last) {
                self->become_ready();
            }
        };
        auto pending = std::make_unique<Pending>(Pending{weak_from_this(), std::move(step)});
        if (!write(steps[i], &RedisLink::on_reply, pending.get())) {
            // The unsent Pending is still owned here and goes with the unique_ptr. Steps queued
            // earlier are answered with null inside lose(), and their context check ignores that.
            lose("cannot send the sign-in");
            return;
        }
        pending.release();  // on_reply owns it now
    }
}

void RedisLink::become_ready() {
    timer_.cancel();
    ready_ = true;
    next_retry_ = kFirstRetry;
    // Empty unless an attempt has failed since the last success, so a first connection that works
    // straight away logs nothing.
    if (!last_problem_.empty()) {
        log_line({{"level", "info"},
                  {"redis", role_},
                  {"at", endpoint_.loggable()},
                  {"event", "connected again"}});
        last_problem_.clear();
    }
    announced_ready_ = true;
    // Comes last, with ready_ already set, so the handler can send commands immediately.
    if (handlers_.on_ready) handlers_.on_ready();
}

void RedisLink::lose(const std::string& why) {
    ready_ = false;
    drop_context();
    // Dropping the context runs the callbacks of unanswered commands, and one of them may have
    // closed the link.
    if (closed_) return;
    if (why != last_problem_) {
        log_line({{"level", "warning"},
                  {"redis", role_},
                  {"at", endpoint_.loggable()},
                  {"problem", why},
                  {"event", "retrying"}});
        last_problem_ = why;
    }
    // The retry is armed before on_lost runs, so a handler that closes the link also cancels the
    // retry.
    retry_later();
    if (announced_ready_) {
        announced_ready_ = false;
        if (handlers_.on_lost) handlers_.on_lost(why);
    }
}

void RedisLink::retry_later() {
    timer_.expires_after(next_retry_);
    // The pauses run 100, 200, 400, 800, 1600, 3200 and then 5000 ms, as 6400 is capped. Only
    // become_ready() resets them, so a refused sign-in keeps lengthening the pause.
    next_retry_ = std::min(next_retry_ * 2, kLongestRetry);
    timer_.async_wait([weak = weak_from_this()](const boost::system::error_code& ec) {
        const auto self = weak.lock();
        if (ec || !self || self->closed_) return;
        self->resolve();
    });
}

void RedisLink::drop_context() {
    ready_ = false;
    // redisAsyncFree can run callbacks before it returns, so ready_ and context_ are cleared
    // first: a callback that sends again gets an error at once instead of using the dying context.
    // Commands still waiting get their disconnected error from here.
    redisAsyncContext* context = context_;
    context_ = nullptr;
    // Inside one of its callbacks hiredis frees the context once the callback returns; the
    // events object stays alive until then through the wait that is running.
    if (context) redisAsyncFree(context);
    events_.reset();
}

bool RedisLink::write(const std::vector<std::string>& argv,
                      void (*fn)(redisAsyncContext*, void*, void*), void* privdata) {
    if (!context_ || argv.empty()) return false;
    // Passing lengths lets arguments contain spaces or zero bytes. hiredis copies them into its
    // output buffer during the call, so these vectors need not outlive it.
    std::vector<const char*> pointers;
    std::vector<std::size_t> lengths;
    pointers.reserve(argv.size());
    lengths.reserve(argv.size());
    for (const auto& arg : argv) {
        pointers.push_back(arg.data());
        lengths.push_back(arg.size());
    }
    return redisAsyncCommandArgv(context_, fn, privdata, static_cast<int>(argv.size()),
                                 pointers.data(), lengths.data()) == REDIS_OK;
}

void RedisLink::send(const std::vector<std::string>& argv, Callback callback) {
    if (ready_ && !closed_) {
        auto pending = std::make_unique<Pending>(Pending{weak_from_this(), std::move(callback)});
        if (write(argv, &RedisLink::on_reply, pending.get())) {
            pending.release();  // on_reply owns it now
            return;
        }
        // hiredis did not take the command, so the callback is moved back out to be told of the
        // failure below.
        callback = std::move(pending->callback);
    }
    if (callback) callback(RedisError{RedisError::Kind::disconnected, "not connected to Redis"});
}

bool RedisLink::send_subscription(const std::vector<std::string>& argv) {
    if (!ready_ || closed_) return false;
    // One subscription gets many replies, so no single reply could free a Pending; the link itself
    // is passed instead.
    return write(argv, &RedisLink::on_push_reply, this);
}

void RedisLink::on_reply(redisAsyncContext*, void* reply, void* privdata) {
    // Takes ownership before any check, so the Pending is freed on every path, including the early
    // return.
    const std::unique_ptr<Pending> pending(static_cast<Pending*>(privdata));
    const auto self = pending->link.lock();
    // A closed link calls nobody back: its owner is going away.
    if (!self || self->closed_ || !pending->callback) return;
    // A null reply, which hiredis gives when the connection goes, becomes a disconnected error in
    // to_result.
    without_throwing(self->role_,
                     [&] { pending->callback(to_result(static_cast<redisReply*>(reply))); });
}

void RedisLink::on_push_reply(redisAsyncContext* context, void* reply, void* privdata) {
    auto* self = static_cast<RedisLink*>(privdata);
    // hiredis calls every subscription with no reply when the context goes.
    if (!reply || !self || self->closed_ || self->context_ != context) return;
    const auto result = to_result(static_cast<redisReply*>(reply));
    // An error reply stops here; on_push is given proper replies only.
    if (!result.ok() || !self->handlers_.on_push) return;
    without_throwing(self->role_, [&] { self->handlers_.on_push(result.reply()); });
}

}  // namespace murmika::backplane
