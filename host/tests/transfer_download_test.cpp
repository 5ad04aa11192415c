#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "transfer/attachment_download.hpp"
#include "transfer_test_server.hpp"

namespace murmika::transfer {
namespace {

namespace fs = std::filesystem;
using testing::TestHttpServer;
using testing::TestRequest;
using testing::TestResponse;

std::string read_file(const fs::path& path) {
    std::stringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
}

class Download : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("murmika-download-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        target_ = dir_ / "saved.bin";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A dialog that picks `target_` and remembers what it was offered.
    SaveDialog choose_target() {
        return [this](const std::string& suggested) -> Result<std::optional<fs::path>> {
            offered_ = suggested;
            ++dialogs_;
            return std::optional<fs::path>{target_};
        };
    }
    std::size_t files_in_dir() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {}));
    }

    fs::path dir_;
    fs::path target_;
    std::string offered_;
    int dialogs_ = 0;
};

TEST_F(Download, SavesTheFileAfterTheUserChoseWhere) {
    TestHttpServer server([](const TestRequest& request) {
        if (request.target == "/old") return TestResponse{302, {{"Location", "/file"}}, "moved"};
        return TestResponse{200, {}, "file contents"};
    });
    for (const char* path : {"/file", "/old"}) {
        auto saved = download_attachment_to_path(server.origin() + path, " ..rapor:2024?.pdf",
                                                 choose_target());
        ASSERT_TRUE(saved) << saved.error();
        ASSERT_TRUE(saved->has_value());
        EXPECT_EQ(**saved, target_.string());
        EXPECT_EQ(offered_, "rapor_2024_.pdf");
        EXPECT_EQ(read_file(target_), "file contents");
    }
    EXPECT_EQ(files_in_dir(), 1u);
    // No headers of the host's own: no user agent.
    EXPECT_EQ(server.requests().front().headers.count("user-agent"), 0u);
}

// The file is written as it arrives, in blocks; sizes around the block and write-back edges.
TEST_F(Download, SavesLargeFilesByteForByte) {
    constexpr std::size_t kMiB = 1024 * 1024;
    const std::size_t sizes[] = {kMiB - 1, kMiB, kMiB + 1, 9 * kMiB + 12345};
    for (const std::size_t size : sizes) {
        std::string content(size, '\0');
        for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>(i * 131 + 7);
        TestHttpServer server([&content](const TestRequest&) {
            TestResponse response{200, {}, content};
            response.chunk_size = 300 * 1024;
            return response;
        });
        auto saved = download_attachment_to_path(server.origin() + "/f", "f", choose_target());
        ASSERT_TRUE(saved) << size;
        EXPECT_TRUE(read_file(target_) == content) << size;
        EXPECT_EQ(files_in_dir(), 1u) << size;
    }
}

TEST_F(Download, SavesAnEmptyFile) {
    std::ofstream(target_) << "old";
    TestHttpServer server([](const TestRequest&) { return TestResponse{200, {}, ""}; });
    ASSERT_TRUE(download_attachment_to_path(server.origin() + "/f", "f", choose_target()));
    EXPECT_TRUE(fs::exists(target_));
    EXPECT_EQ(read_file(target_), "");
    EXPECT_EQ(files_in_dir(), 1u);
}

TEST_F(Download, ReplacesAnExistingFile) {
    std::ofstream(target_) << "a much longer previous content";
    TestHttpServer server([](const TestRequest&) { return TestResponse{200, {}, "new"}; });
    ASSERT_TRUE(download_attachment_to_path(server.origin() + "/f", "f", choose_target()));
    EXPECT_EQ(read_file(target_), "new");
}

