/*
 * Calls the server, channel and name functions directly, without a router, and checks what they
 * allow, refuse and store. The ServerAccess fixture supplies one server with an owner, a member
 * and a stranger, and turns a thrown API error into its status for comparison. Its tests cover who
 * may see or write in a channel, whether a rejected layout leaves the data alone, what goes when a
 * server is deleted, and where new channels land. The name tests need no database and run through
 * tables of accepted and refused strings.
 */
#include <gtest/gtest.h>

#include "channels/channel_layout.hpp"
#include "http/api_error.hpp"
#include "messages/channel_audience.hpp"
#include "servers/name_rules.hpp"
#include "servers/server_access.hpp"
#include "servers/server_creation.hpp"
#include "store/migrations.hpp"
#include "support/test_database.hpp"
#include "users/user_repository.hpp"

namespace {

using namespace murmika;
using permissions::Permission;

class ServerAccess : public ::testing::Test {
  protected:
    // The outsider gets an account but no membership in this server, which separates "not a
    // member" from "no such user".
    void SetUp() override {
        db = test_support::test_database();
        owner = add_user("owner");
        member = add_user("member");
        outsider = add_user("outsider");
        created = servers::create_server(*db, owner, "Test");
        servers::add_member(*db, created.server_id, member);
    }

    std::string add_user(const std::string& name) {
        users::UserRepository repo(*db);
        users::NewUser user;
        user.username = name;
        user.email = name + "@example.test";
        user.display_name = name;
        return repo.create(user).id;
    }

    // The row id is fixed at 'o1', so a test that needs a second override clears the table first,
    // as the channel override test does.
    void deny_everyone(const std::string& channel_id, Permission p) {
        db->prepare(
              "INSERT INTO permission_overrides(id, server_id, scope_kind, scope_id, target_type, "
              "allow_bits, deny_bits, position) VALUES ('o1', ?, 'channel', ?, 'Everyone', 0, ?, "
              "0)")
            .bind_all(created.server_id, channel_id,
                      static_cast<std::int64_t>(permissions::PermissionSet{p}.bits()))
            .run();
    }

    // Runs the call and reports the status of an ApiError. A result of 200 just means that nothing
    // was thrown; other exception types pass through and fail the test.
    static int status_of(const std::function<void()>& call) {
        try {
            call();
        } catch (const http::ApiError& e) {
            return e.status();
        }
        return 200;
    }

