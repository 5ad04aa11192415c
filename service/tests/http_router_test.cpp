/*
 * Checks the HTTP layer without opening a socket: requests are built by hand and passed to
 * Router::dispatch, and the returned Response is inspected. A shared router built in make_router
 * covers matching, sign-in, body validation and the mapping of exceptions to error bodies, while
 * deferred answers are brought to an end through Router::settle. Query decoding and the CORS
 * policy are tested as plain functions and values. The static file tests write real files under
 * the system's temporary directory, serve them, unpack the compressed bodies and remove the
 * directory at the end.
 */
#include <brotli/decode.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "http/api_error.hpp"
#include "http/cors.hpp"
#include "http/json_body.hpp"
#include "http/request.hpp"
#include "http/router.hpp"
#include "http/static_files.hpp"
#include "store/database.hpp"

using namespace murmika::http;

namespace {

// Sets no headers, so the request is anonymous until a test adds an authorization header itself.
Request request(std::string method, std::string path, std::string body = "") {
    Request r;
    r.method = std::move(method);
    r.path = std::move(path);
    r.body = std::move(body);
    return r;
}

// Parsing throws on anything that is not JSON, so each use also proves that the body is well
// formed.
nlohmann::json body_of(const Response& response) {
    return nlohmann::json::parse(response.body);
}

// Routes given Access::anyone skip the authenticator; /api/me leaves that argument out and so
// needs a sign-in. The string the authenticator returns is what handlers later read as user_id.
Router make_router() {
    Router router;
    router.set_authenticator([](const Request& r) {
        if (r.header("authorization") != "Bearer good") {
            throw ApiError::unauthorized("auth.authentication_required", "Sign-in is required.");
        }
        return std::string("user-1");
    });
    // Builds a handler that reports which route ran and with which parameters. The label is
    // captured by copy because the inner lambda outlives this call. The "params" key appears only
    // when the route captured at least one parameter.
    const auto echo = [](std::string label) {
        return [label](Request& r) {
            nlohmann::json out = {{"route", label}, {"user", r.user_id}};
            for (const auto& [k, v] : r.params) out["params"][k] = v;
            return Response::json(out);
        };
    };
    // The parameter route is registered before the literal one that also fits its shape, so a
    // router that simply took the first match would fail the categories test.
    router.get("/api/servers/{serverId}/channels/{channelId}", echo("channel"), Access::anyone);
    router.get("/api/servers/{serverId}/channels/categories", echo("categories"), Access::anyone);
    router.get("/api/me", echo("me"));
    router.post(
        "/api/things",
        [](Request& r) {
            const auto body = json_object_body(r);
            return Response::json({{"name", required_string(body, "name")}}, 201);
        },
        Access::anyone);
    // The return type has to be spelled out: a lambda that only throws would be deduced to return
    // void and would not fit a handler that returns a Response.
    router.get(
        "/api/boom", [](Request&) -> Response { throw std::runtime_error("secret detail"); },
        Access::anyone);
    // A lost database connection is expected to answer 503, unlike the plain runtime_error above,
    // which ends as 500. Both messages carry "secret detail" so that a leak into the response body
    // can be searched for.
    router.get(
        "/api/database-gone",
        [](Request&) -> Response {
            throw murmika::store::DatabaseError(
                "step: server closed the connection (secret detail)",
                murmika::store::Fault::connection_lost);
        },
        Access::anyone);
    return router;
}

}  // namespace

TEST(Router, MatchesParametersAndPrefersLiteralSegments) {
    const auto router = make_router();
    auto r = request("GET", "/api/servers/s1/channels/c9");
    auto out = body_of(router.dispatch(r));
    EXPECT_EQ(out["route"], "channel");
    EXPECT_EQ(out["params"]["serverId"], "s1");
    EXPECT_EQ(out["params"]["channelId"], "c9");

    // Both channel routes fit this path, with "categories" as a possible channelId; the literal
    // segment has to win.
    auto categories = request("GET", "/api/servers/s1/channels/categories");
    EXPECT_EQ(body_of(router.dispatch(categories))["route"], "categories");
}

