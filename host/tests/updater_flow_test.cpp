/*
 * Runs the update check and the update install end to end against TLS servers inside the test
 * process. Each test starts from a temporary installation whose program file reads "0.1.0" and a
 * signed archive that would make it "0.2.0", so reading that file tells which release is in place.
 * Server handlers play the manifest and archive hosts, and each test picks its redirects, delays,
 * signatures or keys. Outcomes are judged by the returned error, the emitted progress events, the
 * captured log lines, the requests the servers recorded and the program file.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/host_log.hpp"
#include "transfer/http_client.hpp"
#include "transfer_test_server.hpp"
#include "updater/update_flow.hpp"
#include "updater_test_support.hpp"

namespace murmika::updater {
namespace {

namespace fs = std::filesystem;
using testing::ArchiveMember;
using testing::TestHttpServer;
using testing::TestRequest;
using testing::TestResponse;

// Keeps each event as its name, a space and the payload's JSON. The JSON library sorts object
// keys, so whole lines can be compared with fixed text.
class RecordingEvents : public platform::EventEmitter {
  public:
    void emit(const std::string& event, const nlohmann::json& payload) override {
        lines.push_back(event + " " + payload.dump());
    }
    std::vector<std::string> lines;
};

// Collects log messages for as long as it lives and then puts the previous sink back. The sink
// holds `this`, so an instance must stay where it was created.
class LogCapture {
  public:
    LogCapture() {
        previous_ = set_log_sink([this](std::string_view m) { lines.emplace_back(m); });
    }
    ~LogCapture() { set_log_sink(previous_); }
    std::vector<std::string> lines;

  private:
    LogSink previous_;
};

// A release server: the manifest at /manifest.json, the archive at /app.tar.gz.
class UpdateFlow : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id and test name keep tests that run in parallel out of each other's
        // directories.
        root_ = fs::temp_directory_path() /
                ("murmika-update-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(root_ / "murmika");
        std::ofstream(root_ / "murmika" / "murmika") << "0.1.0";
        archive_ =
            testing::make_tar_gz({{ArchiveMember::Kind::File, "murmika/murmika", "0.2.0", 0755}});
        // The signed comment names the version and the platform. An install is accepted only when
        // it fits the manifest's release, as the failing cases further down show.
        signature_ = key_.sign(archive_, false, "murmika 0.2.0 linux-x86_64");
    }
    void TearDown() override { fs::remove_all(root_); }

    // The running build, with `origin`'s manifest and the fixture's key built in.
    UpdaterEnvironment environment(const std::string& origin = "https://updates.example") const {
        UpdaterEnvironment env;
        env.current_version = "0.1.0";
        env.target = {"linux", "x86_64", std::nullopt};
        // The tests ask for other paths, such as "/m" or "/manifest.json": it is the origin of
        // this address that a requested endpoint must match, not its path.
        env.trusted_endpoint = origin + "/latest.json";
        env.trusted_public_key = key_.public_key();
        env.installed = InstallTarget{root_ / "murmika", "murmika", {}};
        // Short enough for the tests with a 3000 ms answer to time out quickly, while a local
        // server normally answers well within it.
        env.lookup_limit = std::chrono::milliseconds(400);
        return env;
    }
    // An empty `signature` stands for the fixture's own valid one, so only tests about bad
    // signatures need to pass it.
    std::string manifest(const std::string& version, const std::string& archive_url,
                         const std::string& signature = "") const {
        return nlohmann::json{
            {"version", version},
            {"notes", "Yenilikler"},
            {"pub_date", "2026-12-15T08:00:00Z"},
            {"platforms",
             {{"linux-x86_64",
               {{"url", archive_url}, {"signature", signature.empty() ? signature_ : signature}}}}}}
            .dump();
    }
    std::string installed_program() const {
        return testing::read_text_file(root_ / "murmika" / "murmika");
    }

    fs::path root_;
    testing::SigningKey key_;
    std::string archive_;
    std::string signature_;
};

// Bad settings must give the same error from the check and from the install, with no server
// running at all. The first case lacks both endpoint and key and expects the endpoint error, which
// fixes the order of the two checks. Plain http is refused even for a loopback address.
TEST_F(UpdateFlow, RefusesMissingOrUnsafeSettingsWithoutNetwork) {
    struct Case {
        const char* endpoint;
        const char* key;
        const char* error;
    };
    // The padding must not count as a key error. The string is a named local because the cases
    // keep pointers into it.
    const std::string key = " " + key_.public_key() + "\n";
    const Case cases[] = {
        {"   ", "", kEndpointMissing},
        {"", key.c_str(), kEndpointMissing},
        {"https://updates.example/latest.json", " \t", kPublicKeyMissing},
        {"not a url", key.c_str(), kEndpointInvalid},
        {"http://127.0.0.1:1/latest.json", key.c_str(), kEndpointRefused},
        {"ftp://updates.example/latest.json", key.c_str(), kEndpointRefused},
    };
    for (const auto& c : cases) {
        auto checked = check_for_app_update(c.endpoint, c.key, environment());
        ASSERT_FALSE(checked) << c.endpoint;
        EXPECT_EQ(checked.error(), c.error);
        RecordingEvents events;
        auto installed = install_app_update(c.endpoint, c.key, environment(), events, [] {});
        ASSERT_FALSE(installed);
        EXPECT_EQ(installed.error(), c.error);
    }
    // Endpoint and key are both acceptable here, so the unknown install location alone must cause
    // the error.
    UpdaterEnvironment unknown_location = environment();
    unknown_location.installed.reset();
    auto checked =
        check_for_app_update("https://updates.example/", key_.public_key(), unknown_location);
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error(), kUpdaterUnavailable);
}

// Covers the address template and the shape of the answer. The archive address in the manifest
// points at port 1, and the check still succeeds because it reads only the manifest.
TEST_F(UpdateFlow, CheckReportsANewerRelease) {
    std::string seen_target;
    TestHttpServer server(
        [&](const TestRequest& request) {
            seen_target = request.target;
            return TestResponse{200, {}, manifest("0.2.0", "https://127.0.0.1:1/app.tar.gz")};
        },
        {.tls = true});
    // The endpoint has spaces around it and mixes literal braces with percent-encoded ones in both
    // letter cases. All the placeholders must be filled in: the server sees linux, x86_64, 0.1.0
    // and, for the bundle type, "unknown".
    auto info = check_for_app_update(
        "  " + server.origin() +
            "/{{target}}/{{arch}}/%7b%7bcurrent_version%7D%7D?k={{bundle_type}} ",
        key_.public_key(), environment(server.origin()));
    ASSERT_TRUE(info) << info.error();
    // The result carries the versions, notes and date only; the archive address and signature are
    // not passed on.
    EXPECT_EQ(
        info->dump(),
        R"({"currentVersion":"0.1.0","notes":"Yenilikler","pubDate":"2026-12-15T08:00:00Z","version":"0.2.0"})");
    EXPECT_EQ(seen_target, "/linux/x86_64/0.1.0?k=unknown");
    EXPECT_EQ(server.requests().at(0).headers.at("accept"), "application/json");
}

// A check has three kinds of outcome: a release, null for "nothing newer", and an error. This test
// covers null and the errors; null must leave the log empty, and an error must log exactly one
// line.
TEST_F(UpdateFlow, CheckAnswersEveryOutcome) {
    struct Case {
        TestResponse response;
        std::optional<std::string> error;  // nullopt: no release (null)
        const char* log;                   // prefix of the expected warning, "" for none
    };
    // The version is newer, but there is no entry for linux-x86_64, so this counts as a failed
    // check and not as "no release".
    const std::string no_platform =
        R"({"version":"0.2.0","platforms":{"darwin-aarch64":{"url":"u","signature":"s"}}})";
    TestResponse slow{200, {}, manifest("0.2.0", "u")};
    // Far beyond the fixture's 400 ms lookup limit.
    slow.delay = std::chrono::milliseconds(3000);
    // 0.1.0-rc.1 is a pre-release and sorts before the running 0.1.0, so it is not an update. The
    // 302 has no Location header and so leads nowhere.
    const Case cases[] = {
        {{204, {}, ""}, std::nullopt, ""},
        {{200, {}, manifest("0.1.0", "u")}, std::nullopt, ""},
        {{200, {}, manifest("0.1.0-rc.1", "u")}, std::nullopt, ""},
        {{404, {}, "missing"}, kCheckFailed, "updater check failed: "},
        {{500, {}, "error"}, kCheckFailed, "updater check failed: "},
        {{302, {}, ""}, kCheckFailed, "updater check failed: "},
        {{200, {}, "{broken"}, kCheckFailed, "updater check failed: "},
        {{200, {}, no_platform}, kCheckFailed, "updater check failed: "},
        {slow, kCheckTimedOut, "updater check timed out: "},
    };
    for (const auto& c : cases) {
        // Each case gets its own server, destroyed at the end of the pass. Its destructor cuts the
        // pending delay short, so the slow case does not hold the test for three seconds.
        TestHttpServer server([&](const TestRequest&) { return c.response; }, {.tls = true});
        LogCapture log;
        auto info = check_for_app_update(server.origin() + "/m", key_.public_key(),
                                         environment(server.origin()));
        if (c.error) {
            ASSERT_FALSE(info) << c.response.status;
            EXPECT_EQ(info.error(), *c.error);
            ASSERT_EQ(log.lines.size(), 1u);
            // rfind with position 0 can match only at the start, so this tests for a prefix.
            EXPECT_EQ(log.lines[0].rfind(c.log, 0), 0u) << log.lines[0];
        } else {
            ASSERT_TRUE(info) << info.error();
            EXPECT_TRUE(info->is_null());
            EXPECT_TRUE(log.lines.empty());
        }
    }
}

// Runs the full install twice, with and without a Content-Length, because the progress events must
// cope with an unknown total.
TEST_F(UpdateFlow, InstallsVerifiesAndRestarts) {
    for (bool announce_length : {true, false}) {
        // The first pass leaves "0.2.0" behind, so the old program is written again; otherwise the
        // second pass could succeed without installing anything.
        std::ofstream(root_ / "murmika" / "murmika") << "0.1.0";
        // The manifest must name the server's own port, which is known only once the server
        // exists. The handler therefore reads this variable by reference, and it is filled in
        // before the first request.
        std::string origin;
        TestHttpServer server(
            [&](const TestRequest& request) {
                if (request.target == "/manifest.json") {
                    return TestResponse{200, {}, manifest("0.2.0", origin + "/app.tar.gz")};
                }
                TestResponse archive{200, {}, archive_};
                archive.announce_length = announce_length;
                // Small pieces make the download arrive in several steps, so that there is more
                // than one progress event to check.
                archive.chunk_size = 64;
                return archive;
            },
            {.tls = true});
        origin = server.origin();
        RecordingEvents events;
        int restarts = 0;
        auto installed = install_app_update(origin + "/manifest.json", key_.public_key(),
                                            environment(origin), events, [&] { ++restarts; });
        ASSERT_TRUE(installed) << installed.error();
        EXPECT_EQ(restarts, 1);
        EXPECT_EQ(installed_program(), "0.2.0");

        // Compared as JSON text: a number when the length was announced, otherwise the word null.
        const std::string length = announce_length ? std::to_string(archive_.size()) : "null";
        // One "started", at least two "progress" and one "finished".
        ASSERT_GE(events.lines.size(), 4u);
        EXPECT_EQ(events.lines.front(),
                  R"(murmika://updater-progress {"chunkLength":null,"contentLength":)" + length +
                      R"(,"downloadedBytes":0,"kind":"started","version":"0.2.0"})");
        EXPECT_EQ(
            events.lines.back(),
            R"(murmika://updater-progress {"chunkLength":null,"contentLength":null,"downloadedBytes":null,"kind":"finished","version":"0.2.0"})");
        std::uint64_t total = 0;
        // Walks the events between the first and the last. Writing the bound as i + 1 < size
        // avoids subtracting from an unsigned size.
        for (std::size_t i = 1; i + 1 < events.lines.size(); ++i) {
            const auto payload =
                nlohmann::json::parse(events.lines[i].substr(events.lines[i].find(' ') + 1));
            EXPECT_EQ(payload["kind"], "progress");
            total += payload["chunkLength"].get<std::uint64_t>();
            // `downloadedBytes` is the running sum including the current piece: pieces of 64, 64
            // and 22 bytes must report 64, 128 and 150.
            EXPECT_EQ(payload["downloadedBytes"], total);
            EXPECT_EQ(payload["contentLength"].dump(), length);
        }
        EXPECT_EQ(total, archive_.size());
    }
}

// Whatever goes wrong after the manifest was read, the old program stays, no restart happens, the
// last event is "error" and one line is logged. The user-facing error is the same in every case;
// only the events tell a failed download from a rejected archive.
TEST_F(UpdateFlow, FailedInstallsLeaveTheApplicationAsItWas) {
    const testing::SigningKey stranger;
    const std::string tampered = [&] {
        std::string copy = archive_;
        // XOR with a non-zero value is sure to change the byte while the length stays the same, so
        // only the content differs from what was signed.
        copy[copy.size() / 2] ^= 0x5A;
        return copy;
    }();
    struct Case {
        const char* name;
        std::string archive_body;
        int archive_status;
        std::string signature;
        bool downloaded;  // "finished" is sent before "error"
    };
    // Signs the genuine archive with the trusted key but another comment, so the signature itself
    // is valid and only the comment can cause the refusal.
    const auto signed_as = [&](const std::string& comment) {
        return key_.sign(archive_, false, comment);
    };
    // The signature is judged after the download, so the first five cases expect "finished" before
    // "error"; the two HTTP failures never get that far. In the replay case the comment names
    // 0.1.5, which is newer than the running 0.1.0 but not the 0.2.0 the manifest promises.
    const Case cases[] = {
        {"tampered archive", tampered, 200, signature_, true},
        {"signed by another key", archive_, 200, stranger.sign(archive_), true},
        {"replayed under a newer version", archive_, 200, signed_as("murmika 0.1.5 linux-x86_64"),
         true},
        {"another platform's archive", archive_, 200, signed_as("murmika 0.2.0 darwin-aarch64"),
         true},
        {"unbound comment", archive_, 200, signed_as("murmika test release"), true},
        {"archive missing", "gone", 404, signature_, false},
        {"archive refused", "error", 500, signature_, false},
    };
    for (const auto& c : cases) {
        std::string origin;
        TestHttpServer server(
            [&](const TestRequest& request) {
                if (request.target == "/manifest.json") {
                    return TestResponse{
                        200, {}, manifest("0.2.0", origin + "/app.tar.gz", c.signature)};
                }
                return TestResponse{c.archive_status, {}, c.archive_body};
            },
            {.tls = true});
        origin = server.origin();
        RecordingEvents events;
        LogCapture log;
        int restarts = 0;
        auto installed = install_app_update(origin + "/manifest.json", key_.public_key(),
                                            environment(origin), events, [&] { ++restarts; });
        ASSERT_FALSE(installed) << c.name;
        EXPECT_EQ(installed.error(), kInstallFailed) << c.name;
        EXPECT_EQ(restarts, 0);
        EXPECT_EQ(installed_program(), "0.1.0") << c.name;
        ASSERT_FALSE(events.lines.empty()) << c.name;
        EXPECT_EQ(
            events.lines.back(),
            R"(murmika://updater-progress {"chunkLength":null,"contentLength":null,"downloadedBytes":null,"kind":"error","version":"0.2.0"})");
        // Looks at the event just before the final "error". The size test comes first so that the
        // index cannot wrap around.
        const bool finished =
            events.lines.size() >= 2 &&
            events.lines[events.lines.size() - 2].find("\"finished\"") != std::string::npos;
        EXPECT_EQ(finished, c.downloaded) << c.name;
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].rfind("updater download/install failed: ", 0), 0u);
        // The application directory must be the only entry left, so a failed install may not leave
        // downloads or unpacked files next to it.
        EXPECT_EQ(std::distance(fs::directory_iterator(root_), {}), 1);
    }
}

// The install looks the release up again for itself, with its own error texts. None of these
// outcomes may emit an event, since progress starts only once there is a release to download.
TEST_F(UpdateFlow, InstallLookupOutcomes) {
    TestResponse slow{200, {}, "{}"};
    slow.delay = std::chrono::milliseconds(3000);
    const std::tuple<TestResponse, const char*, const char*> cases[] = {
        {{204, {}, ""}, kNoNewRelease, ""},
        {{200, {}, manifest("0.1.0", "u")}, kNoNewRelease, ""},
        {{500, {}, ""}, kLookupFailed, "updater install lookup failed: "},
        {slow, kLookupTimedOut, "updater install lookup timed out: "},
    };
    for (const auto& [response, error, log_prefix] : cases) {
        TestHttpServer server([&](const TestRequest&) { return response; }, {.tls = true});
        RecordingEvents events;
        LogCapture log;
        auto installed = install_app_update(server.origin() + "/m", key_.public_key(),
                                            environment(server.origin()), events, [] {});
        ASSERT_FALSE(installed);
        EXPECT_EQ(installed.error(), error);
        EXPECT_TRUE(events.lines.empty());
        // An empty prefix begins with the terminating zero, so this is false for the cases where
        // no log line is expected.
        if (*log_prefix) {
            ASSERT_EQ(log.lines.size(), 1u);
            EXPECT_EQ(log.lines[0].rfind(log_prefix, 0), 0u);
        }
    }
}

// The endpoint and key passed by the caller are only accepted when they agree with what the
// environment holds. Each case breaks one side of that agreement, and the error must come before
// any request leaves the process.
TEST_F(UpdateFlow, TrustsOnlyTheBuiltInKeyAndOrigin) {
    const testing::SigningKey page_key;
    TestHttpServer server(
        [&](const TestRequest&) {
            return TestResponse{200, {}, manifest("0.2.0", "https://127.0.0.1:1/app.tar.gz")};
        },
        {.tls = true});
    UpdaterEnvironment no_key = environment(server.origin());
    // With nothing built in, a well-formed key from the caller must not fill the gap.
    no_key.trusted_public_key = "";
    UpdaterEnvironment garbage_key = environment(server.origin());
    // The matching case passes this same text as the caller's key, so the comparison succeeds and
    // the failure has to come from using the key.
    garbage_key.trusted_public_key = "bm90IGEga2V5";
    UpdaterEnvironment plain_endpoint = environment(server.origin());
    // A built-in endpoint over plain http is refused even though the requested endpoint is https.
    plain_endpoint.trusted_endpoint = "http://127.0.0.1:8787/downloads/desktop/latest.json";
    struct Case {
        const char* name;
        std::string endpoint;
        std::string key;
        UpdaterEnvironment environment;
        const char* error;
        const char* log;
    };
    // Same port, and thus the same server, but reached by another host name: the origins are
    // compared as written, not by where they lead.
    const std::string elsewhere = "https://localhost:" + std::to_string(server.port());
    const Case cases[] = {
        {"a key of the page's own", server.origin() + "/m", page_key.public_key(),
         environment(server.origin()), kPublicKeyMissing, "updater public key refused: "},
        {"no built-in key", server.origin() + "/m", page_key.public_key(), no_key,
         kPublicKeyMissing, "updater public key refused: "},
        {"a built-in key that is no key", server.origin() + "/m", "bm90IGEga2V5", garbage_key,
         kUpdaterUnavailable, "updater public key is unusable: "},
        {"another origin", elsewhere + "/m", key_.public_key(), environment(server.origin()),
         kEndpointRefused, "updater endpoint refused: "},
        {"another port", "https://127.0.0.1:1/m", key_.public_key(), environment(server.origin()),
         kEndpointRefused, "updater endpoint refused: "},
        {"a plain built-in endpoint", server.origin() + "/m", key_.public_key(), plain_endpoint,
         kEndpointRefused, "updater endpoint refused: "},
    };
    for (const auto& c : cases) {
        LogCapture log;
        auto checked = check_for_app_update(c.endpoint, c.key, c.environment);
        ASSERT_FALSE(checked) << c.name;
        EXPECT_EQ(checked.error(), c.error) << c.name;
        RecordingEvents events;
        auto installed = install_app_update(c.endpoint, c.key, c.environment, events, [] {});
        ASSERT_FALSE(installed) << c.name;
        EXPECT_EQ(installed.error(), c.error) << c.name;
        // One line from the check and one from the install.
        ASSERT_EQ(log.lines.size(), 2u) << c.name;
        EXPECT_EQ(log.lines[0].rfind(c.log, 0), 0u) << log.lines[0];
        EXPECT_TRUE(events.lines.empty());
    }
    // Refused before any request was made.
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(installed_program(), "0.1.0");
}

// The endpoint itself is https, but a redirect to plain http must stop the update, first at the
// manifest and then at the archive.
TEST_F(UpdateFlow, RefusesPlainHttpAtEveryHop) {
    // Declared before the TLS server because that server's handler calls it, so it must be
    // destroyed later. It would hand out the genuine archive, so an accepted redirect would not
    // fail on the signature.
    TestHttpServer plain([&](const TestRequest&) { return TestResponse{200, {}, archive_}; });
    std::string origin;
    // Chooses the hop that is redirected: false sends the manifest request to the plain server,
    // true serves the manifest and redirects the archive. It changes only between installs.
    bool archive_redirects = false;
    TestHttpServer server(
        [&](const TestRequest& request) {
            if (request.target == "/manifest.json") {
                if (!archive_redirects) {
                    return TestResponse{302, {{"Location", plain.origin() + "/manifest.json"}}, ""};
                }
                return TestResponse{200, {}, manifest("0.2.0", origin + "/app.tar.gz")};
            }
            return TestResponse{302, {{"Location", plain.origin() + "/app.tar.gz"}}, ""};
        },
        {.tls = true});
    origin = server.origin();
    for (bool archive_hop : {false, true}) {
        archive_redirects = archive_hop;
        LogCapture log;
        RecordingEvents events;
        auto installed = install_app_update(origin + "/manifest.json", key_.public_key(),
                                            environment(origin), events, [] {});
        ASSERT_FALSE(installed);
        // The error shows which stage met the redirect: the lookup for the manifest, the
        // installation for the archive.
        EXPECT_EQ(installed.error(), archive_hop ? kInstallFailed : kLookupFailed);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find("refused a plain http address"), std::string::npos)
            << log.lines[0];
    }
    // Finding no request here shows that the redirect was refused before it was followed, not
    // after the answer came back.
    EXPECT_TRUE(plain.requests().empty());
    EXPECT_EQ(installed_program(), "0.1.0");
}

// The two downloads follow different rules. The manifest decides what gets installed, so its
// redirects must stay within the built-in origin; the archive is checked by its signature and may
// come from another https origin.
TEST_F(UpdateFlow, TheManifestStaysOnTheBuiltInOriginWhileTheArchiveMayMove) {
    // Another https origin with a validly signed release of its own.
    std::string elsewhere;
    // Its manifest and archive would pass every signature check, so the refusal in the first half
    // can rest only on the origin.
    TestHttpServer other(
        [&](const TestRequest& request) {
            if (request.target == "/manifest.json") {
                return TestResponse{200, {}, manifest("0.2.0", elsewhere + "/app.tar.gz")};
            }
            return TestResponse{200, {}, archive_};
        },
        {.tls = true});
    elsewhere = other.origin();
    std::string origin;
    // Three manifest paths lead to different places: "/away.json" to the other origin,
    // "/moved.json" to this server's own manifest by a relative address, and "/manifest.json" to
    // the release itself. Any other path, here the archive, is redirected to the other origin.
    TestHttpServer server(
        [&](const TestRequest& request) {
            if (request.target == "/away.json") {
                return TestResponse{302, {{"Location", elsewhere + "/manifest.json"}}, ""};
            }
            if (request.target == "/moved.json") {
                return TestResponse{301, {{"Location", "/manifest.json"}}, ""};
            }
            if (request.target == "/manifest.json") {
                return TestResponse{200, {}, manifest("0.2.0", origin + "/app.tar.gz")};
            }
            return TestResponse{302, {{"Location", elsewhere + "/app.tar.gz"}}, ""};
        },
        {.tls = true});
    origin = server.origin();

    LogCapture log;
    RecordingEvents events;
    auto refused = install_app_update(origin + "/away.json", key_.public_key(), environment(origin),
                                      events, [] {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), kLookupFailed);
    // Checked before the second install, because both installs write to the same log and event
    // recorders.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("refused a redirect to " + elsewhere), std::string::npos)
        << log.lines[0];
    EXPECT_TRUE(other.requests().empty());
    EXPECT_EQ(installed_program(), "0.1.0");

    // A move within the origin is followed, and the archive may come from the other origin.
    bool restarted = false;
    auto installed = install_app_update(origin + "/moved.json", key_.public_key(),
                                        environment(origin), events, [&] { restarted = true; });
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_TRUE(restarted);
    EXPECT_EQ(installed_program(), "0.2.0");
    // The other server saw one request in the whole test, and it was for the archive; neither
    // manifest lookup reached it.
    ASSERT_EQ(other.requests().size(), 1u);
    EXPECT_EQ(other.requests()[0].target, "/app.tar.gz");
}

// A download that goes silent must fail by itself. The manifest is answered at once, so the lookup
// succeeds and the stall falls in the archive download.
TEST_F(UpdateFlow, GivesUpOnAStalledDownload) {
    std::string origin;
    TestHttpServer server(
        [&](const TestRequest& request) {
            if (request.target == "/manifest.json") {
                return TestResponse{200, {}, manifest("0.2.0", origin + "/app.tar.gz")};
            }
            TestResponse stalled{200, {}, archive_};
            // Thirty times the one-second stall limit set below. The server's destructor ends the
            // wait early, so the test does not last that long.
            stalled.delay = std::chrono::milliseconds(30000);
            return stalled;
        },
        {.tls = true});
    origin = server.origin();
    UpdaterEnvironment env = environment(origin);
    env.download_stall_limit = std::chrono::seconds(1);
    LogCapture log;
    RecordingEvents events;
    auto installed =
        install_app_update(origin + "/manifest.json", key_.public_key(), env, events, [] {});
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error(), kInstallFailed);
    ASSERT_EQ(log.lines.size(), 1u);
    // The message separates the stall limit from other download failures, which return the same
    // error to the caller.
    EXPECT_NE(log.lines[0].find("no data arrived"), std::string::npos) << log.lines[0];
    EXPECT_EQ(installed_program(), "0.1.0");
}

// Self-signed certificates are accepted only for the exact loopback names, which is what lets the
// other tests use this server.
TEST_F(UpdateFlow, ChecksCertificatesBeyondLoopbackNames) {
    // 127.0.0.2 answers with the same self-signed certificate as the loopback names; it is not one
    // of them, so the certificate must verify, and it does not.
    TestHttpServer server(
        [&](const TestRequest&) {
            return TestResponse{200, {}, manifest("0.2.0", "u")};
        },
        {.tls = true, .address = "127.0.0.2"});
    LogCapture log;
    auto info = check_for_app_update(server.origin() + "/m", key_.public_key(),
                                     environment(server.origin()));
    ASSERT_FALSE(info);
    EXPECT_EQ(info.error(), kCheckFailed);
    // The handshake fails before the client sends its request, so the server has nothing to
    // record.
    EXPECT_TRUE(server.requests().empty());

    // Nor do the container runtimes' names for the host machine count as loopback.
    for (const char* url : {"https://host.docker.internal/", "https://host.containers.internal/",
                            "https://127.0.0.2/", "http://127.0.0.1/"}) {
        EXPECT_FALSE(transfer::is_loopback_https_url(*links::parse_web_url(url))) << url;
    }
    // The port plays no part, and the IPv6 loopback address is recognised in its bracketed form.
    for (const char* url : {"https://localhost:8/", "https://127.0.0.1/", "https://[::1]:9/"}) {
        EXPECT_TRUE(transfer::is_loopback_https_url(*links::parse_web_url(url))) << url;
    }
}

}  // namespace
}  // namespace murmika::updater
