#pragma once
// Hands a URL to the desktop's URL opener (xdg-open on Linux, open on macOS) so the user's
// default browser shows it. MURMIKA_URL_OPENER names another program (tests use a recording stub).
#include <string>

#include "core/result.hpp"

namespace murmika::links {

inline constexpr const char* kBrowserStartFailed = "Varsayılan tarayıcı başlatılamadı.";

// The program started for URLs: $MURMIKA_URL_OPENER when set and non-empty, else the platform's.
std::string url_opener_program();

// Starts the opener with `url` as its only argument (no shell, so nothing in the URL is
// interpreted) and returns as soon as it runs; the child is reaped in the background.
Result<Ok> open_url_in_default_browser(const std::string& url);

}  // namespace murmika::links
