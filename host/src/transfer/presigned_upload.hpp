#pragma once
// Sending a file to the storage service with the presigned form the service issued.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "core/result.hpp"
#include "transfer/http_client.hpp"
#include "transfer/picked_files.hpp"

namespace murmika::transfer {

inline constexpr const char* kInvalidUploadUrl = "Geçersiz yükleme bağlantısı.";
inline constexpr const char* kOnlyWebUploads =
    "Yalnızca http veya https yükleme bağlantıları desteklenir.";
inline constexpr const char* kBadUploadContentType = "Dosya türü yükleme isteğine eklenemedi.";
inline constexpr const char* kUploadTransportFailed =
    "Dosya depolama servisine güvenli bağlantı kurulamadı.";
inline constexpr const char* kUploadTooLarge = "Dosya boyutu izin verilen sınırı aşıyor.";
inline constexpr const char* kUploadStorageMissing = "Dosya depolama alanı hazır değil.";
inline constexpr const char* kPickedFileUnreadable =
    "Seçilen dosya okunamadı; dosya seçildikten sonra değişmiş olabilir.";

// Internal: the file's bytes stopped arriving (the command answers its own text for that).
inline constexpr const char* kUploadFileIncomplete = "the file's bytes did not all arrive";

// A file that may still be arriving while it is sent.
struct UploadStream {
    // Waits until the size is known; nullopt when the bytes will never come.
    std::function<std::optional<std::uint64_t>()> wait_size;
    BodyReadAt read_at;
};

// "Dosya yüklenemedi (500)." and the like.
std::string upload_refused_text(long status);

Result<Ok> upload_presigned_post(const std::string& url,
                                 const std::map<std::string, std::string>& fields,
                                 const std::string& file_name,
                                 std::span<const std::uint8_t> file_bytes);

// The same, sending the file's bytes as they arrive.
Result<Ok> upload_presigned_post_streamed(const std::string& url,
                                          const std::map<std::string, std::string>& fields,
                                          const std::string& file_name, const UploadStream& file);

// The same, reading a file the user picked in the host's chooser from disk.
Result<Ok> upload_presigned_post_picked(const std::string& url,
                                        const std::map<std::string, std::string>& fields,
                                        const std::string& file_name, const PickedFile& file);

}  // namespace murmika::transfer
