/*
 * Talks to a ByteDropServer over real loopback sockets with hand-written HTTP requests, so broken
 * and odd requests can be sent exactly as meant. There are two ways for bytes to travel. A post to
 * the token path is stored and answered with a handle for take, while a post to the token path
 * plus an id is streamed to whoever claims that id. Small helpers build requests, split answers
 * and drain a stream, and each fixture test gets a server of its own that is already listening.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <span>
#include <string>
#include <thread>

#include "commands/byte_drop_server.hpp"

namespace murmika::commands {
namespace {

// Expected back word for word in the Access-Control-Allow-Origin header.
constexpr const char* kOrigin = "murmika://app";

// Sends `request` as it is and answers everything the server wrote until it closed.
std::string exchange(std::uint16_t port, const std::string& request) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return "connect failed";
    }
    // One send may accept just part of the data, so the loop goes on from the bytes already sent.
    // MSG_NOSIGNAL turns a closed connection into an error return instead of a SIGPIPE that would
    // end the test program.
    for (std::size_t sent = 0; sent < request.size();) {
        const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;  // the server may answer and close before reading everything
        sent += static_cast<std::size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);  // a request cut short ends here
    std::string answer;
    char buffer[4096];
    // Reads until the server closes or an error occurs, so an empty result means that it closed
    // without answering.
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, n);
    ::close(fd);
    return answer;
}

std::string post(const ByteDropServer& drop, const std::string& body) {
    return "POST /bytes/" + drop.token() +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

// In "HTTP/1.1 200 OK" the code takes up the three characters from position 9. Answers of 12
// characters or fewer, such as an empty one, give 0, which matches no expected status.
int status_of(const std::string& answer) {
    return answer.size() > 12 ? std::stoi(answer.substr(9, 3)) : 0;
}

// Skips the four characters of the blank line that ends the headers; without one the body counts
// as empty.
std::string body_of(const std::string& answer) {
    const auto end = answer.find("\r\n\r\n");
    return end == std::string::npos ? "" : answer.substr(end + 4);
}

class ByteDrop : public ::testing::Test {
  protected:
    // A fatal failure in SetUp keeps the test body from running against a server that has no port.
    void SetUp() override { ASSERT_TRUE(drop_.listen()); }
    ByteDropServer drop_{kOrigin};
};

TEST_F(ByteDrop, PostedBytesAreTakenOnceByteForByte) {
    // Covers an empty body, a single byte, and bodies around and well above 4 MiB, so more than
    // one read is needed.
    const std::size_t sizes[] = {0, 1, 65536, (std::size_t{4} << 20) + 3, 9 << 20};
    for (const std::size_t size : sizes) {
        std::string body(size, '\0');
        // Neighbouring bytes differ (7, 38, 69 and so on) and the pattern repeats after 256, so
        // lost or shifted bytes show up in the comparison.
        for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>(i * 31 + 7);
        const auto answer = exchange(drop_.port(), post(drop_, body));
        ASSERT_EQ(status_of(answer), 200) << size;
        EXPECT_NE(answer.find("Access-Control-Allow-Origin: murmika://app\r\n"), std::string::npos);
        const std::string handle = body_of(answer);
        ASSERT_EQ(handle.size(), 32u) << size;
        const auto taken = drop_.take(handle);
        ASSERT_TRUE(taken) << size;
        // Compared as a boolean so that a failure does not print megabytes of data.
        EXPECT_TRUE(std::string(taken->begin(), taken->end()) == body) << size;
        EXPECT_FALSE(drop_.take(handle)) << size;
    }
}

TEST_F(ByteDrop, RefusesWhatIsNotAPostOfKnownLengthToTheSecretPath) {
    const std::string token = drop_.token();
    struct Case {
        std::string request;
        int status;
    };
    // The first row has a token of the right length but the wrong value, the second the right
    // token with one character too many. The 413 row sends no body at all, so the declared length
    // alone must be enough for the refusal.
    const Case cases[] = {
        {"POST /bytes/" + std::string(token.size(), '0') +
             " HTTP/1.1\r\nContent-Length: 1\r\n\r\nx",
         404},
        {"POST /bytes/" + token + "x HTTP/1.1\r\nContent-Length: 1\r\n\r\nx", 404},
        {"POST /other HTTP/1.1\r\nContent-Length: 1\r\n\r\nx", 404},
        {"OPTIONS /bytes/" + token + " HTTP/1.1\r\n\r\n", 204},
        {"GET /bytes/" + token + " HTTP/1.1\r\n\r\n", 400},
        {"POST /bytes/" + token + " HTTP/1.1\r\n\r\n", 400},
        {"POST /bytes/" + token +
             " HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n\r\n",
         400},
        {"POST /bytes/" + token + " HTTP/1.1\r\nX-Long: " + std::string(9000, 'a') + "\r\n\r\n",
         400},
        {"POST /bytes/" + token + " HTTP/1.1\r\nContent-Length: " +
             std::to_string(ByteDropServer::kMaximumBody + 1) + "\r\n\r\n",
         413},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(status_of(exchange(drop_.port(), c.request)), c.status)
            << c.request.substr(0, 80);
    }
}

TEST_F(ByteDrop, KeepsNothingOfABodyThatBrokeOff) {
    // Declares 100 bytes but sends 11 before the sending side is shut down, so the server sees the
    // end too early and closes without an answer.
    const std::string cut =
        "POST /bytes/" + drop_.token() + " HTTP/1.1\r\nContent-Length: 100\r\n\r\nonly a part";
    EXPECT_EQ(exchange(drop_.port(), cut), "");
    // The server goes on serving.
    EXPECT_EQ(status_of(exchange(drop_.port(), post(drop_, "next"))), 200);
}

// Failures come back as marker strings so that callers can compare them directly: one for a length
// that never came, one for a stream that stopped midway.
std::string read_incoming(IncomingBytes& bytes) {
    const auto length = bytes.wait_length(std::chrono::seconds(10));
    if (!length) return "(never started)";
    std::string out(*length, '\0');
    for (std::uint64_t at = 0; at < *length;) {
        const auto n = bytes.read_at(
            at, std::as_writable_bytes(std::span<char>(out.data() + at, *length - at)),
            std::chrono::seconds(10));
        // Zero bytes must count as a failure too, since the position would stand still and the
        // loop would never end.
        if (!n || *n == 0) return "(broken)";
        at += *n;
    }
    return out;
}

std::string post_incoming(const ByteDropServer& drop, const std::string& id,
                          const std::string& body) {
    return "POST /bytes/" + drop.token() + "/" + id +
           " HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST_F(ByteDrop, IncomingBytesReachTheirClaimWhicheverComesFirst) {
    std::string body(3 << 20, '\0');
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 31 + 7);
    for (const bool claim_first : {true, false}) {
        // Each round needs a new id, as one that has been claimed cannot be claimed again.
        const std::string id = claim_first ? std::string(32, 'a') : std::string(32, 'b');
        std::shared_ptr<IncomingBytes> claimed;
        if (claim_first) claimed = drop_.claim_incoming(id);
        std::string answer;
        std::thread poster(
            [&] { answer = exchange(drop_.port(), post_incoming(drop_, id, body)); });
        // Waiting for the post here means that the whole 3 MiB must be accepted before anyone has
        // asked for it. In the other round the reader drains the body while it is still being
        // sent.
        if (!claim_first) {
            poster.join();
            claimed = drop_.claim_incoming(id);
        }
        ASSERT_TRUE(claimed);
        EXPECT_TRUE(read_incoming(*claimed) == body) << claim_first;
        // The answer is written by the poster thread, so it may be read only after the join.
        if (claim_first) poster.join();
        EXPECT_EQ(status_of(answer), 200);
        EXPECT_FALSE(drop_.claim_incoming(id));  // once
    }
}

TEST_F(ByteDrop, IncomingBytesRefuseBadIdsSecondPostsAndReportBreaks) {
    EXPECT_FALSE(drop_.claim_incoming("not-an-id"));
    EXPECT_FALSE(drop_.claim_incoming(std::string(32, 'A')));  // lower case only
    EXPECT_EQ(status_of(exchange(drop_.port(), post_incoming(drop_, "short", "x"))), 404);

    const std::string twice(32, 'c');
    EXPECT_EQ(status_of(exchange(drop_.port(), post_incoming(drop_, twice, "x"))), 200);
    // The first post under this id has not been claimed yet, and the second must not replace it.
    EXPECT_EQ(status_of(exchange(drop_.port(), post_incoming(drop_, twice, "x"))), 400);

    const std::string cut(32, 'd');
    const auto claimed = drop_.claim_incoming(cut);
    ASSERT_TRUE(claimed);
    const std::string request = post_incoming(drop_, cut, std::string(100, 'x'));
    // Cuts off the last 50 of the 100 body bytes. The headers arrive whole, so the claim learns
    // its length and fails later, while reading.
    EXPECT_EQ(exchange(drop_.port(), request.substr(0, request.size() - 50)), "");
    EXPECT_EQ(read_incoming(*claimed), "(broken)");
    EXPECT_TRUE(claimed->broken());

    const std::string abandoned(32, 'e');
    // Abandoned before anyone claims it: the later claim still gets an object, but one whose
    // length never comes.
    drop_.abandon_incoming(abandoned);
    const auto late = drop_.claim_incoming(abandoned);
    ASSERT_TRUE(late);
    EXPECT_EQ(read_incoming(*late), "(never started)");
}

TEST(ByteDropServer, UnknownHandlesAndUnstartedServersGiveNothing) {
    ByteDropServer drop(kOrigin);
    EXPECT_FALSE(drop.listening());
    EXPECT_FALSE(drop.take("0123"));
}

}  // namespace
}  // namespace murmika::commands
