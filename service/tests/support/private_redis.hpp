#pragma once

// A Redis server of the test's own: a free loopback port, a temporary directory, nothing saved
// to disk (`--save ''`, no append-only file), run as the unprivileged `redis` user when the
// tests run as root. Stopped and removed when the object goes. Tests skip when it is missing.

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>

namespace murmika::test_support {

class PrivateRedis {
  public:
    // A new server; null (with the reason in `why_not`) when it cannot run here.
    static std::unique_ptr<PrivateRedis> start(std::string& why_not,
                                               const std::string& password = {});

    PrivateRedis(const PrivateRedis&) = delete;
    PrivateRedis& operator=(const PrivateRedis&) = delete;
    ~PrivateRedis();

    int port() const { return port_; }
    // redis://127.0.0.1:PORT (never with the password)
    std::string url() const;
    // Kills the server (as a crash would) / starts it again on the same port.
    void kill();
    bool restart(std::string& why_not);

  private:
    PrivateRedis() = default;
    bool launch(std::string& why_not);

    std::filesystem::path dir_;
    std::string password_;
    int port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace murmika::test_support
