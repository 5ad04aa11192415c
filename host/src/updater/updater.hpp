#pragma once
// Looking up, downloading, verifying and installing releases from the update endpoint. Each
// command builds its own Updater from the endpoint and key it was given; nothing is kept between
// commands. The page only names them: an Updater is built only for the key built into the host
// and for addresses on the built-in endpoint's origin, so a script in the page cannot make the
// host install code signed by anyone else.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "links/web_url.hpp"
#include "updater/archive_install.hpp"
#include "updater/minisign.hpp"
#include "updater/release_manifest.hpp"
#include "updater/update_target.hpp"

namespace murmika::updater {

inline constexpr const char* kEndpointMissing = "Updater endpoint henüz yapılandırılmadı.";
inline constexpr const char* kPublicKeyMissing = "Updater public key henüz yapılandırılmadı.";
inline constexpr const char* kEndpointInvalid = "Updater endpoint geçersiz.";
inline constexpr const char* kEndpointRefused = "Updater endpoint tanımlanamadı.";
inline constexpr const char* kUpdaterUnavailable = "Updater başlatılamadı.";

// How long a manifest lookup may take before it is abandoned.
inline constexpr std::chrono::milliseconds kLookupTimeLimit{12000};
// How long an archive download may go without receiving a byte.
inline constexpr std::chrono::seconds kDownloadStallLimit{30};

// What the updater knows of the running build.
struct UpdaterEnvironment {
    std::string current_version;
    UpdateTarget target;
    // The update endpoint and public key built into the host; the only ones it trusts.
    std::string trusted_endpoint;
    std::string trusted_public_key;
    // The installed application and its program; empty when it could not be found.
    std::optional<InstallTarget> installed;
    std::chrono::milliseconds lookup_limit = kLookupTimeLimit;
    std::chrono::seconds download_stall_limit = kDownloadStallLimit;
    SwapOperations swap;
};

// The running build: MURMIKA_VERSION, this platform, the built-in endpoint and key, the folder of
// /proc/self/exe and the user's data folder (kept out of every install).
UpdaterEnvironment running_application_environment();

struct LookupFailure {
    bool timed_out = false;
    std::string cause;
};

struct DownloadProgress {
    std::optional<std::uint64_t> content_length;
    std::uint64_t chunk_length = 0;
    std::uint64_t downloaded_bytes = 0;
    bool first = false;
};

class Updater {
  public:
    // build_updater: trims both texts; fails with one of the texts above.
    static Result<Updater> build(std::string_view endpoint, std::string_view public_key,
                                 UpdaterEnvironment environment);

    // The release offered when it is newer than the running version; nullopt for none.
    Result<std::optional<Release>, LookupFailure> check() const;

    // Downloads the archive (given up when it stalls), reports each piece, then verifies it,
    // checks that its signed comment names this release's version and platform, and installs.
    // `on_downloaded` runs once the body is complete. Fails with the cause, for the log.
    Result<Ok> download_and_install(const Release& release,
                                    const std::function<void(const DownloadProgress&)>& on_piece,
                                    const std::function<void()>& on_downloaded) const;

    const std::string& endpoint() const { return endpoint_.href; }
    const UpdaterEnvironment& environment() const { return environment_; }

  private:
    Updater(links::WebUrl endpoint, MinisignPublicKey public_key, UpdaterEnvironment environment)
        : endpoint_(std::move(endpoint)),
          public_key_(public_key),
          environment_(std::move(environment)) {}

    links::WebUrl endpoint_;
    MinisignPublicKey public_key_;
    UpdaterEnvironment environment_;
};

// The endpoint with "{{current_version}}", "{{target}}", "{{arch}}" and "{{bundle_type}}"
// (plain or percent-encoded) filled in.
std::string fill_endpoint_placeholders(std::string_view endpoint,
                                       const UpdaterEnvironment& environment);

}  // namespace murmika::updater
