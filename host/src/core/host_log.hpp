#pragma once
// The host's log: warnings go to standard error ("murmika: warning: ..."), where the desktop
// session's journal collects them. Tests swap the sink to read what was logged.
#include <functional>
#include <string>
#include <string_view>

namespace murmika {

using LogSink = std::function<void(std::string_view message)>;

void log_warning(std::string_view message);

// Replaces the sink (nullptr restores standard error); returns the previous one.
LogSink set_log_sink(LogSink sink);

}  // namespace murmika
