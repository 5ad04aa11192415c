#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace murmika::members {

// Position in the member directory: the last listed member's sort name and id.
struct DirectoryPosition {
    std::string server_id;
    std::string sort_name;
    std::string user_id;
    bool operator==(const DirectoryPosition&) const = default;
};

// Turns directory positions into opaque cursors and back. A cursor carries a keyed MAC, so a
// client cannot forge one or replay one from another server's directory.
class DirectoryCursorCodec {
  public:
    static constexpr std::size_t kKeyBytes = 32;
    using Key = std::array<unsigned char, kKeyBytes>;

    explicit DirectoryCursorCodec(const Key& key) : key_(key) {}

    // A codec with a fresh random key (cursors then live as long as the process).
    static DirectoryCursorCodec with_random_key();

    std::string encode(const DirectoryPosition& position) const;
    // nullopt for anything that was not produced by encode() with this key.
    std::optional<DirectoryPosition> decode(std::string_view cursor) const;

  private:
    Key key_;
};

}  // namespace murmika::members
