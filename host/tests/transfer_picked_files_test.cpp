#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "transfer/picked_files.hpp"
#include "transfer/presigned_upload.hpp"
#include "transfer_test_server.hpp"

namespace murmika::transfer {
namespace {

namespace fs = std::filesystem;
using Clock = PickedFiles::Clock;
using testing::parse_multipart;
using testing::TestHttpServer;
using testing::TestRequest;
using testing::TestResponse;

class Picked : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("murmika-picked-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Writes `content` to `name` in the test folder and describes it as the chooser would.
    PickedFile write(const std::string& name, const std::string& content) {
        const auto path = dir_ / name;
        std::ofstream(path, std::ios::binary) << content;
        auto file = describe_file(path);
        EXPECT_TRUE(file.has_value()) << name;
        return file.value_or(PickedFile{});
    }

    fs::path dir_;
    const Clock::time_point start_ = Clock::now();
};

// The modification time in whole milliseconds, rounded down, as File.lastModified shows it.
TEST_F(Picked, DescribesOnlyRegularFiles) {
    const auto file = write("a.txt", "abc");
    const struct timespec times[2] = {{1'700'000'000, 123'999'999}, {1'700'000'000, 123'999'999}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.path.c_str(), times, 0), 0);
    EXPECT_EQ(describe_file(file.path), (PickedFile{dir_ / "a.txt", 3, 1'700'000'000'123}));
    EXPECT_EQ(describe_file(dir_), std::nullopt);
    EXPECT_EQ(describe_file(dir_ / "missing"), std::nullopt);
}

// A reference is handed out only for what the page's File shows of a pick: all three must match.
TEST_F(Picked, RefersOnlyToAPickTheFileDescribes) {
    PickedFiles picked;
    const auto file = write("rapor.pdf", "%PDF-1");
    picked.record(file, start_);
    write("other.pdf", "%PDF-2");  // on disk, never picked
    struct Case {
        std::string name;
        std::uint64_t size;
        std::int64_t modified_ms;
        bool refers;
    };
    const Case cases[] = {
        {"rapor.pdf", file.size, file.modified_ms, true},
        {"other.pdf", file.size, file.modified_ms, false},
        {"rapor.pdf", file.size + 1, file.modified_ms, false},
        {"rapor.pdf", file.size, file.modified_ms + 1, false},
        {"RAPOR.pdf", file.size, file.modified_ms, false},
        {(dir_ / "rapor.pdf").string(), file.size, file.modified_ms, false},
        {"", file.size, file.modified_ms, false},
    };
    for (const auto& c : cases) {
        const auto reference = picked.refer(c.name, c.size, c.modified_ms, start_);
        EXPECT_EQ(reference.has_value(), c.refers) << c.name << " " << c.size;
    }
}

TEST_F(Picked, AReferenceIsUnguessableAndTakenOnce) {
    PickedFiles picked;
    const auto file = write("a.bin", "bytes");
    picked.record(file, start_);
    const auto first = picked.refer("a.bin", file.size, file.modified_ms, start_);
    const auto second = picked.refer("a.bin", file.size, file.modified_ms, start_);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->size(), 32u);
    EXPECT_EQ(first->find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(picked.take(*first, start_), file);
    EXPECT_EQ(picked.take(*first, start_), std::nullopt);
    EXPECT_EQ(picked.take("", start_), std::nullopt);
    EXPECT_EQ(picked.take(file.path.string(), start_), std::nullopt);
    EXPECT_EQ(picked.take(*second, start_), file);
}

TEST_F(Picked, ReferencesAndPicksExpire) {
    PickedFiles picked;
    const auto file = write("a.bin", "bytes");
    picked.record(file, start_);
    const auto late = start_ + PickedFiles::kReferenceLifetime;
    const auto reference = picked.refer("a.bin", file.size, file.modified_ms, start_);
    ASSERT_TRUE(reference);
    EXPECT_EQ(picked.take(*reference, late), std::nullopt);
    // The pick itself lives longer than a reference, but not for ever.
    EXPECT_TRUE(picked.refer("a.bin", file.size, file.modified_ms, late));
    const auto stale = start_ + PickedFiles::kPickLifetime;
    EXPECT_FALSE(picked.refer("a.bin", file.size, file.modified_ms, stale));
}

TEST_F(Picked, KeepsOnlyTheNewestPicksAndReferences) {
    PickedFiles picked;
    std::vector<PickedFile> files;
    for (std::size_t i = 0; i <= PickedFiles::kMaximumPicks; ++i) {
        files.push_back(write("f" + std::to_string(i), std::string(i, 'x')));
        picked.record(files.back(), start_);
    }
    EXPECT_FALSE(picked.refer("f0", files[0].size, files[0].modified_ms, start_));
    EXPECT_TRUE(picked.refer("f1", files[1].size, files[1].modified_ms, start_));

    const auto& last = files.back();
    std::vector<std::string> references;
    for (std::size_t i = 0; i <= PickedFiles::kMaximumReferences; ++i) {
        references.push_back(*picked.refer("f64", last.size, last.modified_ms, start_));
    }
    EXPECT_EQ(picked.take(references.front(), start_), std::nullopt);
    EXPECT_EQ(picked.take(references.back(), start_), last);
}

// The engine refuses to read a file changed since it was picked; the host does the same.
TEST_F(Picked, AFileChangedSincePickedIsNeitherReferredToNorOpened) {
    PickedFiles picked;
    const auto file = write("a.bin", "bytes");
    picked.record(file, start_);
    const auto reference = picked.refer("a.bin", file.size, file.modified_ms, start_);
    ASSERT_TRUE(reference);
    std::ofstream(file.path, std::ios::binary) << "longer bytes";
    EXPECT_FALSE(picked.refer("a.bin", file.size, file.modified_ms, start_));
    const auto taken = picked.take(*reference, start_);
    ASSERT_TRUE(taken);
    EXPECT_FALSE(OpenedFile::open(*taken));
    fs::remove(file.path);
    EXPECT_FALSE(OpenedFile::open(*taken));
}

TEST_F(Picked, ReadsAtAnyOffset) {
    const auto file = write("a.bin", "0123456789");
    auto opened = OpenedFile::open(file);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->size(), 10u);
    struct Case {
        std::uint64_t offset;
        std::size_t room;
        std::string read;
    };
    const Case cases[] = {{0, 4, "0123"}, {7, 10, "789"}, {3, 1, "3"}, {10, 4, ""}, {0, 0, ""}};
    for (const auto& c : cases) {
        std::string into(c.room, '\0');
        const auto n = opened->read_at(
            c.offset, std::span<std::byte>(reinterpret_cast<std::byte*>(into.data()), c.room));
        ASSERT_TRUE(n) << c.offset;
        EXPECT_EQ(into.substr(0, *n), c.read) << c.offset;
    }
}

