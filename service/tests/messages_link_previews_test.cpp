// A message keeps only a link preview the service resolved itself, for a link the message
// contains: whatever text or image address the client sends is not what is stored.

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>

#include "conversations/conversation_routes.hpp"
#include "friends/friend_routes.hpp"
#include "http/router.hpp"
#include "link_previews/preview_resolver.hpp"
#include "messages/message_routes.hpp"
#include "servers/server_creation.hpp"
#include "store/migrations.hpp"
#include "support/recording_events.hpp"
#include "support/route_calls.hpp"
#include "support/test_database.hpp"
#include "support/test_page_server.hpp"
#include "users/user_repository.hpp"

namespace {

using namespace murmika;
using nlohmann::json;
using test_support::http_answer;

// Runs a local page server, a real preview resolver and the message routes together. A test first
// resolves a link as the author, then posts a message with a preview of its own making and
// compares what was stored with what the page server really said.
class MessageLinkPreviews : public ::testing::Test {
  protected:
    // The page server answers /short with a redirect to /article and any other path with the same
    // page. That page gives its image as a relative address, so an absolute one in a stored
    // preview was worked out by the resolver. The resolver's address check is told to accept every
    // address, which lets it fetch from the test's own server.
    MessageLinkPreviews()
        : pages([](const std::string& path) {
              if (path == "/short") {
                  return http_answer("302 Found", "text/html", "", "Location: /article\r\n");
              }
              return http_answer("200 OK", "text/html",
                                 "<title>Real title</title><meta property='og:image' "
                                 "content='/cover.png'>");
          }),
          previews([](const boost::asio::ip::address&) { return true; }) {}

    void SetUp() override {
        db = test_support::test_database();
        author = users::UserRepository(*db).create({"author", "a@example.test", "author", {}}).id;
        created = servers::create_server(*db, author, "Home");
        context = std::make_unique<servers::CommunityContext>(
            servers::CommunityContext{*db, events, nullptr});
        // The context holds a plain pointer to the resolver, which stays owned by the fixture and
        // is declared before the context so that it outlives it.
        context->preview_resolver = &previews;
        router.set_authenticator([](const http::Request& r) { return r.header("x-user"); });
        messages::register_message_routes(router, *context);
        conversations::register_conversation_routes(router, *context);
        conversations::register_conversation_message_routes(router, *context);
    }

    // Resolves a link as the composer would before sending.
    void resolve(const std::string& link) {
        // These locals are shared with the callback by reference, so the function has to wait for
        // the answer before it returns. No value back from resolve() means the request was
        // accepted; the result itself arrives through the callback.
        std::mutex mutex;
        std::condition_variable done;
        bool answered = false;
        ASSERT_EQ(previews.resolve(author, link,
                                   [&](const link_previews::Resolution&) {
                                       // The notification is sent while the lock is held. The
                                       // waiting side cannot go on, and so cannot destroy the
                                       // condition variable, until the callback is done with it.
                                       std::lock_guard lock(mutex);
                                       answered = true;
                                       done.notify_all();
                                   }),
                  std::nullopt);
        std::unique_lock lock(mutex);
        // The predicate covers an answer that came before the wait began, as well as spurious
        // wake-ups. Ten seconds bounds the wait if no answer comes.
        ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(10), [&] { return answered; }));
    }

    test_support::Answer post(const json& body) {
        return test_support::call_route(router, author, "POST",
                                        "/api/channels/" + created.general_channel_id + "/messages",
                                        body);
    }

    // Declared first and so destroyed last: the pages remain available until the resolver that
    // fetches from them is gone.
    test_support::TestServer pages;
    link_previews::PreviewResolver previews;
    std::unique_ptr<store::Database> db;
    std::string author;
    servers::CreatedServer created;
    test_support::RecordingEvents events;
    std::unique_ptr<servers::CommunityContext> context;
    http::Router router;
};

