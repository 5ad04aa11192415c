#pragma once
// A fast road for large byte arguments (file uploads): the page posts the bytes to a loopback
// HTTP endpoint guarded by a random token and passes only a handle through the script channel,
// which is far slower per byte. Connections are served on a thread of their own, so a large
// file never holds up the window, and a body is read from the socket straight into the buffer
// the command later takes over. Handles are taken once and expire; everything stays in memory.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "commands/command_arguments.hpp"

namespace murmika::commands {

class ByteDropServer {
  public:
    // `page_origin` is the only origin whose page may read the answers (CORS).
    explicit ByteDropServer(std::string page_origin);
    ~ByteDropServer();
    ByteDropServer(const ByteDropServer&) = delete;
    ByteDropServer& operator=(const ByteDropServer&) = delete;

    // Listens on 127.0.0.1 on a free port; false when that is impossible.
    bool listen();
    bool listening() const;
    std::uint16_t port() const;
    // The secret path part: bytes are posted to /bytes/TOKEN.
    const std::string& token() const;

    // The bytes posted under `handle`, once.
    std::optional<Bytes> take(const std::string& handle);

    // Bytes the page posts to /bytes/TOKEN/ID, where it names the ID (32 hex digits) itself so
    // that a command can start on them before they have all arrived. Claimed once, before or
    // after the post begins; nullptr for a malformed or already claimed ID.
    std::shared_ptr<IncomingBytes> claim_incoming(const std::string& id);
    // The page could not post them: whoever waits for them stops waiting.
    void abandon_incoming(const std::string& id);

    static constexpr std::uint64_t kMaximumRequestHead = 8 * 1024;
    // One attachment; larger uploads are refused by the service anyway.
    static constexpr std::uint64_t kMaximumBody = 512ULL * 1024 * 1024;
    // Everything posted and not yet taken.
    static constexpr std::uint64_t kMaximumHeld = 1024ULL * 1024 * 1024;

  private:
    struct State;
    class Connection;
    std::unique_ptr<State> state_;
};

}  // namespace murmika::commands
