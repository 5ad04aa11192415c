/*
 * Checks IncomingBytes as a meeting point between one thread that writes and one that reads. The
 * writer announces the length with start, then repeatedly copies into room and reports the amount
 * with filled; the reader waits for the length and then reads by offset. The tests vary the piece
 * sizes on both sides and cover a writer that gives up or never delivers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "core/incoming_bytes.hpp"

namespace murmika {
namespace {

using std::chrono::milliseconds;
// Long enough that a slow machine does not fail a test in which data does arrive.
constexpr milliseconds kPatient(10'000);

// Fills `bytes` with `content` in pieces of `piece` bytes from another thread.
std::thread fill_in_pieces(IncomingBytes& bytes, const std::string& content, std::size_t piece) {
    // Both objects are captured by reference, so the caller must join the thread before either is
    // destroyed.
    return std::thread([&bytes, &content, piece] {
        bytes.start(content.size());
        for (std::size_t at = 0; at < content.size(); at += piece) {
            const auto n = std::min(piece, content.size() - at);
            std::memcpy(bytes.room().data(), content.data() + at, n);
            bytes.filled(n);
        }
    });
}

std::optional<std::string> read_all(IncomingBytes& bytes, std::size_t chunk) {
    const auto length = bytes.wait_length(kPatient);
    if (!length) return std::nullopt;
    std::string out(*length, '\0');
    std::uint64_t at = 0;
    while (at < *length) {
        const auto room = std::min<std::uint64_t>(chunk, *length - at);
        const auto n = bytes.read_at(
            at, std::as_writable_bytes(std::span<char>(out.data() + at, room)), kPatient);
        // An empty read would leave the position unchanged, so it ends the loop as a failure.
        if (!n || *n == 0) return std::nullopt;
        at += *n;
    }
    return out;
}

TEST(IncomingBytes, ReaderGetsEveryByteWhateverThePieces) {
    struct Case {
        std::size_t size, written_piece, read_chunk;
    };
    // The last case writes three pieces of 100,000 bytes and one of a single byte, with a read
    // chunk larger than the whole content.
    const Case cases[] = {
        {0, 1, 1}, {1, 1, 7}, {1000, 7, 64}, {1 << 20, 65536, 4096}, {300'001, 100'000, 1 << 20}};
    for (const auto& c : cases) {
        std::string content(c.size, '\0');
        for (std::size_t i = 0; i < c.size; ++i) content[i] = static_cast<char>(i * 131 + 7);
        IncomingBytes bytes;
        auto writer = fill_in_pieces(bytes, content, c.written_piece);
        const auto read = read_all(bytes, c.read_chunk);
        writer.join();
        ASSERT_TRUE(read) << c.size;
        EXPECT_TRUE(*read == content) << c.size;
        EXPECT_FALSE(bytes.broken());
    }
}

TEST(IncomingBytes, GivingUpWakesTheReaderWithAFailure) {
    IncomingBytes bytes;
    ASSERT_TRUE(bytes.start(10));
    std::memcpy(bytes.room().data(), "abc", 3);
    bytes.filled(3);
    std::thread quitter([&bytes] { bytes.give_up(); });
    std::array<std::byte, 10> into{};
    // The other thread may give up before or after this read, and three bytes are expected either
    // way.
    EXPECT_EQ(bytes.read_at(0, into, kPatient), 3u);  // what arrived is still readable
    quitter.join();
    EXPECT_FALSE(bytes.read_at(3, into, kPatient));
    EXPECT_TRUE(bytes.broken());
    // Giving up is final: the same object cannot be started again.
    EXPECT_FALSE(bytes.start(5));
}

TEST(IncomingBytes, NothingArrivingIsAFailureAfterTheStallLimit) {
    IncomingBytes never;
    EXPECT_FALSE(never.wait_length(milliseconds(20)));
    IncomingBytes stalled;
    // Here the length is known but no byte follows, so the limit must apply to reads as well as to
    // the wait for the length.
    ASSERT_TRUE(stalled.start(4));
    std::array<std::byte, 4> into{};
    EXPECT_FALSE(stalled.read_at(0, into, milliseconds(20)));
}

}  // namespace
}  // namespace murmika
