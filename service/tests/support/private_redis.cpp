#include "private_redis.hpp"

#include <fcntl.h>
#include <grp.h>
#include <hiredis/hiredis.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "free_port.hpp"

namespace murmika::test_support {
namespace {

const std::filesystem::path server_binary = "/usr/bin/redis-server";

// Answers PING (signing in first when there is a password).
bool answers(int port, const std::string& password) {
    const timeval timeout{1, 0};
    redisContext* context = redisConnectWithTimeout("127.0.0.1", port, timeout);
    if (!context) return false;
    bool ok = context->err == 0;
    if (ok && !password.empty()) {
        auto* reply = static_cast<redisReply*>(redisCommand(context, "AUTH %s", password.c_str()));
        ok = reply && reply->type == REDIS_REPLY_STATUS;
        if (reply) freeReplyObject(reply);
    }
    if (ok) {
        auto* reply = static_cast<redisReply*>(redisCommand(context, "PING"));
        ok = reply && reply->type == REDIS_REPLY_STATUS;
        if (reply) freeReplyObject(reply);
    }
    redisFree(context);
    return ok;
}

}  // namespace

std::unique_ptr<PrivateRedis> PrivateRedis::start(std::string& why_not,
                                                  const std::string& password) {
    if (!std::filesystem::exists(server_binary)) {
        why_not = "redis-server is not installed (" + server_binary.string() + ")";
        return nullptr;
    }
    std::unique_ptr<PrivateRedis> server(new PrivateRedis());
    server->password_ = password;
    std::string pattern =
        (std::filesystem::temp_directory_path() / "murmika-redis-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        why_not = "cannot create a temporary directory";
        return nullptr;
    }
    server->dir_ = pattern;
    // A free port may be taken by another test's server before this one binds it: a few tries,
    // each on a port found again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        server->port_ = free_loopback_port();
        if (server->launch(why_not)) return server;
    }
    return nullptr;
}

bool PrivateRedis::launch(std::string& why_not) {
    // Everything in a file of our own, so that the password is not on a command line.
    const auto config = dir_ / "redis.conf";
    {
        std::ofstream out(config);
        out << "bind 127.0.0.1\nport " << port_ << "\ndir " << dir_.string()
            << "\nsave \"\"\nappendonly no\ndaemonize no\nlogfile " << (dir_ / "redis.log").string()
            << "\n";
        if (!password_.empty()) out << "requirepass \"" << password_ << "\"\n";
    }
    uid_t uid = 0;
    gid_t gid = 0;
    const bool as_root = geteuid() == 0;
    if (as_root) {
        const passwd* user = getpwnam("redis");
        if (!user) {
            why_not = "running as root, and there is no `redis` user to run the server";
            return false;
        }
        uid = user->pw_uid;
        gid = user->pw_gid;
        if (chown(dir_.c_str(), uid, gid) != 0 || chown(config.c_str(), uid, gid) != 0) {
            why_not = "cannot give the temporary directory to the `redis` user";
            return false;
        }
    }
    std::string binary = server_binary.string();
    std::string config_text = config.string();
    std::vector<char*> argv{binary.data(), config_text.data(), nullptr};
    const pid_t pid = fork();
    if (pid < 0) {
        why_not = "cannot fork";
        return false;
    }
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        if (as_root && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)) {
            _exit(127);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    pid_ = pid;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (answers(port_, password_)) return true;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            why_not = "redis-server ended at start; see " + (dir_ / "redis.log").string();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    why_not = "redis-server did not answer within 10 s";
    kill();
    return false;
}

void PrivateRedis::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

bool PrivateRedis::restart(std::string& why_not) {
    kill();
    return launch(why_not);
}

PrivateRedis::~PrivateRedis() {
    kill();
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

std::string PrivateRedis::url() const {
    return "redis://127.0.0.1:" + std::to_string(port_);
}

}  // namespace murmika::test_support