TEST(Router, AnswersErrorBodiesWithTheRightStatus) {
    const auto router = make_router();
    struct Case {
        std::string method, path, body;
        int status;
        std::string code;
    };
    // DELETE on /api/me carries no sign-in yet expects 405 rather than 401, so the method is
    // judged before the caller. The four bodies for /api/things fail at different points: broken
    // JSON, JSON that is not an object, a name of the wrong type, and a missing name. All of them
    // share one status and code.
    const std::vector<Case> cases = {
        {"GET", "/api/nowhere", "", 404, "common.resource_not_found"},
        {"DELETE", "/api/me", "", 405, "common.method_not_allowed"},
        {"GET", "/api/me", "", 401, "auth.authentication_required"},
        {"POST", "/api/things", "{not json", 400, "common.request_invalid"},
        {"POST", "/api/things", "[1,2]", 400, "common.request_invalid"},
        {"POST", "/api/things", R"({"name": 5})", 400, "common.request_invalid"},
        {"POST", "/api/things", R"({})", 400, "common.request_invalid"},
        {"GET", "/api/boom", "", 500, "common.unexpected"},
        {"GET", "/api/database-gone", "", 503, "common.database_unavailable"},
    };
    for (const auto& c : cases) {
        auto r = request(c.method, c.path, c.body);
        const auto response = router.dispatch(r);
        EXPECT_EQ(response.status, c.status) << c.method << ' ' << c.path << ' ' << c.body;
        const auto body = body_of(response);
        EXPECT_EQ(body["code"], c.code) << c.path;
        EXPECT_TRUE(body["message"].is_string());
        EXPECT_TRUE(body["metadata"].is_object());
        // The client sees a stable code and a general message; the exception's own text must not
        // reach the body.
        EXPECT_EQ(response.body.find("secret detail"), std::string::npos);
    }
}

TEST(Router, TheErrorLineOfAFailedRouteLeavesInviteCodesOut) {
    Router router;
    router.post(
        "/api/invites/{code}/join",
        [](Request&) -> Response { throw std::runtime_error("database is locked"); },
        Access::anyone);
    std::ostringstream captured;
    // rdbuf installs the capturing buffer and returns the old one. The old one has to be put back
    // before captured is destroyed, or std::cerr would keep a pointer to a dead buffer.
    auto* const previous = std::cerr.rdbuf(captured.rdbuf());
    auto r = request("POST", "/api/invites/SECRETCODE42/join");
    const auto response = router.dispatch(r);
    std::cerr.rdbuf(previous);
    EXPECT_EQ(response.status, 500);
    EXPECT_EQ(captured.str().find("SECRETCODE42"), std::string::npos) << captured.str();
    // The log line keeps the shape of the path and replaces only the parameter's value, so a
    // failing route can still be recognised.
    EXPECT_NE(captured.str().find("/api/invites/[redacted]/join"), std::string::npos)
        << captured.str();
}

TEST(Router, SignedInRoutesSeeTheCaller) {
    const auto router = make_router();
    auto r = request("GET", "/api/me");
    r.headers["authorization"] = "Bearer good";
    EXPECT_EQ(body_of(router.dispatch(r))["user"], "user-1");
}

TEST(Router, ALaterAnswerComesFromAnyThreadAndNeverGoesMissing) {
    struct Case {
        const char* name;
        std::function<void(Responder)> start;
        int status;
    };
    // The first handler returns before its answer exists, so settle has to wait for the detached
    // thread. In the third, the Responder is destroyed without a send, and that alone must produce
    // a 500 instead of a request that hangs. In the last, an ApiError thrown while starting keeps
    // its own status, 429.
    const std::vector<Case> cases = {
        {"sent from another thread",
         [](Responder reply) {
             std::thread([reply] { reply.send(Response::json({{"late", true}}, 201)); }).detach();
         },
         201},
        {"sent twice: the first wins",
         [](Responder reply) {
             reply.send(Response::no_content());
             reply.send(Response::json({{"second", true}}));
         },
         204},
        {"dropped unsent", [](Responder) {}, 500},
        {"failed to start",
         [](Responder) -> void { throw ApiError(429, "too.many", "Slow down."); }, 429},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Router::settle(Response::later(c.start)).status, c.status) << c.name;
    }
}