// From disk, byte for byte, also after a redirect that makes the body start over.
TEST_F(Picked, UploadsThePickedFileFromDisk) {
    TestHttpServer server([](const TestRequest& request) {
        if (request.target == "/first") return TestResponse{307, {{"Location", "/second"}}, ""};
        return TestResponse{204, {}, ""};
    });
    std::string content(3 * 512 * 1024 + 11, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 131 + 7);
    const auto file = write("big.bin", content);
    ASSERT_TRUE(
        upload_presigned_post_picked(server.origin() + "/first", {{"key", "k"}}, "big.bin", file));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) {
        const auto parts = parse_multipart(request.headers.at("content-type"), request.body);
        ASSERT_EQ(parts.size(), 2u);
        EXPECT_EQ(parts[0].content, "k");
        EXPECT_TRUE(parts[1].content == content) << request.target;
    }
}

TEST_F(Picked, AnUnreadablePickFailsWithItsOwnText) {
    TestHttpServer server([](const TestRequest&) { return TestResponse{204, {}, ""}; });
    const auto file = write("a.bin", "bytes");
    std::ofstream(file.path, std::ios::binary) << "other size";
    const auto result = upload_presigned_post_picked(server.origin(), {}, "a.bin", file);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), kPickedFileUnreadable);
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace murmika::transfer
