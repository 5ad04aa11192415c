/*
 * Sends warnings to a replaceable sink or, when none is set, to standard error. One mutex guards
 * both the swap and the call.
 */
#include "core/host_log.hpp"

#include <cstdio>
#include <mutex>

namespace murmika {
namespace {

std::mutex& sink_mutex() {
    static std::mutex mutex;
    return mutex;
}

LogSink& current_sink() {
    static LogSink sink;
    return sink;
}

}  // namespace

void log_warning(std::string_view message) {
    // The lock is held while the sink runs, so a sink must not call log_warning or set_log_sink
    // itself.
    std::lock_guard lock(sink_mutex());
    if (const LogSink& sink = current_sink()) {
        sink(message);
        return;
    }
    std::fprintf(stderr, "murmika: warning: %.*s\n", static_cast<int>(message.size()),
                 message.data());
}

LogSink set_log_sink(LogSink sink) {
    std::lock_guard lock(sink_mutex());
    LogSink previous = std::move(current_sink());
    current_sink() = std::move(sink);
    return previous;
}

}  // namespace murmika