TEST(Request, QueryAndPercentDecoding) {
    // A plus becomes a space and %2F a slash. A value with a broken escape such as %zz drops its
    // whole key, while a key with nothing after the equals sign stays.
    const auto query = parse_query("q=hello+world&x=%2Fa%20b&empty=&bad=%zz");
    EXPECT_EQ(query.at("q"), "hello world");
    EXPECT_EQ(query.at("x"), "/a b");
    EXPECT_EQ(query.at("empty"), "");
    EXPECT_FALSE(query.contains("bad"));
    // An escape cut short gives no result at all rather than a partly decoded string. A complete
    // one is read as hex: 41 is the letter A, so "a%41" becomes "aA".
    EXPECT_FALSE(percent_decode("%4"));
    EXPECT_EQ(percent_decode("a%41"), "aA");
}

TEST(Cors, AllowsOwnLoopbackAndHostOriginsOnly) {
    const CorsPolicy cors("https://chat.example");
    for (const auto* origin :
         {"https://chat.example", "http://127.0.0.1:5173", "http://localhost", "http://[::1]:8080",
          "murmika://app", "murmika-app://localhost", "null"}) {
        EXPECT_TRUE(cors.allows(origin)) << origin;
    }
    for (const auto* origin : {"https://evil.example", "http://127.0.0.1.evil.example",
                               "http://localhost:80x", "https://chat.example.evil", ""}) {
        EXPECT_FALSE(cors.allows(origin)) << origin;
    }
    // The request asks for two headers and only the one the policy knows comes back. The
    // saw_headers flag is needed because the loop would also pass if the header were absent.
    const auto preflight = cors.preflight_headers("http://localhost:5173", "authorization, x-evil");
    bool saw_headers = false;
    for (const auto& [name, value] : preflight) {
        if (name == "Access-Control-Allow-Headers") {
            saw_headers = true;
            EXPECT_EQ(value, "authorization");
        }
    }
    EXPECT_TRUE(saw_headers);

    // The hub client negotiates with credentials included: allowed origins are told they may,
    // refused origins learn nothing.
    const auto header = [](const auto& headers, std::string_view name) {
        // A header that is absent reads as an empty string, which is how the checks on refused
        // origins below show that nothing was sent.
        for (const auto& [n, v] : headers)
            if (n == name) return v;
        return std::string();
    };
    EXPECT_EQ(header(cors.response_headers("murmika-app://localhost"),
                     "Access-Control-Allow-Credentials"),
              "true");
    EXPECT_EQ(header(preflight, "Access-Control-Allow-Credentials"), "true");
    EXPECT_EQ(header(cors.response_headers("https://evil.example"), "Access-Control-Allow-Origin"),
              "");
    EXPECT_EQ(
        header(cors.response_headers("https://evil.example"), "Access-Control-Allow-Credentials"),
        "");
}