    std::unique_ptr<store::Database> db;
    std::string owner, member, outsider;
    servers::CreatedServer created;
};

TEST_F(ServerAccess, MembershipDecidesAndOutsidersLearnNothing) {
    EXPECT_TRUE(servers::require_member(*db, created.server_id, owner).is_owner());
    const auto access = servers::require_member(*db, created.server_id, member);
    EXPECT_FALSE(access.is_owner());
    EXPECT_TRUE(access.has(Permission::SendMessages));
    EXPECT_FALSE(access.has(Permission::ManageRoles));
    // An outsider gets the same 404 as someone asking for a server that does not exist, so the
    // answer does not reveal that this one does.
    EXPECT_EQ(status_of([&] { servers::require_member(*db, created.server_id, outsider); }), 404);
    EXPECT_EQ(status_of([&] { servers::require_member(*db, "no-such-server", owner); }), 404);
    // Inside the server its existence is no secret, so a missing permission answers 403.
    EXPECT_EQ(status_of([&] { servers::require_permission(access, Permission::ManageRoles); }),
              403);
}

TEST_F(ServerAccess, ChannelOverridesHideChannelsFromMembersAndAudiences) {
    // The deny is aimed at Everyone, yet the owner keeps her view; the checks below rely on that
    // difference.
    deny_everyone(created.general_channel_id, Permission::ViewChannel);
    const auto channel = created.general_channel_id;
    // A member who may not view the channel is told 404, exactly like the outsider on the next
    // line.
    EXPECT_EQ(status_of([&] { servers::require_channel_access(*db, channel, member, {}); }), 404);
    EXPECT_EQ(status_of([&] { servers::require_channel_access(*db, channel, outsider, {}); }), 404);
    EXPECT_EQ(status_of([&] { servers::require_channel_access(*db, channel, owner, {}); }), 200);

    // The audience list must agree with the access check: whoever gets 404 above must not turn up
    // among the viewers.
    const auto viewers = messages::channel_viewers(*db, *servers::find_channel(*db, channel));
    // Stops the test before viewers[0] is read from an empty list.
    ASSERT_EQ(viewers.size(), 1u);
    EXPECT_EQ(viewers[0].user_id, owner);

    // Send needs SendMessages on top of seeing the channel.
    db->prepare("DELETE FROM permission_overrides").run();
    // Swaps the ViewChannel deny for a SendMessages deny. The member can see the channel again, so
    // the refusal turns from 404 into 403.
    deny_everyone(channel, Permission::SendMessages);
    EXPECT_EQ(status_of([&] {
                  servers::require_channel_access(*db, channel, member, {Permission::SendMessages});
              }),
              403);
    // Owner and member are both back: losing the right to write does not remove anyone from the
    // audience.
    EXPECT_EQ(messages::channel_viewers(*db, *servers::find_channel(*db, channel)).size(), 2u);
}

// Shows that a layout is applied as a whole or not at all.
TEST_F(ServerAccess, LayoutWithAForeignIdChangesNothing) {
    const auto other = servers::create_server(*db, outsider, "Other");
    channels::Layout layout;
    // Moves the channel out of its category to position 5. It is valid and comes first, so if
    // entries were kept as they were processed, this move would survive the failure of the next
    // one.
    layout.channels.push_back({created.general_channel_id, std::nullopt, 5});
    // The category belongs to this server but the channel belongs to the other one, so the channel
    // id is the reason for the 404.
    layout.channels.push_back({other.general_channel_id, created.text_category_id, 0});
    EXPECT_EQ(status_of([&] { channels::apply_layout(*db, created.server_id, layout); }), 404);
    EXPECT_EQ(servers::find_channel(*db, created.general_channel_id)->category_id,
              created.text_category_id);

    // With the foreign entry gone, the remaining move succeeds, which proves that it was not the
    // cause of the refusal.
    layout.channels.pop_back();
    channels::apply_layout(*db, created.server_id, layout);
    const auto moved = servers::find_channel(*db, created.general_channel_id);
    // No category means that the channel now sits at the top level.
    EXPECT_EQ(moved->category_id, std::nullopt);
    EXPECT_EQ(moved->position, 5);
}

TEST_F(ServerAccess, DeletingAServerRemovesEverythingInIt) {
    // Just the servers row is deleted here; the rows in the other tables have to disappear as a
    // consequence.
    db->prepare("DELETE FROM servers WHERE id = ?").bind_all(created.server_id).run();
    // Whole tables are counted, with no filter by server. That works because this test has a
    // single server, so a leftover row must be one of its own.
    for (const char* table : {"channels", "server_categories", "roles", "server_members"}) {
        // A table name cannot be bound as a parameter, so it is joined into the SQL from the fixed
        // list above.
        auto s = db->prepare(std::string("SELECT COUNT(*) FROM ") + table);
        s.step();
        EXPECT_EQ(s.integer(0), 0) << table;
    }
}

}  // namespace

namespace {

// Categories and uncategorised channels share the panel's top level: each new one goes last there
// (never tying with an existing entry), and a channel in a category goes last in that category.
TEST_F(ServerAccess, NewChannelsAndCategoriesGoLastInTheirLevel) {
    const auto position_of = [&](const char* table, const std::string& id) {
        auto statement =
            db->prepare(std::string("SELECT position FROM ") + table + " WHERE id = ?");
        statement.bind_all(id);
        // A wrong id would yield no row, and the position read afterwards would mean nothing.
        EXPECT_TRUE(statement.step());
        return statement.integer(0);
    };
    // A new server has the text and voice categories at 0 and 1.
    const auto top_level_channel =
        servers::add_channel(*db, created.server_id, std::nullopt, "news", "text", std::nullopt);
    const auto category = servers::add_category(*db, created.server_id, "Projects");
    const auto in_category =
        servers::add_channel(*db, created.server_id, category, "design", "text", std::nullopt);
    const auto second_in_category =
        servers::add_channel(*db, created.server_id, category, "Pairing", "voice", std::nullopt);
    // The top level counts on from the categories at 0 and 1: the channel takes 2 and the category
    // made after it takes 3. Inside "Projects" the count starts again at 0, and the text and voice
    // channels share that one sequence.
    EXPECT_EQ(position_of("channels", top_level_channel), 2);
    EXPECT_EQ(position_of("server_categories", category), 3);
    EXPECT_EQ(position_of("channels", in_category), 0);
    EXPECT_EQ(position_of("channels", second_in_category), 1);
}

}  // namespace

