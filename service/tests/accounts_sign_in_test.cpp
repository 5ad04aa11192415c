// Sign-in through its route: guesses sent at once, and guesses that must not lock out others.
// Requests are dispatched first and their password checks run afterwards, as the listener runs
// them on workers, so "at once" is exact here.

#include <gtest/gtest.h>
#include <sodium.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "app/areas.hpp"
#include "app/service_context.hpp"
#include "auth/access_tokens.hpp"
#include "auth/passwords.hpp"
#include "auth/session_tokens.hpp"
#include "http/router.hpp"
#include "hub/hub.hpp"
#include "link_previews/address_policy.hpp"
#include "link_previews/preview_resolver.hpp"
#include "store/database.hpp"
#include "store/migrations.hpp"
#include "support/test_database.hpp"
#include "uploads/upload_service.hpp"
#include "users/user_repository.hpp"

namespace {

using namespace murmika;
using nlohmann::json;

constexpr const char* kPassword = "correct horse 1";

class SignIn : public ::testing::Test {
  protected:
    SignIn()
        : dir(std::filesystem::temp_directory_path() /
              ("murmika-sign-in-" + std::to_string(::getpid()))),
          db(test_support::test_database()),
          access_tokens(std::string(32, 'a')),
          session_tokens(*db),
          uploads(*db, dir / "objects", std::string(32, 'u'), "http://127.0.0.1:1"),
          config{dir, "http://127.0.0.1:1", std::nullopt, false, "test-node"},
          previews(link_previews::address_policy(false)),
          context{config,         *db, router,   hub, uploads, access_tokens,
                  session_tokens, &io, &previews} {}
    ~SignIn() override { std::filesystem::remove_all(dir); }

    void SetUp() override {
        ASSERT_GE(sodium_init(), 0);
        router.set_authenticator([](const http::Request&) -> std::string { return ""; });
        app::install_areas(context);
        for (const auto* name : {"alice", "bob"}) {
            users::UserRepository(*db).create(
                {name, std::string(name) + "@example.test", name, auth::hash_password(kPassword)});
        }
    }

    // The answer as the route gives it once the throttle has admitted or refused the attempt,
    // before any password check ran.
    http::Response start(const std::string& identifier, const std::string& guess,
                         const std::string& address) {
        http::Request request;
        request.method = "POST";
        request.path = "/api/auth/login";
        request.remote_address = address;
        request.headers["content-type"] = "application/json";
        request.body = json{{"identifier", identifier}, {"password", guess}}.dump();
        auto response = router.dispatch(request);
        if (!response.deferred) return response;
        std::optional<http::Response> admitted;
        http::Router::start_deferred(
            "POST", "/api/auth/login", response.deferred,
            http::Responder([&admitted](http::Response r) { admitted = std::move(r); }));
        EXPECT_TRUE(admitted) << "the local throttle answers at once";
        return admitted ? std::move(*admitted) : http::Response::no_content();
    }
    static http::Response finish(http::Response started) {
        return http::Router::settle(std::move(started), "POST", "/api/auth/login");
    }
    http::Response sign_in(const std::string& identifier, const std::string& guess,
                           const std::string& address) {
        return finish(start(identifier, guess, address));
    }
    static int retry_after(const http::Response& response) {
        return json::parse(response.body)["metadata"]["retryAfterSeconds"].get<int>();
    }

    // Sends `count` sign-ins at once and answers how many were refused before any check ran;
    // the others are then checked and must all fail.
    int burst(int count, const std::string& address, const std::function<std::string(int)>& name) {
        std::vector<http::Response> under_way;
        int refused = 0;
        for (int i = 0; i < count; ++i) {
            auto response = start(name(i), "wrong guess", address);
            if (response.off_thread) {
                under_way.push_back(std::move(response));
            } else {
                EXPECT_EQ(response.status, 429) << response.body;
                ++refused;
            }
        }
        for (auto& response : under_way) EXPECT_EQ(finish(std::move(response)).status, 401);
        return refused;
    }

    std::filesystem::path dir;
    std::unique_ptr<store::Database> db;
    auth::AccessTokens access_tokens;
    auth::SessionTokens session_tokens;
    boost::asio::io_context io;
    http::Router router;
    hub::Hub hub;
    uploads::UploadService uploads;
    app::ServiceConfig config;
    link_previews::PreviewResolver previews;
    app::ServiceContext context;
};

TEST_F(SignIn, GuessesSentAtOnceCountWhileTheyAreChecked) {
    // As many get through as one after another would before the first wait: the allowance and
    // the one attempt that earns the first wait.
    EXPECT_EQ(burst(50, "10.0.0.1", [](int) { return "alice"; }), 44);
    const auto next = sign_in("alice", kPassword, "10.0.0.1");
    EXPECT_EQ(next.status, 429);
    EXPECT_EQ(retry_after(next), 1) << "a burst earns a short wait, not the cap";
    // The name and the e-mail are the same account.
    EXPECT_EQ(sign_in("Alice@Example.test", kPassword, "10.0.0.1").status, 429);
}

TEST_F(SignIn, GuessesFromElsewhereDoNotLockTheOwnerOut) {
    EXPECT_EQ(burst(50, "10.0.0.66", [](int) { return "alice"; }), 44);
    EXPECT_EQ(sign_in("alice", kPassword, "10.0.0.1").status, 200);
}

TEST_F(SignIn, GuessingUnknownNamesDoesNotLockOutTheAddress) {
    // Bob signed in from the shared address before; someone there then sprays made-up names.
    ASSERT_EQ(sign_in("bob", kPassword, "10.0.0.7").status, 200);
    EXPECT_EQ(burst(50, "10.0.0.7", [](int i) { return "nobody" + std::to_string(i); }), 29);
    EXPECT_EQ(sign_in("bob", kPassword, "10.0.0.7").status, 200);
    // Someone new at that address waits a moment, not a quarter of an hour.
    const auto newcomer = sign_in("alice", kPassword, "10.0.0.7");
    ASSERT_EQ(newcomer.status, 429);
    EXPECT_EQ(retry_after(newcomer), 1);
    EXPECT_EQ(sign_in("alice", kPassword, "10.0.0.8").status, 200);
}

}  // namespace
