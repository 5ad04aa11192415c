#include <gtest/gtest.h>

#include "permissions/effective_permissions.hpp"

namespace {

using namespace murmika::permissions;
using P = Permission;

// Both id fields stay empty because this target names neither a role nor a user.
PermissionOverride everyone(PermissionSet allow, PermissionSet deny) {
    return {OverrideTarget::Everyone, "", "", allow, deny};
}
PermissionOverride role(std::string id, PermissionSet allow, PermissionSet deny) {
    return {OverrideTarget::Role, std::move(id), "", allow, deny};
}
// The user id goes in the third field, after an empty role id, while role() fills the second
// field. The builders keep that positional difference out of the table.
PermissionOverride member(std::string id, PermissionSet allow, PermissionSet deny) {
    return {OverrideTarget::Member, "", std::move(id), allow, deny};
}

// The default role's permissions in these tests. The table depends on ViewChannel and SendMessages
// being in it, so that a deny has something to remove, and on ManageMessages and Administrator
// being absent.
const PermissionSet kBase{P::ViewChannel, P::SendMessages, P::ReadMessageHistory, P::AddReactions};

// The id is fixed to "u1", so member("u1", ...) rules apply to this member and member("u2", ...)
// rules do not. The member is not the owner, and the given roles add to kBase.
MemberGrant plain_member(std::vector<MemberGrant::Role> roles = {}) {
    return MemberGrant{"u1", false, kBase, std::move(roles)};
}

struct Case {
    const char* name;
    MemberGrant member;
    std::vector<PermissionOverride> category;
    std::vector<PermissionOverride> channel;
    std::vector<P> must_have;
    std::vector<P> must_lack;
};

class ChannelPermissions : public ::testing::TestWithParam<Case> {};

TEST_P(ChannelPermissions, FollowsTheOverrideOrder) {
    const Case& c = GetParam();
    const PermissionSet got = channel_permissions(c.member, c.category, c.channel);
    for (const P p : c.must_have)
        EXPECT_TRUE(got.has(p)) << c.name << " lacks " << static_cast<int>(p);
    for (const P p : c.must_lack)
        EXPECT_FALSE(got.has(p)) << c.name << " has " << static_cast<int>(p);
}

// In "category member allow is undone by channel everyone deny", the category step leaves
// ViewChannel set and the channel step then clears it: the level counts before the kind of target.
// In the last case Administrator comes from an override, so it appears in the result but does not
// stop the channel from removing ViewChannel. Administrator from a role, in the third case, does
// stop it.
INSTANTIATE_TEST_SUITE_P(
    Table, ChannelPermissions,
    ::testing::Values(Case{"no overrides keeps the default role",
                           plain_member(),
                           {},
                           {},
                           {P::ViewChannel, P::SendMessages},
                           {P::ManageMessages, P::Administrator}},
                      Case{"owner ignores every deny",
                           MemberGrant{"u1", true, {}, {}},
                           {everyone({}, PermissionSet::all())},
                           {member("u1", {}, PermissionSet::all())},
                           {P::ViewChannel, P::Administrator, P::ManageRoles},
                           {}},
                      Case{"administrator role ignores every deny",
                           plain_member({{"admin", {P::Administrator}}}),
                           {},
                           {everyone({}, {P::ViewChannel}), role("admin", {}, {P::ViewChannel})},
                           {P::ViewChannel, P::BanMembers},
                           {}},
                      Case{"everyone deny on the channel hides it",
                           plain_member(),
                           {},
                           {everyone({}, {P::ViewChannel})},
                           {P::SendMessages},
                           {P::ViewChannel}},
                      Case{"role allow beats everyone deny at the same level",
                           plain_member({{"mods", {}}}),
                           {},
                           {everyone({}, {P::ViewChannel}), role("mods", {P::ViewChannel}, {})},
                           {P::ViewChannel},
                           {}},
                      Case{"role allow beats another role's deny at the same level",
                           plain_member({{"a", {}}, {"b", {}}}),
                           {},
                           {role("a", {}, {P::SendMessages}), role("b", {P::SendMessages}, {})},
                           {P::SendMessages},
                           {}},
                      Case{"member deny beats role allow",
                           plain_member({{"mods", {}}}),
                           {},
                           {role("mods", {P::ManageMessages}, {}),
                            member("u1", {}, {P::ManageMessages})},
                           {},
                           {P::ManageMessages}},
                      Case{"member allow beats everyone deny",
                           plain_member(),
                           {},
                           {everyone({}, {P::SendMessages}), member("u1", {P::SendMessages}, {})},
                           {P::SendMessages},
                           {}},
                      Case{"channel level comes after category level",
                           plain_member(),
                           {everyone({}, {P::ViewChannel})},
                           {everyone({P::ViewChannel}, {})},
                           {P::ViewChannel},
                           {}},
                      Case{"category member allow is undone by channel everyone deny",
                           plain_member(),
                           {member("u1", {P::ViewChannel}, {})},
                           {everyone({}, {P::ViewChannel})},
                           {},
                           {P::ViewChannel}},
                      Case{"rules for roles the member lacks do nothing",
                           plain_member(),
                           {},
                           {role("other", {P::ManageMessages}, {P::ViewChannel})},
                           {P::ViewChannel},
                           {P::ManageMessages}},
                      Case{"rules for other members do nothing",
                           plain_member(),
                           {},
                           {member("u2", {}, {P::ViewChannel})},
                           {P::ViewChannel},
                           {}},
                      Case{"override cannot grant administrator to bypass later denies",
                           plain_member(),
                           {everyone({P::Administrator}, {})},
                           {everyone({}, {P::ViewChannel})},
                           {P::Administrator},
                           {P::ViewChannel}}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameterized test's name
        // and refuses duplicates, so case names must still differ once other characters have
        // become underscores.
        std::string n = info.param.name;
        // The cast to unsigned char matters because std::isalnum has undefined behaviour for
        // negative values, which a plain char can hold.
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(ServerPermissions, UnionOfRolesAndAdministratorExpands) {
    EXPECT_EQ(server_permissions(plain_member()), kBase);
    const auto with_mods = server_permissions(plain_member({{"m", {P::KickMembers}}}));
    EXPECT_TRUE(with_mods.has(P::KickMembers));
    EXPECT_TRUE(with_mods.has(P::ViewChannel));
    EXPECT_FALSE(with_mods.has(P::BanMembers));
    EXPECT_EQ(server_permissions(plain_member({{"a", {P::Administrator}}})), PermissionSet::all());
    EXPECT_EQ(server_permissions(MemberGrant{"o", true, {}, {}}), PermissionSet::all());
}

TEST(PermissionNames, RoundTripInEditorOrderAndRefuseUnknownNames) {
    // The set is built as Stream, Administrator, ViewChannel, but names() lists Administrator,
    // ViewChannel, Stream: the order comes from the permission type, not from how the set was
    // filled.
    const PermissionSet set{P::Stream, P::Administrator, P::ViewChannel};
    EXPECT_EQ(set.names(), (std::vector<std::string>{"Administrator", "ViewChannel", "Stream"}));
    EXPECT_EQ(permission_set_from_names(set.names()), set);
    // One unknown name refuses the whole list, even next to a valid one, and matching is
    // case-sensitive, so "viewchannel" is unknown.
    EXPECT_EQ(permission_set_from_names({"ViewChannel", "viewchannel"}), std::nullopt);
    EXPECT_EQ(permission_set_from_names({"'; DROP TABLE roles; --"}), std::nullopt);
    // Each known permission must have a name, or the list would be shorter than the count.
    EXPECT_EQ(PermissionSet::all().names().size(), kPermissionCount);
    // Bits beyond the known permissions never survive a round trip through storage.
    EXPECT_EQ(PermissionSet(~std::uint64_t{0}), PermissionSet::all());
}

}  // namespace
