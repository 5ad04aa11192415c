#include "private_postgres.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "free_port.hpp"
#include "run_program.hpp"
#include "store/database.hpp"

namespace murmika::test_support {
namespace {

const std::filesystem::path bin_dir = "/usr/lib/postgresql/15/bin";

// As `postgres` when we are root, since the server refuses to run as root.
int run_as_server_user(std::vector<std::string> argv, const std::filesystem::path& output) {
    if (geteuid() == 0) argv.insert(argv.begin(), {"runuser", "-u", "postgres", "--"});
    return run_program({std::move(argv), {}, output});
}

}  // namespace

PrivatePostgres* PrivatePostgres::shared(std::string& why_not) {
    static std::string failure;
    static const std::unique_ptr<PrivatePostgres> server = [] {
        std::unique_ptr<PrivatePostgres> started(new PrivatePostgres());
        if (!started->start(failure)) started.reset();
        return started;
    }();
    why_not = failure;
    return server.get();
}

bool PrivatePostgres::start(std::string& why_not) {
    if (!std::filesystem::exists(bin_dir / "initdb")) {
        why_not = "PostgreSQL 15 is not installed (" + (bin_dir / "initdb").string() + ")";
        return false;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "murmika-pg-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        why_not = "cannot create a temporary directory";
        return false;
    }
    dir_ = pattern;
    if (geteuid() == 0) {
        const passwd* user = getpwnam("postgres");
        if (!user || chown(dir_.c_str(), user->pw_uid, user->pw_gid) != 0) {
            why_not = "running as root, and there is no `postgres` user to run the server";
            return false;
        }
    }
    // C collation: text sorts by bytes, as SQLite's default does.
    if (run_as_server_user(
            {(bin_dir / "initdb").string(), "-D", (dir_ / "data").string(), "-A", "trust", "-U",
             "murmika", "-E", "UTF8", "--locale=C", "--no-sync", "--no-instructions"},
            dir_ / "initdb.log") != 0) {
        why_not = "initdb failed in " + dir_.string();
        return false;
    }
    // A free port may be taken by another test's server before this one binds it: a few tries,
    // each on a port found again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        port_ = free_loopback_port();
        if (pg_ctl("start", why_not)) return true;
    }
    return false;
}

bool PrivatePostgres::pg_ctl(const std::string& action, std::string& why_not) {
    const std::string options = "-c listen_addresses=127.0.0.1 -p " + std::to_string(port_) +
                                " -c unix_socket_directories=" + dir_.string() +
                                " -c fsync=off -c synchronous_commit=off -c full_page_writes=off";
    if (run_as_server_user(
            {(bin_dir / "pg_ctl").string(), "-D", (dir_ / "data").string(), "-l",
             (dir_ / "server.log").string(), "-o", options, "-w", "-s", "-m", "fast", action},
            dir_ / "pg_ctl.log") != 0) {
        why_not = "pg_ctl " + action + " failed; see " + (dir_ / "server.log").string();
        return false;
    }
    running_ = action != "stop";
    return true;
}

PrivatePostgres::~PrivatePostgres() {
    admin_.reset();
    std::string ignored;
    if (running_) pg_ctl("stop", ignored);
    std::error_code error;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, error);
}

std::string PrivatePostgres::url(const std::string& database) const {
    return "postgresql://murmika@127.0.0.1:" + std::to_string(port_) + "/" + database;
}

std::string PrivatePostgres::database_name(const std::string& url) {
    return url.substr(url.rfind('/') + 1);
}

std::string PrivatePostgres::fresh_database(const std::string& template_name) {
    if (!admin_) admin_ = store::Database::connect(url("postgres"));
    // A database still open waits for a later call. FORCE only ends a session that is on its way
    // out already; without it, DROP would wait seconds for that session to go.
    std::erase_if(made_, [this](const std::string& name) {
        auto open = admin_->prepare("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = ?");
        open.bind(1, name);
        if (open.step() && open.integer(0) > 0) return false;
        // Names are ours (test_PID_N), never from outside.
        admin_->exec_script(("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)").c_str());
        return true;
    });
    const auto name = create_database(template_name);
    made_.push_back(name);
    return url(name);
}

std::string PrivatePostgres::lasting_database() {
    return url(create_database("template0"));
}

std::string PrivatePostgres::create_database(const std::string& template_name) {
    if (!admin_) admin_ = store::Database::connect(url("postgres"));
    const std::string name =
        "test_" + std::to_string(getpid()) + "_" + std::to_string(++next_database_);
    admin_->exec_script(("CREATE DATABASE " + name + " TEMPLATE " + template_name).c_str());
    return name;
}

void PrivatePostgres::restart() {
    admin_.reset();  // its session ends with the server
    std::string why_not;
    if (!pg_ctl("restart", why_not)) throw std::runtime_error(why_not);
}

}  // namespace murmika::test_support