// Ordinary non-Latin scripts and emoji must pass, while characters that control the terminal, the
// line or the reading direction are refused.
TEST(NameRules, RefuseControlAndBidiOverrideCharacters) {
    struct Case {
        const char* label;
        std::string name;
        bool valid;
    };
    // The NUL case gives its length, 3, because a string built from the literal alone would end at
    // the NUL and leave the valid name "a".
    const std::vector<Case> cases = {
        {"plain", "general", true},
        {"Turkish letters", "Genel sohbet ğüşıöç", true},
        {"emoji", "party 🎉", true},
        {"right-to-left script", "שלום", true},
        {"NUL", std::string("a\0b", 3), false},
        {"ESC", "red\x1b[31m", false},
        {"DEL", "a\x7f", false},
        {"C1 control", "a\xc2\x85", false},
        {"right-to-left override", "evil\xe2\x80\xaegnp.exe", false},
        {"left-to-right mark", "a\xe2\x80\x8e", false},
        {"first strong isolate", "a\xe2\x81\xa8", false},
        {"line break", "two\nlines", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(servers::valid_name(c.name).has_value(), c.valid) << c.label;
}

// Checks the reason for a refusal, and that invisible characters are no fault as long as something
// visible stands with them.
TEST(NameRules, SayWhyANameIsRefused) {
    using servers::NameProblem;
    struct Case {
        const char* label;
        std::string name;
        // An empty optional means that the name is accepted.
        std::optional<NameProblem> problem;
    };
    // The word between zero-width spaces is split into three literals because "a" is a hex digit:
    // written together, `\x8ba` would be read as one escape. The strings of blank or invisible
    // characters count as missing, just like an empty name.
    const std::vector<Case> cases = {
        {"plain", "general", std::nullopt},
        {"an emoji joined by ZWJ", "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb", std::nullopt},
        {"a word between zero-width spaces",
         "\xe2\x80\x8b"
         "a"
         "\xe2\x80\x8b",
         std::nullopt},
        {"empty", "", NameProblem::missing},
        {"spaces", "   ", NameProblem::missing},
        {"zero-width spaces", "\xe2\x80\x8b\xe2\x80\x8b\xe2\x80\x8b", NameProblem::missing},
        {"word joiner and BOM", "\xe2\x81\xa0\xef\xbb\xbf", NameProblem::missing},
        {"Hangul filler", "\xe3\x85\xa4", NameProblem::missing},
        {"braille blank and ideographic space", "\xe2\xa0\x80\xe3\x80\x80", NameProblem::missing},
        {"900,000 characters", std::string(900'000, 'a'), NameProblem::too_long},
        {"101 characters", std::string(101, 'a'), NameProblem::too_long},
        {"a control character", "a\x1b", NameProblem::forbidden},
    };
    for (const auto& c : cases) {
        // Holds either the accepted name as a string or the problem that was found.
        const auto checked = servers::check_name(c.name);
        if (c.problem) {
            // Must stop the test here, since std::get on the wrong alternative would throw.
            ASSERT_TRUE(std::holds_alternative<NameProblem>(checked)) << c.label;
            EXPECT_EQ(std::get<NameProblem>(checked), *c.problem) << c.label;
        } else {
            // Looks at acceptance alone, not at the text that comes back.
            EXPECT_TRUE(std::holds_alternative<std::string>(checked)) << c.label;
        }
    }
}
