#pragma once
// Saving an attachment: the user picks the place first, then the file is written beside it as it
// arrives and moved into place once complete, so a failed download never leaves a partial file
// behind.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/result.hpp"

namespace murmika::transfer {

inline constexpr const char* kInvalidDownloadUrl = "Geçersiz dosya bağlantısı.";
inline constexpr const char* kOnlyWebDownloads =
    "Yalnızca http veya https dosyaları indirilebilir.";
inline constexpr const char* kSaveDialogFailed = "Kaydetme penceresi açılamadı.";
inline constexpr const char* kDownloadFailed = "Dosya indirilemedi.";
inline constexpr const char* kDownloadBodyFailed = "Dosya verisi okunamadı.";
inline constexpr const char* kDiskWriteFailed = "Dosya diske yazılamadı.";

// Shows the native save dialog with `suggested_name` preset and blocks until it closes: the
// chosen path, nullopt when the user cancelled, or a failure when no dialog could be shown.
using SaveDialog =
    std::function<Result<std::optional<std::filesystem::path>>(const std::string& suggested_name)>;

// The path as text for the client; bytes that are not UTF-8 become U+FFFD.
std::string target_path_to_string(const std::filesystem::path& path);

// The saved file's path, or nullopt when the user cancelled; failures are the user-facing texts.
Result<std::optional<std::string>> download_attachment_to_path(const std::string& url,
                                                               const std::string& file_name,
                                                               const SaveDialog& save_dialog);

}  // namespace murmika::transfer