TEST_F(Download, CancelledDialogFetchesNothing) {
    TestHttpServer server([](const TestRequest&) { return TestResponse{}; });
    auto saved = download_attachment_to_path(
        server.origin() + "/f", "f", [](const std::string&) -> Result<std::optional<fs::path>> {
            return std::optional<fs::path>{};
        });
    ASSERT_TRUE(saved);
    EXPECT_FALSE(saved->has_value());
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(Download, RefusalsLeaveNoFileBehind) {
    TestHttpServer server([](const TestRequest& request) {
        if (request.target == "/forbidden") return TestResponse{403, {}, "no"};
        if (request.target == "/missing") return TestResponse{404, {}, "no"};
        if (request.target == "/broken") {
            TestResponse cut{200, {{"Content-Length", "100000"}}, "only a part"};
            cut.announce_length = false;
            return cut;
        }
        if (request.target == "/loop") return TestResponse{302, {{"Location", "/loop"}}, ""};
        if (request.target == "/to-file") {
            return TestResponse{302, {{"Location", "file:///etc/passwd"}}, ""};
        }
        return TestResponse{500, {}, "error"};
    });
    struct Case {
        std::string url;
        const char* error;
    };
    const Case cases[] = {
        {server.origin() + "/forbidden", kDownloadFailed},
        {server.origin() + "/missing", kDownloadFailed},
        {server.origin() + "/error", kDownloadFailed},
        {server.origin() + "/loop", kDownloadFailed},
        {server.origin() + "/to-file", kDownloadFailed},
        {server.origin() + "/broken", kDownloadBodyFailed},
        {"http://127.0.0.1:1/unreachable", kDownloadFailed},
    };
    for (const auto& c : cases) {
        auto saved = download_attachment_to_path(c.url, "f", choose_target());
        ASSERT_FALSE(saved) << c.url;
        EXPECT_EQ(saved.error(), c.error) << c.url;
        EXPECT_EQ(files_in_dir(), 0u) << c.url;
    }
}

TEST_F(Download, BadAddressesAreRefusedBeforeAnyDialog) {
    const std::pair<const char*, const char*> cases[] = {
        {"ftp://example.com/file", kOnlyWebDownloads},
        {"murmika://invite/x", kOnlyWebDownloads},
        {"/relative/file", kInvalidDownloadUrl},
        {"http://exa mple.com/", kInvalidDownloadUrl},
    };
    for (const auto& [url, error] : cases) {
        auto saved = download_attachment_to_path(url, "f", choose_target());
        ASSERT_FALSE(saved) << url;
        EXPECT_EQ(saved.error(), error) << url;
    }
    EXPECT_EQ(dialogs_, 0);
}

TEST_F(Download, DialogThatCannotRunIsReported) {
    auto saved = download_attachment_to_path(
        "http://127.0.0.1:1/f", "f",
        [](const std::string&) -> Result<std::optional<fs::path>> { return fail("no display"); });
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), kSaveDialogFailed);
}

TEST_F(Download, UnwritablePlaceIsReported) {
    TestHttpServer server([](const TestRequest&) { return TestResponse{200, {}, "data"}; });
    target_ = dir_ / "no-such-folder" / "f.bin";
    auto saved = download_attachment_to_path(server.origin() + "/f", "f", choose_target());
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), kDiskWriteFailed);
}

TEST_F(Download, RelaxesCertificatesOnlyForLocalHttpsHops) {
    TestHttpServer elsewhere(
        [](const TestRequest&) {
            return TestResponse{200, {}, "elsewhere"};
        },
        {.tls = true, .address = "127.0.0.2"});
    TestHttpServer local(
        [&](const TestRequest& request) {
            if (request.target == "/away") {
                return TestResponse{302, {{"Location", elsewhere.origin() + "/f"}}, ""};
            }
            return TestResponse{200, {}, "local"};
        },
        {.tls = true});

    auto direct =
        download_attachment_to_path(local.origin("localhost") + "/f", "f", choose_target());
    ASSERT_TRUE(direct) << direct.error();
    EXPECT_EQ(read_file(target_), "local");
    fs::remove(target_);

    // The same kind of self-signed server, but not under a development host name.
    auto remote = download_attachment_to_path(elsewhere.origin() + "/f", "f", choose_target());
    ASSERT_FALSE(remote);
    EXPECT_EQ(remote.error(), kDownloadFailed);

    // A relaxed local request must not carry its relaxation to another host on redirect.
    auto redirected = download_attachment_to_path(local.origin() + "/away", "f", choose_target());
    ASSERT_FALSE(redirected);
    EXPECT_EQ(redirected.error(), kDownloadFailed);
    EXPECT_TRUE(elsewhere.requests().empty());
    EXPECT_EQ(files_in_dir(), 0u);
}

TEST(TargetPath, ReplacesBytesThatAreNotUtf8) {
    EXPECT_EQ(target_path_to_string("/home/ayşe/belge.pdf"), "/home/ayşe/belge.pdf");
    EXPECT_EQ(target_path_to_string("/tmp/a\xff\xfe.bin"), "/tmp/a\xef\xbf\xbd\xef\xbf\xbd.bin");
    EXPECT_EQ(target_path_to_string("/tmp/\xed\xa0\x80"),
              "/tmp/\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");
}

}  // namespace
}  // namespace murmika::transfer
