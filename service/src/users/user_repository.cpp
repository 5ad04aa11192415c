/*
 * Reads and writes rows of the users table. The lookups that return a User share one SELECT prefix
 * and one row reader. Usernames and emails are lowercased when stored and again when searched for,
 * so matching ignores case only while both sides go through the same helper. The setters update by
 * id and return nothing, so an unknown id changes no row and the caller is not told.
 */
#include "users/user_repository.hpp"

#include <algorithm>
#include <cctype>

#include "store/database.hpp"
#include "store/ids.hpp"

namespace murmika::users {
namespace {

// read_user takes these by position, from 0 for id to 13 for created_at, so a column added or
// moved here must shift there too. Position 12 is the ban time reduced to a yes or no. The
// trailing space lets callers append their WHERE clause.
constexpr const char* kUserColumns =
    "SELECT id, username, email, display_name, password_hash, avatar_object_key, avatar_url,"
    " status, presence, is_platform_admin, is_bot, allow_dms_from_non_friends,"
    " platform_banned_at IS NOT NULL, created_at FROM users ";

User read_user(const store::Statement& row) {
    User user;
    user.id = row.text(0);
    user.username = row.text(1);
    user.email = row.text(2);
    user.display_name = row.text(3);
    user.password_hash = row.optional_text(4);
    user.avatar_object_key = row.optional_text(5);
    user.avatar_url = row.optional_text(6);
    user.status = row.text(7);
    user.presence = row.text(8);
    user.is_platform_admin = row.boolean(9);
    user.is_bot = row.boolean(10);
    user.allow_dms_from_non_friends = row.boolean(11);
    user.platform_banned = row.boolean(12);
    user.created_at = row.text(13);
    return user;
}

std::string lower(std::string_view text) {
    std::string out(text);
    // std::tolower is undefined for negative values other than EOF, which a signed char gives for
    // bytes above 127; hence the unsigned char.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace

User UserRepository::create(const NewUser& input) {
    const auto id = store::new_id();
    // An empty display name falls back to the username as typed: "Ana" is stored as username "ana"
    // with display name "Ana".
    db_.prepare(
           "INSERT INTO users(id, username, email, display_name, password_hash, is_bot,"
           " is_platform_admin, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
        .bind_all(id, lower(input.username), lower(input.email),
                  input.display_name.empty() ? input.username : input.display_name,
                  input.password_hash, input.is_bot, input.is_platform_admin,
                  store::now_timestamp())
        .run();
    // Reading the row back gives the lowercased names and the table's own values for columns the
    // INSERT leaves out, such as status and presence.
    return *find(id);
}

std::optional<User> UserRepository::find(std::string_view id) const {
    auto row = db_.prepare(std::string(kUserColumns) + "WHERE id = ?");
    row.bind(1, id);
    if (!row.step()) return std::nullopt;
    return read_user(row);
}

std::optional<User> UserRepository::find_by_identifier(std::string_view identifier) const {
    const auto key = lower(identifier);
    // ?1 appears twice, so a single bind serves both comparisons.
    auto row = db_.prepare(std::string(kUserColumns) + "WHERE username = ?1 OR email = ?1");
    row.bind(1, key);
    if (!row.step()) return std::nullopt;
    return read_user(row);
}

bool UserRepository::username_taken(std::string_view username) const {
    auto row = db_.prepare("SELECT 1 FROM users WHERE username = ?");
    row.bind(1, lower(username));
    return row.step();
}

bool UserRepository::email_taken(std::string_view email) const {
    auto row = db_.prepare("SELECT 1 FROM users WHERE email = ?");
    row.bind(1, lower(email));
    return row.step();
}

void UserRepository::set_status(std::string_view id, std::string_view status) {
    db_.prepare("UPDATE users SET status = ? WHERE id = ?").bind_all(status, id).run();
}

void UserRepository::set_presence(std::string_view id, std::string_view presence) {
    db_.prepare("UPDATE users SET presence = ? WHERE id = ?").bind_all(presence, id).run();
}

void UserRepository::reset_all_presence() {
    // The WHERE clause leaves rows that are already offline unwritten.
    db_.prepare("UPDATE users SET presence = 'offline' WHERE presence <> 'offline'").run();
}

void UserRepository::set_display_name(std::string_view id, std::string_view display_name) {
    db_.prepare("UPDATE users SET display_name = ? WHERE id = ?").bind_all(display_name, id).run();
}

void UserRepository::set_allow_dms(std::string_view id, bool allow) {
    db_.prepare("UPDATE users SET allow_dms_from_non_friends = ? WHERE id = ?")
        .bind_all(allow, id)
        .run();
}

void UserRepository::set_avatar(std::string_view id, const std::optional<std::string>& object_key,
                                const std::optional<std::string>& url) {
    // One statement sets both, so a row never pairs a new object key with the old URL.
    db_.prepare("UPDATE users SET avatar_object_key = ?, avatar_url = ? WHERE id = ?")
        .bind_all(object_key, url, id)
        .run();
}

void UserRepository::set_platform_banned(std::string_view id, bool banned) {
    auto statement = db_.prepare("UPDATE users SET platform_banned_at = ? WHERE id = ?");
    // The column holds the time of the ban, and NULL means not banned. Banning someone again
    // replaces the earlier time.
    if (banned) {
        statement.bind(1, store::now_timestamp());
    } else {
        statement.bind_null(1);
    }
    statement.bind(2, id).run();
}

nlohmann::json own_user_json(const User& user) {
    // Includes the email, and leaves out the password hash and the ban state. Without an avatar,
    // avatarUrl is still present, as null.
    return {{"id", user.id},
            {"username", user.username},
            {"displayName", user.display_name},
            {"email", user.email},
            {"avatarUrl", user.avatar_url ? nlohmann::json(*user.avatar_url) : nlohmann::json()},
            {"status", user.status},
            {"isPlatformAdmin", user.is_platform_admin},
            {"allowDirectMessagesFromNonFriends", user.allow_dms_from_non_friends}};
}

}  // namespace murmika::users
