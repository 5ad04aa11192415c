#pragma once
// The release manifest served at the update endpoint:
//   {"version": "0.2.0", "notes": "...", "pub_date": "2026-01-02T03:04:05Z",
//    "platforms": {"linux-x86_64": {"url": "...", "signature": "..."}}}
// or, for a single platform, "url" and "signature" at the top level.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "updater/semantic_version.hpp"

namespace murmika::updater {

struct Release {
    std::string version;
    SemanticVersion parsed_version;
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;  // RFC 3339, as published
    std::string url;                      // the archive
    std::string signature;                // base64 of the minisign signature file
};

// RFC 3339 date-time ("2026-01-02T03:04:05.5+03:00"), with real calendar ranges.
bool is_rfc3339_date_time(std::string_view text);

// The release for the first of `platform_keys` the manifest lists; fails (with the cause, for
// logs) on malformed documents and when no entry fits.
Result<Release> parse_release_manifest(std::string_view json_text,
                                       const std::vector<std::string>& platform_keys);

}  // namespace murmika::updater
