#pragma once

// Reading and changing user rows. Other areas use find() and the record's fields; they join the
// `users` table directly in SQL for lists (columns: id, username, display_name, avatar_url,
// presence, is_bot).

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace murmika::store {
class Database;
}

namespace murmika::users {

struct User {
    std::string id;
    std::string username;
    std::string email;
    std::string display_name;
    std::optional<std::string> password_hash;
    std::optional<std::string> avatar_object_key;
    std::optional<std::string> avatar_url;
    std::string status;    // chosen presence: online, idle, dnd, offline
    std::string presence;  // shown presence
    bool is_platform_admin = false;
    bool is_bot = false;
    bool allow_dms_from_non_friends = true;
    bool platform_banned = false;
    std::string created_at;
};

struct NewUser {
    std::string username;      // already validated and lower-cased
    std::string email;         // already validated
    std::string display_name;  // falls back to the username when empty
    std::optional<std::string> password_hash;
    bool is_bot = false;
    bool is_platform_admin = false;
};

class UserRepository {
  public:
    explicit UserRepository(store::Database& db) : db_(db) {}

    // Throws store::DatabaseError with is_unique_violation() when the name or e-mail is taken.
    User create(const NewUser& user);
    std::optional<User> find(std::string_view id) const;
    // By user name or e-mail, case-insensitively.
    std::optional<User> find_by_identifier(std::string_view identifier) const;
    bool username_taken(std::string_view username) const;
    bool email_taken(std::string_view email) const;

    void set_status(std::string_view id, std::string_view status);
    void set_presence(std::string_view id, std::string_view presence);
    void reset_all_presence();  // at start-up nobody is connected
    void set_display_name(std::string_view id, std::string_view display_name);
    void set_allow_dms(std::string_view id, bool allow);
    void set_avatar(std::string_view id, const std::optional<std::string>& object_key,
                    const std::optional<std::string>& url);
    void set_platform_banned(std::string_view id, bool banned);

  private:
    store::Database& db_;
};

// The signed-in user's own record (auth responses and /users/me).
nlohmann::json own_user_json(const User& user);

}  // namespace murmika::users
