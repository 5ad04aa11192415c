#include "http/connection_places.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <filesystem>

namespace murmika::http {
namespace {

// Descriptors kept free for the database, files being served or stored, the log, and the
// refusals answered beyond the cap.
constexpr std::size_t kReservedDescriptors = 64;

// Descriptors the process holds already (database, event loops of the lanes, logs).
std::size_t descriptors_in_use() {
    std::error_code ec;
    std::size_t count = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        ++count;
    }
    return count;
}

}  // namespace

std::size_t connection_cap() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024 - kReservedDescriptors;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    const auto limit_count = limit.rlim_cur == RLIM_INFINITY ? rlim_t{65536} : limit.rlim_cur;
    const auto in_use = descriptors_in_use();
    const auto available =
        limit_count > in_use ? static_cast<std::size_t>(limit_count) - in_use : std::size_t{0};
    return available > 2 * kReservedDescriptors ? available - kReservedDescriptors
                                                : std::max<std::size_t>(available / 2, 2);
}

std::size_t hub_cap(std::size_t connections) {
    return connections - std::max<std::size_t>(connections / 8, 1);
}

}  // namespace murmika::http
