#pragma once

// A PostgreSQL server of the test's own: initdb into a temporary directory, a loopback port and
// a socket directory inside it, run as the unprivileged `postgres` user when the tests run as
// root. Stopped and removed when the object goes. Tests skip when the binaries are missing.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "store/database.hpp"

namespace murmika::test_support {

class PrivatePostgres {
  public:
    // The server shared by the tests of this process, started on first use; null (with the
    // reason in `why_not`) when it cannot run here.
    static PrivatePostgres* shared(std::string& why_not);

    PrivatePostgres(const PrivatePostgres&) = delete;
    PrivatePostgres& operator=(const PrivatePostgres&) = delete;
    ~PrivatePostgres();

    // A new database on this server, a copy of `template_name` (empty: template0); its libpq
    // URI. Earlier databases of this process that nobody uses any more are dropped first, so a
    // long run does not fill the disk.
    std::string fresh_database(const std::string& template_name = "template0");
    // A new, empty database that stays as long as the server, such as a template to copy.
    std::string lasting_database();
    // The name a URL of fresh_database() names.
    static std::string database_name(const std::string& url);
    std::string url(const std::string& database) const;
    int port() const { return port_; }
    // Stops the server (fast shutdown) and starts it again on the same port and data.
    void restart();

  private:
    PrivatePostgres() = default;
    bool start(std::string& why_not);
    bool pg_ctl(const std::string& action, std::string& why_not);
    std::string create_database(const std::string& template_name);

    std::filesystem::path dir_;
    int port_ = 0;
    int next_database_ = 0;
    bool running_ = false;
    std::unique_ptr<store::Database> admin_;  // on the `postgres` database, kept for speed
    std::vector<std::string> made_;           // fresh databases not yet dropped
};

}  // namespace murmika::test_support