TEST(StaticFiles, PathsCannotLeaveTheRoot) {
    const auto root = std::filesystem::temp_directory_path() / "murmika-static-test";
    std::filesystem::create_directories(root / "assets");
    { std::ofstream(root / "index.html") << "<html>"; }
    { std::ofstream(root / "assets" / "app.js") << "1"; }
    const StaticFiles files(root);

    // A path with no file behind it, such as /channels/42, gets index.html so that the page can do
    // its own routing. A missing script gets no response instead, since HTML in its place would
    // only fail later in the browser.
    EXPECT_EQ(files.serve("/assets/app.js")->file->filename(), "app.js");
    EXPECT_EQ(files.serve("/channels/42")->file->filename(), "index.html");
    EXPECT_EQ(files.serve("/")->file->filename(), "index.html");
    EXPECT_FALSE(files.serve("/assets/missing.js"));
    // resolve_under is called directly so that the fallback to index.html cannot hide the outcome.
    // Backslashes count as separators here, and even /./x is refused although it would stay inside
    // the root.
    for (const auto* path : {"/../etc/passwd", "/assets/../../etc/passwd", "/a\\..\\b", "/./x"}) {
        EXPECT_FALSE(resolve_under(std::filesystem::canonical(root), path)) << path;
    }
    std::filesystem::remove_all(root);
}

TEST(StaticFiles, TextGoesOutCompressedOnlyInACodingTheClientTakes) {
    const auto root = std::filesystem::temp_directory_path() / "murmika-static-gzip-test";
    std::filesystem::create_directories(root / "assets");
    const std::string script(4000, 'x');
    { std::ofstream(root / "assets" / "app.js") << script; }
    { std::ofstream(root / "assets" / "logo.png") << "png"; }
    const StaticFiles files(root);
    const auto header_of = [](const Response& response, std::string_view name) {
        for (const auto& [key, value] : response.headers) {
            if (key == name) return value;
        }
        return std::string{};
    };

    struct Case {
        const char* accept_encoding;
        const char* coding;
    };
    // Quality values decide first: "gzip, br;q=0.5" gives gzip because a missing q means 1. On a
    // tie brotli wins. A named entry overrides the wildcard, so "*;q=0, gzip" still allows gzip
    // and "*, gzip;q=0" leaves brotli. Names are compared without regard to case.
    for (const auto& [accept, coding] :
         {Case{"gzip, deflate, br", "br"}, Case{"*", "br"}, Case{"", ""}, Case{"br", "br"},
          Case{"gzip", "gzip"}, Case{"deflate", ""}, Case{"gzip;q=0", ""},
          Case{"*, gzip;q=0", "br"}, Case{"*;q=0, gzip", "gzip"}, Case{"GZIP ; q=0.5", "gzip"},
          Case{"gzip, br;q=0.5", "gzip"}, Case{"gzip;q=0.5, BR;q=0.5", "br"},
          Case{"br;q=0, gzip;q=0", ""}}) {
        const auto response = files.serve("/assets/app.js", accept);
        ASSERT_TRUE(response) << accept;
        EXPECT_EQ(header_of(*response, "Vary"), "Accept-Encoding") << accept;
        EXPECT_EQ(header_of(*response, "Cache-Control"), "public, max-age=31536000, immutable");
        EXPECT_EQ(header_of(*response, "Content-Encoding"), coding) << accept;
        // An uncompressed answer points to the file on disk, a compressed one carries its bytes in
        // the body, so file is set exactly when no coding was chosen.
        EXPECT_EQ(response->file.has_value(), std::string_view(coding).empty()) << accept;
    }

    const auto brotli = files.serve("/assets/app.js", "br");
    // The 16 spare bytes leave room for output that is longer than the script, so such an error
    // shows up in the comparison. unpacked_size goes in as the capacity and comes back as the
    // length written.
    std::string unpacked_brotli(script.size() + 16, '\0');
    std::size_t unpacked_size = unpacked_brotli.size();
    ASSERT_EQ(BrotliDecoderDecompress(
                  brotli->body.size(), reinterpret_cast<const std::uint8_t*>(brotli->body.data()),
                  &unpacked_size, reinterpret_cast<std::uint8_t*>(unpacked_brotli.data())),
              BROTLI_DECODER_RESULT_SUCCESS);
    unpacked_brotli.resize(unpacked_size);
    EXPECT_EQ(unpacked_brotli, script);

    const auto packed = files.serve("/assets/app.js", "gzip");
    std::string unpacked(script.size() + 16, '\0');
    z_stream stream{};
    // 15 is the largest window size, and adding 16 tells zlib to expect a gzip wrapper rather than
    // a zlib one. The whole input and enough output space are given at once, so a single inflate
    // with Z_FINISH must reach the end of the stream.
    ASSERT_EQ(inflateInit2(&stream, 15 + 16), Z_OK);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed->body.data()));
    stream.avail_in = static_cast<uInt>(packed->body.size());
    stream.next_out = reinterpret_cast<Bytef*>(unpacked.data());
    stream.avail_out = static_cast<uInt>(unpacked.size());
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    unpacked.resize(stream.total_out);
    inflateEnd(&stream);
    EXPECT_EQ(unpacked, script);
    EXPECT_LT(packed->body.size(), script.size() / 10);

    // A rebuilt file is compressed afresh, never answered from the old copy.
    { std::ofstream(root / "assets" / "app.js") << "changed"; }
    // The time is pushed five seconds ahead so that the change is visible even if both writes fall
    // within one tick of the file system's clock.
    std::filesystem::last_write_time(
        root / "assets" / "app.js",
        std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5));
    EXPECT_NE(files.serve("/assets/app.js", "gzip")->body, packed->body);

    // Pictures are already compressed: no coding, no Vary.
    const auto picture = files.serve("/assets/logo.png", "gzip");
    EXPECT_TRUE(picture->file);
    EXPECT_EQ(header_of(*picture, "Content-Encoding"), "");
    EXPECT_EQ(header_of(*picture, "Vary"), "");
    std::filesystem::remove_all(root);
}

