// The cache of who sees a channel must never outlive a change to what decides it. Each case
// warms the cache, makes one change the way the routes make it, and checks that the cache
// answers exactly what a fresh computation answers, and what the change should mean.

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <set>

#include "channels/channel_layout.hpp"
#include "channels/override_records.hpp"
#include "messages/channel_audience.hpp"
#include "servers/channel_viewers.hpp"
#include "servers/server_creation.hpp"
#include "store/migrations.hpp"
#include "support/test_database.hpp"
#include "users/user_repository.hpp"

namespace {

using namespace murmika;
using permissions::Permission;
using permissions::PermissionSet;

// The set holds unsigned bits, while statements here bind a signed 64-bit integer.
std::int64_t bits(PermissionSet set) {
    return static_cast<std::int64_t>(set.bits());
}

// A server with a "Hidden" category that @everyone may not view but "Staff" may, holding the
// channel "secret". The member has no role yet; "Admins" has no permissions yet.
struct World {
    // Created by its initialiser, before the constructor body runs and starts to add users.
    std::unique_ptr<store::Database> db = test_support::test_database();
    std::string owner, member, newcomer;
    servers::CreatedServer server;
    std::string hidden, secret, staff, admins;

    // The category and the Staff role must exist before the overrides are written, because these
    // name both ids.
    World() {
        owner = add_user("owner");
        member = add_user("member");
        newcomer = add_user("newcomer");
        server = servers::create_server(*db, owner, "Home");
        servers::add_member(*db, server.server_id, member);
        hidden = servers::add_category(*db, server.server_id, "Hidden");
        secret =
            servers::add_channel(*db, server.server_id, hidden, "secret", "text", std::nullopt);
        staff = add_role("Staff", {});
        admins = add_role("Admins", {});
        // PermissionSet::all() goes in as what the caller holds, so the grant rules do not stand
        // in the way of the setup.
        channels::replace_overrides(
            *db, server.server_id, "category", hidden, PermissionSet::all(),
            {{"overrides",
              {{{"targetType", "Everyone"}, {"denyPermissions", {"ViewChannel"}}},
               {{"targetType", "Role"},
                {"targetRoleId", staff},
                {"allowPermissions", {"ViewChannel"}}}}}});
    }

    std::string add_user(const std::string& name) {
        return users::UserRepository(*db).create({name, name + "@example.test", name, {}}).id;
    }

    // The id is derived from the name ("Staff" gives "role-Staff"), so a name can be used once per
    // World. It needs the server to exist already.
    std::string add_role(const std::string& name, PermissionSet perms) {
        const auto id = "role-" + name;
        db->prepare(
              "INSERT INTO roles(id, server_id, name, permissions, position) VALUES (?, ?, ?, ?, "
              "1)")
            .bind_all(id, server.server_id, name, bits(perms))
            .run();
        return id;
    }

    void assign(const std::string& user_id, const std::string& role_id) {
        db->prepare("INSERT INTO member_roles(server_id, user_id, role_id) VALUES (?, ?, ?)")
            .bind_all(server.server_id, user_id, role_id)
            .run();
    }

