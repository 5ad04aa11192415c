/*
 * Tests uploads kept in a local directory, from the signed form to the signed download link, along
 * with the multipart parser beneath them. The fixture's helpers chain together: session()
 * announces a file, form() turns the session's fields and some content into a multipart body, and
 * post() wraps that body in a request for accept_form(). An accepted file can then be taken by its
 * owner or served through a link. The service is called directly, without a router, so refusals
 * show up as response statuses or as thrown ApiErrors.
 */
#include <gtest/gtest.h>
#include <sodium.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "http/api_error.hpp"
#include "http/request.hpp"
#include "store/database.hpp"
#include "store/migrations.hpp"
#include "support/test_database.hpp"
#include "uploads/multipart.hpp"
#include "uploads/upload_service.hpp"
#include "users/user_repository.hpp"

using namespace murmika;

namespace {

// Shared by form() and the header in post(). The bodies written out by hand below spell it as
// --XyZ and must change with it.
constexpr const char* kBoundary = "XyZ";

// Writes the fields in the given order and the file last, since a file that comes before its
// fields is refused. Values are inserted unescaped, so a quote or line break in a name would break
// the body.
std::string form(const std::vector<std::pair<std::string, std::string>>& fields,
                 const std::string& file_name, const std::string& file_type,
                 const std::string& content) {
    std::string body;
    for (const auto& [name, value] : fields) {
        body += std::string("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"" +
                name + "\"\r\n\r\n" + value + "\r\n";
    }
    body += std::string("--") + kBoundary +
            "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + file_name + "\"\r\n";
    // An empty type leaves the header out altogether, to produce a file part that states no type.
    if (!file_type.empty()) body += "Content-Type: " + file_type + "\r\n";
    body += "\r\n" + content + "\r\n--" + kBoundary + "--\r\n";
    return body;
}

class UploadsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_GE(sodium_init(), 0);
        // The process id and test name keep tests that run in parallel from sharing a directory.
        dir = std::filesystem::temp_directory_path() /
              ("murmika-uploads-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        db = test_support::test_database();
        owner = users::UserRepository(*db).create({"owner", "o@example.test", "", std::nullopt}).id;
        // The expired-form test builds its own signer from this same key, so the two must stay
        // equal.
        service = std::make_unique<uploads::UploadService>(*db, dir / "objects",
                                                           std::string(32, 'k'), "http://svc");
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    http::Request post(const std::string& body) {
        http::Request request;
        request.method = "POST";
        request.path = "/storage/uploads";
        request.headers["content-type"] = std::string("multipart/form-data; boundary=") + kBoundary;
        request.body = body;
        return request;
    }

    // By default 5 bytes are announced, the length of "hello", and the rule allows 10. The file
    // name looks like a path on purpose, to show that it is kept as a label and not used as a
    // location.
    uploads::UploadSession session(std::int64_t size = 5, std::int64_t max = 10) {
        return service->create_session(owner, {"../../etc/passwd", "text/plain", size},
                                       uploads::UploadRules::file("attachment", max));
    }

    std::filesystem::path dir;
    std::unique_ptr<store::Database> db;
    std::string owner;
    std::unique_ptr<uploads::UploadService> service;
};

}  // namespace

TEST(Multipart, ParsesFieldsAndFile) {
    // The content holds a line break followed by two dashes, which must not end the part because
    // the boundary's name does not follow. The explicit length of 21 is also the size expected
    // below.
    const auto body = form({{"key", "k1"}, {"Content-Type", "image/png"}}, "a.png", "image/png",
                           std::string("\x89PNG\r\n--not-a-boundary", 21));
    const auto parts = uploads::parse_multipart(body, kBoundary);
    ASSERT_TRUE(parts);
    ASSERT_EQ(parts->size(), 3u);
    EXPECT_EQ((*parts)[0].name, "key");
    EXPECT_EQ((*parts)[0].data, "k1");
    // Index 2 is the file, after the two plain fields.
    EXPECT_EQ((*parts)[2].file_name, "a.png");
    EXPECT_EQ((*parts)[2].content_type, "image/png");
    EXPECT_EQ((*parts)[2].data.size(), 21u);
    EXPECT_EQ(uploads::multipart_boundary("multipart/form-data; boundary=\"abc\""), "abc");
    EXPECT_FALSE(uploads::multipart_boundary("application/json"));
    // Input that breaks off inside the headers, or has no boundary at all, gives no result rather
    // than a partial list.
    EXPECT_FALSE(uploads::parse_multipart("--XyZ\r\nno headers end", kBoundary));
    EXPECT_FALSE(uploads::parse_multipart("garbage", kBoundary));
}

// Covers the whole life of a form: accepted with 204, stored under the key the service chose,
// taken by its owner for the agreed purpose, and refused with 409 when sent a second time.
TEST_F(UploadsTest, SignedFormStoresTheFileUnderTheServiceKey) {
    const auto s = session();
    EXPECT_EQ(s.upload_url, "http://svc/storage/uploads");
    const auto response =
        service->accept_form(post(form(s.fields, "x.txt", "text/plain", "hello")));
    EXPECT_EQ(response.status, 204);
    // The client's path-looking file name never touched the file system.
    EXPECT_TRUE(std::filesystem::exists(dir / "objects" / s.object_key));
    // Exactly one entry means that no temporary file is left beside the object.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "objects"),
                            std::filesystem::directory_iterator()),
              1);
    const auto object = service->take(s.object_key, owner, "attachment");
    EXPECT_EQ(object.size_bytes, 5);
    EXPECT_EQ(object.file_name, "../../etc/passwd");
    // The owner and the purpose must both match the session; either one being wrong is enough to
    // refuse the take.
    EXPECT_THROW(service->take(s.object_key, "someone-else", "attachment"), http::ApiError);
    EXPECT_THROW(service->take(s.object_key, owner, "avatar"), http::ApiError);

    // Used forms do not work again.
    EXPECT_EQ(service->accept_form(post(form(s.fields, "x.txt", "text/plain", "again"))).status,
              409);
}

