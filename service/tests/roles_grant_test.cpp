/*
 * Sends role, member-role and permission-override requests through the HTTP router and compares
 * the status that comes back with the one expected for the caller. The GrantRules fixture builds a
 * server, its users and roles, and the ids that fill the placeholders in a table row; call() then
 * turns the row into a request made as that user. A plain test checks the set arithmetic of the
 * grant rules without a router. The last test reuses the fixture with a recording event sink, to
 * see who is dropped from a channel's group when the channel is hidden.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "channels/channel_routes.hpp"
#include "http/api_error.hpp"
#include "http/router.hpp"
#include "members/member_routes.hpp"
#include "permissions/grant_rules.hpp"
#include "roles/role_routes.hpp"
#include "servers/server_creation.hpp"
#include "store/ids.hpp"
#include "store/migrations.hpp"
#include "support/test_database.hpp"
#include "users/user_repository.hpp"

namespace {

using namespace murmika;
using nlohmann::json;
using permissions::Permission;
using permissions::PermissionSet;

// Swallows the notifications that the routes send, so the table tests judge a request by its
// status alone. It leaves remove_from_channels to the base class, which is the call PruningEvents
// overrides further down.
class SilentEvents final : public servers::CommunityEvents {
  public:
    void to_server(const std::string&, std::string_view, const json&) override {}
    void to_channel(const std::string&, std::string_view, const json&) override {}
    void to_user(const std::string&, std::string_view, const json&) override {}
    void remove_from_server(const std::string&, const std::string&,
                            const std::vector<std::string>&) override {}
};

// Who asks, what they send and what they must get.
struct Case {
    // Printed when the expectation fails, since the generated test names carry just an index.
    const char* name;
    // A key of the fixture's users map, not an id; call() looks it up.
    const char* caller;  // "owner", "admin", "manager"
    const char* method;
    const char* path;  // {server}, {lower}, {elevated}, {everyone}, {general}, {secret},
                       // {category}, {manager}, {member} are filled in
    const char* body;  // the same placeholders
    int status;
};

// One server with four roles, bottom to top: Lower (nothing), Elevated (Administrator),
// Managers (ManageRoles + EditChannels; the manager holds it) and Admins (Administrator; the
// admin holds it). "secret" hides itself from everyone through an override.
class GrantRules : public ::testing::TestWithParam<Case> {
  protected:
    // The order matters: the server needs the owner's id, the roles and the channel need the
    // server's id, and the override needs the id of "secret". The ids map is filled as these come
    // into being and must be complete before fill() runs.
    void SetUp() override {
        db = test_support::test_database();
        users["owner"] = add_user("owner");
        users["admin"] = add_user("admin");
        users["manager"] = add_user("manager");
        users["member"] = add_user("member");
        // The owner is passed in here and is therefore left out of the loop that adds members.
        created = servers::create_server(*db, users["owner"], "Home");
        for (const char* name : {"admin", "manager", "member"})
            servers::add_member(*db, created.server_id, users[name]);
        // Lower (1) and Elevated (2) sit beneath Managers (3), so when the manager is refused on
        // them the reason is what they carry and not their rank. The row where she strips Elevated
        // and gets 200 shows that rank lets her through.
        ids["lower"] = add_role("Lower", 1, {});
        ids["elevated"] = add_role("Elevated", 2, {Permission::Administrator});
        const auto managers =
            add_role("Managers", 3, {Permission::ManageRoles, Permission::EditChannels});
        // Holds nothing but Administrator, so the administrator rows pass on that permission
        // alone.
        const auto admins = add_role("Admins", 4, {Permission::Administrator});
        give(users["manager"], managers);
        give(users["admin"], admins);
        ids["secret"] = servers::add_channel(*db, created.server_id, created.text_category_id,
                                             "secret", "text", std::nullopt);
        // Written straight to the table, so the setup does not pass through the grant rules under
        // test. Nothing is allowed and ViewChannel is denied, which leaves the manager without
        // ViewChannel in this channel; that is why lifting the deny counts as handing out
        // something she lacks.
        db->prepare(
              "INSERT INTO permission_overrides(id, server_id, scope_kind, scope_id, target_type, "
              "allow_bits, deny_bits, position) VALUES (?, ?, 'channel', ?, 'Everyone', 0, ?, 0)")
            .bind_all(store::new_id(), created.server_id, ids["secret"],
                      static_cast<std::int64_t>(PermissionSet{Permission::ViewChannel}.bits()))
            .run();
        ids["server"] = created.server_id;
        ids["everyone"] = created.default_role_id;
        ids["general"] = created.general_channel_id;
        ids["category"] = created.text_category_id;
        ids["manager"] = users["manager"];
        ids["member"] = users["member"];
        ids["managers"] = managers;
        // Read from the stored default role, so it has to follow create_server.
        ids["everyonePermissions"] = everyone_permissions();

        // The third member is where the media tests pass their upload service; the routes
        // registered here are given none.
        context = std::make_unique<servers::CommunityContext>(
            servers::CommunityContext{*db, events, nullptr});
        // The header's value is taken as the user id, so a request acts as whichever user call()
        // puts in x-user.
        router.set_authenticator([](const http::Request& r) { return r.header("x-user"); });
        channels::register_channel_routes(router, *context);
        roles::register_role_routes(router, *context);
        members::register_member_routes(router, *context);
    }

    std::string add_user(const std::string& name) {
        return users::UserRepository(*db).create({name, name + "@example.test", name, {}}).id;
    }

    // Inserts the row directly and uses created.server_id, so it works only after create_server.
    // The permission bits are unsigned and are cast to the signed integer that is bound.
    std::string add_role(const std::string& name, std::int64_t position, PermissionSet perms) {
        const auto id = store::new_id();
        db->prepare(
              "INSERT INTO roles(id, server_id, name, permissions, position) VALUES (?, ?, ?, ?, "
              "?)")
            .bind_all(id, created.server_id, name, static_cast<std::int64_t>(perms.bits()),
                      position)
            .run();
        return id;
    }

    // Assigns the role by SQL, since going through the member route would subject the setup to the
    // rules being tested.
    void give(const std::string& user_id, const std::string& role_id) {
        db->prepare("INSERT INTO member_roles(server_id, user_id, role_id) VALUES (?, ?, ?)")
            .bind_all(created.server_id, user_id, role_id)
            .run();
    }

    // The default role's permission names, the tail of a JSON list: `"A","B"]`.
    std::string everyone_permissions() {
        // The statement has to be stepped onto its row before integer(0) can be read.
        auto s = db->prepare("SELECT permissions FROM roles WHERE id = ?");
        s.bind_all(created.default_role_id);
        s.step();
        const auto names = PermissionSet(static_cast<std::uint64_t>(s.integer(0))).names();
        // With no names the result would be a lone `]`, and a body such as `["Administrator",]` is
        // not valid JSON. The row would then fail for a reason unrelated to permissions.
        EXPECT_FALSE(names.empty());
        // Drops the opening bracket: `["A","B"]` becomes `"A","B"]`. A body that begins
        // `["Administrator",{everyonePermissions}` thus closes its own list and keeps the role's
        // present permissions beside the added one.
        return json(names).dump().substr(1);
    }

    // Replaces the placeholders whose names are in ids and leaves other text, including JSON
    // braces, as it is. The parameter is a copy, so the table's strings stay unchanged.
    std::string fill(std::string text) const {
        for (const auto& [key, value] : ids) {
            // The closing brace is part of the search text, so {everyone} does not match inside
            // {everyonePermissions}, nor {manager} inside {managers}.
            const auto placeholder = "{" + key + "}";
            // The search resumes behind the inserted value, so a value is not scanned again for
            // its own placeholder and the loop ends.
            for (auto at = text.find(placeholder); at != std::string::npos;
                 at = text.find(placeholder, at + value.size())) {
                text.replace(at, placeholder.size(), value);
            }
        }
        return text;
    }

    // Builds the request for one row and hands it directly to the router, returning just the
    // status.
    int call(const Case& c) {
        http::Request r;
        r.method = c.method;
        r.path = fill(c.path);
        r.body = fill(c.body);
        // at() throws on a caller that SetUp did not create, so a misspelt name in the table
        // cannot pass as an anonymous request.
        r.headers["x-user"] = users.at(c.caller);
        return router.dispatch(r).status;
    }

    // Declared first and so destroyed last, after the context and the router that were set up on
    // it.
    std::unique_ptr<store::Database> db;
    std::map<std::string, std::string> users;
    std::map<std::string, std::string> ids;
    servers::CreatedServer created;
    SilentEvents events;
    std::unique_ptr<servers::CommunityContext> context;
    http::Router router;
};

// GoogleTest makes a new fixture for each row, so a row that succeeds in changing a role or an
// override does not alter the server another row works on.
TEST_P(GrantRules, NobodyHandsOutWhatTheyLack) {
    const Case& c = GetParam();
    EXPECT_EQ(call(c), c.status) << c.name;
}

// Replaces the whole permission list of Lower, which starts out empty, so Administrator is the one
// addition in the rows that use it.
constexpr const char* kAdministratorOnly = R"({"permissions":["Administrator"]})";

// Refusals stand beside close variants that succeed, which ties a 403 to the permission and not to
// the route. Role edits answer 200; the other routes answer 204. Taking a permission from a role
// passes, whereas a channel deny that the manager could not set, or its removal, is refused. The
// row where she gives herself a role lists {managers} too, so {elevated} is the one new role. The
// row that repeats the ViewChannel deny passes because that entry is unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, GrantRules,
    ::testing::Values(
        // Role edits.
        Case{"manager adds Administrator to a lower role", "manager", "PATCH",
             "/api/servers/{server}/roles/{lower}", kAdministratorOnly, 403},
        Case{"manager adds a permission she holds", "manager", "PATCH",
             "/api/servers/{server}/roles/{lower}", R"({"permissions":["EditChannels"]})", 200},
        Case{"manager adds Administrator to @everyone", "manager", "PATCH",
             "/api/servers/{server}/roles/{everyone}",
             R"({"permissions":["Administrator",{everyonePermissions}})", 403},
        Case{"manager adds a held permission to @everyone", "manager", "PATCH",
             "/api/servers/{server}/roles/{everyone}",
             R"({"permissions":["ManageRoles",{everyonePermissions}})", 200},
        Case{"manager takes Administrator away from a lower role", "manager", "PATCH",
             "/api/servers/{server}/roles/{elevated}", R"({"permissions":[]})", 200},
        Case{"manager renames a role that keeps Administrator", "manager", "PATCH",
             "/api/servers/{server}/roles/{elevated}",
             R"({"name":"Renamed","permissions":["Administrator"]})", 200},
        Case{"owner adds Administrator", "owner", "PATCH", "/api/servers/{server}/roles/{lower}",
             kAdministratorOnly, 200},
        Case{"administrator adds Administrator", "admin", "PATCH",
             "/api/servers/{server}/roles/{lower}", kAdministratorOnly, 200},
        // Member roles.
        Case{"manager gives herself a role carrying Administrator", "manager", "PUT",
             "/api/servers/{server}/members/{manager}/roles",
             R"({"roleIds":["{managers}","{elevated}"]})", 403},
        Case{"manager gives a member a role carrying Administrator", "manager", "PUT",
             "/api/servers/{server}/members/{member}/roles", R"({"roleIds":["{elevated}"]})", 403},
        Case{"manager gives a member a role within her permissions", "manager", "PUT",
             "/api/servers/{server}/members/{member}/roles", R"({"roleIds":["{lower}"]})", 204},
        Case{"administrator gives a role carrying Administrator", "admin", "PUT",
             "/api/servers/{server}/members/{member}/roles", R"({"roleIds":["{elevated}"]})", 204},
        // Channel and category rules: what one holds in that channel or category.
        Case{"manager lifts the deny that hides a channel from her", "manager", "PUT",
             "/api/servers/{server}/channels/{secret}/permissions", R"({"overrides":[]})", 403},
        Case{"manager keeps that deny and allows what she holds", "manager", "PUT",
             "/api/servers/{server}/channels/{secret}/permissions",
             R"({"overrides":[{"targetType":"Everyone","denyPermissions":["ViewChannel"]},
                 {"targetType":"Role","targetRoleId":"{lower}",
                  "allowPermissions":["EditChannels"]}]})",
             204},
        Case{"manager allows a permission she lacks in a channel", "manager", "PUT",
             "/api/servers/{server}/channels/{general}/permissions",
             R"({"overrides":[{"targetType":"Everyone","allowPermissions":["ManageMessages"]}]})",
             403},
        Case{"manager denies a permission she lacks in a channel", "manager", "PUT",
             "/api/servers/{server}/channels/{general}/permissions",
             R"({"overrides":[{"targetType":"Member","targetUserId":"{member}",
                 "denyPermissions":["ManageMessages"]}]})",
             403},
        Case{"manager allows Administrator on a category", "manager", "PUT",
             "/api/servers/{server}/categories/{category}/permissions",
             R"({"overrides":[{"targetType":"Everyone","allowPermissions":["Administrator"]}]})",
             403},
        Case{"manager allows a held permission on a category", "manager", "PUT",
             "/api/servers/{server}/categories/{category}/permissions",
             R"({"overrides":[{"targetType":"Everyone","allowPermissions":["EditChannels"]}]})",
             204},
        Case{"owner lifts any deny", "owner", "PUT",
             "/api/servers/{server}/channels/{secret}/permissions", R"({"overrides":[]})", 204}));

// Pins the rule behind the table: a permission is reported when it differs between the old and new
// state and the caller does not hold it.
TEST(GrantRuleSets, OnlyChangesCount) {
    using P = Permission;
    const PermissionSet held{P::ManageRoles};
    // Administrator is in both sets, so nothing was added even though the caller lacks it.
    EXPECT_TRUE(permissions::granted_beyond(held, {P::Administrator}, {P::Administrator}).empty());
    // Taking a permission away is not a grant.
    EXPECT_TRUE(permissions::granted_beyond(held, {P::Administrator}, {}).empty());
    // Two permissions are added, ManageRoles is held, and Administrator is left over.
    EXPECT_EQ(permissions::granted_beyond(held, {}, {P::Administrator, P::ManageRoles}),
              (PermissionSet{P::Administrator}));

    using permissions::OverrideTarget;
    const std::vector<permissions::PermissionOverride> before{
        {OverrideTarget::Role, "r1", "", {P::Speak}, {}}};
    // The same permission moving to another target is a change for both.
    const std::vector<permissions::PermissionOverride> moved{
        {OverrideTarget::Role, "r2", "", {P::Speak}, {}}};
    // Targets are compared one by one. Pooling the lists would find Speak in both and report
    // nothing, although r1 loses it and r2 gains it.
    EXPECT_EQ(permissions::overrides_beyond(held, before, moved), (PermissionSet{P::Speak}));
    EXPECT_TRUE(permissions::overrides_beyond(held, before, before).empty());
}

}  // namespace

namespace {

// Records who is taken out of which channel and ignores the other notifications.
class PruningEvents final : public servers::CommunityEvents {
  public:
    void to_server(const std::string&, std::string_view, const json&) override {}
    void to_channel(const std::string&, std::string_view, const json&) override {}
    void to_user(const std::string&, std::string_view, const json&) override {}
    void remove_from_server(const std::string&, const std::string&,
                            const std::vector<std::string>&) override {}
    void remove_from_channels(const std::string& user_id,
                              const std::vector<std::string>& channel_ids) override {
        // One "user@channel" string per pair lets a test ask with a single lookup; repeated
        // removals collapse in the set.
        for (const auto& id : channel_ids) removed.insert(user_id + "@" + id);
    }
    std::set<std::string> removed;
};

// A separate suite name allows a plain TEST_F beside the parameterised tests. This works because
// the fixture's setup does not call GetParam(), which needs a table row.
class GroupPruning : public GrantRules {};

// Typing and channel events must stop once a member may no longer view the channel.
TEST_F(GroupPruning, HidingAChannelTakesItsViewersOutOfItsGroup) {
    PruningEvents pruning;
    // The fixture's own router is tied to SilentEvents, so a second context and router are built
    // over the same database with the recording sink.
    servers::CommunityContext ctx{*db, pruning, nullptr};
    http::Router own;
    own.set_authenticator([](const http::Request& r) { return r.header("x-user"); });
    channels::register_channel_routes(own, ctx);
    http::Request r;
    r.method = "PUT";
    r.path = "/api/servers/" + created.server_id + "/channels/" + created.general_channel_id +
             "/permissions";
    // The new deny is aimed at Everyone, so it reaches the plain member, who has no further role
    // to win the view back.
    r.body = R"({"overrides":[{"targetType":"Everyone","denyPermissions":["ViewChannel"]}]})";
    r.headers["x-user"] = users["owner"];
    // If the request were refused nobody would be removed, and the two negative checks below would
    // pass without meaning anything.
    ASSERT_EQ(own.dispatch(r).status, 204);
    EXPECT_TRUE(pruning.removed.contains(users["member"] + "@" + created.general_channel_id));
    // Administrator and ownership both outweigh the deny, so these two can still view the channel
    // and must stay in its group.
    EXPECT_FALSE(pruning.removed.contains(users["admin"] + "@" + created.general_channel_id));
    EXPECT_FALSE(pruning.removed.contains(users["owner"] + "@" + created.general_channel_id));
}

}  // namespace
