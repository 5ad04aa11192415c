/*
 * Sends presigned form uploads to a loopback HTTP server in the test process, then parses the
 * recorded request bodies back into parts to see what really went over the wire. A handler fixes
 * the answer, the upload runs to its end, and server.requests() is read afterwards. The form
 * carries its fields first and the file last, so parts.back() is the file. The streamed variant is
 * fed by a second thread while the upload runs, and the form builder is also checked without a
 * network.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "core/incoming_bytes.hpp"
#include "transfer/multipart_form.hpp"
#include "transfer/presigned_upload.hpp"
#include "transfer_test_server.hpp"

namespace murmika::transfer {
namespace {

using testing::FormPart;
using testing::parse_multipart;
using testing::TestHttpServer;
using testing::TestRequest;
using testing::TestResponse;

// The view carries its own length, so zero bytes inside a std::string survive; a plain literal
// with a zero byte would be cut there.
std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

// The boundary is read from the request's own header. A request without a content type makes at()
// throw, which fails the test.
std::vector<FormPart> form_of(const TestRequest& request) {
    return parse_multipart(request.headers.at("content-type"), request.body);
}

TEST(MediaType, AcceptsOnlyWellFormedTypes) {
    for (const char* good : {"image/png", "application/vnd.api+json", "text/plain; charset=utf-8",
                             "text/plain;charset=\"utf 8\"", "multipart/x; a=b ; c=d"}) {
        EXPECT_TRUE(is_valid_media_type(good)) << good;
    }
    // Beyond missing halves, these cover a space or non-ASCII letter in the type, a parameter
    // without a name, an unclosed quote, and a line break that would start a new header line in
    // the file's part.
    for (const char* bad : {"", "image", "image/", "/png", "resim dosyası", "image/png x",
                            "image/png; =x", "text/plain; a=\"open", "image/png\r\nX-Evil: 1"}) {
        EXPECT_FALSE(is_valid_media_type(bad)) << bad;
    }
}

TEST(PresignedUpload, SendsFieldsThenTheFile) {
    TestHttpServer server([](const TestRequest&) { return TestResponse{204, {}, ""}; });
    const std::map<std::string, std::string> fields{
        {"key", "uploads/1/a.png"}, {"policy", "eyJ9"}, {"content-type", "image/png"}};
    // The explicit length 7 keeps the zero byte and the CR LF after it; binary content must pass
    // through unchanged.
    ASSERT_TRUE(upload_presigned_post(server.origin() + "/bucket", fields, "a \"b\".png",
                                      bytes_of(std::string("\x89PNG\0\r\n", 7))));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/bucket");
    const auto parts = form_of(requests[0]);
    ASSERT_EQ(parts.size(), 4u);
    std::map<std::string, std::string> sent;
    // Stops before the last part, which is the file and is checked separately below.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::string disposition = parts[i].headers.at("content-disposition");
        // Skips the six characters of name=" and then cuts at the next quote: form-data;
        // name="key" gives key" and then key.
        const auto name = disposition.substr(disposition.find("name=\"") + 6);
        sent[name.substr(0, name.find('"'))] = parts[i].content;
        // A field called content-type travels as an ordinary form field; it must not become a
        // header of its own part.
        EXPECT_EQ(parts[i].headers.count("content-type"), 0u);
    }
    EXPECT_EQ(sent, fields);
    const FormPart& file = parts.back();
    // A bare quote would end the quoted file name early, so each one is sent as %22.
    EXPECT_EQ(file.headers.at("content-disposition"),
              "form-data; name=\"file\"; filename=\"a %22b%22.png\"");
    EXPECT_EQ(file.headers.at("content-type"), "image/png");
    EXPECT_EQ(file.content, std::string("\x89PNG\0\r\n", 7));
}

TEST(PresignedUpload, TakesTheFileTypeFromTheTwoUsualSpellingsOnly) {
    struct Case {
        std::map<std::string, std::string> fields;
        std::optional<std::string> file_type;
    };
    // The map compares keys by case, so both spellings can be present at once; Content-Type then
    // wins. The all-capitals spelling is not recognised, and the file part gets no type header at
    // all.
    const Case cases[] = {
        {{{"Content-Type", "image/jpeg"}, {"content-type", "image/png"}}, "image/jpeg"},
        {{{"content-type", "image/png"}}, "image/png"},
        {{{"CONTENT-TYPE", "image/png"}}, std::nullopt},
        {{{"key", "k"}}, std::nullopt},
    };
    for (const auto& c : cases) {
        // A new server for each case makes requests().at(0) the request of that case.
        TestHttpServer server([](const TestRequest&) { return TestResponse{}; });
        ASSERT_TRUE(upload_presigned_post(server.origin(), c.fields, "f.bin", bytes_of("x")));
        const auto parts = form_of(server.requests().at(0));
        const auto& headers = parts.back().headers;
        const auto type = headers.find("content-type");
        EXPECT_EQ(type == headers.end() ? std::nullopt : std::optional(type->second), c.file_type);
    }
}

TEST(PresignedUpload, UploadsAnEmptyFile) {
    TestHttpServer server([](const TestRequest&) { return TestResponse{}; });
    ASSERT_TRUE(upload_presigned_post(server.origin(), {}, "empty.txt", {}));
    const auto parts = form_of(server.requests().at(0));
    // An empty file still yields a part of its own; a form without it would have no parts here.
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].content, "");
}

TEST(PresignedUpload, AnswersEachRefusalWithItsText) {
    // An empty text stands for success. The body <Error/> is sent with every status and must not
    // show up in the message.
    const std::pair<int, std::string> cases[] = {
        {200, ""},
        {204, ""},
        {413, kUploadTooLarge},
        {404, kUploadStorageMissing},
        {500, "Dosya yüklenemedi (500)."},
        {403, "Dosya yüklenemedi (403)."},
        {302, "Dosya yüklenemedi (302)."},  // a redirect without a place to go
    };
    for (const auto& [status, error] : cases) {
        // The init-capture gives the handler its own copy of the structured binding's value.
        TestHttpServer server([status = status](const TestRequest&) {
            return TestResponse{status, {}, "<Error/>"};
        });
        const auto result = upload_presigned_post(server.origin(), {}, "f", bytes_of("x"));
        EXPECT_EQ(result ? "" : result.error(), error) << status;
    }
}

TEST(PresignedUpload, RefusesBadRequestsBeforeSendingAnything) {
    TestHttpServer server([](const TestRequest&) { return TestResponse{}; });
    struct Case {
        std::string url;
        std::map<std::string, std::string> fields;
        std::string error;
    };
    // The first three are turned down by checks on the address or the type. The last is well
    // formed and gets as far as connecting, which fails because nothing is expected to listen on
    // port 1.
    const Case cases[] = {
        {"not a url", {}, kInvalidUploadUrl},
        {"ftp://127.0.0.1/bucket", {}, kOnlyWebUploads},
        {server.origin(), {{"Content-Type", "resim dosyası"}}, kBadUploadContentType},
        {"http://127.0.0.1:1/", {}, kUploadTransportFailed},
    };
    for (const auto& c : cases) {
        const auto result = upload_presigned_post(c.url, c.fields, "f", bytes_of("x"));
        ASSERT_FALSE(result) << c.url;
        EXPECT_EQ(result.error(), c.error) << c.url;
    }
    // The content type case is the one that names this server, so it is the one that would leave a
    // request here.
    EXPECT_TRUE(server.requests().empty());
}

TEST(PresignedUpload, FollowsATemporaryRedirectWithTheForm) {
    TestHttpServer server([](const TestRequest& request) {
        // A 307 keeps the method and the body, so the form has to be sent a second time from its
        // first byte. The relative Location is resolved against the first address.
        if (request.target == "/first") return TestResponse{307, {{"Location", "/second"}}, ""};
        return TestResponse{201, {}, ""};
    });
    ASSERT_TRUE(
        upload_presigned_post(server.origin() + "/first", {{"a", "1"}}, "f", bytes_of("data")));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(form_of(requests[1]).back().content, "data");
}

// The body leaves in pieces (form head, the caller's own file bytes, closing line) read into
// libcurl's buffer; sizes around the buffer's edges must arrive byte for byte.
TEST(PresignedUpload, SendsTheFormPiecesAsOneBodyAtEverySize) {
    TestHttpServer server([](const TestRequest&) { return TestResponse{204, {}, ""}; });
    constexpr std::size_t kBuffer = 512 * 1024;
    // The last size, 1572871 bytes, is more than three full buffers, so one read cannot cover it.
    const std::size_t sizes[] = {1, 4095, kBuffer - 200, kBuffer, kBuffer + 1, 3 * kBuffer + 7};
    for (const std::size_t size : sizes) {
        std::vector<std::uint8_t> file(size);
        // The pattern starts 7, 138, 13 and repeats after 256 bytes, so a piece shifted by any
        // other distance shows up as a mismatch.
        for (std::size_t i = 0; i < size; ++i) file[i] = static_cast<std::uint8_t>(i * 131 + 7);
        const std::map<std::string, std::string> fields{{"key", "k"}, {"Content-Type", "a/b"}};
        ASSERT_TRUE(upload_presigned_post(server.origin(), fields, "f.bin", file)) << size;
        const auto request = server.requests().back();
        // Built again for its size alone: the boundary's text differs between forms but its length
        // does not, so the totals can be compared.
        const auto form = build_multipart_form(fields, "f.bin", file, "a/b");
        EXPECT_EQ(request.body.size(), form.size()) << size;
        // The boundary is random per form: compare the parts, and the file byte for byte.
        const auto parts = form_of(request);
        // Upper case sorts before lower case in the map, so Content-Type comes ahead of key.
        ASSERT_EQ(parts.size(), 3u) << size;
        EXPECT_EQ(parts[0].content, "a/b");
        EXPECT_EQ(parts[1].content, "k");
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing the whole file.
        EXPECT_TRUE(parts[2].content == std::string(file.begin(), file.end())) << size;
    }
}

TEST(MultipartForm, PiecesAreTheHeadTheFileAndTheTail) {
    const std::vector<std::uint8_t> file{'x', 0, 'y'};
    // The form keeps a view of these bytes, so the vector must outlive it.
    const auto form = build_multipart_form({{"a", "1"}}, "f", file, std::nullopt);
    std::string joined;
    for (const auto piece : form.pieces()) {
        joined.append(reinterpret_cast<const char*>(piece.data()), piece.size());
    }
    EXPECT_EQ(joined, form.head + std::string("x\0y", 3) + form.tail);
    EXPECT_EQ(joined.size(), form.size());
    EXPECT_EQ(form.file.data(), file.data());  // borrowed, not copied
    // Takes everything after the first equals sign, which works while the boundary is the sole
    // parameter and is not quoted.
    const auto boundary = form.content_type.substr(form.content_type.find('=') + 1);
    EXPECT_EQ(form.tail, "\r\n--" + boundary + "--\r\n");
}

// A file still arriving while it is sent: the whole file reaches the server, and a file that
// stops arriving fails the upload instead of sending a short form.
TEST(PresignedUpload, SendsAFileAsItArrives) {
    TestHttpServer server([](const TestRequest&) { return TestResponse{204, {}, ""}; });
    std::string content(2 * 1024 * 1024 + 5, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 131 + 7);
    for (const bool complete : {true, false}) {
        IncomingBytes incoming;
        // The upload first asks for the length, then pulls bytes by offset. The ten-second limits
        // keep a broken hand-over from hanging the test.
        const UploadStream stream{
            [&incoming] { return incoming.wait_length(std::chrono::seconds(10)); },
            [&incoming](std::uint64_t offset, std::span<std::byte> into) {
                return incoming.read_at(offset, into, std::chrono::seconds(10));
            }};
        // The bytes must come from another thread, because the upload blocks this one while it
        // waits for them.
        std::thread page([&incoming, &content, complete] {
            incoming.start(content.size());
            // The announced length stays the full 2097157 bytes in both rounds; the broken round
            // delivers 1048578 of them and then gives up.
            const std::size_t stop = complete ? content.size() : content.size() / 2;
            for (std::size_t at = 0; at < stop; at += 100'000) {
                const auto n = std::min<std::size_t>(100'000, stop - at);
                std::memcpy(incoming.room().data(), content.data() + at, n);
                incoming.filled(n);
            }
            if (!complete) incoming.give_up();
        });
        const auto result =
            upload_presigned_post_streamed(server.origin(), {{"key", "k"}}, "f.bin", stream);
        // The thread uses incoming by reference, so it must end before this round's objects are
        // destroyed.
        page.join();
        EXPECT_EQ(static_cast<bool>(result), complete);
    }
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);  // the broken upload never completed its request
    const auto parts = form_of(requests[0]);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_TRUE(parts[1].content == content);
}

TEST(PresignedUpload, ConcurrentUploadsShareNothing) {
    TestHttpServer server([](const TestRequest&) { return TestResponse{204, {}, ""}; });
    constexpr int kUploads = 8;
    std::vector<std::thread> threads;
    // Integers rather than bools: std::vector<bool> packs its elements into shared words, and
    // threads writing neighbouring ones would race.
    std::vector<int> succeeded(kUploads, 0);
    for (int i = 0; i < kUploads; ++i) {
        // The index is captured by value because the loop changes it while the thread runs.
        threads.emplace_back([&, i] {
            const std::string content(1000 + i, static_cast<char>('a' + i));
            succeeded[i] = upload_presigned_post(server.origin(), {{"n", std::to_string(i)}},
                                                 "f" + std::to_string(i), bytes_of(content))
                               ? 1
                               : 0;
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(std::count(succeeded.begin(), succeeded.end(), 1), kUploads);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), static_cast<std::size_t>(kUploads));
    for (const auto& request : requests) {
        const auto parts = form_of(request);
        // Requests arrive in any order, so the field tells which file belongs to it: n = 3 means
        // 1003 times the letter d. Mixed-up uploads would break that pairing.
        const int n = std::stoi(parts.at(0).content);
        EXPECT_EQ(parts.at(1).content, std::string(1000 + n, static_cast<char>('a' + n)));
    }
}

}  // namespace
}  // namespace murmika::transfer
