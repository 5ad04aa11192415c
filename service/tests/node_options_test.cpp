#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "auth/secret_key.hpp"
#include "node/node_id.hpp"

namespace fs = std::filesystem;
using namespace murmika;

namespace {

struct TempDir {
    fs::path path;
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "murmika-node-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(path); }
};

}  // namespace

TEST(SharedSecrets, AKeyFromTheDataDirectoryComesAlongAndStays) {
    const TempDir dir;
    const auto own = dir.path / "data" / "secrets" / "access-token.key";
    const auto shared = dir.path / "shared" / "access-token.key";
    const auto before = auth::load_or_create_key(own);

    EXPECT_EQ(auth::load_or_adopt_key(shared, own), before);
    EXPECT_TRUE(fs::exists(own)) << "the node's own copy is left for going back";
    EXPECT_EQ((fs::status(shared).permissions() & fs::perms::all),
              fs::perms::owner_read | fs::perms::owner_write);
    // Once shared, the shared key is what counts, even if the node's own one changes.
    fs::remove(own);
    auth::load_or_create_key(own);
    EXPECT_EQ(auth::load_or_adopt_key(shared, own), before);
}

TEST(SharedSecrets, NodesJoiningAtOnceAgreeOnOneKey) {
    const TempDir dir;
    const auto shared = dir.path / "shared" / "upload-signing.key";
    std::vector<std::string> keys(8);
    std::vector<std::thread> nodes;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        nodes.emplace_back([&, i] {
            const auto own = dir.path / ("node" + std::to_string(i)) / "upload-signing.key";
            auth::load_or_create_key(own);
            keys[i] = auth::load_or_adopt_key(shared, own);
        });
    }
    for (auto& node : nodes) node.join();
    for (const auto& key : keys) EXPECT_EQ(key, keys.front());
    for (const auto& entry : fs::directory_iterator(shared.parent_path())) {
        EXPECT_EQ(entry.path().filename(), "upload-signing.key") << "no staged copy is left";
    }
}

TEST(SharedSecrets, WithoutAnEarlierKeyANewOneIsMade) {
    const TempDir dir;
    const auto shared = dir.path / "shared" / "access-token.key";
    const auto key = auth::load_or_adopt_key(shared, dir.path / "none" / "access-token.key");
    EXPECT_EQ(key.size(), 32u);
    EXPECT_EQ(auth::load_or_create_key(shared), key);
}

TEST(SharedSecrets, ADamagedEarlierKeyIsRefusedNotSpread) {
    const TempDir dir;
    const auto own = dir.path / "own.key";
    std::ofstream(own) << "short";
    EXPECT_THROW(auth::load_or_adopt_key(dir.path / "shared" / "own.key", own), std::runtime_error);
    EXPECT_FALSE(fs::exists(dir.path / "shared" / "own.key"));
}

TEST(NodeId, NamesSafeForKeysAndLogs) {
    for (const char* good : {"a", "node-1", "host.example:8787", "n_2"}) {
        EXPECT_TRUE(node::is_valid_node_id(good)) << good;
    }
    for (const std::string& bad : {std::string(), std::string("two words"), std::string("a/b"),
                                   std::string("x\n"), std::string(65, 'n')}) {
        EXPECT_FALSE(node::is_valid_node_id(bad)) << bad;
    }
    const auto made = node::default_node_id(8787);
    EXPECT_TRUE(node::is_valid_node_id(made)) << made;
    EXPECT_TRUE(made.ends_with(":8787")) << made;
}
