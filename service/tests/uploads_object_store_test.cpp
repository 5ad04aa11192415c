// Uploads kept in a store that receives the forms itself (an S3 bucket): the first take
// confirms the upload there, checks it against its session and records it once; downloads
// are the store's, with the sandboxing rules the service decided. The store is asked off the
// network thread: a handler that takes a pending upload answers later.

#include <gtest/gtest.h>
#include <sodium.h>

#include "http/api_error.hpp"
#include "http/request.hpp"
#include "http/router.hpp"
#include "store/database.hpp"
#include "store/migrations.hpp"
#include "uploads/upload_service.hpp"
#include "users/user_repository.hpp"

using namespace murmika;

namespace {

// What the bucket holds, as the test says; counts the confirmations asked for.
class FakeStore final : public objects::ObjectStore {
  public:
    // By default the bucket has not received the object, so a take is refused until a test changes
    // this.
    objects::Confirmation answer = objects::Confirmation::missing;
    objects::ObjectFacts held;
    int confirmations = 0;
    std::vector<std::string> removed;
    // Mutable because serve() is const; it keeps the terms of the latest download for the test to
    // inspect.
    mutable objects::DownloadTerms served;

    objects::UploadForm upload_form(const objects::FormTerms& terms) const override {
        return {"http://bucket.test/files", {{"key", "incoming/" + terms.object_key}}};
    }
    bool receives_forms_itself() const override { return false; }
    // The facts are filled in whatever the answer is, so `held` matters to a test even where the
    // answer is not `confirmed`.
    objects::Confirmation confirm(const std::string&, objects::ObjectFacts& facts) override {
        ++confirmations;
        facts = held;
        return answer;
    }
    bool put(const std::string&, const std::string&, std::string_view) override { return true; }
    http::Response serve(const std::string&, const objects::DownloadTerms& terms) const override {
        served = terms;
        http::Response response;
        response.status = 302;
        return response;
    }
    void remove(const std::string& object_key) override { removed.push_back(object_key); }
};

// The service owns the fake store, and `bucket` is a plain pointer into it, valid as long as the
// service lives. The router is declared last and so destroyed first, before the service its
// handler calls through `this`.
class UploadsObjectStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_GE(sodium_init(), 0);
        db = store::Database::open_in_memory();
        store::apply_migrations(*db);
        owner = users::UserRepository(*db).create({"owner", "o@example.test", "", std::nullopt}).id;
        auto fake = std::make_unique<FakeStore>();
        // The pointer has to be taken before the move below leaves `fake` null.
        bucket = fake.get();
        service = std::make_unique<uploads::UploadService>(*db, std::move(fake),
                                                           std::string(32, 'k'), "http://svc");
        // As an area takes an upload: the caller's own, for its purpose.
        router.post(
            "/take/{objectKey}",
            [this](http::Request& r) {
                const auto object =
                    service->take(r.param("objectKey"), r.header("x-user"), "attachment");
                return http::Response::json({{"sizeBytes", object.size_bytes}});
            },
            http::Access::anyone);
    }

    // The answer as the network thread first sees it.
    http::Response start_take(const std::string& key, const std::string& who) {
        // Nothing is settled here, so a test can look at `off_thread` and the confirmation count
        // before the deferred work runs.
        http::Request request;
        request.method = "POST";
        request.path = "/take/" + key;
        request.headers["x-user"] = who;
        return router.dispatch(request);
    }

    // Announces 10 bytes under a limit of 100. The gap lets a test exceed the announced size while
    // staying within the rule's limit.
    uploads::UploadSession session(const std::string& type = "text/html") {
        return service->create_session(owner, {"page.html", type, 10},
                                       uploads::UploadRules::file("attachment", 100));
    }

    // An empty `who` stands for the owner, whose id is known only after SetUp. Settling runs a
    // deferred take to its end, so the status is the final one.
    int take_status(const std::string& key, const std::string& who = "") {
        return http::Router::settle(start_take(key, who.empty() ? owner : who)).status;
    }

    std::unique_ptr<store::Database> db;
    std::string owner;
    FakeStore* bucket = nullptr;
    std::unique_ptr<uploads::UploadService> service;
    http::Router router;
};

}  // namespace

// The form points at the bucket's URL, and its first field carries the session's object key under
// the prefix the fake adds. A form posted to the service itself gets 404.
TEST_F(UploadsObjectStoreTest, TheFormIsTheStoresAndTheServiceTakesNoPosts) {
    const auto s = session();
    EXPECT_EQ(s.upload_url, "http://bucket.test/files");
    EXPECT_EQ(s.fields.at(0).second, "incoming/" + s.object_key);
    http::Request post;
    post.headers["content-type"] = "multipart/form-data; boundary=x";
    EXPECT_EQ(service->accept_form(post).status, 404);
}

