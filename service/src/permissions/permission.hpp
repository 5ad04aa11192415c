#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace murmika::permissions {

// Bit positions follow the order the role editor lists them; stored sets depend on this order,
// so new permissions are only ever appended.
enum class Permission : std::uint8_t {
    Administrator,
    ManageServerSettings,
    CreateInvites,
    ManageInvites,
    CreateChannels,
    EditChannels,
    DeleteChannels,
    ManageChannelOrder,
    ManageRoles,
    KickMembers,
    MuteMembers,
    MoveMembers,
    ManageMessages,
    AddReactions,
    ManageReactions,
    ManageCustomEmoji,
    UseExternalEmoji,
    BanMembers,
    TimeoutMembers,
    ViewChannel,
    SendMessages,
    ReadMessageHistory,
    Connect,
    Speak,
    Stream,
};

inline constexpr std::size_t kPermissionCount = 25;

inline constexpr std::array<std::string_view, kPermissionCount> kPermissionNames = {
    "Administrator",    "ManageServerSettings", "CreateInvites",   "ManageInvites",
    "CreateChannels",   "EditChannels",         "DeleteChannels",  "ManageChannelOrder",
    "ManageRoles",      "KickMembers",          "MuteMembers",     "MoveMembers",
    "ManageMessages",   "AddReactions",         "ManageReactions", "ManageCustomEmoji",
    "UseExternalEmoji", "BanMembers",           "TimeoutMembers",  "ViewChannel",
    "SendMessages",     "ReadMessageHistory",   "Connect",         "Speak",
    "Stream",
};

// A set of permissions as a bit mask; the value stored in the database.
class PermissionSet {
  public:
    constexpr PermissionSet() = default;
    constexpr explicit PermissionSet(std::uint64_t bits) : bits_(bits & kAllBits) {}
    constexpr PermissionSet(std::initializer_list<Permission> list) {
        for (const Permission p : list) bits_ |= bit(p);
    }

    static constexpr PermissionSet all() { return PermissionSet(kAllBits); }

    constexpr bool has(Permission p) const { return (bits_ & bit(p)) != 0; }
    constexpr bool empty() const { return bits_ == 0; }
    constexpr std::uint64_t bits() const { return bits_; }

    constexpr PermissionSet& add(PermissionSet other) {
        bits_ |= other.bits_;
        return *this;
    }
    constexpr PermissionSet& remove(PermissionSet other) {
        bits_ &= ~other.bits_;
        return *this;
    }
    constexpr bool operator==(const PermissionSet&) const = default;

    // Names in editor order.
    std::vector<std::string> names() const;

  private:
    static constexpr std::uint64_t bit(Permission p) {
        return std::uint64_t{1} << static_cast<unsigned>(p);
    }
    static constexpr std::uint64_t kAllBits = (std::uint64_t{1} << kPermissionCount) - 1;

    std::uint64_t bits_ = 0;
};

std::optional<Permission> permission_from_name(std::string_view name);

// Reads a list of permission names; nullopt when any entry is not a known name, so a typo is
// refused instead of silently granting less than the user asked for.
std::optional<PermissionSet> permission_set_from_names(const std::vector<std::string>& names);

}  // namespace murmika::permissions
