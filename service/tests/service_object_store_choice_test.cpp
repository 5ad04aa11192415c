#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.hpp"

namespace fs = std::filesystem;

namespace {

// The service refuses to start, with a plain reason, on an object store it cannot use; the
// store's keys never reach the terminal.
TEST(ServiceObjectStoreChoice, RefusesToStartClearlyOnAStoreItCannotUse) {
    const fs::path dir =
        fs::temp_directory_path() / ("murmika-objects-choice-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::vector<std::string> keys = {"MURMIKA_S3_ACCESS_KEY=key-id-word",
                                           "MURMIKA_S3_SECRET_KEY=sekret-word"};
    struct Case {
        const char* name;
        std::string url;
        std::vector<std::string> environment;
        const char* says;
    };
    const Case cases[] = {
        {"nobody listening", "s3://files?endpoint=http://127.0.0.1:1", keys, "does not answer"},
        {"no keys", "s3://files?endpoint=http://127.0.0.1:1", {}, "MURMIKA_S3_SECRET_KEY"},
        {"not s3", "file:///tmp/x", keys, "must be an s3:// URL"},
        {"no endpoint", "s3://files", keys, "needs endpoint="},
    };
    // Two places for the same files.
    {
        const std::vector<std::string> argv = {MURMIKA_SERVICE_BINARY,
                                               "--listen",
                                               "127.0.0.1:0",
                                               "--data-dir",
                                               (dir / "data").string(),
                                               "--objects-dir",
                                               (dir / "objects").string(),
                                               "--objects",
                                               "s3://files?endpoint=http://127.0.0.1:1"};
        EXPECT_EQ(murmika::test_support::run_program({argv, keys, dir / "output.txt"}), 2);
    }
    for (const auto& c : cases) {
        const std::vector<std::string> argv = {
            MURMIKA_SERVICE_BINARY,  "--listen",  "127.0.0.1:0", "--data-dir",
            (dir / "data").string(), "--objects", c.url};
        const auto output = dir / "output.txt";
        EXPECT_EQ(murmika::test_support::run_program({argv, c.environment, output}), 2) << c.name;
        std::ifstream in(output);
        std::stringstream said;
        said << in.rdbuf();
        EXPECT_NE(said.str().find(c.says), std::string::npos) << c.name << ": " << said.str();
        EXPECT_EQ(said.str().find("sekret-word"), std::string::npos) << c.name;
        EXPECT_EQ(said.str().find("key-id-word"), std::string::npos) << c.name;
    }
    fs::remove_all(dir);
}

}  // namespace
