/*
 * Decides whether an update may be looked up, finds a newer release, then fetches, verifies and
 * installs its archive. The facts about the running build are gathered first and handed to build,
 * which turns away a foreign key or origin before an Updater exists. Both const methods then work
 * from the endpoint, key and environment fixed at that point. The Release that check answers is
 * the input for download_and_install, which parses the archive address afresh and passes nothing
 * to the installer until signature and signed comment have been accepted.
 */
#include "updater/updater.hpp"

#include <system_error>

#include "core/host_log.hpp"
#include "transfer/http_client.hpp"
#include "updater/built_in_update_settings.hpp"
#include "updater/user_data_folder.hpp"

namespace murmika::updater {
namespace {

namespace fs = std::filesystem;

// Manifests are a few hundred bytes; archives are tens of megabytes. Anything far beyond is
// refused instead of filling memory.
constexpr std::size_t kManifestSizeLimit = 1 << 20;
// 1 GiB, against 1 MiB for manifests. Both limits are inclusive: a body of exactly this size still
// passes, because the checks refuse with a greater-than test.
constexpr std::size_t kArchiveSizeLimit = std::size_t{1} << 30;

// Answers a view into the caller's text, not a copy, so the source must outlive the result. Text
// made up of whitespace alone gives an empty view, which build treats as missing.
std::string_view trim(std::string_view text) {
    constexpr std::string_view kSpace = " \t\n\r\f\v";
    const std::size_t begin = text.find_first_not_of(kSpace);
    if (begin == std::string_view::npos) return {};
    const std::size_t end = text.find_last_not_of(kSpace);
    return text.substr(begin, end - begin + 1);
}

// Does not depend on the locale; bytes outside A to Z, including those of multi-byte characters,
// pass through unchanged.
char lower_ascii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Replaces every occurrence of `pattern` (ASCII letters compared without case) in `text`.
void replace_all_folded(std::string& text, std::string_view pattern, std::string_view value) {
    std::size_t at = 0;
    // The sum stays on the left because text.size() - pattern.size() would wrap around for a text
    // shorter than the pattern.
    while (at + pattern.size() <= text.size()) {
        bool same = true;
        for (std::size_t i = 0; i < pattern.size() && same; ++i) {
            same = lower_ascii(text[at + i]) == lower_ascii(pattern[i]);
        }
        if (same) {
            text.replace(at, pattern.size(), value);
            // Continues behind the inserted value, so a value that itself contains the pattern is
            // not expanded again in this pass.
            at += value.size();
        } else {
            ++at;
        }
    }
}

// Path and query play no part. Hosts are compared as exact text, so this relies on both sides
// having come through the same URL parser.
bool same_origin(const links::WebUrl& a, const links::WebUrl& b) {
    return a.scheme == b.scheme && a.host == b.host && a.effective_port() == b.effective_port();
}

// Requests of the updater: https on every hop, certificate checks relaxed for loopback only.
transfer::HttpRequest updater_request(std::string accept) {
    transfer::HttpRequest request;
    request.headers.push_back("Accept: " + std::move(accept));
    request.https_only = true;
    request.relaxation = transfer::CertificateRelaxation::LoopbackOnly;
    return request;
}

// make release signs "murmika VERSION PLATFORM" into the trusted comment, so that a validly
// signed archive cannot be replayed under another release's version or for another platform.
Result<Ok> check_trusted_comment(const std::string& comment, const Release& release,
                                 const UpdateTarget& target) {
    // One matching key is enough, and the whole comment must be equal: for version 0.2.0 with the
    // key linux-x86_64 that is "murmika 0.2.0 linux-x86_64", with nothing before or after it. The
    // version is the manifest's text, not the running one.
    for (const auto& key : platform_keys(target)) {
        if (comment == "murmika " + release.version + " " + key) return Ok{};
    }
    return fail("signed comment \"" + comment + "\" does not name version " + release.version +
                " for this platform");
}

}  // namespace

UpdaterEnvironment running_application_environment() {
    UpdaterEnvironment environment;
    environment.current_version = MURMIKA_VERSION;
    environment.target = current_update_target();
    environment.trusted_endpoint = built_in_update_endpoint();
    environment.trusted_public_key = built_in_update_public_key();
    std::error_code error;
    // The error_code overload keeps a failed lookup from throwing. The installed field then stays
    // empty, and build answers kUpdaterUnavailable.
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (!error && program.has_parent_path()) {
        environment.installed =
            InstallTarget{program.parent_path(), program.filename().string(), {}};
        // When no data folder can be determined the list stays empty, and the environment is still
        // usable.
        if (auto data = user_data_folder()) environment.installed->user_data.push_back(*data);
    }
    return environment;
}

// With os "linux" and arch "x86_64", "/{{target}}/{{arch}}" becomes "/linux/x86_64"; {{target}} is
// the system alone, not a platform key. The result is plain text that has to be parsed and checked
// again, as check does.
std::string fill_endpoint_placeholders(std::string_view endpoint,
                                       const UpdaterEnvironment& environment) {
    std::string filled(endpoint);
    const std::pair<std::string_view, std::string> values[] = {
        {"current_version", environment.current_version},
        {"target", environment.target.os},
        {"arch", environment.target.arch},
        {"bundle_type", environment.target.package_kind.value_or("unknown")},
    };
    for (const auto& [name, value] : values) {
        replace_all_folded(filled, "{{" + std::string(name) + "}}", value);
        // The endpoint handed in by check is the href of a parsed URL, where braces may already be
        // percent-encoded. Folding case also matches "%7b".
        replace_all_folded(filled, "%7B%7B" + std::string(name) + "%7D%7D", value);
    }
    return filled;
}

// The order of the tests decides which text the user sees: a missing endpoint is reported before a
// missing key, and a wrong key before a bad address. Keys are compared as trimmed text before any
// decoding, so the same key written in its other accepted form is refused.
Result<Updater> Updater::build(std::string_view endpoint, std::string_view public_key,
                               UpdaterEnvironment environment) {
    const std::string_view trimmed_endpoint = trim(endpoint);
    if (trimmed_endpoint.empty()) return fail(kEndpointMissing);
    const std::string_view trimmed_key = trim(public_key);
    if (trimmed_key.empty()) return fail(kPublicKeyMissing);
    // The key decides what may be installed: only the one built into the host counts, whatever
    // the page passes.
    const std::string_view built_in_key = trim(environment.trusted_public_key);
    // The passed key is known to be non-empty here, so a host whose built-in key is empty refuses
    // whatever it is given.
    if (trimmed_key != built_in_key) {
        log_warning(built_in_key.empty()
                        ? "updater public key refused: the host has no built-in update key"
                        : "updater public key refused: it is not the host's built-in update key");
        return fail(kPublicKeyMissing);
    }
    auto parsed = links::parse_web_url(trimmed_endpoint);
    if (!parsed) return fail(kEndpointInvalid);
    // Plain-transport endpoints stay off: the manifest decides what gets installed.
    if (parsed->scheme != "https") return fail(kEndpointRefused);
    // A built-in endpoint that does not parse refuses the request too. The test for that must stay
    // first in the condition, since the later parts dereference the result.
    const auto built_in_endpoint = links::parse_web_url(trim(environment.trusted_endpoint));
    if (!built_in_endpoint || built_in_endpoint->scheme != "https" ||
        !same_origin(*parsed, *built_in_endpoint)) {
        log_warning("updater endpoint refused: " + parsed->scheme + "://" + parsed->host +
                    " is not the origin of the built-in https update endpoint");
        return fail(kEndpointRefused);
    }
    auto key = parse_minisign_public_key(trimmed_key);
    if (!key) {
        log_warning("updater public key is unusable: " + key.error());
        return fail(kUpdaterUnavailable);
    }
    // download_and_install dereferences this field without asking again, so an Updater must not be
    // built without it.
    if (!environment.installed) return fail(kUpdaterUnavailable);
    // built_in_key is a view into environment, so the move has to stay after its last use.
    return Updater(std::move(*parsed), *key, std::move(environment));
}

// Answers nullopt both for status 204 and for a manifest whose version is not newer; other
// outcomes without a release are failures with a cause.
Result<std::optional<Release>, LookupFailure> Updater::check() const {
    auto url = links::parse_web_url(fill_endpoint_placeholders(endpoint_.href, environment_));
    if (!url || url->scheme != "https") {
        return fail(LookupFailure{false, "endpoint is invalid after filling placeholders"});
    }
    // A placeholder may stand in the host part, so the origin accepted by build has to be
    // confirmed again on the filled address.
    if (!same_origin(*url, endpoint_)) {
        return fail(LookupFailure{false, "endpoint leaves its origin after filling placeholders"});
    }
    auto client = transfer::HttpClient::build(*url);
    if (!client) return fail(LookupFailure{false, "HTTP client could not be built"});

    auto request = updater_request("application/json");
    request.time_limit = environment_.lookup_limit;
    // The manifest names what gets installed: every hop stays on the built-in endpoint's origin.
    // (The archive may come from anywhere over https: its signature binds it.)
    request.may_redirect_to = [origin = endpoint_](const links::WebUrl& next) {
        return same_origin(next, origin);
    };
    std::string body;
    const auto head = client->send(*url, request, [&body](const auto& response, auto piece) {
        // Returning true drops the body of an error answer but lets the transfer finish, so the
        // status is reported below instead of an abort.
        if (response.status < 200 || response.status > 299) return true;
        // Returning false ends the transfer, which comes back as the Aborted failure and is
        // reported as a manifest that is too large.
        if (body.size() + piece.size() > kManifestSizeLimit) return false;
        body.append(reinterpret_cast<const char*>(piece.data()), piece.size());
        return true;
    });
    if (!head) {
        const auto& failure = head.error();
        if (failure.kind == transfer::HttpFailureKind::TimedOut) {
            return fail(LookupFailure{true, failure.cause});
        }
        if (failure.kind == transfer::HttpFailureKind::Aborted) {
            return fail(LookupFailure{false, "manifest is too large"});
        }
        return fail(LookupFailure{false, "manifest request failed: " + failure.cause});
    }
    // Has to come before parsing: an answer without content has no JSON to parse and would be
    // reported as a failure.
    if (head->status == 204) return std::optional<Release>{};
    if (head->status < 200 || head->status > 299) {
        return fail(LookupFailure{
            false, "manifest request answered status " + std::to_string(head->status)});
    }
    auto release = parse_release_manifest(body, platform_keys(environment_.target));
    if (!release) return fail(LookupFailure{false, release.error()});
    auto current = parse_semantic_version(environment_.current_version);
    if (!current) return fail(LookupFailure{false, "running version is invalid"});
    // Equal and older versions count as no update, so a manifest cannot bring about a downgrade.
    // Build metadata is ignored: 0.2.0+5 is not newer than 0.2.0.
    if (compare_versions(release->parsed_version, *current) <= 0) return std::optional<Release>{};
    return std::optional<Release>{std::move(*release)};
}

// The whole archive is held in memory until it is installed. Either callback may be empty. Both
// run before verification, so on_downloaded says that the bytes have arrived, not that they were
// accepted.
Result<Ok> Updater::download_and_install(
    const Release& release, const std::function<void(const DownloadProgress&)>& on_piece,
    const std::function<void()>& on_downloaded) const {
    auto url = links::parse_web_url(release.url);
    if (!url || url->scheme != "https") return fail("archive address is not an https URL");
    auto client = transfer::HttpClient::build(*url);
    if (!client) return fail("HTTP client could not be built");

    auto request = updater_request("application/octet-stream");
    request.stall_limit = environment_.download_stall_limit;
    std::string archive;
    bool started = false;
    // Tells an abort caused by the size limit from a transfer that failed by itself, since both
    // end in the same error branch.
    bool too_large = false;
    const auto head = client->send(*url, request, [&](const auto& response, auto piece) {
        if (response.status < 200 || response.status > 299) return true;
        if (archive.size() + piece.size() > kArchiveSizeLimit) {
            too_large = true;
            return false;
        }
        DownloadProgress progress;
        progress.first = !started;
        if (!started) {
            started = true;
            const auto announced = response.content_length.value_or(0);
            // The announced length is the server's word and serves as a reservation hint. One
            // above the limit is ignored, and the received bytes are still counted against the
            // limit piece by piece.
            if (announced <= kArchiveSizeLimit) archive.reserve(announced);
        }
        archive.append(reinterpret_cast<const char*>(piece.data()), piece.size());
        progress.content_length = response.content_length;
        progress.chunk_length = piece.size();
        // A running total that includes this piece: pieces of 400 and 600 bytes report 400 and
        // then 1000.
        progress.downloaded_bytes = archive.size();
        if (on_piece) on_piece(progress);
        return true;
    });
    if (!head) {
        return fail(too_large ? std::string("archive is too large")
                              : "archive download failed: " + head.error().cause);
    }
    if (head->status < 200 || head->status > 299) {
        return fail("archive request answered status " + std::to_string(head->status));
    }
    if (on_downloaded) on_downloaded();

    // A view over archive, which must stay alive and unchanged until the installer returns.
    const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(archive.data()),
                                           archive.size());
    const auto comment = verify_minisign(public_key_, release.signature, bytes);
    if (!comment) return fail(comment.error());
    if (auto bound = check_trusted_comment(*comment, release, environment_.target); !bound) {
        return fail(bound.error());
    }
    return install_update_archive(bytes, *environment_.installed, environment_.swap);
}

}  // namespace murmika::updater