TEST(StaticFiles, LargeScriptIsCompressedOnAWorkerOnceThenServedFromMemory) {
    const auto root = std::filesystem::temp_directory_path() / "murmika-static-large-test";
    std::filesystem::create_directories(root / "assets");
    std::string script;
    // Numbered lines make the script large, at least 307200 bytes, without making it one repeated
    // character.
    for (int line = 0; script.size() < 300 * 1024; ++line) {
        script +=
            "export const value" + std::to_string(line) + " = " + std::to_string(line * 7) + ";\n";
    }
    { std::ofstream(root / "assets" / "large.js") << script; }
    // Declared outside the block so that the last response outlives the StaticFiles object that
    // made it.
    std::optional<Response> first;
    {
        const StaticFiles files(root);
        first = files.serve("/assets/large.js", "br, gzip");
        ASSERT_TRUE(first);
        ASSERT_TRUE(first->off_thread)
            << "the first compression of a large file waits for a worker";
        // A second request before the worker ran still waits for a worker, never the network
        // thread.
        EXPECT_TRUE(files.serve("/assets/large.js", "gzip")->off_thread);
        // The work has two stages: off_thread does the worker's part and returns a second
        // function, and calling that gives the finished Response. Here both run on the test's
        // thread.
        const auto finish = first->off_thread();
        const auto answered = finish();
        EXPECT_FALSE(answered.file);
        ASSERT_FALSE(answered.body.empty());
        EXPECT_LT(answered.body.size(), script.size() / 4);
        const auto again = files.serve("/assets/large.js", "br");
        EXPECT_FALSE(again->off_thread);
        EXPECT_EQ(again->body, answered.body);
        bool brotli_coded = false;
        for (const auto& [name, value] : again->headers) {
            brotli_coded = brotli_coded || (name == "Content-Encoding" && value == "br");
        }
        EXPECT_TRUE(brotli_coded);
        // Only the brotli copy is in memory by now, so asking for gzip yields a new pending step,
        // which is then run after files is gone.
        first = files.serve("/assets/large.js", "gzip");
    }
    // The pending step holds what it needs even when the files object is gone meanwhile.
    ASSERT_TRUE(first->off_thread);
    EXPECT_FALSE(first->off_thread()().body.empty());
    std::filesystem::remove_all(root);
}