TEST_F(UploadsTest, ForgedTooLargeOrMismatchedFormsAreRefused) {
    const auto s = session();
    // Works on a copy, so the genuine fields stay intact for the next case. A name that is not
    // among the fields changes nothing, which would leave a valid form.
    auto tamper = [&](const std::string& name, const std::string& value) {
        auto fields = s.fields;
        for (auto& [k, v] : fields) {
            if (k == name) v = value;
        }
        return fields;
    };
    struct Case {
        std::string label;
        std::string body;
        int status;
    };
    // Altered fields or a file of another type give 403, too many bytes 413, and a body without a
    // usable file part 400. The 11 bytes exceed both the announced 5 and the limit of 10. The
    // tampered forms carry just 2 bytes, so size is not what refuses them.
    const std::vector<Case> cases = {
        {"bad signature", form(tamper("signature", std::string(64, '0')), "x", "text/plain", "hi"),
         403},
        {"other key",
         form(tamper("key", "00000000-0000-4000-8000-000000000000"), "x", "text/plain", "hi"), 403},
        {"other type", form(tamper("Content-Type", "text/html"), "x", "text/plain", "hi"), 403},
        {"file type differs", form(s.fields, "x", "text/html", "hi"), 403},
        {"too large", form(s.fields, "x", "text/plain", std::string(11, 'a')), 413},
        {"no file", "--XyZ\r\nContent-Disposition: form-data; name=\"key\"\r\n\r\nk\r\n--XyZ--\r\n",
         400},
        {"not multipart", "hello", 400},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(service->accept_form(post(c.body)).status, c.status) << c.label;
    }
    // The cases share one session, so this single check covers them all.
    EXPECT_FALSE(service->find(s.object_key)) << "nothing was stored";
}

TEST_F(UploadsTest, ExpiredFormIsRefused) {
    const auto s = session();
    // Re-sign the same policy with a past expiry is impossible without the key, so age the row
    // and the policy together by building a session whose policy is already old.
    nlohmann::json policy = {
        {"key", s.object_key}, {"contentType", "text/plain"}, {"maxBytes", 10}, {"expires", 1}};
    // Signing with the service's own key makes the signature valid, which leaves the old expiry as
    // the reason for the refusal.
    const uploads::UploadSigner signer(std::string(32, 'k'));
    const auto encoded = signer.encode_policy({s.object_key, "text/plain", 10, 1});
    auto fields = s.fields;
    // Policy and signature are replaced together, as the signature is computed over the encoded
    // policy.
    for (auto& [k, v] : fields) {
        if (k == "policy") v = encoded;
        if (k == "signature") v = signer.sign_policy(encoded);
    }
    EXPECT_EQ(service->accept_form(post(form(fields, "x", "text/plain", "hi"))).status, 403);
}

TEST_F(UploadsTest, SessionRulesAreCheckedUpFront) {
    EXPECT_THROW(session(11, 10), http::ApiError);
    // The exception check above cannot see the status, so the call is repeated to read it. Had the
    // second call not thrown, the 413 would go unchecked; the line above guards against that.
    try {
        session(11, 10);
    } catch (const http::ApiError& error) {
        EXPECT_EQ(error.status(), 413);
    }
    // Three sessions refused for different reasons: HTML where an image is required, an empty file
    // name, and a type that is not a media type even under the rules for general files.
    EXPECT_THROW(service->create_session(owner, {"a.html", "text/html", 3},
                                         uploads::UploadRules::image("avatar")),
                 http::ApiError);
    EXPECT_THROW(
        service->create_session(owner, {"", "image/png", 3}, uploads::UploadRules::image("avatar")),
        http::ApiError);
    EXPECT_THROW(service->create_session(owner, {"a.png", "not a type", 3},
                                         uploads::UploadRules::file("attachment")),
                 http::ApiError);
}