    // Reads the row anew on each call, so a channel that was moved comes back with its new
    // category. The id must belong to an existing channel, because the result is dereferenced
    // unchecked.
    servers::ChannelRow channel(const std::string& id) { return *servers::find_channel(*db, id); }
};

// A set makes the comparison independent of the order in which viewers are listed.
std::set<std::string> ids_of(const std::vector<servers::Viewer>& viewers) {
    std::set<std::string> out;
    for (const auto& v : viewers) out.insert(v.user_id);
    return out;
}

struct Change {
    // Also serves as the generated test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* name;
    const char* channel;                     // "secret" or "general"
    // May be null when the World as built is already the right starting point.
    std::function<void(World&)> before;      // state the cache is warmed in
    std::function<void(World&)> change;      // the change under test
    std::function<std::string(World&)> who;  // whose visibility the change decides
    // Expected after the change; the warmed cache must say the opposite.
    bool sees_after;
};

class ViewerCacheInvalidation : public ::testing::TestWithParam<Change> {};

TEST_P(ViewerCacheInvalidation, CacheFollowsEveryChangeThatDecidesVisibility) {
    const auto& c = GetParam();
    World w;
    const auto channel_id =
        std::string(c.channel) == "secret" ? w.secret : w.server.general_channel_id;
    // Runs before the cache exists, so that the change under test is the first one the cache has
    // to notice.
    if (c.before) c.before(w);
    servers::ChannelViewerCache cache;
    // This first lookup is what warms the cache.
    const auto warmed = ids_of(cache.of(*w.db, w.channel(channel_id))->viewers);
    const auto who = c.who(w);
    // If the person's view were the same before and after, a stale cache would pass unnoticed. In
    // RoleAssigned, for example, the member must be absent here and present at the end.
    EXPECT_NE(warmed.contains(who), c.sees_after) << "the case must change visibility";

    c.change(w);
    // The row is fetched again because a move changes its category; the old row would ask about
    // the old place.
    const auto row = w.channel(channel_id);
    const auto cached = ids_of(cache.of(*w.db, row)->viewers);
    // Compares the whole audience with an uncached computation, which also catches a change that
    // wrongly affects somebody else.
    EXPECT_EQ(cached, ids_of(servers::load_channel_viewers(*w.db, row).viewers));
    // Needed as well, since the cached and the fresh result could agree and both be wrong.
    EXPECT_EQ(cached.contains(who), c.sees_after);
}

// A function and not an id, because the table of cases is built before any World exists.
const auto member = [](World& w) { return w.member; };

INSTANTIATE_TEST_SUITE_P(
    Changes, ViewerCacheInvalidation,
    ::testing::Values(
        Change{"RoleAssigned", "secret", nullptr, [](World& w) { w.assign(w.member, w.staff); },
               member, true},
        Change{"RoleUnassigned", "secret", [](World& w) { w.assign(w.member, w.staff); },
               [](World& w) {
                   // Without Staff the member falls back under the category's deny for Everyone.
                   w.db->prepare("DELETE FROM member_roles WHERE user_id = ?")
                       .bind_all(w.member)
                       .run();
               },
               member, false},
        Change{"RoleEdited", "secret", [](World& w) { w.assign(w.member, w.admins); },
               [](World& w) {
                   // Admins is an empty role until this update. Administrator then lets the member
                   // past the category's deny, although no override mentions the role.
                   w.db->prepare("UPDATE roles SET permissions = ? WHERE id = ?")
                       .bind_all(bits(PermissionSet{Permission::Administrator}), w.admins)
                       .run();
               },
               member, true},
        Change{"RoleDeleted", "secret", [](World& w) { w.assign(w.member, w.staff); },
               [](World& w) {
                   // Deletes the role row alone; the member's assignment and the override for
                   // Staff are not named in the statement.
                   w.db->prepare("DELETE FROM roles WHERE id = ?").bind_all(w.staff).run();
               },
               member, false},
        Change{"EveryoneEdited", "general", nullptr,
               [](World& w) {
                   // Overwrites the default role with SendMessages alone, which takes ViewChannel
                   // from members who have no other role.
                   w.db->prepare("UPDATE roles SET permissions = ? WHERE id = ?")
                       .bind_all(bits(PermissionSet{Permission::SendMessages}),
                                 w.server.default_role_id)
                       .run();
               },
               member, false},
        Change{"OverrideEdited", "secret", nullptr,
               [](World& w) {
                   // Replaces the category's complete list, so the ViewChannel deny is gone. The
                   // new deny concerns writing and hides nothing.
                   channels::replace_overrides(
                       *w.db, w.server.server_id, "category", w.hidden, PermissionSet::all(),
                       {{"overrides",
                         {{{"targetType", "Everyone"}, {"denyPermissions", {"SendMessages"}}}}}});
               },
               member, true},
        Change{"OverrideDeleted", "secret", nullptr,
               [](World& w) { w.db->prepare("DELETE FROM permission_overrides").run(); }, member,
               true},
        Change{"ChannelOverrideAdded", "general", nullptr,
               [](World& w) {
                   // Aimed at this one member, on the channel itself and not on its category.
                   channels::replace_overrides(*w.db, w.server.server_id, "channel",
                                               w.server.general_channel_id, PermissionSet::all(),
                                               {{"overrides",
                                                 {{{"targetType", "Member"},
                                                   {"targetUserId", w.member},
                                                   {"denyPermissions", {"ViewChannel"}}}}}});
               },
               member, false},
        Change{"MemberJoined", "general", nullptr,
               [](World& w) { servers::add_member(*w.db, w.server.server_id, w.newcomer); },
               [](World& w) { return w.newcomer; }, true},
        Change{"MemberLeftOrKicked", "general", [](World& w) { w.assign(w.member, w.staff); },
               [](World& w) {
                   // The member was given Staff beforehand, so this also checks that a role is not
                   // enough to remain a viewer once the membership row is gone.
                   w.db->prepare("DELETE FROM server_members WHERE server_id = ? AND user_id = ?")
                       .bind_all(w.server.server_id, w.member)
                       .run();
               },
               member, false},
        Change{"ChannelMovedOutOfCategory", "secret", nullptr,
               [](World& w) {
                   channels::Layout layout;
                   // Outside the category its deny no longer applies, so the member can see
                   // "secret" without any role or override being touched.
                   layout.channels.push_back({w.secret, std::nullopt, 0});
                   channels::apply_layout(*w.db, w.server.server_id, layout);
               },
               member, true},
        Change{"ChannelMovedIntoCategoryWithItsRules", "general", nullptr,
               [](World& w) {
                   channels::Layout layout;
                   // The reverse move: "general" comes under the rules of "Hidden", and the
                   // member, who lacks Staff, loses sight of it.
                   layout.channels.push_back({w.server.general_channel_id, w.hidden, 1});
                   channels::apply_layout(*w.db, w.server.server_id, layout);
               },
               member, false},
        Change{"OwnerTransferred", "secret", nullptr,
               [](World& w) {
                   // An owner sees the channel whatever the overrides say, so the deny stops
                   // counting for the member.
                   w.db->prepare("UPDATE servers SET owner_id = ? WHERE id = ?")
                       .bind_all(w.member, w.server.server_id)
                       .run();
               },
               member, true}),
    [](const ::testing::TestParamInfo<Change>& info) { return std::string(info.param.name); });

// The cached result carries the mention setting beside the user id, so a change to it must be
// noticed even though the set of viewers stays the same.
TEST(ViewerCache, MentionSwitchReachesTheCachedViewer) {
    World w;
    servers::ChannelViewerCache cache;
    const auto general = w.channel(w.server.general_channel_id);
    // Asks the cache again on each call; keeping the first result would hide whether the cache
    // reacts.
    const auto find = [&](const std::string& user_id) {
        for (const auto& v : cache.of(*w.db, general)->viewers)
            if (v.user_id == user_id) return v.mentions_enabled;
        // The false returned below could be mistaken for a switched-off setting, so a missing
        // viewer is recorded as a failure first.
        ADD_FAILURE() << "not a viewer";
        return false;
    };
    EXPECT_TRUE(find(w.member));
    w.db->prepare("UPDATE server_members SET mentions_enabled = 0 WHERE user_id = ?")
        .bind_all(w.member)
        .run();
    EXPECT_FALSE(find(w.member));
}

// The opposite concern: changes that do not affect visibility should not force a new computation.
TEST(ViewerCache, UnrelatedChangesKeepTheSameResult) {
    World w;
    servers::ChannelViewerCache cache;
    const auto general = w.channel(w.server.general_channel_id);
    // Keeping this pointer keeps the first result alive, so a recomputed one could not turn up at
    // the same address and look unchanged.
    const auto first = cache.of(*w.db, general);
    // A role's name and a member's nickname live in the same tables as the columns that decide
    // visibility, so a cache that reacted to every write there would fail this test.
    w.db->prepare("UPDATE roles SET name = 'Crew' WHERE id = ?").bind_all(w.staff).run();
    w.db->prepare("UPDATE server_members SET nickname = 'm' WHERE user_id = ?")
        .bind_all(w.member)
        .run();
    // Compares addresses, not contents: an equal but newly computed list would not do.
    EXPECT_EQ(cache.of(*w.db, general).get(), first.get());
}

}  // namespace
