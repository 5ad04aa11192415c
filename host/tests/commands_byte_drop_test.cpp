#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "commands/byte_drop_server.hpp"

namespace murmika::commands {
namespace {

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
    for (std::size_t sent = 0; sent < request.size();) {
        const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;  // the server may answer and close before reading everything
        sent += static_cast<std::size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);  // a request cut short ends here
    std::string answer;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, n);
    ::close(fd);
    return answer;
}

std::string post(const ByteDropServer& drop, const std::string& body) {
    return "POST /bytes/" + drop.token() +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

int status_of(const std::string& answer) {
    return answer.size() > 12 ? std::stoi(answer.substr(9, 3)) : 0;
}

std::string body_of(const std::string& answer) {
    const auto end = answer.find("\r\n\r\n");
    return end == std::string::npos ? "" : answer.substr(end + 4);
}

class ByteDrop : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(drop_.listen()); }
    ByteDropServer drop_{kOrigin};
};

TEST_F(ByteDrop, PostedBytesAreTakenOnceByteForByte) {
    const std::size_t sizes[] = {0, 1, 65536, (std::size_t{4} << 20) + 3, 9 << 20};
    for (const std::size_t size : sizes) {
        std::string body(size, '\0');
        for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>(i * 31 + 7);
        const auto answer = exchange(drop_.port(), post(drop_, body));
        ASSERT_EQ(status_of(answer), 200) << size;
        EXPECT_NE(answer.find("Access-Control-Allow-Origin: murmika://app\r\n"), std::string::npos);
        const std::string handle = body_of(answer);
        ASSERT_EQ(handle.size(), 32u) << size;
        const auto taken = drop_.take(handle);
        ASSERT_TRUE(taken) << size;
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
    const std::string cut =
        "POST /bytes/" + drop_.token() + " HTTP/1.1\r\nContent-Length: 100\r\n\r\nonly a part";
    EXPECT_EQ(exchange(drop_.port(), cut), "");
    // The server goes on serving.
    EXPECT_EQ(status_of(exchange(drop_.port(), post(drop_, "next"))), 200);
}

TEST(ByteDropServer, UnknownHandlesAndUnstartedServersGiveNothing) {
    ByteDropServer drop(kOrigin);
    EXPECT_FALSE(drop.listening());
    EXPECT_FALSE(drop.take("0123"));
}

}  // namespace
}  // namespace murmika::commands
