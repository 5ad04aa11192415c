#pragma once

// A PostgreSQL server of the test's own: initdb into a temporary directory, a loopback port and
// a socket directory inside it, run as the unprivileged `postgres` user when the tests run as
// root. Stopped and removed when the object goes. Tests skip when the binaries are missing.

#include <filesystem>
#include <memory>
#include <string>

namespace murmika::test_support {

class PrivatePostgres {
  public:
    // The server shared by the tests of this process, started on first use; null (with the
    // reason in `why_not`) when it cannot run here.
    static PrivatePostgres* shared(std::string& why_not);

    PrivatePostgres(const PrivatePostgres&) = delete;
    PrivatePostgres& operator=(const PrivatePostgres&) = delete;
    ~PrivatePostgres();

    // A new, empty database on this server; its libpq URI.
    std::string fresh_database();
    std::string url(const std::string& database) const;
    int port() const { return port_; }
    // Stops the server (fast shutdown) and starts it again on the same port and data.
    void restart();

  private:
    PrivatePostgres() = default;
    bool start(std::string& why_not);
    bool pg_ctl(const std::string& action, std::string& why_not);

    std::filesystem::path dir_;
    int port_ = 0;
    int next_database_ = 0;
    bool running_ = false;
};

}  // namespace murmika::test_support
