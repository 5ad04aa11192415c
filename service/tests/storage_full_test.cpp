#include "http/storage_full.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <nlohmann/json.hpp>
#include <system_error>

#include "http/router.hpp"
#include "messages/message_routes.hpp"
#include "servers/server_creation.hpp"
#include "store/migrations.hpp"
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

// The database's page limit stands in for a full disk: SQLite then fails writes with the same
// SQLITE_FULL, and raising the limit is freeing space. SQLite only, as nothing so cheap fills a
// PostgreSQL disk; its SQLSTATE 53100 takes the same path (StoreFaults below).
TEST(StorageFull, WritesAnswer507ReadsKeepWorkingAndSpaceFreedIsUsedAtOnce) {
    ASSERT_GE(sodium_init(), 0);
    auto db = store::Database::open_in_memory();
    store::apply_migrations(*db);
    const auto alice =
        users::UserRepository(*db).create({"alice", "a@example.test", "Alice", {}}).id;
    const auto channel = servers::create_server(*db, alice, "Home").general_channel_id;
    test_support::RecordingEvents events;
    servers::CommunityContext context{*db, events, nullptr};
    http::Router router;
    router.set_authenticator([](const http::Request& r) { return r.header("x-user"); });
    messages::register_message_routes(router, context);
    const auto path = "/api/channels/" + channel + "/messages";
    const auto send = [&](const std::string& content, const std::string& nonce) {
        return test_support::call_route(router, alice, "POST", path,
                                        {{"content", content}, {"nonce", nonce}});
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
    const auto page = test_support::call_route(router, alice, "GET", path + "?limit=100");
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.body["messages"].size(), static_cast<std::size_t>(attempts));
    EXPECT_EQ(events.sent.size(), published);

    // Once there is room the same send goes through, once.
    db->exec_script("PRAGMA max_page_count = 1073741823");
    const auto nonce = "n-" + std::to_string(attempts);
    const auto again = send(big, nonce);
    EXPECT_EQ(again.status, 201) << again.body;
    EXPECT_EQ(send(big, nonce).status, 200);
}

}  // namespace
