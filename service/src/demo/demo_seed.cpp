// The demo community `--demo` builds on an empty database, so a fresh start shows a living app:
// two people, a server with categories, text and voice channels, roles, a custom emoji, a few
// messages with reactions and the bot. The passwords are demo settings, printed at start-up; they
// are not secrets.

#include "app/areas.hpp"
#include "app/service_context.hpp"
#include "auth/passwords.hpp"
#include "bots/demo_bot.hpp"
#include "demo/demo_emoji.hpp"
#include "permissions/permission.hpp"
#include "servers/server_creation.hpp"
#include "store/database.hpp"
#include "store/ids.hpp"
#include "users/user_repository.hpp"

namespace murmika::demo {
namespace {

using permissions::Permission;
using permissions::PermissionSet;

// Shared by both demo people. It is hashed in add_user and handed back in plain form by seed, so
// both have to use this one constant.
constexpr const char* kDemoPassword = "murmika-demo";

// The address ends in .invalid, a domain reserved never to resolve, so no mail can reach a real
// mailbox. Only the hash of the password goes into the user record.
std::string add_user(store::Database& db, const std::string& username, const std::string& name) {
    users::UserRepository repository(db);
    users::NewUser user;
    user.username = username;
    user.email = username + "@demo.murmika.invalid";
    user.display_name = name;
    user.password_hash = auth::hash_password(kDemoPassword);
    return repository.create(user).id;
}

// The permission set is stored as its bits in one integer. Demo roles are all shown separately and
// can be mentioned.
std::string add_role(store::Database& db, const std::string& server_id, const std::string& name,
                     const std::string& color, PermissionSet perms, std::int64_t position) {
    const auto id = store::new_id();
    db.prepare(
          "INSERT INTO roles(id, server_id, name, color_hex, permissions, position, "
          "display_separately, mentionable) VALUES (?, ?, ?, ?, ?, ?, 1, 1)")
        .bind_all(id, server_id, name, color, static_cast<std::int64_t>(perms.bits()), position)
        .run();
    return id;
}

void give_role(store::Database& db, const std::string& server_id, const std::string& user_id,
               const std::string& role_id) {
    db.prepare("INSERT INTO member_roles(server_id, user_id, role_id) VALUES (?, ?, ?)")
        .bind_all(server_id, user_id, role_id)
        .run();
}

// Writes the message row directly, so nobody is notified and no event is sent. The id is returned
// for callers that want to react to the message.
std::string say(store::Database& db, const std::string& channel_id, const std::string& author_id,
                const std::string& content) {
    const auto id = store::new_id();
    db.prepare(
          "INSERT INTO channel_messages(id, channel_id, author_id, content, created_at) "
          "VALUES (?, ?, ?, ?, ?)")
        .bind_all(id, channel_id, author_id, content, store::now_timestamp())
        .run();
    return id;
}

// created_seq is one more than the highest in the whole table, not just for this message: on an
// empty table the first reaction gets 1 and the second 2. `kind` tells how to read the key,
// "custom" for an emoji id and "unicode" for the character itself.
void react(store::Database& db, const std::string& message_id, const std::string& user_id,
           const std::string& key, const char* kind) {
    db.prepare(
          "INSERT INTO message_reactions(message_id, user_id, emoji_key, kind, created_seq) "
          "VALUES (?, ?, ?, ?, (SELECT COALESCE(MAX(created_seq), 0) + 1 FROM "
          "message_reactions))")
        .bind_all(message_id, user_id, key, kind)
        .run();
}

// Each step uses ids from earlier ones: the people come first because the server needs an owner,
// then the server, its members, roles and channels, and last the messages. It expects an empty
// database, since the usernames are fixed.
std::vector<app::DemoAccount> seed(app::ServiceContext& service) {
    auto& db = service.db;
    const auto ayse = add_user(db, "ayse", "Ayşe Yılmaz");
    const auto mert = add_user(db, "mert", "Mert Kaya");
    const auto bot = bots::ensure_bot_user(db);

    const auto created = servers::create_server(db, ayse, "Murmika Lounge");
    const auto& server_id = created.server_id;
    // The people, the bot and the server are created before this transaction opens; it covers
    // everything from the memberships to the messages.
    store::Transaction tx(db);
    servers::add_member(db, server_id, mert);
    servers::add_member(db, server_id, bot);
    const auto moderators = add_role(
        db, server_id, "Moderators", "#E67E22",
        {Permission::ManageMessages, Permission::ManageReactions, Permission::KickMembers,
         Permission::MuteMembers, Permission::TimeoutMembers, Permission::ManageInvites,
         Permission::CreateChannels, Permission::EditChannels, Permission::ManageChannelOrder},
        2);
    // An empty permission set: this role grants nothing by itself.
    const auto regulars = add_role(db, server_id, "Regulars", "#3498DB", {}, 1);
    give_role(db, server_id, mert, moderators);
    give_role(db, server_id, mert, regulars);

    const auto projects = servers::add_category(db, server_id, "Projects");
    const auto design = servers::add_channel(db, server_id, projects, "design", "text",
                                             std::string("Sketches and feedback"));
    servers::add_channel(db, server_id, projects, "Pairing room", "voice", std::nullopt);
    // nullopt for the category puts the channel outside all of them.
    const auto announcements = servers::add_channel(db, server_id, std::nullopt, "announcements",
                                                    "text", std::string("News from the team"));

    // Announcements head the channel panel, above every category.
    db.prepare("UPDATE server_categories SET position = position + 1 WHERE server_id = ?")
        .bind_all(server_id)
        .run();
    // The update above freed this place: categories at 0 and 1, for example, are now at 1 and 2,
    // so 0 comes before them.
    db.prepare("UPDATE channels SET position = 0 WHERE id = ?").bind_all(announcements).run();

    say(db, announcements, ayse, "Welcome to Murmika Lounge! 🎉");
    // This id is kept because both reactions below attach to this greeting.
    const auto hello =
        say(db, created.general_channel_id, ayse, "Hi everyone, this is the general channel.");
    say(db, created.general_channel_id, mert, "Merhaba! Glad to be here, <@" + ayse + ">.");
    say(db, created.general_channel_id, ayse, "Try the bot: type /roll or /ping.");
    // An ordinary stored message with the bot as author; no command is run to produce it.
    say(db, created.general_channel_id, bot, "Pong! 🏓 I answer /ping, /roll and /echo.");
    say(db, design, mert, "First sketches of the new sidebar are up.");
    tx.commit();

    // Runs after the commit, so the server row it refers to is already stored. The returned id
    // serves as the reaction key.
    const auto smile = add_demo_emoji(service, server_id, ayse);
    react(db, hello, mert, smile, "custom");
    react(db, hello, ayse, "👋", "unicode");

    return {{"ayse", kDemoPassword}, {"mert", kDemoPassword}};
}

// Hands over a pointer to seed during static initialisation, so this code needs no direct call to
// it.
const bool registered = app::register_demo_seed(&seed);

}  // namespace
}  // namespace murmika::demo
