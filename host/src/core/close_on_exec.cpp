/*
 * Sets the close-on-exec flag on descriptors from 3 upwards, first with one kernel call and, if
 * that fails, by walking this process's own descriptor list.
 */
#include "core/close_on_exec.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace murmika {

bool mark_descriptors_close_on_exec() {
    // One call on Linux 5.11 and later; the descriptor listing otherwise.
    if (::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return true;

    DIR* listing = ::opendir("/proc/self/fd");
    if (listing == nullptr) return false;
    // Numbers are collected first and changed after the listing is closed. The listing's own
    // descriptor is left out, since fcntl on it would then fail.
    std::vector<int> descriptors;
    while (const dirent* entry = ::readdir(listing)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end != entry->d_name && *end == '\0' && fd > 2 && fd != ::dirfd(listing)) {
            descriptors.push_back(static_cast<int>(fd));
        }
    }
    ::closedir(listing);
    bool all = true;
    // A failure is remembered but does not stop the loop, so the remaining descriptors are still
    // marked.
    for (const int fd : descriptors) {
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags < 0 || ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC) != 0) all = false;
    }
    return all;
}

}  // namespace murmika