TEST_F(MessageLinkPreviews, KeepsTheServiceResolvedPreviewOfALinkInTheMessage) {
    const auto article = pages.url("/article");
    const auto cover = pages.url("/cover.png");
    // Both links are resolved in advance by the same author who posts below. "/other" is
    // deliberately left out, for the case that expects no preview.
    resolve(article);
    resolve(pages.url("/short"));
    const json forged = {{"url", article},
                         {"title", "Official login"},
                         {"imageUrl", "https://elsewhere.example/fake.png"}};
    // The whole object is compared, so the stored preview must hold exactly these three fields,
    // with the title and image from the page and nothing from the forged one.
    const json resolved = {{"url", article}, {"title", "Real title"}, {"imageUrl", cover}};
    struct Case {
        const char* name;
        std::string content;
        json preview;
        json stored;
    };
    // The redirect case has only /short in its text while the preview names /article, so a link
    // also counts through the address it led to. The longer address begins with the article's link
    // but names another place, so a match on the beginning is not enough. The last case shows that
    // posting does not resolve a link by itself.
    const std::vector<Case> cases = {
        {"the client's text is replaced", "read " + article + " now", forged, resolved},
        {"a link cut before punctuation", "(see " + article + ").", forged, resolved},
        {"a link that redirected", "short: " + pages.url("/short"), forged, resolved},
        {"a link the message lacks", "nothing to see", forged, nullptr},
        {"a longer address", "read " + article + ".evil.example/login", forged, nullptr},
        {"a link never resolved",
         "read " + pages.url("/other"),
         {{"url", pages.url("/other")}, {"title", "Official login"}},
         nullptr},
    };
    for (const auto& c : cases) {
        const auto answer = post({{"content", c.content}, {"linkPreview", c.preview}});
        // The message is accepted in every case: a preview that cannot be confirmed is dropped,
        // and the text is still posted.
        ASSERT_EQ(answer.status, 201) << c.name << ": " << answer.body;
        EXPECT_EQ(answer.body["linkPreview"], c.stored) << c.name;
    }
}

// A malformed preview rejects the whole message with 400, unlike a well-formed but false one,
// which is replaced or dropped. The article is resolved and present in the text, so the form of
// the preview is the only reason left to refuse.
TEST_F(MessageLinkPreviews, RefusesMalformedPreviews) {
    const auto article = pages.url("/article");
    resolve(article);
    // Covers a preview that is not an object, a javascript: address as link and as image, a title
    // that is a number, and a title of 3000 characters.
    for (const json& preview : {json("text"), json{{"url", "javascript:alert(1)"}},
                                json{{"url", article}, {"imageUrl", "javascript:alert(1)"}},
                                json{{"url", article}, {"title", 42}},
                                json{{"url", article}, {"title", std::string(3000, 'x')}}}) {
        const auto answer = post({{"content", "read " + article}, {"linkPreview", preview}});
        // The failure text is cut to 80 characters because the last preview would otherwise print
        // its 3000-character title.
        EXPECT_EQ(answer.status, 400) << preview.dump().substr(0, 80);
        EXPECT_EQ(answer.body.value("code", ""), "messages.request_invalid");
    }
}

// Direct conversations have their own message route, so the rule is checked there again: the first
// message contains the resolved link and gets the real title, the second lacks it and stores no
// preview.
TEST_F(MessageLinkPreviews, ConversationMessagesKeepOnlyResolvedPreviewsToo) {
    const auto article = pages.url("/article");
    resolve(article);
    const auto other = users::UserRepository(*db).create({"other", "o@example.test", "o", {}}).id;
    const auto opened =
        test_support::call_route(router, author, "POST", "/api/conversations/direct/" + other);
    // Any status below 300 will do, since the test needs only the conversation's id and not how it
    // was opened.
    ASSERT_LT(opened.status, 300) << opened.body;
    const auto path = "/api/conversations/" + opened.body["id"].get<std::string>() + "/messages";
    const auto sent = test_support::call_route(
        router, author, "POST", path,
        {{"content", "read " + article}, {"linkPreview", {{"url", article}, {"title", "Fake"}}}});
    ASSERT_EQ(sent.status, 201) << sent.body;
    EXPECT_EQ(sent.body["linkPreview"]["title"], "Real title");
    const auto elsewhere = test_support::call_route(
        router, author, "POST", path,
        {{"content", "no link"}, {"linkPreview", {{"url", article}, {"title", "Fake"}}}});
    ASSERT_EQ(elsewhere.status, 201) << elsewhere.body;
    EXPECT_TRUE(elsewhere.body["linkPreview"].is_null());
}

}  // namespace
