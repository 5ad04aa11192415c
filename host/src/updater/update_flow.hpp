#pragma once
// The two update commands from the client's point of view: the answer texts, the log lines and
// the progress events around the Updater.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "core/result.hpp"
#include "platform/event_emitter.hpp"
#include "updater/updater.hpp"

namespace murmika::updater {

inline constexpr const char* kCheckFailed = "Güncelleme kontrolü yapılamadı.";
inline constexpr const char* kCheckTimedOut = "Güncelleme kontrolü zaman aşımına uğradı.";
inline constexpr const char* kLookupFailed = "Güncelleme bilgisi alınamadı.";
inline constexpr const char* kLookupTimedOut = "Güncelleme bilgisi alınırken zaman aşımı oluştu.";
inline constexpr const char* kNoNewRelease = "Şu anda yeni bir güncelleme bulunamadı.";
inline constexpr const char* kInstallFailed = "Güncelleme indirilemedi veya kurulamadı.";

// {"version", "currentVersion", "notes", "pubDate"} for a newer release, null for none.
Result<nlohmann::json> check_for_app_update(const std::string& manifest_url,
                                            const std::string& public_key,
                                            UpdaterEnvironment environment);

// Installs the newer release, emitting progress; on success calls `restart` and answers Ok.
Result<Ok> install_app_update(const std::string& manifest_url, const std::string& public_key,
                              UpdaterEnvironment environment, platform::EventEmitter& events,
                              const std::function<void()>& restart);

// At start-up: puts the application folder back when the program was started from the folder an
// interrupted update kept aside, or removes what earlier updates left beside it. Logs what it did.
void recover_interrupted_update_at_start(const UpdaterEnvironment& environment);

}  // namespace murmika::updater
