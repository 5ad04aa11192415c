#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "store/database.hpp"
#include "support/private_postgres.hpp"
#include "support/run_program.hpp"

namespace fs = std::filesystem;
using namespace murmika;

namespace {

std::string read_file(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The service refuses to start, with a plain reason, on a database it cannot use; a password in
// the location never reaches the terminal.
TEST(ServiceDatabaseChoice, RefusesToStartClearlyOnADatabaseItCannotUse) {
    const fs::path dir =
        fs::temp_directory_path() / ("murmika-db-choice-" + std::to_string(getpid()));
    fs::create_directories(dir / "newer");
    {
        auto db = store::Database::open(dir / "newer" / "murmika.db");
        db->exec_script(
            "CREATE TABLE schema_version (version INTEGER PRIMARY KEY, name TEXT NOT NULL, "
            "applied_at TEXT NOT NULL DEFAULT '');"
            "INSERT INTO schema_version(version, name) VALUES (999999, 'from the future');");
    }
    const std::string unreachable =
        "postgresql://someone:sekret-word@127.0.0.1:1/murmika?connect_timeout=2";
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        const char* says;
    };
    const Case cases[] = {
        {"unreachable server", {"--database", unreachable}, {}, "cannot reach the PostgreSQL"},
        {"unreachable from the environment",
         {},
         {"MURMIKA_DATABASE_URL=" + unreachable},
         "cannot reach the PostgreSQL"},
        {"unknown kind", {"--database", "mysql://someone:sekret-word@host/db"}, {}, "neither"},
        {"schema newer than the service",
         {"--data-dir", (dir / "newer").string()},
         {},
         "newer than this service knows"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv = {MURMIKA_SERVICE_BINARY, "--listen", "127.0.0.1:0",
                                         "--data-dir", (dir / "data").string()};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const auto output = dir / "output.txt";
        EXPECT_EQ(test_support::run_program({argv, c.environment, output}), 2) << c.name;
        const auto said = read_file(output);
        EXPECT_NE(said.find(c.says), std::string::npos) << c.name << ": " << said;
        EXPECT_EQ(said.find("sekret-word"), std::string::npos) << c.name << ": " << said;
    }
    fs::remove_all(dir);
}

}  // namespace

namespace {

// A PostgreSQL database that sorts and folds text by a locale would answer lists and searches
// differently from what the service promises: it refuses to start there and says how to create
// one that works. (Every other PostgreSQL test runs on a database in C.)
TEST(ServiceDatabaseChoice, RefusesAPostgresqlDatabaseThatSortsTextByALocale) {
    std::string why_not;
    auto* server = test_support::PrivatePostgres::shared(why_not);
    if (!server) GTEST_SKIP() << "no private PostgreSQL server: " << why_not;
    const fs::path dir =
        fs::temp_directory_path() / ("murmika-db-locale-" + std::to_string(getpid()));
    fs::create_directories(dir);
    auto admin = store::Database::connect(server->url("postgres"));
    struct Case {
        const char* name;
        const char* options;
        const char* says;
    };
    const Case cases[] = {
        {"locale_utf8", "LC_COLLATE 'C.UTF-8' LC_CTYPE 'C.UTF-8'",
         "collation C.UTF-8, character type C.UTF-8"},
        {"locale_ctype", "LC_COLLATE 'C' LC_CTYPE 'C.UTF-8'", "character type C.UTF-8"},
        {"locale_icu", "LOCALE_PROVIDER icu ICU_LOCALE 'und'", "an ICU locale"},
    };
    for (const auto& c : cases) {
        admin->exec_script((std::string("CREATE DATABASE ") + c.name +
                            " TEMPLATE template0 ENCODING 'UTF8' " + c.options)
                               .c_str());
        const auto output = dir / "output.txt";
        const int status = test_support::run_program(
            {{MURMIKA_SERVICE_BINARY, "--listen", "127.0.0.1:0", "--data-dir",
              (dir / c.name).string(), "--database", server->url(c.name)},
             {},
             output});
        const auto said = read_file(output);
        EXPECT_EQ(status, 2) << c.name << ": " << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << c.name << ": " << said;
        EXPECT_NE(said.find("--locale=C"), std::string::npos) << c.name << ": " << said;
    }
    fs::remove_all(dir);
}

}  // namespace
