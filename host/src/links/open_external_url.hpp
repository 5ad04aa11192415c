#pragma once
// Opening a link from the client in the system browser: only http and https leave the app.
#include <string>

#include "core/result.hpp"

namespace murmika::links {

inline constexpr const char* kInvalidLink = "Geçersiz bağlantı.";
inline constexpr const char* kOnlyWebLinks = "Yalnızca http veya https bağlantıları açılabilir.";
inline constexpr const char* kLinkOpenFailed = "Bağlantı açılamadı.";

// Checks `url` and returns its normalised form, ready for the opener, or the user-facing refusal.
Result<std::string> external_link_target(const std::string& url);

}  // namespace murmika::links
