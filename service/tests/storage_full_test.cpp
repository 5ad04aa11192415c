#include "http/storage_full.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <nlohmann/json.hpp>
#include <system_error>

#include "http/router.hpp"
#include "messages/message_routes.hpp"
#include "servers/server_creation.hpp"
#include "store/migrations.hpp"
#include "support/private_postgres.hpp"
#include "support/recording_events.hpp"
#include "support/route_calls.hpp"
#include "users/user_repository.hpp"

namespace {

using namespace murmika;
using nlohmann::json;

TEST(StorageFull, RecognisesALackOfSpaceWhereverItIsSeen) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        bool full;
    };
    const auto thrown = [](auto error) { return std::make_exception_ptr(error); };
    const Case cases[] = {
        {"database full",
         thrown(store::DatabaseError("step: database or disk is full", SQLITE_FULL)), true},
        {"database constraint", thrown(store::DatabaseError("step", SQLITE_CONSTRAINT_UNIQUE)),
         false},
        {"disk full on a file",
         thrown(std::system_error(std::make_error_code(std::errc::no_space_on_device))), true},
        {"quota exceeded", thrown(std::system_error(EDQUOT, std::generic_category())), true},
        {"permission denied",
         thrown(std::system_error(std::make_error_code(std::errc::permission_denied))), false},
        {"anything else", thrown(std::runtime_error("boom")), false},
    };
    for (const auto& c : cases) {
        try {
            std::rethrow_exception(c.error);
        } catch (const std::exception& error) {
            EXPECT_EQ(http::is_storage_full(error), c.full) << c.name;
        }
    }
}

// One member of one server and the message routes, on a migrated database.
struct Posting {
    explicit Posting(store::Database& on) : db(on) {
        alice = users::UserRepository(db).create({"alice", "a@example.test", "Alice", {}}).id;
        path = "/api/channels/" + servers::create_server(db, alice, "Home").general_channel_id +
               "/messages";
        router.set_authenticator([](const http::Request& r) { return r.header("x-user"); });
        messages::register_message_routes(router, context);
    }
    test_support::Answer send(const std::string& content, const std::string& nonce) {
        return test_support::call_route(router, alice, "POST", path,
                                        {{"content", content}, {"nonce", nonce}});
    }
    std::size_t stored() {
        const auto page = test_support::call_route(router, alice, "GET", path + "?limit=100");
        return page.status == 200 ? page.body["messages"].size() : 0;
    }

    store::Database& db;
    test_support::RecordingEvents events;
    servers::CommunityContext context{db, events, nullptr};
    http::Router router;
    std::string alice, path;
};

// The database's page limit stands in for a full disk: SQLite then fails writes with the same
// SQLITE_FULL, and raising the limit is freeing space.
TEST(StorageFull, WritesAnswer507ReadsKeepWorkingAndSpaceFreedIsUsedAtOnce) {
    ASSERT_GE(sodium_init(), 0);
    auto db = store::Database::open_in_memory();
    store::apply_migrations(*db);
    Posting posting(*db);
    auto& events = posting.events;
    const auto send = [&](const std::string& content, const std::string& nonce) {
        return posting.send(content, nonce);
    };
    ASSERT_EQ(send("before", "n-before").status, 201);

    auto pages = db->prepare("PRAGMA page_count");
    pages.step();
    const auto used = pages.integer(0);
    pages.reset();
    db->exec_script(("PRAGMA max_page_count = " + std::to_string(used)).c_str());
    const std::string big(3000, 'x');
    test_support::Answer refused{0, nullptr};
    int attempts = 0;
    while (attempts < 50 && refused.status != 507) {
        ++attempts;
        refused = send(big, "n-" + std::to_string(attempts));
    }
    ASSERT_EQ(refused.status, 507) << refused.body;
    EXPECT_EQ(refused.body["code"], "common.storage_full");
    const auto published = events.sent.size();

    // Reads still answer; the refused send left nothing behind and announced nothing.
    EXPECT_EQ(posting.stored(), static_cast<std::size_t>(attempts));
    EXPECT_EQ(events.sent.size(), published);

    // Once there is room the same send goes through, once.
    db->exec_script("PRAGMA max_page_count = 1073741823");
    const auto nonce = "n-" + std::to_string(attempts);
    const auto again = send(big, nonce);
    EXPECT_EQ(again.status, 201) << again.body;
    EXPECT_EQ(send(big, nonce).status, 200);
}

// PostgreSQL out of disk space (SQLSTATE 53100, here raised by a trigger where a full disk would
// fail the write) answers as SQLite's full disk does: 507, nothing stored or announced, and the
// same send goes through once there is room.
TEST(StorageFull, APostgresqlDiskFullAnswers507Too) {
    ASSERT_GE(sodium_init(), 0);
    std::string why_not;
    auto* server = test_support::PrivatePostgres::shared(why_not);
    if (!server) GTEST_SKIP() << "no private PostgreSQL server: " << why_not;
    auto db = store::Database::connect(server->fresh_database());
    store::apply_migrations(*db);
    Posting posting(*db);
    ASSERT_EQ(posting.send("before", "n-before").status, 201);
    const auto published = posting.events.sent.size();

    db->exec_script(
        "CREATE FUNCTION disk_is_full() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "RAISE EXCEPTION 'could not extend file' USING ERRCODE = 'disk_full'; END $$;"
        "CREATE TRIGGER disk_full BEFORE INSERT ON channel_messages "
        "FOR EACH ROW EXECUTE FUNCTION disk_is_full();");
    const auto refused = posting.send("during", "n-during");
    EXPECT_EQ(refused.status, 507) << refused.body;
    EXPECT_EQ(refused.body["code"], "common.storage_full");
    EXPECT_EQ(posting.stored(), 1u);
    EXPECT_EQ(posting.events.sent.size(), published);

    db->exec_script("DROP TRIGGER disk_full ON channel_messages");
    EXPECT_EQ(posting.send("during", "n-during").status, 201);
    EXPECT_EQ(posting.send("during", "n-during").status, 200);
}

}  // namespace