// Follows one upload from missing to recorded. The confirmation count goes 1 for the early take,
// stays 1 for the stranger, becomes 2 when the owner's take is settled, and remains 2 afterwards
// because later takes read the record.
TEST_F(UploadsObjectStoreTest, TheFirstTakeConfirmsOnceAndLaterTakesReadTheRecord) {
    const auto s = session();
    EXPECT_EQ(take_status(s.object_key), 400) << "not uploaded yet";
    EXPECT_EQ(bucket->confirmations, 1);
    bucket->answer = objects::Confirmation::confirmed;
    // Seven bytes against ten announced is accepted, so the announced size is an upper bound here.
    // The type must match text/html despite its different case and the added charset.
    bucket->held = {7, "Text/HTML; charset=utf-8"};  // as some stores give it back
    EXPECT_EQ(take_status(s.object_key, "someone-else"), 400);
    EXPECT_EQ(bucket->confirmations, 1) << "nobody else's take touches the store";
    auto first = start_take(s.object_key, owner);
    EXPECT_TRUE(first.off_thread) << "the store is asked off the network thread";
    // Still 1 after dispatch: the store is reached when the answer is settled, not before.
    EXPECT_EQ(bucket->confirmations, 1);
    first = http::Router::settle(std::move(first));
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(nlohmann::json::parse(first.body).at("sizeBytes"), 7);
    const auto again = start_take(s.object_key, owner);
    EXPECT_FALSE(again.off_thread) << "a recorded upload answers at once";
    EXPECT_EQ(nlohmann::json::parse(again.body).at("sizeBytes"), 7);
    // A direct call, past the router, also finds the recorded size without asking the store again.
    EXPECT_EQ(service->take(s.object_key, owner, "attachment").size_bytes, 7);
    EXPECT_EQ(bucket->confirmations, 2);

    // The query of the signed URL is parsed as a listener would do it, and the key is set by hand
    // because no route is matched. The 302 is the fake's own answer, which shows that the download
    // went to the store.
    http::Request link;
    const auto url = service->access_url(s.object_key);
    link.params["objectKey"] = s.object_key;
    link.query = http::parse_query(url.substr(url.find('?') + 1));
    EXPECT_EQ(service->serve_signed(link).status, 302);
    // The session was for text/html, yet the download goes out as a plain byte stream and an
    // attachment, so a browser saves the page instead of running it.
    EXPECT_EQ(bucket->served.content_type, "application/octet-stream");
    EXPECT_EQ(bucket->served.disposition, "attachment; filename*=UTF-8''page.html");
    EXPECT_EQ(bucket->served.cache_control, "private, no-store");
    EXPECT_GT(bucket->served.expires_at, 0);
}

// A mismatch removes the object from the bucket, while a missing object or an unreachable store
// removes nothing. In none of the cases is the upload recorded.
TEST_F(UploadsObjectStoreTest, WhatTheStoreHoldsMustMatchTheSession) {
    struct Case {
        const char* label;
        objects::Confirmation answer;
        objects::ObjectFacts held;
        int status;
        bool removed;
    };
    // The sessions announce 10 bytes of text/html. So 11 bytes fail by one although the rule
    // allows 100, and the 5-byte cases fail on type alone. An unreachable store gives 503 instead
    // of 400, as the upload itself may be fine.
    const std::vector<Case> cases = {
        {"not uploaded", objects::Confirmation::missing, {}, 400, false},
        {"store down", objects::Confirmation::unreachable, {}, 503, false},
        {"larger than announced", objects::Confirmation::confirmed, {11, "text/html"}, 400, true},
        {"empty", objects::Confirmation::confirmed, {0, "text/html"}, 400, true},
        {"other type", objects::Confirmation::confirmed, {5, "image/svg+xml"}, 400, true},
        {"other type with a charset",
         objects::Confirmation::confirmed,
         {5, "text/plain;charset=UTF-8"},
         400,
         true},
    };
    for (const auto& c : cases) {
        const auto s = session();
        bucket->answer = c.answer;
        bucket->held = c.held;
        // The same fake serves the whole table, so removals from the previous case must be cleared
        // or they would count for this one.
        bucket->removed.clear();
        EXPECT_EQ(take_status(s.object_key), c.status) << c.label;
        EXPECT_EQ(!bucket->removed.empty(), c.removed) << c.label;
        EXPECT_FALSE(service->find(s.object_key)) << c.label;
    }
}
