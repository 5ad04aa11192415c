// The same community, built and read through the areas' own code on each engine, gives the same
// answers: ordering, case folding, triggers, repeated sends and unique names.

#include <gtest/gtest.h>
#include <sodium.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "http/router.hpp"
#include "messages/message_routes.hpp"
#include "servers/server_creation.hpp"
#include "store/database.hpp"
#include "store/migrations.hpp"
#include "support/private_postgres.hpp"
#include "support/recording_events.hpp"
#include "support/route_calls.hpp"
#include "users/user_repository.hpp"

using namespace murmika;

namespace {

// What one engine answered, step by step, for comparing with the other.
std::vector<std::string> community_transcript(store::Database& db) {
    std::vector<std::string> said;
    store::apply_migrations(db);
    users::UserRepository people(db);
    const auto alice = people.create({"alice", "a@example.test", "alice", {}}).id;
    const auto bob = people.create({"bob", "b@example.test", "Bob", {}}).id;
    const auto emile = people.create({"emile", "e@example.test", "Émile", {}}).id;
    try {
        people.create({"alice", "other@example.test", "Another", {}});
        said.push_back("second alice went in");
    } catch (const store::DatabaseError& error) {
        said.push_back(std::string("second alice: unique ") +
                       (error.is_unique_violation() ? "yes" : "no"));
    }
    const auto created = servers::create_server(db, alice, "Home");
    const auto server = created.server_id;
    const auto epoch = [&] {
        auto row = db.prepare("SELECT epoch FROM access_epochs WHERE server_id = ?");
        row.bind(1, server);
        return row.step() ? row.integer(0) : 0;
    };
    const auto before = epoch();
    for (const auto& who : {bob, emile}) {
        db.prepare("INSERT INTO server_members(server_id, user_id, joined_at) VALUES (?, ?, ?)")
            .bind_all(server, who, "2027-01-02T00:00:00.000Z")
            .run();
    }
    said.push_back("joins bump the access epoch by " + std::to_string(epoch() - before));
    db.prepare("UPDATE server_members SET nickname = ? WHERE user_id = ?")
        .bind_all("zed", bob)
        .run();
    db.prepare("UPDATE users SET display_name = ? WHERE id = ?").bind_all("ALICE", alice).run();
    auto order = db.prepare(
        "SELECT u.username, m.sort_name FROM server_members m JOIN users u ON u.id = m.user_id "
        "WHERE m.server_id = ? ORDER BY m.sort_name, m.user_id");
    order.bind(1, server);
    std::string directory = "directory:";
    while (order.step()) directory += " " + order.text(0) + "=" + order.text(1);
    said.push_back(directory);

    test_support::RecordingEvents events;
    servers::CommunityContext context{db, events, nullptr};
    http::Router router;
    router.set_authenticator([](const http::Request& r) { return r.header("x-user"); });
    messages::register_message_routes(router, context);
    messages::register_search_routes(router, context);
    const auto path = "/api/channels/" + created.general_channel_id + "/messages";
    for (const char* text : {"first", "second", "third"}) {
        const auto sent = test_support::call_route(router, alice, "POST", path,
                                                   {{"content", text}, {"nonce", text}});
        said.push_back(std::string("send ") + text + ": " + std::to_string(sent.status));
    }
    const auto again = test_support::call_route(router, alice, "POST", path,
                                                {{"content", "second"}, {"nonce", "second"}});
    said.push_back("repeated send: " + std::to_string(again.status));
    const auto page = test_support::call_route(router, alice, "GET", path + "?limit=2");
    std::string contents = "page " + std::to_string(page.status) + ":";
    for (const auto& message : page.body["messages"]) {
        contents += " " + message["content"].get<std::string>();
    }
    said.push_back(contents);
    // Search ignores ASCII case on both engines, and takes no author filter as "anyone".
    const auto found = test_support::call_route(router, alice, "GET", path + "/search?q=SECOND");
    std::string hits = "search " + std::to_string(found.status) + ":";
    for (const auto& message : found.body["messages"]) {
        hits += " " + message["content"].get<std::string>();
    }
    said.push_back(hits);
    return said;
}

TEST(StoreEngines, BothEnginesGiveTheSameAnswersToTheSameCommunity) {
    ASSERT_GE(sodium_init(), 0);
    std::string why_not;
    auto* server = test_support::PrivatePostgres::shared(why_not);
    if (!server) GTEST_SKIP() << "no private PostgreSQL server: " << why_not;

    auto sqlite = store::Database::open_in_memory();
    const auto on_sqlite = community_transcript(*sqlite);
    auto postgresql = store::Database::connect(server->fresh_database());
    const auto on_postgresql = community_transcript(*postgresql);
    EXPECT_EQ(on_sqlite, on_postgresql);
    // And what they agree on is right: ASCII-only folding, sends once per nonce.
    EXPECT_EQ(on_sqlite.at(0), "second alice: unique yes");
    EXPECT_EQ(on_sqlite.at(1), "joins bump the access epoch by 2");
    EXPECT_EQ(on_sqlite.at(2), "directory: alice=alice bob=zed emile=Émile")
        << "only ASCII letters fold";
    EXPECT_EQ(on_sqlite.back(), "search 200: second");
    for (const auto& line : on_sqlite) std::cout << "  " << line << '\n';
}

}  // namespace
