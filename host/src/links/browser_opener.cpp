/*
 * Starts the desktop's URL opener as a child process and leaves a detached thread to collect its
 * exit status. Success means that the opener was started, not that a page was shown.
 */
#include "links/browser_opener.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <thread>
#include <vector>

extern char** environ;

namespace murmika::links {

std::string url_opener_program() {
    if (const char* custom = std::getenv("MURMIKA_URL_OPENER"); custom && *custom) return custom;
#ifdef __APPLE__
    return "open";
#else
    return "xdg-open";
#endif
}

Result<Ok> open_url_in_default_browser(const std::string& url) {
    std::string program = url_opener_program();
    std::string argument = url;
    // posix_spawnp takes writable char pointers and a null at the end, hence the local string
    // copies.
    std::vector<char*> argv{program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        return fail(kBrowserStartFailed);
    }
    // The browser may outlive the request by far; reap the opener without making anyone wait.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return Ok{};
}

}  // namespace murmika::links
