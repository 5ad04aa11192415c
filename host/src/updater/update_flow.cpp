/*
 * Runs the check and install commands and translates their outcomes for the client. Both build an
 * Updater and look the release up; when the lookup or the installation fails, the detailed cause
 * goes to the log and the client gets a fixed text. Installing also turns the download callbacks
 * into progress events and restarts at the end. Start-up recovery stands apart and reports through
 * the log alone.
 */
#include "updater/update_flow.hpp"

#include "core/host_log.hpp"
#include "updater/update_progress.hpp"

namespace murmika::updater {
namespace {

void emit_progress(platform::EventEmitter& events, const AppUpdateProgressPayload& payload) {
    events.emit(kUpdaterProgressEvent, to_json(payload));
}

}  // namespace

Result<nlohmann::json> check_for_app_update(const std::string& manifest_url,
                                            const std::string& public_key,
                                            UpdaterEnvironment environment) {
    auto updater = Updater::build(manifest_url, public_key, std::move(environment));
    // Errors from build are already texts for the client, so they pass through unchanged, unlike
    // the causes from check().
    if (!updater) return fail(updater.error());
    auto found = updater->check();
    if (!found) {
        if (found.error().timed_out) {
            log_warning("updater check timed out: " + found.error().cause);
            return fail(kCheckTimedOut);
        }
        log_warning("updater check failed: " + found.error().cause);
        return fail(kCheckFailed);
    }
    // No newer release is a success with a JSON null here, while install_app_update treats the
    // same outcome as a failure.
    if (!found->has_value()) return nlohmann::json(nullptr);
    const Release& release = **found;
    nlohmann::json info = nlohmann::json::object();
    info["version"] = release.version;
    info["currentVersion"] = updater->environment().current_version;
    info["notes"] = release.notes ? nlohmann::json(*release.notes) : nlohmann::json(nullptr);
    info["pubDate"] =
        release.pub_date ? nlohmann::json(*release.pub_date) : nlohmann::json(nullptr);
    return info;
}

Result<Ok> install_app_update(const std::string& manifest_url, const std::string& public_key,
                              UpdaterEnvironment environment, platform::EventEmitter& events,
                              const std::function<void()>& restart) {
    // The lookup is done afresh instead of taking a release from the caller, so the version
    // installed can differ from the one an earlier check reported.
    auto updater = Updater::build(manifest_url, public_key, std::move(environment));
    if (!updater) return fail(updater.error());
    auto found = updater->check();
    if (!found) {
        if (found.error().timed_out) {
            log_warning("updater install lookup timed out: " + found.error().cause);
            return fail(kLookupTimedOut);
        }
        log_warning("updater install lookup failed: " + found.error().cause);
        return fail(kLookupFailed);
    }
    if (!found->has_value()) return fail(kNoNewRelease);
    const Release& release = **found;

    const auto installed = updater->download_and_install(
        release,
        [&](const DownloadProgress& piece) {
            // The first piece yields two events. For a first piece of 4096 bytes out of 10000,
            // "started" carries 10000 and 0 downloaded bytes, then "progress" carries 10000, 4096
            // and 4096.
            if (piece.first) {
                emit_progress(events,
                              {"started", release.version, piece.content_length, std::nullopt, 0});
            }
            emit_progress(events, {"progress", release.version, piece.content_length,
                                   piece.chunk_length, piece.downloaded_bytes});
        },
        [&] {
            // Sent when the body is complete but before verification and installation, so an
            // "error" event can still follow "finished".
            emit_progress(events,
                          {"finished", release.version, std::nullopt, std::nullopt, std::nullopt});
        });
    if (!installed) {
        log_warning("updater download/install failed: " + installed.error());
        // Can also arrive without a "started", for instance when the archive address is refused
        // before any piece is received.
        emit_progress(events, {"error", release.version, std::nullopt, std::nullopt, std::nullopt});
        return fail(kInstallFailed);
    }
    if (restart) restart();
    return Ok{};
}

void recover_interrupted_update_at_start(const UpdaterEnvironment& environment) {
    if (!environment.installed) return;
    auto recovered = recover_interrupted_update(*environment.installed);
    if (!recovered) {
        log_warning("updater could not put the application folder back: " + recovered.error());
    } else if (recovered->has_value()) {
        // The outer result tells whether recovery failed, the inner optional whether a folder was
        // put back; when it is empty, nothing is logged.
        log_warning("updater put the application folder back at " + (*recovered)->string() +
                    " after an interrupted update");
    }
}

}  // namespace murmika::updater
