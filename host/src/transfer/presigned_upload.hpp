#pragma once
// Sending a file to the storage service with the presigned form the service issued.
#include <cstdint>
#include <map>
#include <span>
#include <string>

#include "core/result.hpp"

namespace murmika::transfer {

inline constexpr const char* kInvalidUploadUrl = "Geçersiz yükleme bağlantısı.";
inline constexpr const char* kOnlyWebUploads =
    "Yalnızca http veya https yükleme bağlantıları desteklenir.";
inline constexpr const char* kBadUploadContentType = "Dosya türü yükleme isteğine eklenemedi.";
inline constexpr const char* kUploadTransportFailed =
    "Dosya depolama servisine güvenli bağlantı kurulamadı.";
inline constexpr const char* kUploadTooLarge = "Dosya boyutu izin verilen sınırı aşıyor.";
inline constexpr const char* kUploadStorageMissing = "Dosya depolama alanı hazır değil.";

// "Dosya yüklenemedi (500)." and the like.
std::string upload_refused_text(long status);

Result<Ok> upload_presigned_post(const std::string& url,
                                 const std::map<std::string, std::string>& fields,
                                 const std::string& file_name,
                                 std::span<const std::uint8_t> file_bytes);

}  // namespace murmika::transfer