TEST_F(UploadsTest, SignedLinksServeOnlyTheirObjectUntilExpiry) {
    const auto s = session();
    ASSERT_EQ(service->accept_form(post(form(s.fields, "x.txt", "text/plain", "hello"))).status,
              204);
    const auto url = service->access_url(s.object_key);
    const auto query = url.substr(url.find('?') + 1);
    http::Request request;
    // The router would fill this in from the path; here it is set by hand, so the variants below
    // can change it apart from the query.
    request.params["objectKey"] = s.object_key;
    request.query = http::parse_query(query);
    const auto ok = service->serve_signed(request);
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(*ok.file, dir / "objects" / s.object_key);

    // Each variant copies the valid request and changes one thing: the object key, the expiry, or
    // a key that climbs out of the directory. The signature is left as it was and no longer fits,
    // hence 403 each time.
    auto other = request;
    other.params["objectKey"] = "00000000-0000-4000-8000-000000000000";
    EXPECT_EQ(service->serve_signed(other).status, 403);
    auto later = request;
    later.query["expires"] = std::to_string(std::stoll(request.query["expires"]) + 1000);
    EXPECT_EQ(service->serve_signed(later).status, 403);
    auto traversal = request;
    traversal.params["objectKey"] = "../murmika.db";
    EXPECT_EQ(service->serve_signed(traversal).status, 403);
    // Private files are not reachable through the public path.
    EXPECT_EQ(service->serve_public(request).status, 404);
}

// The content is full of near misses: --XyA differs from the boundary in its last letter, and --Xy
// breaks off before it. A reader that has matched part of a delimiter must give those bytes back
// as data when the match fails, even if they arrived in an earlier piece.
TEST(Multipart, ReadsTheSameInPiecesOfAnySize) {
    const auto body = form({{"key", "k1"}, {"policy", "p"}}, "a.bin", "",
                           std::string("\r\n--XyA\r\n--Xy\r\n-") + std::string(300, 'z'));
    const auto whole = uploads::parse_multipart(body, kBoundary);
    ASSERT_TRUE(whole);
    struct Collect final : uploads::PartHandler {
        bool on_part(const uploads::PartHeader& h) override {
            parts.push_back({h.name, h.file_name, h.content_type, {}});
            return true;
        }
        bool on_data(std::string_view bytes) override {
            // Appends, because one part's data may arrive in several calls. A part must have been
            // opened by on_part() first, or back() would have nothing to refer to.
            parts.back().data.append(bytes);
            return true;
        }
        bool on_part_end() override { return true; }
        std::vector<uploads::FormPart> parts;
    };
    // Pieces of 1 byte split every delimiter, while 4096 is larger than the body and feeds it in
    // one go. Both ends must give the same parts as parse_multipart().
    for (const std::size_t piece : {1, 2, 3, 7, 64, 4096}) {
        Collect collect;
        uploads::MultipartReader reader(kBoundary, collect);
        // substr() shortens the last piece when the body does not divide evenly.
        for (std::size_t at = 0; at < body.size(); at += piece)
            reader.feed(std::string_view(body).substr(at, piece));
        ASSERT_EQ(reader.state(), uploads::MultipartReader::State::done) << piece;
        // Stops the test on a different count, since the loop below indexes both lists.
        ASSERT_EQ(collect.parts.size(), whole->size()) << piece;
        for (std::size_t i = 0; i < whole->size(); ++i)
            EXPECT_EQ(collect.parts[i].data, (*whole)[i].data) << piece;
    }
}

TEST_F(UploadsTest, TheAnnouncedSizeIsBindingAndRefusedFormsLeaveNoFile) {
    const auto s = session(5, 10);
    // Six bytes fit the rule's limit of 10 but not the 5 announced, so the announced size decides.
    EXPECT_EQ(service->accept_form(post(form(s.fields, "x", "text/plain", "123456"))).status, 413);
    // A file before its fields is refused before anything is written.
    std::string early = std::string("--XyZ\r\nContent-Disposition: form-data; name=\"file\"; ") +
                        "filename=\"x\"\r\n\r\nhello\r\n--XyZ--\r\n";
    EXPECT_EQ(service->accept_form(post(early)).status, 403);
    // Iterating throws if the directory is missing, so this also relies on `objects` existing
    // before any upload succeeds.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "objects"),
                            std::filesystem::directory_iterator()),
              0);
    // The refusals above did not use up the session: the same fields still work once the content
    // is exactly 5 bytes.
    EXPECT_EQ(service->accept_form(post(form(s.fields, "x", "text/plain", "12345"))).status, 204);
}
